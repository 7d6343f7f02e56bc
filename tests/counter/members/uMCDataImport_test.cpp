// The handheld import from the memory card: pre-read, balance changes and
// the import on both engines, against the reader simulator's AT24C64 model.

#include "counter/members/uMCDataImport.h"
#include "counter/members/uMCImport.h"
#include "counter/members/uMCModify.h"
#include "tests/counter/cards/memory_card_rig.h"
#include "tests/counter/members/TerminalCards.h"
#include "tests/support/DataModuleFixture.h"
#include "tests/support/FixedClock.h"
#include "tests/support/ModalRobot.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/readersim/card_file.h"
#include "schema/DemoShop.h"
#include "tests/support/Money.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace counter;
using testsupport::MemoryCardRig;
using testsupport::TerminalRecord;

namespace {

// The same port and baud rate go to dm in SetUp, where the window finds them, and straight into
// the PreRead and Import calls, so both routes reach the one simulated reader.
constexpr int P = MemoryCardRig::kPort, B = MemoryCardRig::kBaud;
// Later than the 10:01 to 10:04 record times on the same day, so a collection time and an import
// time can be told apart. The import id check relies on this date too: shop 0001 followed by
// 251216.
const QDateTime kNow(QDate(2025, 12, 16), QTime(18, 0, 0));

// Each test starts from a logged-in shop, a running reader simulator and two chip cards whose
// balances and counters are chosen to fit records(). Tests put a terminal image into the reader,
// run TMCImport or the window over it, then compare the journal, the card rows and the raw bytes
// of the memory card. The database is shared by the loop cases inside one test, so a case that
// writes rows would be seen by the next.
class MCImportTest : public testsupport::LoggedInShopTest {
protected:
    void SetUp() override
    {
        LoggedInShopTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be tested here before db() and dm are used.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(rig.start()) << rig.sim.errorText();
        // The logged-in operator is 001 while most imports run as 007, so a journal row written
        // under the wrong one of the two shows up.
        dm->ShopNo = QStringLiteral("0001");
        dm->PosNo = 1;
        dm->nICCom = P;
        dm->nICRate = B;
        dm->OperatorID = QStringLiteral("001");
        dm->OperatorName = QStringLiteral("店长");
        db().exec(QStringLiteral("insert into tSys_Operator (sEmployeeID, sEmployeeName, nRoleID) values (:a, :b, 1)"),
                  {{"a", QStringLiteral("007")}, {"b", QStringLiteral("小李")}});
        // Chip cards: the terminal reads and writes the chip's own balances.
        addCard(QStringLiteral("C0001"), 100, 10, 8);
        // The counters 8 and 1 matter: records() brings 7 and 9 for C0001 and 2 for C0002, which
        // gives one record below the row's counter and two above.
        addCard(QStringLiteral("C0002"), 20, 0, 1);
    }
    // Medium 1 is a chip card and 0 a card without a chip, which the import settles differently.
    // cSumCost starts at 1 rather than 0, so a test can tell adding to the sum from overwriting
    // it. A failed insert ends only this helper, not the calling test.
    void addCard(const QString& no, std::int64_t principal, std::int64_t bonus, int counter, int medium = 1)
    {
        TtCst_CardRec r;
        r.sCardNo = no;
        r.nICCard = medium;
        r.nCardType = 3;
        r.cInputCash = Currency::fromInt(principal);
        r.cFreeCost = Currency::fromInt(bonus);
        r.nExchCount = counter;
        r.cSumCost = Currency::fromInt(1);
        r.sShopNo = QStringLiteral("0001");
        TtCst_Card cards(db());
        ASSERT_TRUE(cards.InsertRecord(r));
    }
    // EXPECT is used because a gtest ASSERT cannot return from a function that has a result; when
    // the card is not found the test is marked failed and goes on with the record as it stands.
    TtCst_CardRec card(const QString& no)
    {
        TtCst_CardRec r;
        TtCst_Card cards(db());
        EXPECT_TRUE(cards.GetRecord(no, r));
        return r;
    }
    // Fields in order: number, kind, card, time as yyyyMMddHHmm, amount, principal after, bonus
    // after, card counter. In the journal kinds 0 and 3 become nFlag 4, kind 2 becomes 3 and kind
    // 1 becomes 5. Changing a value here shifts the expected numbers in several tests below.
    std::vector<TerminalRecord> records() const
    {
        return {
            {1, '0', "C0001", "202512161001", "12.00", "88", "10", "7"}, // below the card's counter
            {2, '2', "C0001", "202512161002", "50", "150.5", "10", "9"}, // top-up, sets the balances
            {3, '1', "", "202512161003", "-5.00", "0", "0", "0"},        // cash: no card
            {4, '3', "C0002", "202512161004", "2.5", "17.5", "0", "2"},  // other: a card payment
        };
    }
    // The returned pointer shares the card with the simulator, so a test can look at the bytes
    // after the import has written to them. The three amounts are totals in the image's header;
    // the first, 14.50, is the one read back as the card's consumption.
    std::shared_ptr<readersim::At24c64Card> terminalCard()
    {
        auto c = rig.insertMemoryCard();
        testsupport::putTerminalImage(c->memory, "14.50", "50.00", "5.00", records());
        return c;
    }
    // Imports the set as operator 007, the balance changes confirmed; what
    // was confirmed.
    std::vector<TMCImport::TBalanceChange> importConfirmed(TMCImport& import)
    {
        // Filled by reference from inside Import, so it stays empty if the import never asks for
        // confirmation. The result is checked with EXPECT because the function returns a value.
        std::vector<TMCImport::TBalanceChange> confirmed;
        EXPECT_EQ(import.Import(P, B, QStringLiteral("007"), kNow,
                                [&](const auto& changes) {
                                    confirmed = changes;
                                    return true;
                                }),
                  TMCImport::ImportResult::Done);
        return confirmed;
    }
    // Counts the whole journal without a filter, which works because the tests start with none of
    // these rows in it.
    int rows()
    {
        return db::Connection::readInt(db().scalar(QStringLiteral("select count(*) from tCst_CardExchange")));
    }

