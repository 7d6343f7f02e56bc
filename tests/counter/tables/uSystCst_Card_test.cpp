// Member cards: look-ups, the row writes and their guards, passwords kept as
// hashes, validity, the own-shop test, which image of a card an action
// takes, the old-card import, and the card operations before a card device
// is installed.

#include "counter/tables/uRolledBackChips.h"
#include "counter/tables/uSystCst_Card.h"
#include "platform/secret/Secret.h"
#include "tests/support/FixedClock.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ShopDb.h"
#include "tests/support/Money.h"

using counter::TtCst_Card;
using counter::TtCst_CardRec;
using testsupport::EngineTest;

namespace {

// Tests the member card class from plain row access up to the rules for using a card at the
// counter. Most tests build a record with card(), store it through InsertRecord and then read it
// back through the class or by direct SQL. LockForChange decides inside a transaction which image
// of a card counts, the chip's or the row's, and refuses by throwing ECardError. ImportOldCard
// writes type, customer, journal and card as one unit. This fixed moment gives the numbers made by
// the import their day part 251216.
const QDateTime kNow(QDate(2025, 12, 16), QTime(9, 15, 0));

// The amounts matter to the tests: 300.5 paid in is what the look-up and chip tests compare
// against. The upload mark is not set here, so a test that needs it sets it itself.
TtCst_CardRec card(const QString& no, const QString& name, const QString& tel, const QString& cst = {})
{
    TtCst_CardRec r;
    r.sCardNo = no;
    r.nCardType = 2;
    r.cCardCost = Currency::fromInt(10);
    r.cInputCash = Currency::fromDouble(300.5);
    r.cFreeCost = Currency::fromDouble(20.25);
    r.dtValidity = QDateTime(QDate(2026, 12, 31), QTime(0, 0));
    r.nICCard = 1;
    r.sCstNo = cst;
    r.sCstName = name;
    r.sTel = tel;
    r.sShopNo = QStringLiteral("0001");
    r.dtRegDate = kNow;
    r.nValid = 1;
    r.nValue = 300;
    return r;
}

class CardTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // A hash is stored for each inserted card, even one without a password, so the full cost
        // would slow down nearly every test.
        secret::SetMinimalHashCostForTests(true);
        cards = std::make_unique<TtCst_Card>(db());
        // Shop 0001 and position 3 come back in the import test, as the front of the new numbers
        // and as nPos in the journal row.
        cards->SetShop(QStringLiteral("0001"), 3);
    }
    void TearDown() override
    {
        cards.reset();
        EngineTest::TearDown();
    }
    // Reads the column by direct SQL, because the class leaves the password out of its selects.
    QString storedPassword(const QString& no)
    {
        return db::Connection::readText(
            db().scalar(QStringLiteral("select sPsw from tCst_Card where sCardNo=:c"), {{"c", no}}));
    }
    // Records the messages the card code shows, so tests can check both that one appeared and that
    // none did.
    testsupport::ScriptedDialogs dialogs;
    std::unique_ptr<TtCst_Card> cards;
};

