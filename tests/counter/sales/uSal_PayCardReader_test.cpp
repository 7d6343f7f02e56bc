// A card payment end to end: the order's save reads the member card on the
// real reader library through the reader simulator, charges it, and writes
// the new balance on the chip; the chip and tCst_Card lose the same amount,
// and a commit that fails after the card write gives the card its old image.
// Every card object the save makes takes the installation's keys by itself.

#include "counter/cards/uCardReaders.h"
#include "tests/counter/sales/PayShop.h"
#include "tests/support/FixedClock.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/readersim/cards.h"
#include "tests/support/readersim/pty_reader.h"
#include "tests/support/Money.h"

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <filesystem>

namespace {

using counter::TtCst_CardRec;

constexpr int kPort = 2; // COM3
const std::array<std::uint8_t, 6> kM1Key = {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6};
const std::array<std::uint8_t, 6> kFF = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

Currency money(const char* text) { return *Currency::parse(QString::fromLatin1(text)); }

struct Medium {
    const char* name;
    int nICCard; // 1 contact chip, 2 Mifare on the reader kind of this library
};

class PayByReader : public testsupport::LoggedInShopTest {
protected:
    void prepareFolder() override
    {
        write("install.ini", "[Install]\nCardKeyPrefix=A1B2C3\nM1KeySuffix=D4E5F6\n");
        write("cardset.ini", QStringLiteral("[card]\nKestrumLibrary=%1\n").arg(QStringLiteral(KESTRUM_LIBRARY_FILE)));
    }
    void SetUp() override
    {
        LoggedInShopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        testsupport::fillPayShop(*dm);
        if (HasFatalFailure())
            return;
        db().exec(QStringLiteral("insert into tSal_MoneyBox(nPosNo,cBakAmt,cCash,cTicket,dtYmd,nSts) "
                                 "values(1,100,0,0,:d,1)"),
                  {{"d", QDateTime(QDate(2026, 5, 10), QTime(0, 0))}});
        ASSERT_TRUE(sim.start()) << sim.errorText();
        const std::filesystem::path ports = std::filesystem::path(shop().folder().toStdString()) / "ports";
        std::filesystem::create_directories(ports);
        std::filesystem::create_symlink(sim.path(), ports / "COM3");
        ::setenv("KESTRUM_PORT_DIR", ports.c_str(), 1);
        readers = std::make_unique<counter::TCardReaders>(shop().folder());
        counter::TtCst_Card::SetCardDevice(readers.get());
        // A POS set up for number-only cards whose readers are switched on
        // in its reader rows: a card comes back to the reader it was read on.
        dm->nICMk = 1;
        dm->nICCom = kPort;
        dm->nICRate = 9600;
        dm->nICType = 0;
        dm->M1Machine = 2;
        dm->M1Port = kPort;
    }
    void TearDown() override
    {
        counter::TtCst_Card::SetCardDevice(nullptr);
        readers.reset();
        sim.stop();
        ::unsetenv("KESTRUM_PORT_DIR");
        LoggedInShopTest::TearDown();
    }
    void write(const char* name, const QString& text)
    {
        QFile f(QDir(shop().folder()).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }

    // The shop's card C001 (principal 30, bonus 40) put on a chip of the medium.
    void issue(const Medium& m)
    {
        db().exec(QStringLiteral("update tCst_Card set nICCard=:m"), {{"m", m.nICCard}});
        counter::TtCst_Card cards(db()); // keys from the installation, not set here
        TtCst_CardRec r;
        ASSERT_TRUE(cards.GetRecord(QStringLiteral("C001"), r));
        if (m.nICCard == 1) {
            auto chip = std::make_shared<readersim::Sle4442Card>();
            chip->code = {0xA1, 0xB2, 0xC3};
            sim.model().insertCard(chip);
            ASSERT_EQ(cards.WriteCard(kPort, 9600, r), 1);
        } else {
            auto chip = std::make_shared<readersim::MifareCard>(false);
            for (int sector = 0; sector < 5; ++sector)
                chip->setKeys(sector, kM1Key, kFF);
            sim.model().insertCard(chip);
            ASSERT_EQ(cards.WriteM1CardKestrum(kPort, r), 1);
        }
    }
    TtCst_CardRec onChip(const Medium& m)
    {
        counter::TtCst_Card cards(db());
        TtCst_CardRec r;
        const int result = m.nICCard == 1 ? cards.ReadCard(kPort, 9600, r) : cards.ReadM1CardKestrum(kPort, r);
        EXPECT_EQ(result, 5);
        return r;
    }
    TtCst_CardRec inTable()
    {
        counter::TtCst_Card cards(db());
        TtCst_CardRec r;
        EXPECT_TRUE(cards.GetRecord(QStringLiteral("C001"), r));
        return r;
    }
    bool payFifty(const Medium& m)
    {
        TSalPaySave s(*dm);
        testsupport::preparePay(s, testsupport::payOrder(3));
        s.card = onChip(m);
        s.cardVerified = true; // read from the reader
        s.amounts.card = money("50");
        s.amounts.cash = money("10");
        return s.SaveNewOrder();
    }

    testsupport::FixedClock clock{QDateTime(QDate(2026, 5, 10), QTime(9, 30))};
    testsupport::ScriptedDialogs dialogs;
    readersim::PtyReader sim;
    std::unique_ptr<counter::TCardReaders> readers;
};

const Medium kMedia[] = {{"contact SLE4442", 1}, {"Mifare 1K", 2}};

TEST_P(PayByReader, TheChipAndTheCardRowLoseTheSameAmount)
{
    for (const Medium& m : kMedia) {
        SCOPED_TRACE(m.name);
        db().exec(QStringLiteral("update tCst_Card set cInputCash=30,cFreeCost=40,cSumCost=0,nExchCount=0"));
        issue(m);
        const TtCst_CardRec before = onChip(m);
        ASSERT_EQ(before.cInputCash + before.cFreeCost, 70_cy);
        ASSERT_TRUE(payFifty(m)) << (dialogs.texts().empty() ? "" : dialogs.texts().back().toStdString());
        const TtCst_CardRec chip = onChip(m);
        const TtCst_CardRec row = inTable();
        EXPECT_EQ(chip.cInputCash + chip.cFreeCost, 20_cy);
        EXPECT_EQ(chip.cInputCash, row.cInputCash);
        EXPECT_EQ(chip.cFreeCost, row.cFreeCost);
        EXPECT_EQ(chip.nExchCount, row.nExchCount);
        sim.model().removeCard();
    }
}

TEST_P(PayByReader, ACommitThatFailsAfterTheCardWriteGivesTheCardItsOldImage)
{
    for (const Medium& m : kMedia) {
        SCOPED_TRACE(m.name);
        issue(m);
        const TtCst_CardRec before = onChip(m);
        dm->adoCnn.setStatementHook([](const QString& sql) {
            return sql.trimmed().startsWith(QStringLiteral("COMMIT"), Qt::CaseInsensitive) ? QStringLiteral("injected")
                                                                                           : QString();
        });
        const bool saved = payFifty(m);
        dm->adoCnn.setStatementHook({});
        EXPECT_FALSE(saved);
        ASSERT_FALSE(dialogs.texts().empty());
        EXPECT_TRUE(dialogs.texts().back().contains(QStringLiteral("卡内金额已恢复为支付前的金额")))
            << dialogs.texts().back().toStdString();
        const TtCst_CardRec after = onChip(m);
        EXPECT_EQ(after.cInputCash, before.cInputCash);
        EXPECT_EQ(after.cFreeCost, before.cFreeCost);
        EXPECT_EQ(inTable().cInputCash, before.cInputCash);
        sim.model().removeCard();
    }
}

RUN_ON_BOTH_ENGINES(PayByReader);

} // namespace