    // The window is given no time of its own, yet it shows 18:00 as the import time; this fixed
    // clock is what makes that value predictable.
    testsupport::FixedClock clock{kNow};
    MemoryCardRig rig;
};

// The members follow the first five columns of the select that fills them, since the rows are
// built by position. Reordering one side means reordering the other and the expected list.
struct JournalRow {
    QString sDocNo;
    int nFlag;
    Currency cCashPay;
    Currency cLeftAmt;
    int nCardType;
};

// Follows the full path: PreRead fills Exchanges, Import asks about the balances, writes journal
// and cards, then clears the memory card and its own rows.
TEST_P(MCImportTest, ImportWritesTheRowsAndTheConfirmedBalancesThenEmptiesTheCard)
{
    testsupport::ScriptedDialogs dialogs;
    auto mc = terminalCard();
    TMCImport import(db());
    import.ShopNo = QStringLiteral("0001");
    import.PosNo = 1;
    ASSERT_EQ(import.PreRead(P, B, QStringLiteral("001"), kNow), TMCImport::ReadResult::Done);
    EXPECT_EQ(import.Exchanges.Count(), 4);
    // The header field is kept as read, padded with blanks to ten characters. The window test
    // expects the same total shown without the padding.
    EXPECT_EQ(import.CardTotalConsume, QStringLiteral("14.50     "));

    const std::vector<TMCImport::TBalanceChange> confirmed = importConfirmed(import);
    // Four records give two changes: both C0001 records fold into one entry, and the cash record
    // has no card to change.
    ASSERT_EQ(confirmed.size(), 2u);
    EXPECT_EQ(confirmed[0].sCardNo, QStringLiteral("C0001"));
    EXPECT_EQ(confirmed[0].principalBefore, 100_cy);
    EXPECT_EQ(confirmed[0].principalAfter, 150.5_cy);
    EXPECT_EQ(confirmed[0].counterAfter, 9);
    EXPECT_TRUE(TMCImport::BalanceChangeText(confirmed).contains(QStringLiteral("C0001  本金 100.00 → 150.50")));

    std::vector<JournalRow> got;
    db().select(QStringLiteral("select sDocNo, nFlag, cCashPay, cLeftAmt, nCardType, sEmployee, sExchID "
                               "from tCst_CardExchange order by sDocNo"),
                {}, [&](const QSqlQuery& q) {
                    got.push_back({db::Connection::readText(q.value(0)), db::Connection::readInt(q.value(1)),
                                   db::Connection::readCurrency(q.value(2)), db::Connection::readCurrency(q.value(3)),
                                   db::Connection::readInt(q.value(4))});
                    // Operator and import id follow a rule common to all four rows, so they are
                    // checked while reading instead of being stored in JournalRow.
                    EXPECT_EQ(db::Connection::readText(q.value(5)), QStringLiteral("007"));
                    EXPECT_TRUE(db::Connection::readText(q.value(6)).startsWith(QStringLiteral("0001251216")));
                });
    // cLeftAmt is principal plus bonus after the record: 88 + 10 = 98 for the first and 150.5 + 10
    // = 160.5 for the second. The cash record's -5.00 is journalled as a positive 5, with no
    // balance and card type 0.
    const std::vector<JournalRow> expected = {
        {"1", 4, 12_cy, 98_cy, 3}, {"2", 3, 50_cy, 160.5_cy, 3}, {"3", 5, 5_cy, 0_cy, 0}, {"4", 4, 2.5_cy, 17.5_cy, 3}};
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(expected[i].sDocNo.toStdString());
        EXPECT_EQ(got[i].sDocNo, expected[i].sDocNo);
        EXPECT_EQ(got[i].nFlag, expected[i].nFlag);
        EXPECT_EQ(got[i].cCashPay, expected[i].cCashPay);
        EXPECT_EQ(got[i].cLeftAmt, expected[i].cLeftAmt);
        EXPECT_EQ(got[i].nCardType, expected[i].nCardType);
    }
    // Record 2 has counter 9, above the row's 8, so its 150.5 and 10 become the balances. Record 1
    // has counter 7: it gets its journal row but does not touch the card, so cSumCost is 1 + 50 =
    // 51 without its 12.
    const TtCst_CardRec c1 = card(QStringLiteral("C0001"));
    EXPECT_EQ(c1.cInputCash, 150.5_cy);
    EXPECT_EQ(c1.cFreeCost, 10_cy);
    EXPECT_EQ(c1.nExchCount, 9);
    EXPECT_EQ(c1.cSumCost, 51_cy); // a top-up counts as spending here, as the terminals report it
    EXPECT_EQ(c1.cSumInput, 0_cy);
    const TtCst_CardRec c2 = card(QStringLiteral("C0002"));
    EXPECT_EQ(c2.cInputCash, 17.5_cy);
    EXPECT_EQ(c2.nExchCount, 2);