TEST_P(CardTest, LooksMembersUpByNumberTelephoneAndName)
{
    // A002 goes in before A001, so a look-up that simply took the oldest row would give the wrong
    // card.
    ASSERT_TRUE(cards->InsertRecord(card("A002", "张三", "13812345678")));
    ASSERT_TRUE(cards->InsertRecord(card("A001", "李张伟", "0755-1380000")));
    ASSERT_TRUE(cards->InsertRecord(card("B003", "王五", "13900001111")));

    TtCst_CardRec r;
    ASSERT_TRUE(cards->GetRecord(QStringLiteral("B003"), r));
    EXPECT_EQ(r.sCstName, QStringLiteral("王五"));
    EXPECT_EQ(r.cInputCash, 300.5_cy);
    EXPECT_EQ(r.dtValidity, QDateTime(QDate(2026, 12, 31), QTime(0, 0)));
    EXPECT_EQ(r.nValue, 300);
    EXPECT_EQ(r.nRecState, 1);

    struct Case {
        const char* name;
        bool byTel;
        QString text;
        QString found; // empty: none
    };
    // The name part matches both A002 and A001, and the lower card number wins. The telephone text
    // 1380 sits in the middle of A001's number, so matching only from the start would miss it.
    const std::vector<Case> cases{
        {"telephone anywhere in the number", true, "1380", "A001"}, // two match: the first card number
        {"one telephone", true, "0000111", "B003"},
        {"name part", false, "张", "A001"},
        {"one name", false, "王五", "B003"},
        {"no telephone", true, "999999", ""},
        {"no name", false, "赵", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TtCst_CardRec out;
        // Filled beforehand so that a miss which still wrote to the record would show.
        out.sCardNo = QStringLiteral("untouched");
        out.sCardTypeName = QStringLiteral("kept");
        const bool ok = c.byTel ? cards->FindByTel(c.text, out) : cards->FindByName(c.text, out);
        EXPECT_EQ(ok, !c.found.isEmpty());
        EXPECT_EQ(out.sCardNo, c.found.isEmpty() ? QStringLiteral("untouched") : c.found);
        EXPECT_EQ(out.sCardTypeName, QStringLiteral("kept")); // in-memory fields are not columns
    }

    TtCst_CardRec missing = card("KEEP", "keep", "1");
    EXPECT_FALSE(cards->GetRecord(QStringLiteral("NOPE"), missing));
    EXPECT_EQ(missing.sCardNo, QStringLiteral("KEEP"));
    EXPECT_EQ(missing.sCstName, QStringLiteral("keep"));
}

TEST_P(CardTest, WritesRefuseACardWithoutNumberAndUpdatesAreUploadedAgain)
{
    EXPECT_FALSE(cards->InsertRecord(card("", "x", "1")));
    // The where part names A1, but the guard looks at the number in the record, which is empty.
    EXPECT_FALSE(cards->UpdateRecord(card("", "x", "1"), {" where sCardNo=:k", {{"k", "A1"}}}));
    EXPECT_TRUE(dialogs.messages.empty()); // refused before any statement
    EXPECT_EQ(db::Connection::readInt(db().scalar(QStringLiteral("select count(*) from tCst_Card"))), 0);

    TtCst_CardRec r = card("A1", "张三", "138");
    // The insert keeps the mark as given. The update below sets it to 0 although the record still
    // says 1, so a changed card is sent again whatever the caller passes.
    r.nUpLoad = 1;
    ASSERT_TRUE(cards->InsertRecord(r, QStringLiteral("1234")));
    EXPECT_EQ(db::Connection::readInt(db().scalar(QStringLiteral("select nUpLoad from tCst_Card"))), 1);
    const QString hash = storedPassword(QStringLiteral("A1"));

    r.cInputCash = Currency::fromInt(100);
    ASSERT_TRUE(cards->UpdateRecord(r, {" where sCardNo=:k", {{"k", "A1"}}}));
    EXPECT_EQ(db::Connection::readInt(db().scalar(QStringLiteral("select nUpLoad from tCst_Card"))), 0);
    EXPECT_DOUBLE_EQ(db::Connection::readDouble(db().scalar(QStringLiteral("select cInputCash from tCst_Card"))), 100);
    EXPECT_EQ(storedPassword(QStringLiteral("A1")), hash); // an update leaves the password alone
}

TEST_P(CardTest, PasswordsAreStoredAsHashesAndCheckedInCode)
{
    ASSERT_TRUE(cards->InsertRecord(card("A1", "张三", "138"), QStringLiteral("1234")));
    // No password is given here, and a hash is stored all the same.
    ASSERT_TRUE(cards->InsertRecord(card("A2", "李四", "139")));
    const QString h1 = storedPassword(QStringLiteral("A1"));
    EXPECT_TRUE(secret::IsPasswordHash(h1));
    EXPECT_FALSE(h1.contains(QStringLiteral("1234")));
    EXPECT_TRUE(secret::VerifyPassword(h1, QStringLiteral("1234")));
    // A card issued without a password opens with an empty one, as before.
    EXPECT_TRUE(secret::VerifyPassword(storedPassword(QStringLiteral("A2")), QString()));

    ASSERT_TRUE(cards->UpdatePassword(QStringLiteral("A1"), QStringLiteral("9876")));
    const QString h2 = storedPassword(QStringLiteral("A1"));
    EXPECT_TRUE(secret::VerifyPassword(h2, QStringLiteral("9876")));
    // Checking the old password as well shows that the new hash replaced the old one.
    EXPECT_FALSE(secret::VerifyPassword(h2, QStringLiteral("1234")));
    // No select of the class carries the column.
    EXPECT_FALSE(TtCst_Card::Definition().schema.selectText().contains(QStringLiteral("sPsw")));
}

TEST_P(CardTest, ValidityAndTheCustomersFirstCard)
{
    TtCst_CardRec r = card("A2", "张三", "138", "C001");
    // Marked as sent, so the 0 expected below can only come from SetCardValid.
    r.nUpLoad = 1;
    ASSERT_TRUE(cards->InsertRecord(r));
    ASSERT_TRUE(cards->InsertRecord(card("A1", "张三", "138", "C001")));
    ASSERT_TRUE(cards->SetCardValid(QStringLiteral("A2"), -1));
    TtCst_CardRec back;
    ASSERT_TRUE(cards->GetRecord(QStringLiteral("A2"), back));
    EXPECT_EQ(back.nValid, -1);
    EXPECT_EQ(back.nUpLoad, 0);

    // A1 was inserted after A2, so the order of insertion does not decide which card is returned.
    EXPECT_EQ(cards->GetCardNoOfCustomer(QStringLiteral("C001")), QStringLiteral("A1"));
    EXPECT_EQ(cards->GetCardNoOfCustomer(QStringLiteral("C999")), QString());
}

TEST_P(CardTest, OwnShopCards)
{
    // The current shop counts without any row in the shop table. Another shop counts only once it
    // is listed there, and an empty shop number does not count.
    EXPECT_TRUE(cards->IsOwnShopCard(QStringLiteral("0001"))); // this shop, with tBas_ShopInfo empty
    EXPECT_FALSE(cards->IsOwnShopCard(QStringLiteral("0002")));
    db().exec(QStringLiteral("insert into tBas_ShopInfo(sShopNo,sShopName) values(:s,:n)"),
              {{"s", "0002"}, {"n", "分店"}});
    EXPECT_TRUE(cards->IsOwnShopCard(QStringLiteral("0002")));
    EXPECT_FALSE(cards->IsOwnShopCard(QString()));
}

// A card read by its number is used only where its row is true, at the shop
// that issued it; a chip card carries itself and keeps the foreign-card rules.
TEST_P(CardTest, ACardReadByItsNumberIsUsedOnlyAtItsIssuingShop)
{
    // The medium goes into nICCard: 0 is a card read by number, 1 and 2 are chips. Only medium 0
    // with a different, recorded issuer is refused; an empty issuer passes.
    struct Case {
        const char* name;
        int medium;
        const char* issuer;
        bool refused;
    } cases[] = {
        {"by number, another shop's", 0, "0002", true},
        {"by number, this shop's", 0, "0001", false},
        {"by number, no issuer recorded", 0, "", false},
        {"contact chip, another shop's", 1, "0002", false},
        {"Mifare chip, another shop's", 2, "0002", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().exec("delete from tCst_Card");
        TtCst_CardRec r = card(QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("138"));
        r.sShopNo = QString::fromLatin1(c.issuer);
        r.nICCard = c.medium;
        ASSERT_TRUE(cards->InsertRecord(r));
        // Not committed, so it ends with this round of the loop, before the next round deletes the
        // card.
        db::Transaction tx(db());
        if (c.refused) {
            try {
                cards->LockForChange(r);
                // Reached only when LockForChange did not throw; without it a missing refusal
                // would pass unnoticed.
                ADD_FAILURE() << "not refused";
            } catch (const counter::ECardError& e) {
                EXPECT_EQ(e.text(), QStringLiteral("非芯片卡只能在发卡店使用（此卡由0002店发行）"));
            }
        } else {
            EXPECT_NO_THROW(cards->LockForChange(r));
        }
    }
}

// A card of this shop that the centre put on its hot list (two shops
// recorded one count of it), as the blacklist download brings it, is
// refused with the centre's reason until the list no longer holds it.
TEST_P(CardTest, ACardOnTheCentresHotListIsRefusedWithItsReason)
{
    TtCst_CardRec r = card(QStringLiteral("H1"), QStringLiteral("张三"), QStringLiteral("138"));
    r.sShopNo = QStringLiteral("0001");
    r.nICCard = 1;
    ASSERT_TRUE(cards->InsertRecord(r));
    // The shown refusal is a fixed opening followed by the remark stored here, so the remark has
    // to read well as the end of a sentence.
    db().exec("insert into tCst_CardHanged(sCardNo,sShopNo,sRemarks,nType) "
              "values('H1','0001','热名单：0002店和0003店记了同一次(第5次)卡交易，等总部处理',2)");
    {
        // The block ends this transaction before the list row is deleted and the second one is
        // opened.
        db::Transaction tx(db());
        try {
            cards->LockForChange(r);
            ADD_FAILURE() << "not refused";
        } catch (const counter::ECardError& e) {
            EXPECT_EQ(e.text(), QStringLiteral("该卡在总部的热名单上，暂停使用，请联系总部：热名单：0002店和0003店记了"
                                               "同一次(第5次)卡交易，等总部处理"));
        }
    }
    db().exec("delete from tCst_CardHanged");
    db::Transaction tx(db());
    EXPECT_NO_THROW(cards->LockForChange(r));
}

// A chip ahead of its row is taken as the newer card (written at another
// shop since); a chip without a row here is taken in only when another shop
// issued it. An image a save here wrote before it was rolled back is
// neither: refused (its chip put back first when it is on the reader) until
// a save since has caught the row up with it.
TEST_P(CardTest, AChipAheadOfItsRowIsTakenUnlessItsSaveWasRolledBackHere)
{
    // The values are used in arithmetic: the chip's count is 5, so a level row gets 5 - 0 = 5 and
    // a row behind gets 5 - 1 = 4.
    enum { NoRow = -1, RowLevel = 0, RowBehind = 1 };
    enum RolledBack { No, ChipAway, ChipOnReader };
    struct Case {
        const char* name;
        const char* issuer;
        int row;
        RolledBack rolledBack;
        QString refusal; // empty: taken
    } cases[] = {
        {"another shop's chip without a row", "0002", NoRow, No, {}},
        {"this shop's chip without a row", "0001", NoRow, No, counter::OwnCardWithoutRowText()},
        {"a chip written elsewhere since", "0001", RowBehind, No, {}},
        {"rolled back here, chip away", "0001", RowBehind, ChipAway, counter::ChipNotPutBackText()},
        {"rolled back here, chip put back now", "0001", RowBehind, ChipOnReader, counter::ChipPutBackText()},
        {"rolled back issue here, chip away", "0001", NoRow, ChipAway, counter::ChipNotPutBackText()},
        {"rolled back here, the row caught up since", "0001", RowLevel, ChipAway, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().exec("delete from tCst_Card");
        TtCst_CardRec chip = card(QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("138"));
        chip.sShopNo = QString::fromLatin1(c.issuer);
        chip.nExchCount = 5;
        // Behind: before the chip's last write; level: another save since.
        TtCst_CardRec row = chip;
        row.nExchCount -= c.row;
        // Gives row and chip different amounts, so the result shows which image was used: the chip
        // has 300.5, a row behind has 250.5 and a level row 307.5.
        row.cInputCash = chip.cInputCash + Currency::fromInt(c.row == RowBehind ? -50 : 7);
        if (c.row != NoRow) {
            ASSERT_TRUE(cards->InsertRecord(row));
        }
        int putBacks = 0;
        auto& rolledBack = counter::TRolledBackChips::Of(db());
        // The list belongs to the connection and outlives a round of the loop, and every case uses
        // card C1, so an old entry would turn the next case into a refusal.
        rolledBack.Forget(chip.sCardNo);
        if (c.rolledBack != No)
            rolledBack.Add(chip, [&] { return ++putBacks > 1 && c.rolledBack == ChipOnReader; });
        db::Transaction tx(db());
        try {
            bool hasRow = true;
            // Returns the image to go on with. hasRow reports separately whether this shop has a
            // row, since a foreign chip is taken without one.
            const TtCst_CardRec taken = cards->LockForChange(chip, &hasRow);
            EXPECT_TRUE(c.refusal.isEmpty()) << "taken";
            EXPECT_EQ(hasRow, c.row != NoRow);
            // At equal counts the row wins, with 307.5; otherwise the chip's 300.5 is taken.
            EXPECT_EQ(taken.cInputCash, c.row == RowLevel ? row.cInputCash : chip.cInputCash);
        } catch (const counter::ECardError& e) {
            EXPECT_EQ(e.text(), c.refusal);
        }
        if (c.rolledBack == ChipOnReader) {
            EXPECT_EQ(putBacks, 2) << "tried when the outcome came, and again when the card was met";
        }
    }
}

TEST_P(CardTest, ImportsAnOldNCardWithANewTypeAndCustomer)
{
    testsupport::FixedClock clock(kNow);
    // The only stored type has number 4, so the new one must get 5. Counting rows would give 2.
    db().exec(QStringLiteral("insert into tCst_CardType(nTypeNo,sTypeName) values(4,:n)"), {{"n", "银卡"}});
    TtCst_CardRec r = card("N0001", "赵六", "13700000000");
    r.nRecState = 3;
    // Number 0 leaves just the type name to go by, and no stored type has that name yet.
    r.nCardType = 0;
    r.sCardTypeName = QStringLiteral("老金卡");
    r.cInputCash = Currency::fromInt(80);
    r.cFreeCost = Currency::fromInt(5);
    // Differs from the importing shop on purpose: the journal row must keep the issuer 0002, while
    // its number starts with 0001, where the import is done.
    r.sShopNo = QStringLiteral("0002");

    ASSERT_EQ(cards->ImportOldCard(r, true), 0);
    // The import opened its own transaction here and has to close it as well.
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(r.nCardType, 5);
    EXPECT_EQ(
        db::Connection::readText(db().scalar(QStringLiteral("select sTypeName from tCst_CardType where nTypeNo=5"))),
        QStringLiteral("老金卡"));
    // Customer numbers are the shop, the day and three digits, 0001 251216 001, whereas journal
    // numbers end in six.
    EXPECT_EQ(r.sCstNo, QStringLiteral("0001251216001"));
    EXPECT_EQ(db::Connection::readText(
                  db().scalar(QStringLiteral("select sName from tCst_Customer where sNo=:n"), {{"n", r.sCstNo}})),
              QStringLiteral("赵六"));

    // Counts the rows, because with none the checks in the callback would never run and the test
    // would pass.
    int rows = 0;
    db().select(QStringLiteral("select nFlag,cCashPay,cLeftAmt,sExchID,nPos,sShopNo,nCardType,cCardAmt from "
                               "tCst_CardExchange where sCardNo=:c"),
                {{"c", "N0001"}}, [&](const QSqlQuery& q) {
                    ++rows;
                    EXPECT_EQ(db::Connection::readInt(q.value(0)), 99);
                    EXPECT_DOUBLE_EQ(db::Connection::readDouble(q.value(1)), 80);
                    // The balance is the paid-in 80 plus the free 5, and cCardAmt below has the
                    // same 85; cCashPay is the 80 alone.
                    EXPECT_DOUBLE_EQ(db::Connection::readDouble(q.value(2)), 85); // the card's balance
                    EXPECT_EQ(db::Connection::readText(q.value(3)), QStringLiteral("0001251216000001"));
                    EXPECT_EQ(db::Connection::readInt(q.value(4)), 3);
                    EXPECT_EQ(db::Connection::readText(q.value(5)), QStringLiteral("0002"));
                    EXPECT_EQ(db::Connection::readInt(q.value(6)), 5);
                    EXPECT_DOUBLE_EQ(db::Connection::readDouble(q.value(7)), 85);
                });
    EXPECT_EQ(rows, 1);
    TtCst_CardRec stored;
    ASSERT_TRUE(cards->GetRecord(QStringLiteral("N0001"), stored));
    EXPECT_EQ(stored.sCstNo, r.sCstNo);
    EXPECT_EQ(stored.nCardType, 5);

    // The same card again: its type and holder are found, nothing is written.
    TtCst_CardRec again = r;
    // Cleared so that the import has to find the holder itself instead of using the number left
    // from the first run.
    again.sCstNo.clear();
    ASSERT_EQ(cards->ImportOldCard(again, true), 0);
    EXPECT_EQ(again.sCstNo, r.sCstNo);
    EXPECT_EQ(again.nCardType, 5);
    EXPECT_EQ(db::Connection::readInt(db().scalar(QStringLiteral("select count(*) from tCst_CardExchange"))), 1);
    EXPECT_EQ(db::Connection::readInt(db().scalar(QStringLiteral("select count(*) from tCst_Customer"))), 1);
}

TEST_P(CardTest, ImportReportsAFailedWriteOnEitherLayoutAndLeavesNothingBehind)
{
    testsupport::FixedClock clock(kNow);
    // Here the failure comes from the class's own guard rather than from the database. The unknown
    // type name means a new type would be needed too, so all four tables are checked.
    for (bool layoutN : {false, true}) {
        SCOPED_TRACE(layoutN ? "N layout" : "caret layout");
        TtCst_CardRec r = card("", "孙七", "136"); // the card row is refused: no card number
        r.sCardTypeName = QStringLiteral("旧卡");
        EXPECT_EQ(cards->ImportOldCard(r, layoutN), -1);
        EXPECT_FALSE(db().inTransaction());
        for (const char* table : {"tCst_Customer", "tCst_CardExchange", "tCst_Card", "tCst_CardType"})
            EXPECT_EQ(db::Connection::readInt(db().scalar(QStringLiteral("select count(*) from %1").arg(table))), 0)
                << table;
    }
}

TEST_P(CardTest, WithoutACardDeviceEveryCardOperationFails)
{
    // The device is shared by the whole class, so a test that installs one has to remove it again
    // or this one stops here.
    ASSERT_EQ(TtCst_Card::CardDevice(), nullptr);
    TtCst_CardRec r = card("A1", "x", "1");
    EXPECT_EQ(cards->ReadCard(1, 9600, r), 0);
    // A failed read clears the record, so the A1 set above must not survive as if it had been
    // read.
    EXPECT_TRUE(r.sCardNo.isEmpty());
    EXPECT_EQ(cards->WriteCard(1, 9600, r), 0);
    EXPECT_FALSE(cards->ClearCard(1, 9600));
    EXPECT_FALSE(cards->IsIcCardPresent(1, 9600));
    EXPECT_EQ(cards->ReadM1CardKestrum(0, r), 0);
    EXPECT_EQ(cards->WriteM1CardUsbrf(0, r), 0);
    EXPECT_FALSE(cards->IsBlankM1CardWd1012(0));
    EXPECT_FALSE(cards->WriteGarmentTag(2, 0, QStringLiteral("T1")));
    QString tag = QStringLiteral("kept");
    cards->ReadGarmentTag(2, 0, tag);
    // ReadGarmentTag returns nothing, so callers can tell a failed read only by the unchanged
    // text; unlike ReadCard, it does not clear its output.
    EXPECT_EQ(tag, QStringLiteral("kept"));
    EXPECT_TRUE(dialogs.shown(QStringLiteral("端口打开失败！")));
    EXPECT_TRUE(dialogs.shown(QStringLiteral("初始化IC卡读写设备失败！")));
}

TEST_P(CardTest, NewObjectsTakeTheChipTypeFromThePosSetting)
{
    struct Case {
        int icType;
        std::uint8_t chip;
    };
    // Setting 0 gives chip type 0, while 1 and 2 both give 1. The setting is read when an object
    // is built, so each check makes a new one.
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 1}}) {
        TtCst_Card::SetChipTypeSource([&] { return c.icType; });
        EXPECT_EQ(TtCst_Card(db()).ChipType, c.chip) << c.icType;
    }
    // The source is shared by the class and its lambda refers to the loop variable, so it must be
    // removed before later tests build cards. Without a source the chip type is 0.
    TtCst_Card::SetChipTypeSource({});
    EXPECT_EQ(TtCst_Card(db()).ChipType, 0);
}

} // namespace

RUN_ON_BOTH_ENGINES(CardTest);
