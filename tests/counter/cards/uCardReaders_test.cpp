// The counter's card device end to end: TtCst_Card through the real
// libkestrum.so (and the two stand-in reader libraries) to the reader
// simulator on a pseudo-terminal, on SLE4442, SLE4428 and Mifare 1K/4K.

#include "counter/cards/uCardLayouts.h"
#include "counter/cards/uCardReaders.h"
#include "platform/secret/Secret.h"
#include "tests/support/FixedClock.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ShopDb.h"
#include "tests/support/readersim/card_file.h"
#include "tests/support/readersim/cards.h"
#include "tests/support/readersim/pty_reader.h"
#include "tests/support/Money.h"

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using namespace counter;
using readersim::MifareCard;
using readersim::Sle4428Card;
using readersim::Sle4442Card;

namespace {

// The code and the suffix together, written as hex, are the six bytes of kM1Key. The contact chips
// use the code alone: the SLE4442 all three of its bytes, the SLE4428 the first two. These
// constants and the card helpers in the fixture therefore have to change together.
const QString kCardCode = QStringLiteral("A1B2C3");
const QString kSuffix = QStringLiteral("D4E5F6");
const std::array<std::uint8_t, 6> kM1Key = {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6};
// Serves as the second key of the sample Mifare cards and, in the wrong-key test, as a key that
// doesn't match the installation's.
const std::array<std::uint8_t, 6> kFF = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr int kPort = 2; // COM3
const QDateTime kNow(QDate(2025, 12, 16), QTime(9, 15, 0));

// The registration time has seconds here, which the text layout drops and the compact layout
// keeps. For that reason the comparison below leaves this date out and the Mifare test checks it
// separately.
TtCst_CardRec member(const QString& no = QStringLiteral("C0001"), const QString& shop = QStringLiteral("0001"))
{
    TtCst_CardRec r;
    r.sCardNo = no;
    r.nCardType = 2;
    r.cCardCost = Currency::fromInt(10);
    r.cInputCash = Currency::fromDouble(300.5);
    r.cFreeCost = Currency::fromDouble(20.29);
    r.dtValidity = QDateTime(QDate(2026, 12, 31), QTime(0, 0));
    r.sShopNo = shop;
    r.sCstNo = QStringLiteral("20251216001");
    r.sCstName = QStringLiteral("张三");
    r.sTel = QStringLiteral("13800138000");
    r.sIDCard = QStringLiteral("11010519491231002X");
    r.dtRegDate = QDateTime(QDate(2025, 12, 16), QTime(9, 15, 42));
    r.nValid = 1;
    r.cSumInput = Currency::fromInt(500);
    r.cSumCost = Currency::fromDouble(199.5);
    r.nExchCount = 5;
    r.nValue = 300;
    return r;
}

// Runs the whole path for each test. TtCst_Card hands its calls to the device set with
// SetCardDevice, here the TCardReaders; that loads the libraries named in cardset.ini, and they
// open the ports, which are links to the pseudo-terminals of the two simulators. Tests put a card
// into a simulator and then compare its memory with what the counter's calls report.
class CardReadersTest : public testsupport::EngineTest {
protected:
    void SetUp() override
    {
        // The base class may skip the test or fail. SetUp then has to stop by itself, as a fatal
        // failure in a called function only returns from that function.
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        secret::SetMinimalHashCostForTests(true);
        // The usbrf reader stays open once opened: it gets a reader of its
        // own (COM4), which holds the same card.
        ASSERT_TRUE(sim.start()) << sim.errorText();
        ASSERT_TRUE(usbSim.start()) << usbSim.errorText();
        // Links named like ports in the shop's own folder stand in for the serial ports, so tests
        // don't depend on the machine's devices. The environment variables below have to be set
        // before a library opens a port. Port numbers count from 0, so the usbrf port 3 is COM4.
        const std::filesystem::path ports = std::filesystem::path(shop().folder().toStdString()) / "ports";
        std::filesystem::create_directories(ports);
        std::filesystem::create_symlink(sim.path(), ports / "COM3");
        std::filesystem::create_symlink(usbSim.path(), ports / "COM4");
        ::setenv("KESTRUM_PORT_DIR", ports.c_str(), 1);
        ::setenv("USBRF_TEST_PORT", "3", 1);
        writeCardSet(QStringLiteral("[card]\nKestrumLibrary=%1\nWd1012Library=%2\nUsbrfLibrary=%3\n")
                         .arg(QStringLiteral(KESTRUM_LIBRARY_FILE), QStringLiteral(WD1012_DOUBLE_FILE),
                              QStringLiteral(USBRF_DOUBLE_FILE)));
        // Created after cardset.ini is written, since it takes its library names from that folder.
        readers = std::make_unique<TCardReaders>(shop().folder());
        // The device is shared by all TtCst_Card objects and is passed as a plain pointer, so the
        // fixture stays its owner.
        TtCst_Card::SetCardDevice(readers.get());
        cards = std::make_unique<TtCst_Card>(db());
        cards->SetShop(QStringLiteral("0001"), 1);
        cards->SetCardKeyPrefix(kCardCode, kSuffix);
    }
    void TearDown() override
    {
        // The shared pointer is cleared first, while the readers still exist; otherwise it would
        // point to a destroyed object. The readers then go before the simulators they talk to.
        TtCst_Card::SetCardDevice(nullptr);
        cards.reset();
        readers.reset();
        sim.stop();
        usbSim.stop();
        ::unsetenv("KESTRUM_PORT_DIR");
        EngineTest::TearDown();
    }
    void writeCardSet(const QString& text)
    {
        QFile f(QDir(shop().folder()).filePath(QStringLiteral("cardset.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }
    std::shared_ptr<Sle4442Card> sle4442()
    {
        auto c = std::make_shared<Sle4442Card>();
        // Has to match the code given in SetCardKeyPrefix, or the card refuses writes. The helper
        // also sets the chip type, so a test that wants a mismatch has to change the type after
        // this call.
        c->code = {0xA1, 0xB2, 0xC3};
        sim.model().insertCard(c);
        cards->SetChipType(0);
        return c;
    }
    std::shared_ptr<Sle4428Card> sle4428()
    {
        auto c = std::make_shared<Sle4428Card>();
        c->code = {0xA1, 0xB2};
        sim.model().insertCard(c);
        cards->SetChipType(1);
        return c;
    }
    // A Mifare card whose member sectors open with the installation's key.
    std::shared_ptr<MifareCard> mifare(bool fourK = false)
    {
        // Sectors 0 to 4 take the installation's key as their first key. The other sectors keep
        // what the simulator gives a new card.
        auto c = std::make_shared<MifareCard>(fourK);
        for (int sector = 0; sector < 5; ++sector)
            c->setKeys(sector, kM1Key, kFF);
        insert(c);
        return c;
    }
    // Both simulators share one card object, so what is written through one reader can be read
    // through the other.
    void insert(std::shared_ptr<readersim::CardModel> c)
    {
        sim.model().insertCard(c);
        usbSim.model().insertCard(c);
    }
    void removeCard()
    {
        sim.model().removeCard();
        usbSim.model().removeCard();
    }
    static QByteArray memory(const std::vector<std::uint8_t>& m, int at, int n)
    {
        return QByteArray(reinterpret_cast<const char*>(m.data()) + at, n);
    }
    static QByteArray block(const MifareCard& c, int b)
    {
        return QByteArray(reinterpret_cast<const char*>(c.blocks[static_cast<size_t>(b)].data()), 16);
    }
    // The table name goes into the statement as it is, because a name can't be a bound value. Pass
    // fixed names only.
    int count(const char* table)
    {
        return db::Connection::readInt(db().scalar(QStringLiteral("select count(*) from %1").arg(table)));
    }

    testsupport::ScriptedDialogs dialogs;
    readersim::PtyReader sim;
    readersim::PtyReader usbSim;
    std::unique_ptr<TCardReaders> readers;
    std::unique_ptr<TtCst_Card> cards;
};

// Validity, registration date, customer number and telephone are not compared here; a test that
// depends on one of them has to check it itself.
void expectSameMember(const TtCst_CardRec& a, const TtCst_CardRec& b)
{
    EXPECT_EQ(a.sCardNo, b.sCardNo);
    EXPECT_EQ(a.nCardType, b.nCardType);
    EXPECT_EQ(a.cCardCost, b.cCardCost);
    EXPECT_EQ(a.cInputCash, b.cInputCash);
    EXPECT_EQ(a.cFreeCost, b.cFreeCost);
    EXPECT_EQ(a.cSumInput, b.cSumInput);
    EXPECT_EQ(a.cSumCost, b.cSumCost);
    EXPECT_EQ(a.sShopNo, b.sShopNo);
    EXPECT_EQ(a.sCstName, b.sCstName);
    EXPECT_EQ(a.sIDCard, b.sIDCard);
    EXPECT_EQ(a.nExchCount, b.nExchCount);
    EXPECT_EQ(a.nValue, b.nValue);
}

// ---- contact chips ---------------------------------------------------------

TEST_P(CardReadersTest, ContactCardsWriteReadAndClearOnBothChips)
{
    for (int chip : {0, 1}) {
        SCOPED_TRACE(chip == 0 ? "SLE4442" : "SLE4428");
        std::vector<std::uint8_t>* mem;
        // mem is a plain pointer into the card, whose own variable ends with the branch below.
        // keep holds the card alive for the rest of the round.
        std::shared_ptr<readersim::CardModel> keep;
        if (chip == 0) {
            auto c = sle4442();
            mem = &c->memory;
            keep = c;
        } else {
            auto c = sle4428();
            mem = &c->memory;
            keep = c;
        }
        EXPECT_TRUE(cards->IsIcCardPresent(kPort, 9600));
        ASSERT_EQ(cards->WriteCard(kPort, 9600, member()), 1);
        QByteArray expected;
        ASSERT_TRUE(EncodeTextLayout(member(), expected));
        // The card holds exactly what the encoder gives, starting at address 32; the bytes before
        // it are not part of the layout.
        EXPECT_EQ(memory(*mem, 32, kTextLayoutSize).toHex(), expected.toHex());

        TtCst_CardRec back;
        // 5 means a member card was read and 4 means there is no member on it, which is what a
        // cleared card gives further down.
        ASSERT_EQ(cards->ReadCard(kPort, 9600, back), 5);
        expectSameMember(back, member());
        EXPECT_EQ(back.nICCard, 1);

        ASSERT_TRUE(cards->ClearCard(kPort, 9600));
        // Clearing fills the layout's range with 0xFF, unlike on Mifare cards, where it writes
        // zeros. The read afterwards also empties the card number in the reused record, so the
        // earlier member doesn't linger.
        EXPECT_EQ(memory(*mem, 32, kTextLayoutSize), QByteArray(kTextLayoutSize, '\xFF'));
        EXPECT_EQ(cards->ReadCard(kPort, 9600, back), 4);
        EXPECT_TRUE(back.sCardNo.isEmpty());
    }
    EXPECT_TRUE(dialogs.texts().empty());
}

TEST_P(CardReadersTest, ContactFailuresLeaveTheCardAsItWas)
{
    // Reading these chips takes no code, so with a wrong one the read still gives 5 while write
    // and clear fail. With the wrong chip type the read fails too, with 1.
    const struct {
        const char* name;
        int chipOnReader;
        int chipType;
        bool wrongCode;
        int readResult;
        const char* writeMessage;
    } rows[] = {
        {"other chip", 0, 1, false, 1, "卡错误！"},
        {"SLE4442 code refused", 0, 0, true, 5, "密码验证错误！"},
        {"SLE4428 code refused", 1, 1, true, 5, "密码验证失败！"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        dialogs.messages.clear();
        std::vector<std::uint8_t>* mem;
        std::shared_ptr<readersim::CardModel> keep;
        if (row.chipOnReader == 0) {
            auto c = sle4442();
            mem = &c->memory;
            keep = c;
        } else {
            auto c = sle4428();
            mem = &c->memory;
            keep = c;
        }
        // The card is first written with the right settings, so there is a member whose bytes a
        // failed write or clear could damage. The row's fault is set up only after that.
        ASSERT_EQ(cards->WriteCard(kPort, 9600, member()), 1);
        const QByteArray before = memory(*mem, 0, 256);
        cards->SetChipType(row.chipType);
        if (row.wrongCode)
            cards->SetCardKeyPrefix(QStringLiteral("000000"), kSuffix);
        // The amount differs from the one on the card, so a write that went through in part would
        // show in the comparison of the bytes.
        TtCst_CardRec changed = member();
        changed.cInputCash = Currency::fromInt(1);
        EXPECT_EQ(cards->WriteCard(kPort, 9600, changed), 0);
        EXPECT_EQ(dialogs.texts().back(), QString::fromUtf8(row.writeMessage));
        EXPECT_FALSE(cards->ClearCard(kPort, 9600));
        EXPECT_EQ(memory(*mem, 0, 256), before);
        TtCst_CardRec back;
        EXPECT_EQ(cards->ReadCard(kPort, 9600, back), row.readResult);
        // The next round writes its card with the proper code again. The chip type needs no such
        // step, as the card helpers set it.
        cards->SetCardKeyPrefix(kCardCode, kSuffix);
    }
}

TEST_P(CardReadersTest, TheSimulatorsExampleCardIsADemoMember)
{
    std::string error;
    auto card = readersim::loadCardFile(READERSIM_CARDS_DIR "/member-sle4442.txt", error);
    ASSERT_NE(card, nullptr) << error;
    sim.model().insertCard(card);
    cards->SetChipType(0);
    TtCst_CardRec r;
    // The read works while the fixture's code is still set, although the card has another one: the
    // code matters for writing alone.
    ASSERT_EQ(cards->ReadCard(kPort, 9600, r), 5);
    EXPECT_EQ(r.sCardNo, QStringLiteral("D0001"));
    EXPECT_EQ(r.cInputCash, 100_cy);
    // It takes writes with the code the file gives.
    cards->SetCardKeyPrefix(QStringLiteral("FFFFFF"), kSuffix);
    r.cInputCash = Currency::fromInt(60);
    ASSERT_EQ(cards->WriteCard(kPort, 9600, r), 1);
    ASSERT_EQ(cards->ReadCard(kPort, 9600, r), 5);
    EXPECT_EQ(r.cInputCash, 60_cy);
}

// The card holds what was written, so the caller must not roll back because
// the reader would not close afterwards; a clear counts by its own result.
TEST_P(CardReadersTest, TheSimulatorsExampleMifareCardIsADemoMember)
{
    std::string error;
    auto card = readersim::loadCardFile(READERSIM_CARDS_DIR "/member-mifare1k.txt", error);
    ASSERT_NE(card, nullptr) << error;
    insert(card);
    // Code and suffix together have to give the card's sector key, so both halves change here. A
    // Mifare card needs the key for reading too, unlike the contact chips.
    cards->SetCardKeyPrefix(QStringLiteral("FFFFFF"), QStringLiteral("FFFFFF"));
    // The numbers 0, 1 and 2 stand for the WD1012, usbrf and Kestrum readers. All three have to
    // make the same member out of the same bytes.
    for (int machine : {0, 1, 2}) {
        TtCst_CardRec r;
        ASSERT_EQ(readers->ReadM1Card(*cards, machine, kPort, r), 5) << machine;
        EXPECT_EQ(r.sCardNo, QStringLiteral("D0002"));
        EXPECT_EQ(r.cInputCash, 100_cy);
        EXPECT_EQ(r.dtRegDate, QDateTime(QDate(2025, 1, 1), QTime(9, 0)));
    }
}

TEST_P(CardReadersTest, AWriteThatSucceededCountsWhenTheReaderDoesNotClose)
{
    writeCardSet(QStringLiteral("[card]\nKestrumLibrary=%1\n").arg(QStringLiteral(KESTRUM_CLOSE_FAILS_FILE)));
    // A second device that reads the changed cardset.ini and so loads the library whose close
    // fails.
    TCardReaders closeFails(shop().folder());
    TtCst_Card::SetCardDevice(&closeFails);
    auto c = sle4442();
    EXPECT_EQ(cards->WriteCard(kPort, 9600, member()), 1);
    EXPECT_TRUE(dialogs.shown(QStringLiteral("端口关闭失败！")));
    // The first byte tells the state of the card: '/' marks the text layout, and 0xFF is what
    // clearing leaves.
    EXPECT_EQ(c->memory[32], '/');
    EXPECT_TRUE(cards->ClearCard(kPort, 9600));
    EXPECT_EQ(c->memory[32], 0xFF);
    // A card that is present but whose reader does not close is not reported
    // as present.
    dialogs.messages.clear();
    EXPECT_FALSE(cards->IsIcCardPresent(kPort, 9600));
    EXPECT_TRUE(dialogs.shown(QStringLiteral("端口关闭失败！")));
    // closeFails ends with this test, so the shared pointer goes back to the fixture's own device
    // before that.
    TtCst_Card::SetCardDevice(readers.get());
}

// A reader that opens but answers wrongly is not sent to the cable: the
// port that does not open, the reader that stays silent, the answer that is
// malformed and the error code each have their own text, on the contact
// reader and on the Kestrum Mifare reader alike; a reader that only has no
// card asks for one.
TEST_P(CardReadersTest, OpenFailuresTellThePortFromTheReadersAnswer)
{
    using readersim::Fault;
    // A proper card lies on the reader, so that the injected fault is the only reason for a read
    // to fail.
    sle4442();
    // Only the reader on COM3, so that discovery finds no other one.
    const std::filesystem::path only = std::filesystem::path(shop().folder().toStdString()) / "only-com3";
    std::filesystem::create_directories(only);
    std::filesystem::create_symlink(sim.path(), only / "COM3");
    ::setenv("KESTRUM_PORT_DIR", only.c_str(), 1);
    // status counts only for the ErrorStatus rows. Code E2 is taken as a missing card and asks for
    // one, while E3 is shown to the user as hex. onMifareToo repeats the row through ReadM1Card
    // with the Kestrum reader, kind 2.
    const struct {
        const char* name;
        Fault fault;
        std::uint8_t status;
        const char* said;
        bool onMifareToo;
    } rows[] = {
        {"no answer", Fault::NoAnswer, 0, "读卡器没有应答！", true},
        {"short answer", Fault::ShortAnswer, 0, "读卡器应答有误！", false},
        {"wrong start byte", Fault::WrongStartByte, 0, "读卡器应答有误！", false},
        {"wrong header", Fault::WrongHeader, 0, "读卡器应答有误！", false},
        {"wrong check byte", Fault::WrongCheckByte, 0, "读卡器应答有误！", true},
        {"oversized length", Fault::OversizedLength, 0, "读卡器应答有误！", false},
        {"error code", Fault::ErrorStatus, 0xE3, "读卡器报告错误(代码 E3)！", true},
        {"no card", Fault::ErrorStatus, 0xE2, "请将卡放在读卡器上", true}, // the reader is fine
        {"no port", Fault::None, 0, "端口打开失败！", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        sim.model().setFault(row.fault, row.status);
        // This row has to stay the last one: it removes the COM3 link for good, so no later row
        // could reach the reader.
        const int port = row.fault == Fault::None ? 6 : kPort; // COM7: nothing there
        if (row.fault == Fault::None)
            std::filesystem::remove(only / "COM3");
        dialogs.messages.clear();
        TtCst_CardRec back;
        EXPECT_EQ(cards->ReadCard(port, 9600, back), 0);
        if (row.onMifareToo) {
            EXPECT_EQ(readers->ReadM1Card(*cards, 2, port, back), 0);
        }
        ASSERT_FALSE(dialogs.messages.empty());
        // Compared by its start, as a message may go on after the expected text.
        for (const auto& m : dialogs.messages)
            EXPECT_TRUE(m.text.startsWith(QString::fromUtf8(row.said))) << m.text.toStdString();
        // One box for each read that was tried. A second one for the same failure would show up
        // here.
        EXPECT_EQ(dialogs.messages.size(), row.onMifareToo ? 2u : 1u);
    }
    sim.model().setFault(Fault::None);
}

TEST_P(CardReadersTest, AForeignContactCardIsNotAMemberOfThisSystem)
{
    sle4442();
    // The write itself doesn't look at the shop; it is the read that refuses a shop number the
    // business doesn't have.
    ASSERT_EQ(cards->WriteCard(kPort, 9600, member(QStringLiteral("F1"), QStringLiteral("0999"))), 1);
    TtCst_CardRec back;
    EXPECT_EQ(cards->ReadCard(kPort, 9600, back), 4);
    EXPECT_TRUE(dialogs.shown(QStringLiteral("非本系统卡！")));
    // Listed among the shops of the business, it is one.
    db().exec(QStringLiteral("insert into tBas_ShopInfo(sShopNo,sShopName) values(:n,:m)"),
              {{"n", "0999"}, {"m", "分店"}});
    // The same card now reads as a member with nothing written to it in between, so the list of
    // shops is consulted again and not remembered from the first read.
    EXPECT_EQ(cards->ReadCard(kPort, 9600, back), 5);
}

// A write that stops at any point never leaves a card that reads as a member
// card with mixed contents: it reads as before, or as blank.
TEST_P(CardReadersTest, AContactWriteStoppedAnywhereLeavesNoMixedCard)
{
    TtCst_CardRec changed = member();
    changed.cInputCash = Currency::fromDouble(7.5);
    changed.sCstName = QStringLiteral("李四");
    // Each round lets a later write command fail, until failAt lies beyond the last one and the
    // write succeeds, which ends the loop. This covers the stopping points without the test
    // knowing how many commands a write takes. The limit of 20 at the end keeps a write that never
    // succeeds from looping forever.
    for (int failAt = 1;; ++failAt) {
        SCOPED_TRACE(failAt);
        auto inner = std::make_shared<Sle4442Card>();
        inner->code = {0xA1, 0xB2, 0xC3};
        sim.model().insertCard(inner);
        cards->SetChipType(0);
        // Written before the failing wrapper goes in, so that the wrapper counts the commands of
        // the second write alone.
        ASSERT_EQ(cards->WriteCard(kPort, 9600, member()), 1);
        auto failing = std::make_shared<readersim::FailingWritesCard>(inner, std::set<std::uint8_t>{0x8D}, failAt);
        sim.model().insertCard(failing);
        const int written = cards->WriteCard(kPort, 9600, changed);
        // The wrapper passes its commands on to this same card, so reading it directly shows what
        // the stopped write really left behind.
        sim.model().insertCard(inner);
        TtCst_CardRec back;
        const int read = cards->ReadCard(kPort, 9600, back);
        if (written == 1) {
            EXPECT_EQ(read, 5);
            expectSameMember(back, changed);
            break;
        }
        EXPECT_TRUE(dialogs.shown(QStringLiteral("写卡失败！")));
        // Both outcomes are allowed after a failure, but a card that still reads as a member must
        // hold the old values throughout, never the new name with the old amount.
        if (read == 5)
            expectSameMember(back, member());
        else
            EXPECT_EQ(read, 4);
        ASSERT_LT(failAt, 20);
    }
}

TEST_P(CardReadersTest, OldContactCardsReadAndConvert)
{
    testsupport::FixedClock clock(kNow);
    auto c = sle4428();
    // An old 'N' card.
    QByteArray n(kOldLayoutNSize, ' ');
    const auto put = [&](int at, const QByteArray& v) { n.replace(at, v.size(), v); };
    put(0, "N");
    put(1, "N0007");
    put(11, QByteArray::fromHex("BDF0BFA8")); // 金卡
    put(21, "88.50");
    put(36, "2019-05-01 10:20:30");
    put(76, "0001");
    put(131, QByteArray::fromHex("C0EECBC4")); // 李四
    put(143, "13900001111");
    put(163, "2030-01-01 00:00:00");
    // The old card is put straight into the simulated memory at address 32, where the text layout
    // also starts, so nothing has to be written through the reader first.
    std::copy(n.begin(), n.end(), c->memory.begin() + 32);

    TtCst_CardRec r;
    ASSERT_EQ(cards->ReadCard(kPort, 9600, r), 5);
    EXPECT_EQ(r.nRecState, 3);
    EXPECT_EQ(r.sCardNo, QStringLiteral("N0007"));
    // Reading an old card leaves the database alone; rows appear with the conversion.
    EXPECT_EQ(count("tCst_Card"), 0);

    // The conversion rewrites the card in the text layout and adds a card row, a customer and an
    // exchange entry with flag 99.
    ASSERT_EQ(cards->ConvertOldCard(kPort, 9600, r), 5);
    EXPECT_EQ(c->memory[32], '/');
    EXPECT_EQ(count("tCst_Card"), 1);
    EXPECT_EQ(count("tCst_Customer"), 1);
    EXPECT_EQ(db::Connection::readInt(db().scalar(QStringLiteral("select nFlag from tCst_CardExchange"))), 99);
    TtCst_CardRec now;
    ASSERT_EQ(cards->ReadCard(kPort, 9600, now), 5);
    EXPECT_EQ(now.nRecState, 1);
    EXPECT_EQ(now.sCstName, QStringLiteral("李四"));
    EXPECT_EQ(now.cInputCash, 88.5_cy);
    // The old layout has no customer number. The conversion gives the new customer one and writes
    // it to the card too.
    EXPECT_FALSE(now.sCstNo.isEmpty());
    // Already converted: nothing more happens.
    EXPECT_EQ(cards->ConvertOldCard(kPort, 9600, now), 5);
    EXPECT_EQ(count("tCst_Customer"), 1);

    // An old '^' card reads with state 4 and converts the same way.
    QByteArray caret;
    ASSERT_TRUE(EncodeTextLayout(member(QStringLiteral("K0002")), caret));
    // The first 152 bytes are shared with the text layout. The rest is zeroed, because the sums
    // found there have no meaning under this mark.
    caret = caret.left(152).leftJustified(kOldLayoutCaretSize, '\0');
    caret[0] = '^';
    std::copy(caret.begin(), caret.end(), c->memory.begin() + 32);
    ASSERT_EQ(cards->ReadCard(kPort, 9600, r), 5);
    EXPECT_EQ(r.nRecState, 4);
    ASSERT_EQ(cards->ConvertOldCard(kPort, 9600, r), 5);
    EXPECT_EQ(count("tCst_Card"), 2);
    EXPECT_FALSE(dialogs.shown(QStringLiteral("卡转换失败！")));
}

TEST_P(CardReadersTest, AConversionWhoseInsertFailsChangesNothing)
{
    testsupport::FixedClock clock(kNow);
    auto c = sle4442();
    // An 'N' card without a card number: its card row is refused.
    QByteArray n(kOldLayoutNSize, ' ');
    // Apart from the missing number the fields are filled in properly, with dates that have no
    // time, so the card gets through decoding and fails at the insert.
    n[0] = 'N';
    n.replace(11, 4, "Gold");
    n.replace(21, 5, "10.00");
    n.replace(36, 10, "2019-05-01");
    n.replace(163, 10, "2030-01-01");
    std::copy(n.begin(), n.end(), c->memory.begin() + 32);
    TtCst_CardRec r;
    EXPECT_EQ(cards->ConvertOldCard(kPort, 9600, r), 2);
    EXPECT_TRUE(dialogs.shown(QStringLiteral("卡转换失败！")));
    EXPECT_EQ(c->memory[32], 'N');
    // The tables are checked together because the conversion fills several of them in one
    // transaction: rows added before the refused one have to go as well, down to a card type
    // created for the name on the card.
    for (const char* table : {"tCst_Customer", "tCst_CardExchange", "tCst_Card", "tCst_CardType"})
        EXPECT_EQ(count(table), 0) << table;
}

// The card is written before the commit: when the commit fails, the card
// gets its old layout back, so card and database still agree.
TEST_P(CardReadersTest, AConversionWhoseCommitFailsLeavesTheOldCard)
{
    testsupport::FixedClock clock(kNow);
    auto c = sle4442();
    QByteArray n(kOldLayoutNSize, ' ');
    const auto put = [&](int at, const QByteArray& v) { n.replace(at, v.size(), v); };
    put(0, "N");
    put(1, "N0008");
    put(11, "Gold");
    put(21, "12.00");
    put(36, "2019-05-01 10:20:30");
    put(76, "0001");
    put(163, "2030-01-01 00:00:00");
    std::copy(n.begin(), n.end(), c->memory.begin() + 32);
    // Covers the length of the new text layout, as that is the range the conversion writes over
    // and has to restore.
    const QByteArray before = memory(c->memory, 32, kTextLayoutSize);

    // The hook sees each statement before it runs. A text it returns counts as the statement's
    // error, and an empty one lets it pass, so the failure comes at COMMIT, after the card has
    // been rewritten.
    db().setStatementHook([](const QString& sql) {
        return sql.trimmed().startsWith(QStringLiteral("COMMIT"), Qt::CaseInsensitive) ? QStringLiteral("injected")
                                                                                       : QString();
    });
    TtCst_CardRec r;
    const int result = cards->ConvertOldCard(kPort, 9600, r);
    // Taken out before any check, so that the queries below and the fixture's cleanup run as
    // usual.
    db().setStatementHook({});
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(dialogs.shown(QStringLiteral("卡转换失败！")));
    EXPECT_EQ(memory(c->memory, 32, kTextLayoutSize).toHex(), before.toHex());
    for (const char* table : {"tCst_Customer", "tCst_CardExchange", "tCst_Card"})
        EXPECT_EQ(count(table), 0) << table;
}

// ---- Mifare ----------------------------------------------------------------

struct KindRow {
    const char* name;
    // The reader number that the Mifare calls take: 0 for WD1012, 1 for usbrf, 2 for Kestrum.
    int machine;
    bool fourK;
};

const KindRow kKinds[] = {{"WD1012", 0, false}, {"usbrf", 1, false}, {"Kestrum", 2, false}, {"Kestrum4K", 2, true}};

TEST_P(CardReadersTest, MifareMemberCardsOnEveryReaderKind)
{
    for (const KindRow& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        dialogs.messages.clear();
        auto c = mifare(kind.fourK);
        EXPECT_TRUE(readers->IsBlankM1Card(*cards, kind.machine, kPort));
        TtCst_CardRec r = member();
        ASSERT_EQ(readers->WriteM1Card(*cards, kind.machine, kPort, r), 1);
        TtCst_CardRec expected = member();
        ASSERT_TRUE(EncodeCompactLayout(expected));
        // Maps the layout's blocks to block numbers on the card, as a Mifare sector keeps its keys
        // in its last block, which must not be overwritten with data. The table counts from 0 and
        // GetCompactBlock from 1, hence the j - 1.
        const int* blocks = MemberDataBlocks();
        for (int j = 1; j <= kCompactBlockCount; ++j)
            EXPECT_EQ(block(*c, blocks[j - 1]).toHex(), GetCompactBlock(expected, j).toHex()) << "block " << j;
        // A card that holds a member no longer counts as blank, and the box tells the user to
        // clear it before issuing it again.
        EXPECT_FALSE(readers->IsBlankM1Card(*cards, kind.machine, kPort));
        EXPECT_TRUE(dialogs.shown(QStringLiteral("该卡不是空卡，请清卡后再发！")));

        TtCst_CardRec back;
        ASSERT_EQ(readers->ReadM1Card(*cards, kind.machine, kPort, back), 5);
        expectSameMember(back, member());
        EXPECT_EQ(back.dtRegDate, member().dtRegDate);
        EXPECT_EQ(back.nICCard, 2);

        // The row's validity and values win over what the card cannot carry.
        TtCst_CardRec row = member();
        row.nValid = 0;
        row.cCashValue = Currency::fromInt(12);
        // The database stays the same over the rounds of this loop, so the row is inserted in the
        // first one and found in the later ones. In those rounds the read above already takes
        // nValid from the row, which does no harm, as expectSameMember doesn't look at it.
        if (!cards->RecordExists(row.sCardNo)) {
            ASSERT_TRUE(cards->InsertRecord(row));
        }
        ASSERT_EQ(readers->ReadM1Card(*cards, kind.machine, kPort, back), 5);
        EXPECT_EQ(back.nValid, 0);
        EXPECT_EQ(back.cCashValue, 12_cy);

        // Clearing zeroes the blocks of the text layout, the longer of the two, so nothing is left
        // behind whichever layout the card had.
        ASSERT_TRUE(readers->ClearM1Card(*cards, kind.machine, kPort));
        for (int i = 0; i < kTextBlockCount; ++i)
            EXPECT_EQ(block(*c, blocks[i]), QByteArray(16, '\0')) << "block " << blocks[i];
        EXPECT_TRUE(readers->IsBlankM1Card(*cards, kind.machine, kPort));
    }
}

TEST_P(CardReadersTest, MifareCardsInTheTextLayoutReadOnWd1012AndKestrum)
{
    auto c = mifare();
    QByteArray text;
    ASSERT_TRUE(EncodeTextLayout(member(), text));
    // Filled up to whole blocks, because the copy below takes 16 bytes at a time and would
    // otherwise run past the end of the text.
    text = text.leftJustified(kTextBlockCount * 16, '\0');
    for (int i = 0; i < kTextBlockCount; ++i)
        std::copy(text.begin() + 16 * i, text.begin() + 16 * (i + 1), c->blocks[MemberDataBlocks()[i]].begin());
    // These two readers recognise the layout from the card's contents, so the caller gets the same
    // member either way. Kind 1 is left out here and checked below.
    for (int machine : {0, 2}) {
        TtCst_CardRec back;
        ASSERT_EQ(readers->ReadM1Card(*cards, machine, kPort, back), 5);
        expectSameMember(back, member());
        EXPECT_EQ(back.nICCard, 2);
    }
    // The usbrf reader knows only the compact layout.
    TtCst_CardRec back;
    EXPECT_EQ(readers->ReadM1Card(*cards, 1, kPort, back), 0);
    EXPECT_TRUE(dialogs.shown(QStringLiteral("非本系统卡")));
    // Yet no reader kind takes a card in the text layout for a blank one:
    // issuing on it would overwrite a member's card.
    for (int machine : {0, 1, 2}) {
        // Emptied for each reader, so that the box below must come from this reader's own check.
        dialogs.messages.clear();
        EXPECT_FALSE(readers->IsBlankM1Card(*cards, machine, kPort)) << machine;
        EXPECT_TRUE(dialogs.shown(QStringLiteral("该卡不是空卡，请清卡后再发！"))) << machine;
    }
}

TEST_P(CardReadersTest, MifareReadsOfForeignBlankAndMissingCards)
{
    auto c = mifare();
    TtCst_CardRec r = member(QStringLiteral("F1"), QStringLiteral("0999"));
    ASSERT_EQ(readers->WriteM1Card(*cards, 2, kPort, r), 1);
    // A card from another shop gives 2 on a Mifare reader, where the contact reader gives 4 for
    // the same case. A caller has to know which of the two it asked.
    for (int machine : {0, 1, 2}) {
        SCOPED_TRACE(machine);
        dialogs.messages.clear();
        TtCst_CardRec back;
        EXPECT_EQ(readers->ReadM1Card(*cards, machine, kPort, back), 2);
        EXPECT_TRUE(dialogs.shown(QStringLiteral("非本系统卡！")));
    }
    ASSERT_TRUE(readers->ClearM1Card(*cards, 2, kPort));
    TtCst_CardRec back;
    // On a blank card these readers throw instead of returning a code, so the caller's action
    // stops there. ADD_FAILURE is reached only when nothing was thrown. The texts differ by
    // reader: Kestrum calls the card blank, WD1012 calls it foreign.
    try {
        readers->ReadM1Card(*cards, 2, kPort, back);
        ADD_FAILURE() << "a blank card read on the Kestrum reader ends the action";
    } catch (const ECardError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("本卡是空卡"));
    }
    try {
        readers->ReadM1Card(*cards, 0, kPort, back);
        ADD_FAILURE() << "a blank card read on the WD1012 reader ends the action";
    } catch (const ECardError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("非本系统卡"));
    }
    // A wrong key: raised on WD1012 and Kestrum, reported on usbrf.
    c->setKeys(0, kFF, kFF);
    // Changing the key of sector 0 alone is enough to fail the read, even though the other member
    // sectors still open.
    EXPECT_THROW(readers->ReadM1Card(*cards, 2, kPort, back), ECardError);
    EXPECT_EQ(readers->ReadM1Card(*cards, 1, kPort, back), 0);
    // No card in the field.
    removeCard();
    // A missing card gives 1 on all three kinds and doesn't throw, so callers can tell it from a
    // card that is there but can't be read.
    for (int machine : {0, 1, 2})
        EXPECT_EQ(readers->ReadM1Card(*cards, machine, kPort, back), 1) << machine;
}

TEST_P(CardReadersTest, AMifareWriteStoppedAnywhereLeavesNoMixedCard)
{
    TtCst_CardRec changed = member();
    changed.cInputCash = Currency::fromDouble(7.5);
    // Works like the contact test: the failure moves one write command further each round until
    // the write succeeds, and the limit of 20 ends the loop if it never does.
    for (int failAt = 1;; ++failAt) {
        SCOPED_TRACE(failAt);
        auto inner = mifare();
        TtCst_CardRec first = member();
        ASSERT_EQ(readers->WriteM1Card(*cards, 2, kPort, first), 1);
        // Only the COM3 simulator gets the failing card, as the Kestrum reader used here is on
        // that port. The first write has gone through by now and isn't counted.
        sim.model().insertCard(
            std::make_shared<readersim::FailingWritesCard>(inner, std::set<std::uint8_t>{0xA5}, failAt));
        TtCst_CardRec second = changed;
        const int written = readers->WriteM1Card(*cards, 2, kPort, second);
        sim.model().insertCard(inner);
        TtCst_CardRec back;
        if (written == 1) {
            ASSERT_EQ(readers->ReadM1Card(*cards, 2, kPort, back), 5);
            EXPECT_EQ(back.cInputCash, 7.5_cy);
            break;
        }
        EXPECT_TRUE(dialogs.shown(QStringLiteral("写卡失败")));
        // After a stopped write the card either still holds the old amount of 300.50 or raises the
        // error for a blank card. The new amount of 7.50, or an error with any other text, fails
        // the test.
        try {
            ASSERT_EQ(readers->ReadM1Card(*cards, 2, kPort, back), 5);
            EXPECT_EQ(back.cInputCash, 300.5_cy);
        } catch (const ECardError& e) {
            EXPECT_EQ(e.text(), QStringLiteral("本卡是空卡"));
        }
        ASSERT_LT(failAt, 20);
    }
}

TEST_P(CardReadersTest, GarmentTagsOnEveryReaderKind)
{
    for (const KindRow& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        auto c = mifare(kind.fourK);
        ASSERT_TRUE(cards->WriteGarmentTag(kind.machine, kPort, QStringLiteral("0001234567890")));
        EXPECT_EQ(block(*c, 1), QByteArray("seq0001234567890", 16));
        QString tag;
        cards->ReadGarmentTag(kind.machine, kPort, tag);
        EXPECT_EQ(tag, QStringLiteral("0001234567890"));
        // A block without a tag empties the caller's text, while a read that fails, below, leaves
        // it alone. That difference is how a caller tells a garment without a tag from a reader
        // that didn't answer.
        c->blocks[1].fill(0);
        tag = QStringLiteral("old");
        cards->ReadGarmentTag(kind.machine, kPort, tag);
        EXPECT_TRUE(tag.isEmpty());
        // A failing reader leaves the caller's text alone.
        removeCard();
        tag = QStringLiteral("kept");
        cards->ReadGarmentTag(kind.machine, kPort, tag);
        EXPECT_EQ(tag, QStringLiteral("kept"));
    }
}

TEST_P(CardReadersTest, OperatorCardsOnEveryReaderKind)
{
    // The test treats both blocks as plain bytes: what the caller passes must arrive unchanged.
    // The second is all zeros and still has to be written, or the leftovers put into block 2 below
    // would remain on the card.
    QByteArray first(16, '\0'), second(16, '\0');
    first[0] = 16;
    first[1] = 7;
    first[4] = 1;
    first.replace(5, 3, "007");
    for (const KindRow& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        auto c = mifare(kind.fourK);
        c->blocks[2].fill(0x5A); // what an earlier card held there
        ASSERT_TRUE(cards->WriteOperatorCard(kind.machine, kPort, first, second));
        EXPECT_EQ(block(*c, 1), first);
        EXPECT_EQ(block(*c, 2), second);
        removeCard();
        // Without a card the write has to report failure, so an operator isn't told that a card
        // was issued when none was there.
        EXPECT_FALSE(cards->WriteOperatorCard(kind.machine, kPort, first, second));
    }
}

TEST_P(CardReadersTest, AReaderKindOutsideTheThreeIsRefused)
{
    // Reader kinds run from 0 to 2, and both sides of that range are tried. The proper card on the
    // reader shows that the refusal comes before anything is written: block 1 stays zero.
    auto c = mifare();
    TtCst_CardRec r = member();
    EXPECT_EQ(readers->WriteM1Card(*cards, 3, kPort, r), 0);
    EXPECT_FALSE(cards->WriteGarmentTag(-1, kPort, QStringLiteral("T1")));
    EXPECT_TRUE(dialogs.shown(QStringLiteral("读卡器类型错误：3")));
    EXPECT_EQ(block(*c, 1), QByteArray(16, '\0'));
}

TEST_P(CardReadersTest, AMissingLibraryIsNamed)
{
    writeCardSet(QStringLiteral("[card]\nKestrumLibrary=nowhere/libkestrum.so\n"));
    // Creating the device works even though the library doesn't exist. The failure comes with the
    // first call, as a box naming the path and the result 0.
    TCardReaders fresh(shop().folder());
    TtCst_CardRec r;
    EXPECT_EQ(fresh.ReadCard(*cards, kPort, 9600, r), 0);
    ASSERT_FALSE(dialogs.texts().empty());
    EXPECT_TRUE(dialogs.texts().back().contains(QStringLiteral("nowhere/libkestrum.so")));
    // cardset.ini now has no entry for the WD1012 library at all. That gives a text of its own,
    // different from the one for a path that can't be loaded, and the card must not be reported as
    // blank.
    EXPECT_FALSE(fresh.IsBlankM1Card(*cards, 0, kPort));
    EXPECT_EQ(dialogs.texts().back(), QStringLiteral("未设置WD1012读卡器函数库"));
}

// The TEST_P cases above need this to run at all; it starts the whole set once for each of the two
// database engines.
RUN_ON_BOTH_ENGINES(CardReadersTest);

} // namespace