    // The card is emptied: the count only; a second import has nothing.
    EXPECT_EQ(mc->memory[132], 0);
    EXPECT_EQ(mc->memory[133], 0);
    // Records start at byte 148 and the first one's card number begins five bytes in; its C is
    // still there, so the record area was not wiped.
    EXPECT_EQ(mc->memory[148 + 5], 'C');
    EXPECT_TRUE(dialogs.shown(QStringLiteral("导入成功，共导入4条记录")));
    // The finished import dropped its rows, so this call ends with NoData before any confirmation
    // is needed, which is why an empty callback will do.
    EXPECT_EQ(import.Import(P, B, QStringLiteral("007"), kNow, {}), TMCImport::ImportResult::NoData);
    EXPECT_TRUE(dialogs.shown(QStringLiteral("没有数据")));
    EXPECT_EQ(rows(), 4);
}

// Two rules together: only the memory card that was pre-read may be emptied, and a record already
// in the journal is skipped when its card is read again.
TEST_P(MCImportTest, ACardSwappedAfterThePreReadIsKeptAndTheReadCardIsNotImportedTwice)
{
    testsupport::ScriptedDialogs dialogs;
    auto first = terminalCard();
    TMCImport import(db());
    import.ShopNo = QStringLiteral("0001");
    import.PosNo = 1;
    const auto confirm = [](const auto&) { return true; };
    ASSERT_EQ(import.PreRead(P, B, QStringLiteral("001"), kNow), TMCImport::ReadResult::Done);

    // Another terminal's card goes into the reader before 导入.
    rig.sim.model().removeCard();
    auto second = rig.insertMemoryCard();
    testsupport::putTerminalImage(second->memory, "1.00", "0", "0",
                                  {{1, '0', "C0002", "202512161101", "1.00", "19", "0", "3"}});
    // A copy of the bytes, not a reference, so that any write by the import shows as a difference.
    const std::vector<std::uint8_t> secondBefore = second->memory;
    ASSERT_EQ(import.Import(P, B, QStringLiteral("007"), kNow, confirm), TMCImport::ImportResult::Done);
    EXPECT_EQ(second->memory, secondBefore) << "records never imported are not emptied";
    EXPECT_EQ(dialogs.texts().back(),
              QStringLiteral("导入成功，共导入4条记录。读卡器中的存储卡已不是预读的卡，未清空"));
    // The four rows come from the first card's pre-read. The second card's single record for C0002
    // must not be among them.
    EXPECT_EQ(rows(), 4);

    // The first card, still full, is read and imported again.
    rig.sim.model().removeCard();
    // The same card object goes back in with its records and count intact, because the earlier
    // import found another card in the reader and left the emptying undone.
    rig.sim.model().insertCard(first);
    ASSERT_EQ(import.PreRead(P, B, QStringLiteral("001"), kNow), TMCImport::ReadResult::Done);
    ASSERT_EQ(import.Import(P, B, QStringLiteral("007"), kNow, confirm), TMCImport::ImportResult::Done);
    EXPECT_EQ(dialogs.texts().back(), QStringLiteral("导入成功，共导入0条记录，4条已导入过的记录未重复导入"));
    EXPECT_EQ(rows(), 4) << "no row twice";
    EXPECT_EQ(card(QStringLiteral("C0001")).cSumCost, 51_cy) << "no spending counted twice";
    // Emptying follows even when no record was new, as all four are known to be in the journal.
    EXPECT_EQ(first->memory[133], 0) << "the card read is emptied";
}

// A card without a chip paid at the till after the terminal used it and
// before the import: the terminal's balance is out of date, and the card
// takes the terminal's movement on what its row holds, so the row and its
// journal agree. A chip card still takes the highest counter's balances.
TEST_P(MCImportTest, ACardWithoutAChipTakesTheTerminalsMovementOnWhatItHoldsNow)
{
    testsupport::ScriptedDialogs dialogs;
    // The last argument makes this a card without a chip, with 100 and counter 3, the state in
    // which the terminal would have charged it.
    addCard(QStringLiteral("N0001"), 100, 0, 3, 0);
    // The till's payment of 20, after the terminal's use.
    db().exec(QStringLiteral("update tCst_Card set cInputCash=80, nExchCount=4 where sCardNo='N0001'"));
    auto mc = rig.insertMemoryCard();
    // Both records are payments of 10. The terminal's 90 for N0001 is 100 - 10, unaware of the
    // till's 20, so the right result is 80 - 10 = 70. C0001 has a chip and counter 9 against 8, so
    // it takes 95 and 5 as they stand.
    testsupport::putTerminalImage(mc->memory, "20.00", "0", "0",
                                  {{1, '0', "N0001", "202512161001", "10.00", "90", "0", "4"},
                                   {2, '0', "C0001", "202512161002", "10.00", "95", "5", "9"}});
    TMCImport import(db());
    import.ShopNo = QStringLiteral("0001");
    import.PosNo = 1;
    ASSERT_EQ(import.PreRead(P, B, QStringLiteral("001"), kNow), TMCImport::ReadResult::Done);
    const std::vector<TMCImport::TBalanceChange> confirmed = importConfirmed(import);
    ASSERT_EQ(confirmed.size(), 2u);
    // The changes come in the order of the records here, not by card number, so N0001 stands
    // before C0001.
    EXPECT_EQ(confirmed[0].sCardNo, QStringLiteral("N0001"));
    EXPECT_EQ(confirmed[0].principalAfter, 70_cy) << "the operator is shown what the import writes";

    const TtCst_CardRec n = card(QStringLiteral("N0001"));
    EXPECT_EQ(n.cInputCash + n.cFreeCost, 70_cy);
    // The row's counter was 4 after the till's payment and goes up by one for the movement. The
    // terminal's own 4 is not copied.
    EXPECT_EQ(n.nExchCount, 5);
    EXPECT_EQ(db::Connection::readCurrency(
                  db().scalar(QStringLiteral("select cLeftAmt from tCst_CardExchange where sCardNo='N0001'"))),
              70_cy)
        << "the journal's balance after is the row's";
    const TtCst_CardRec c = card(QStringLiteral("C0001"));
    EXPECT_EQ(c.cInputCash, 95_cy);
    EXPECT_EQ(c.cFreeCost, 5_cy);
    EXPECT_EQ(c.nExchCount, 9);
}

// The import takes its card rows as the till does: a payment on a card lost,
// returned, or of another shop without a chip is refused and listed with its
// reason, and nothing of it moves; a card without a chip re-issued since is
// charged on its new card, where the re-issue put its balance; a chip card
// re-issued since is refused. The rest of the memory card is imported.
TEST_P(MCImportTest, ACardTheTillRefusesRefusesItsRecordAndTheRestGoesOn)
{
    testsupport::ScriptedDialogs dialogs;
    testsupport::addTerminalCards(db());
    TMCImport import(db());
    import.ShopNo = QStringLiteral("0001");
    import.PosNo = 1;
    const auto& cases = testsupport::terminalCardCases();
    // A payment of 10 on each card, as the memory card holds it.
    const auto load = [&] {
        for (size_t i = 0; i < cases.size(); ++i) {
            auto row = std::make_unique<TtCst_CardExchangeRec>();
            row->sCardNo = QString::fromLatin1(cases[i].cardNo);
            row->nFlag = 4;
            row->cCashPay = 10_cy;
            row->sDocNo = QString::number(i + 1);
            row->dtYmd = testsupport::terminalRecordTime(i);
            row->cCashAfter = 90_cy;
            row->nTermCount = 9;
            import.Exchanges.Records.push_back(std::move(row));
        }
    };
    load();
    const std::vector<TMCImport::TBalanceChange> confirmed = importConfirmed(import);
    QStringList shown;
    for (const TMCImport::TBalanceChange& c : confirmed)
        shown << c.sCardNo + u'|' + c.principalAfter.toString(0);
    // Each entry is the card number and its principal after, without decimals. Four entries match
    // the four imported records, so a refused card must not appear among the balances to confirm.
    EXPECT_EQ(shown, (QStringList{"G1|90", "L1|90", "LC|90", "N1|90"})) << "only what the import writes is shown";
    EXPECT_EQ(testsupport::terminalCardsState(db()), testsupport::kTerminalCardsAfter);
    ASSERT_EQ(dialogs.texts().size(), 1u);
    const QString told = dialogs.texts().back();
    EXPECT_TRUE(told.startsWith(QStringLiteral("导入成功，共导入4条记录\n以下5条记录未导入："))) << told.toStdString();
    testsupport::expectTerminalNotesIn(told);
    testsupport::expectTerminalRefusedKept(db());
    // Six notes against five records reported as not imported: Notes is not simply the list of
    // refusals, so the two numbers are not interchangeable.
    EXPECT_EQ(import.Notes.size(), 6u);
    // Imported once more (a memory card not emptied): nothing moves twice,
    // and nothing is kept twice.
    load();
    // The helper still expects Done, so a run that finds only known or refused records counts as
    // completed and not as an error.
    importConfirmed(import);
    EXPECT_EQ(testsupport::terminalCardsState(db()), testsupport::kTerminalCardsAfter);
    testsupport::expectTerminalRefusedKept(db());
}

// Three ways to stop at different stages: during the read, at the confirmation and inside the
// write. After each one the journal, C0001 and every byte of the memory card must be as before, so
// the clerk can try again.
TEST_P(MCImportTest, NothingIsWrittenAndTheCardKeptWhenTheImportDoesNotComplete)
{
    struct Case {
        const char* name;
        int badReadAddress;  // a record read that fails, or -1
        bool declined;       // the balance changes refused
        bool journalMissing; // the journal write fails inside the transaction
        const char* message;
    } cases[] = {
        {"read fails at record 3", 148 + 59 * 2 + 10, false, false, "读卡失败1！"},
        {"balances not confirmed", -1, true, false, nullptr},
        {"write fails", -1, false, true, "导入失败\n原因："},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScriptedDialogs dialogs;
        rig.sim.model().removeCard();
        // Built by hand instead of through terminalCard(), because the failing case has to wrap
        // the card before it goes into the reader. The wrapper shares mc, so its bytes can be
        // compared in all three cases.
        auto mc = std::make_shared<readersim::At24c64Card>();
        testsupport::putTerminalImage(mc->memory, "14.50", "50.00", "5.00", records());
        const std::vector<std::uint8_t> before = mc->memory;
        rig.sim.model().insertCard(c.badReadAddress >= 0
                                       ? std::shared_ptr<readersim::CardModel>(
                                             std::make_shared<testsupport::FailingReadsCard>(mc, c.badReadAddress))
                                       : mc);
        TMCImport import(db());
        import.ShopNo = QStringLiteral("0001");
        import.PosNo = 1;
        const auto read = import.PreRead(P, B, QStringLiteral("001"), kNow);
        // Renaming the journal table after the pre-read lets the read succeed and makes the later
        // insert fail. The name has to be restored before the checks, since rows() counts that
        // table, and before the next case runs.
        if (c.journalMissing)
            db().exec(QStringLiteral("alter table tCst_CardExchange rename to tCst_CardExchangeGone"));
        import.Import(P, B, QStringLiteral("001"), kNow, [&](const auto&) { return !c.declined;
    });
    if (c.journalMissing)
        db().exec(QStringLiteral("alter table tCst_CardExchangeGone rename to tCst_CardExchange"));
    if (c.badReadAddress >= 0) {
        EXPECT_EQ(read, TMCImport::ReadResult::Failed);
        // Not even the two records read before the failure stay behind, so an import after a
        // failed read has no partial set to write.
        EXPECT_EQ(import.Exchanges.Count(), 0);
    }
    if (c.message) {
        ASSERT_FALSE(dialogs.messages.empty());
        EXPECT_TRUE(dialogs.messages[0].text.startsWith(QString::fromUtf8(c.message))) << dialogs.joined();
    }
    if (c.journalMissing) { // one message, the database's reason after the failure
        EXPECT_EQ(dialogs.messages.size(), 1u) << dialogs.joined();
    }
    // For the failed write this shows the transaction as a whole was undone: balances and counter
    // are checked along with the journal.
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(card(QStringLiteral("C0001")).cInputCash, 100_cy);
    EXPECT_EQ(card(QStringLiteral("C0001")).nExchCount, 8);
    EXPECT_EQ(mc->memory, before);
}
} // namespace

// One bad record rejects the whole read, with CardRead left false and no rows kept. The bad time
// has ten digits where twelve are expected, and the bad amount ends in a letter.
TEST_P(MCImportTest, CardsWithoutRecordsOrWithBadRecordsImportNothing)
{
    struct Case {
        const char* name;
        std::vector<TerminalRecord> records;
        int claimed; // record count written over the image's, or -1
        const char* message;
    } cases[] = {
        {"empty card", {}, -1, "该卡没有数据"},
        {"bad time", {{1, '0', "C0001", "2025121610", "1", "1", "0", "9"}}, -1, "读卡失败99"},
        {"bad amount", {{1, '0', "C0001", "202512161001", "1x", "1", "0", "9"}}, -1, "读卡失败99"},
        {"more records than fit", {}, 137, "存储卡内有错误数据"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScriptedDialogs dialogs;
        rig.sim.model().removeCard();
        auto mc = rig.insertMemoryCard();
        testsupport::putTerminalImage(mc->memory, "0", "0", "0", c.records);
        if (c.claimed >= 0) {
            // The count is stored high byte first: 137 becomes 0 and 137.
            mc->memory[132] = static_cast<std::uint8_t>(c.claimed >> 8);
            mc->memory[133] = static_cast<std::uint8_t>(c.claimed & 0xFF);
        }
        TMCImport import(db());
        EXPECT_NE(import.PreRead(P, B, QStringLiteral("001"), kNow), TMCImport::ReadResult::Done);
        EXPECT_EQ(import.Exchanges.Count(), 0);
        EXPECT_FALSE(import.CardRead);
        EXPECT_TRUE(dialogs.shown(QString::fromUtf8(c.message)));
    }
}

// Clicks the button of the given role in the next message box that opens.
void answerNextBox(QMessageBox::ButtonRole role, QString* text)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, role, text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // No box is open yet, so the timer keeps running and looks again 20 ms later.
        if (!box)
            return;
        *text = box->text();
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == role) {
                // Stopped before the click so that it cannot answer a second box. deleteLater is
                // needed because this code runs inside the timer's own signal.
                timer->stop();
                timer->deleteLater();
                b->click();
                return;
            }
    });
    timer->start(20);
}

TEST_P(MCImportTest, TheWindowReadsAndImportsWithRealDialogs)
{
    terminalCard();
    // Leaves 007 as the only operator, so index 0 is certain to be the one the import should run
    // under.
    dm->adoCnn.exec(QStringLiteral("delete from tSys_Operator where sEmployeeID<>:a"), {{"a", QStringLiteral("007")}});
    TfrmMCDataImport form(nullptr, 3014, QStringLiteral("手持机导入"));
    form.show();
    ASSERT_EQ(form.cbbOperator->count(), 1);
    form.cbbOperator->setCurrentIndex(0);
    form.btnRead->click();
    ASSERT_EQ(form.lvData->topLevelItemCount(), 4);
    EXPECT_EQ(form.focusWidget(), form.btnImport) << "after the pre-read the import is next, not 清卡";
    // Index 2 is the cash record. Its -5.00 shows as 5, and its two times are the terminal's 10:03
    // and the fixed clock's 18:00.
    const QTreeWidgetItem* cash = form.lvData->topLevelItem(2);
    EXPECT_EQ(cash->text(1), QStringLiteral("现金"));
    EXPECT_EQ(cash->text(3), QStringLiteral("2025-12-16 10:03"));
    EXPECT_EQ(cash->text(4), QStringLiteral("5"));
    EXPECT_EQ(cash->text(5), QStringLiteral("2025-12-16 18:00"));
    EXPECT_EQ(form.lbCardConsume->text(), QStringLiteral("14.50元"));

    // Remove the cash line, then import with the balances confirmed.
    form.lvData->setCurrentItem(form.lvData->topLevelItem(2));
    form.btnDelete->click();
    QString question, done;
    // Both timers are armed at once and told apart by role: the balance question is answered by
    // its Yes button, the closing message by its accept button.
    answerNextBox(QMessageBox::YesRole, &question);
    answerNextBox(QMessageBox::AcceptRole, &done);
    form.btnImport->click();
    EXPECT_TRUE(question.contains(QStringLiteral("C0002  本金 20.00 → 17.50")));
    // Three instead of four, as the deleted cash line must not reach the journal. The two card
    // changes are unaffected by it.
    EXPECT_EQ(done, QStringLiteral("导入成功，共导入3条记录"));
    EXPECT_EQ(form.lvData->topLevelItemCount(), 0);
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(card(QStringLiteral("C0001")).cInputCash, 150.5_cy);
}

// The clerk's way: the operator chosen with the arrows, Tab to 预读卡, Enter
// reads, Enter imports; Enter answers each box but the balances the import
// changes, which Yes's own key confirms.
TEST_P(MCImportTest, TheCardIsImportedByKeysAlone)
{
    using testsupport::keyAtFocus;
    auto mc = terminalCard();
    TfrmMCDataImport form(nullptr, 3014, QStringLiteral("手持机导入"));
    testsupport::showActive(form);
    ASSERT_EQ(QApplication::focusWidget(), form.cbbOperator);
    keyAtFocus(Qt::Key_Down);
    // 小李 is not the first entry, so one press is not enough; the assertion after it guards against
    // a change in the list's order.
    keyAtFocus(Qt::Key_Down);
    ASSERT_EQ(form.cbbOperator->currentText(), QStringLiteral("小李"));
    keyAtFocus(Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), form.btnRead);
    keyAtFocus(Qt::Key_Return);
    ASSERT_EQ(form.lvData->topLevelItemCount(), 4);
    ASSERT_EQ(QApplication::focusWidget(), form.btnImport);

    // Enter on the balances the import would change keeps them.
    testsupport::Robot robot;
    // Enter presses whatever button is the default, so this run proves that the default of the
    // balance question is not Yes.
    robot.act = [](QWidget* w) { return testsupport::answerByKey(w, Qt::Key_Return); };
    robot.start();
    keyAtFocus(Qt::Key_Return);
    // Just the question was seen: declining brings no further message, and the rows stay in the
    // window for the next attempt.
    ASSERT_EQ(robot.seen.size(), 1);
    EXPECT_TRUE(robot.seen[0].contains(QStringLiteral("C0001  本金 100.00 → 150.50")));
    EXPECT_EQ(rows(), 0);

    // Yes by its own key imports.
    robot.seen.clear();
    robot.act = testsupport::answerYesByKey;
    // The window is made active again after the box has closed, since keyAtFocus sends its key to
    // whichever widget has the focus.
    testsupport::showActive(form);
    ASSERT_EQ(QApplication::focusWidget(), form.btnImport);
    keyAtFocus(Qt::Key_Return);
    ASSERT_EQ(robot.seen.size(), 2);
    EXPECT_EQ(robot.seen[1], QStringLiteral("导入成功，共导入4条记录"));
    EXPECT_EQ(rows(), 4);
    // The logged-in operator 001 sorts below 007, so a single row written under it would change
    // this minimum.
    EXPECT_EQ(db::Connection::readText(db().scalar(QStringLiteral("select min(sEmployee) from tCst_CardExchange"))),
              QStringLiteral("007"));
    EXPECT_EQ(card(QStringLiteral("C0002")).cInputCash, 17.5_cy);
    EXPECT_EQ(mc->memory[133], 0) << "the card is emptied";

    // Another Enter finds the card empty and imports nothing twice.
    testsupport::showActive(form);
    ASSERT_EQ(QApplication::focusWidget(), form.btnImport);
    robot.seen.clear();
    keyAtFocus(Qt::Key_Return);
    // Exactly one box, and it is not the balance question: with no rows left the import ends
    // before it would ask.
    EXPECT_EQ(robot.seen, QStringList({"没有数据"}));
    EXPECT_EQ(rows(), 4);
}

// Esc drops rows only read at once (the memory card still holds them), but
// asks, defaulting to 否, before rows changed by hand are lost.
TEST_P(MCImportTest, EscAsksBeforeRowsChangedByHandAreLost)
{
    // The boxes column lists the texts expected after Esc. Enter takes the default answer, so the
    // window with a removed row must stay open, while the untouched one closes without asking.
    const struct {
        const char* name;
        bool deleteARow;
        QStringList boxes;
        bool stillOpen;
    } cases[] = {
        {"rows as read", false, {}, false},
        {"a row removed", true, {QStringLiteral("放弃已输入的内容?")}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        terminalCard();
        TfrmMCDataImport form(nullptr, 3014, QStringLiteral("手持机导入"));
        testsupport::showActive(form);
        form.cbbOperator->setCurrentIndex(0);
        form.btnRead->click();
        ASSERT_EQ(form.lvData->topLevelItemCount(), 4);
        if (c.deleteARow) {
            form.lvData->setCurrentItem(form.lvData->topLevelItem(2));
            form.btnDelete->click();
        }
        testsupport::Robot robot;
        robot.act = [](QWidget* w) { return testsupport::answerByKey(w, Qt::Key_Return); };
        robot.start();
        testsupport::keyAtFocus(Qt::Key_Escape);
        EXPECT_EQ(robot.seen, c.boxes);
        EXPECT_EQ(form.isVisible(), c.stillOpen);
    }
}

TEST_P(MCImportTest, RowDialogChecksItsInput)
{
    // Cards without a message must be accepted and leave nFlag 3 for a top-up, 4 for a card
    // payment and 5 for a cash payment. The flag given for a refused case is not checked.
    struct Case {
        const char* name;
        int kind; // 0 会员卡, 1 现金
        bool topUp;
        const char* cardNo;
        const char* amount;
        const char* collected;
        const char* message; // nullptr: accepted
        int flag;
    } cases[] = {
        {"card top-up", 0, true, "C1", "1", "2025-12-16 10:00", "充值不能用卡支付", 0},
        {"card without number", 0, false, "", "1", "2025-12-16 10:00", "请输入卡号", 0},
        {"bad amount", 0, false, "C1", "abc", "2025-12-16 10:00", "金额输入错误", 0},
        {"bad time", 1, false, "", "1", "yesterday", "时间转换出错", 0},
        {"card payment", 0, false, "C1", "3.5", "2025-12-16 10:00", nullptr, 4},
        {"cash payment", 1, false, "", "3.5", "2025-12-16 10:00", nullptr, 5},
        {"cash top-up", 1, true, "C1", "3.5", "2025-12-16 10:00", nullptr, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScriptedDialogs dialogs;
        TtCst_CardExchangeRec row;
        TfrmMCModify d(nullptr, true, row, {{"007", "小李"}}, QStringLiteral("小李"), QStringLiteral("0001"), 1, kNow);
        // The name passed as the chosen operator selects the entry, and the accepted rows must
        // then carry its id 007 rather than the name.
        EXPECT_EQ(d.cbbOperator->currentIndex(), 0);
        d.cbbPayKind->setCurrentIndex(c.kind);
        (c.topUp ? d.rb2 : d.rb1)->setChecked(true);
        d.edtCardNo->setText(QString::fromUtf8(c.cardNo));
        d.edtPayMoney->setText(QString::fromUtf8(c.amount));
        d.edtCollectionTime->setText(QString::fromUtf8(c.collected));
        // The OK handler is called directly, so the dialog never runs its own event loop; the
        // outcome is read from result(), which only becomes Accepted when every check passes.
        d.btnOkClick();
        if (c.message) {
            EXPECT_EQ(dialogs.texts(), std::vector<QString>{QString::fromUtf8(c.message)});
            EXPECT_NE(d.result(), QDialog::Accepted);
        } else {
            EXPECT_EQ(d.result(), QDialog::Accepted);
            EXPECT_EQ(row.nFlag, c.flag);
            EXPECT_EQ(row.cCashPay, 3.5_cy);
            EXPECT_EQ(row.sEmployee, QStringLiteral("007"));
            EXPECT_EQ(row.sShopNo, QStringLiteral("0001"));
        }
    }
}

// The simulator's example memory card on the demo shop: the journal and the
// demo cards change by exactly the card's amounts.
TEST_P(MCImportTest, TheSimulatorsExampleCardImportsIntoTheDemoShop)
{
    testsupport::ScriptedDialogs dialogs;
    // The demo shop brings its own operators and cards, so the rows made by SetUp are removed
    // before it is filled.
    db().exec(QStringLiteral("delete from tSys_Operator"));
    db().exec(QStringLiteral("delete from tCst_Card"));
    schema::fillDemoShop(db());
    std::string error;
    auto mc = readersim::loadCardFile(READERSIM_CARDS_DIR "/handheld-at24c64.txt", error);
    // A missing or unreadable card file gives a null pointer and the reason in error, so this has
    // to stop the test before the card is inserted.
    ASSERT_NE(mc, nullptr) << error;
    rig.sim.model().insertCard(mc);
    TMCImport import(db());
    import.ShopNo = QStringLiteral("0001");
    import.PosNo = 1;
    ASSERT_EQ(import.PreRead(P, B, QStringLiteral("001"), kNow), TMCImport::ReadResult::Done);
    ASSERT_EQ(import.Import(P, B, QStringLiteral("001"), kNow, [](const auto&) { return true; }),
              TMCImport::ImportResult::Done);
    EXPECT_EQ(card(QStringLiteral("D0001")).cInputCash, 88_cy);
    EXPECT_EQ(card(QStringLiteral("D0002")).cInputCash, 150_cy);
    // Only nFlag 4, the card payments, goes into this sum; the row count below covers the journal
    // as a whole.
    EXPECT_EQ(db::Connection::readCurrency(db().scalar(
                  QStringLiteral("select sum(cCashPay) from tCst_CardExchange where nFlag=:f"), {{"f", 4}})),
              12_cy);
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(dialogs.texts(), std::vector<QString>{QStringLiteral("导入成功，共导入3条记录")});
}

// A TEST_P body runs only once its suite is instantiated, so without this line none of the tests
// above would run. It comes after them and inside the same namespace as the fixture.
RUN_ON_BOTH_ENGINES(MCImportTest);

} // namespace
