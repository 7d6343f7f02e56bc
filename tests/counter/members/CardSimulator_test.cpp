// A member card's life on the reader simulator's SLE4442 card, through the
// real card device: issued by the issue form, topped up by the top-up form,
// spent at the till. After each step the chip's balance and the card row's
// agree, and the journal rows of the card add up to the chip's balance.

#include "counter/cards/uCardReaders.h"
#include "counter/members/uCardForms.h"
#include "counter/members/uCst_Card.h"
#include "counter/members/uCst_CardInput.h"
#include "counter/members/uPayInfo.h"
#include "counter/sales/uSal_PaySave.h"
#include "platform/ini/IniFile.h"
#include "platform/secret/Secret.h"
#include "tests/counter/members/CardShop.h"
#include "tests/counter/sales/PayShop.h"
#include "tests/support/readersim/cards.h"
#include "tests/support/readersim/pty_reader.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <cstdlib>
#include <filesystem>

namespace {

// Runs the issue form, the top-up form and the till's save against one simulated chip, reached
// through a pseudo-terminal that stands in for a serial port. Setup goes from the outside in: key
// and library settings, the simulator, the port link, the reader object, the reader's row and last
// the card. Teardown detaches the static card device before the readers behind it go. Balances are
// read afresh from chip, card row and journal at each comparison, so the three are independent
// witnesses.
class CardSimulator : public cardtest::CardShopTest {
protected:
    void prepareFolder() override
    {
        secret::SetMinimalHashCostForTests(true);
        TIniFile install(shop().folder() + QStringLiteral("/install.ini"));
        // The same three bytes as chip->code in SetUp, written as hex. An SLE4442 takes writes
        // only after its code is presented, so change both together.
        install.WriteString("Install", "CardKeyPrefix", "A1B2C3");
        install.WriteString("Install", "M1KeySuffix", "D4E5F6");
        QFile cardset(QDir(shop().folder()).filePath(QStringLiteral("cardset.ini")));
        ASSERT_TRUE(cardset.open(QIODevice::WriteOnly | QIODevice::Truncate));
        cardset.write(QStringLiteral("[card]\nKestrumLibrary=%1\n").arg(QStringLiteral(KESTRUM_LIBRARY_FILE)).toUtf8());
    }
    void SetUp() override
    {
        CardShopTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here.
        if (IsSkipped() || HasFatalFailure())
            return;
        allow(3010);
        allow(3016);
        ASSERT_TRUE(sim.start()) << sim.errorText();
        const std::filesystem::path ports = std::filesystem::path(shop().folder().toStdString()) / "ports";
        std::filesystem::create_directories(ports);
        // Gives the simulator's terminal the name COM3; the reader row below has port 2 for it, so
        // ports count from zero. create_symlink throws if the name exists, so the folder must be
        // fresh.
        std::filesystem::create_symlink(sim.path(), ports / "COM3");
        ::setenv("KESTRUM_PORT_DIR", ports.c_str(), 1);
        // Built once the variable and the link exist, so that a port lookup at any moment finds
        // the simulator.
        readers = std::make_unique<counter::TCardReaders>(shop().folder());
        counter::TtCst_Card::SetCardDevice(readers.get());
        // The contact reader on COM3, an SLE4442 card in it.
        db().exec("insert into tCardUse(nType,nPort,nMacType,nBaud,nSts,nPosNo,sShopNo) values(1,2,0,9600,1,1,'0001')");
        chip = std::make_shared<readersim::Sle4442Card>();
        chip->code = {0xA1, 0xB2, 0xC3};
        sim.model().insertCard(chip);
    }
    void TearDown() override
    {
        // The device is a static raw pointer that outlives the test; clear it before the readers
        // are destroyed, or it would dangle.
        counter::TtCst_Card::SetCardDevice(nullptr);
        readers.reset();
        sim.stop();
        ::unsetenv("KESTRUM_PORT_DIR");
        CardShopTest::TearDown();
    }

    // The card as the chip holds it now.
    counter::TtCst_CardRec onChip()
    {
        // A new card object for each call, so that the values come from the chip and not from an
        // earlier read.
        const auto cards = cardforms::NewCardObject(*dm);
        counter::TtCst_CardRec r;
        // A result other than 5 is recorded as a failure, but r is still returned and the caller's
        // comparisons go on.
        EXPECT_EQ(cards->ReadCard(dm->nICCom, dm->nICRate, r), 5);
        return r;
    }
    Currency chipBalance()
    {
        const counter::TtCst_CardRec r = onChip();
        return r.cInputCash + r.cFreeCost;
    }
    Currency rowBalance()
    {
        return db::Connection::readCurrency(db().scalar("select cInputCash+cFreeCost from tCst_Card where sCardNo='G77'"));
    }
    // Money in (issue, top-up) less money out (spending) of the card's journal.
    Currency journalBalance()
    {
        // Flags 0 and 1 add and every other flag subtracts, so a new kind of journal row that
        // brings money in must be added to the list.
        return db::Connection::readCurrency(
            db().scalar("select sum(case when nFlag in (0,1) then cCashPay+cFreeCost else -(cCashPay+cFreeCost) end) "
                        "from tCst_CardExchange where sCardNo='G77'"));
    }

    readersim::PtyReader sim;
    std::unique_ptr<counter::TCardReaders> readers;
    std::shared_ptr<readersim::Sle4442Card> chip;
};

TEST_P(CardSimulator, IssueTopUpAndSpendingKeepChipRowAndJournalTogether)
{
    {
        TfrmCst_Card issue(nullptr, 3001, QStringLiteral("发卡充值"));
        issue.FormShow();
        issue.edtName->setText(QStringLiteral("钱七"));
        issue.edtTel->setText(QStringLiteral("13700000007"));
        issue.edtMonth->setText(QStringLiteral("7"));
        issue.edtDay->setText(QStringLiteral("7"));
        issue.cbCardType->setCurrentIndex(0);
        // Called by hand after the index is set, so that the type's amounts are in the form before
        // the issue.
        issue.cbCardTypeChange();
        issue.edtCardNo->setText(QStringLiteral("G77"));
        // Queued before the click, because the payment dialog opens inside it. The empty cash text
        // keeps the amount the dialog offers.
        dialogs.modalHandlers.push_back(cardtest::payWith("", ""));
        issue.btnNewCard->click();
        ASSERT_TRUE(dialogs.shown(QStringLiteral("发卡成功"))) << dialogs.texts().back().toStdString();
    }
    EXPECT_EQ(onChip().sCardNo, "G77");
    // Card type 1 has deposit 100 and gift 20, which makes 120; its fee of 10 is not money on the
    // card.
    EXPECT_EQ(chipBalance().toString(2), "120.00");
    EXPECT_EQ(rowBalance(), chipBalance());

    {
        TfrmCst_CardInput topUp(nullptr, 3017, QStringLiteral("充值"));
        topUp.FormShow();
        topUp.suiButton3->click();
        // The number was not typed: it shows that the button read the chip.
        ASSERT_EQ(topUp.edtCardNo->text(), "G77");
        topUp.edtInputCash->setText(QStringLiteral("50"));
        topUp.edtFreeCost->setText(QStringLiteral("5"));
        dialogs.modalHandlers.push_back(cardtest::payWith("", ""));
        // Both balances are taken before the save, so that the rise alone is compared: 50 paid
        // plus 5 gift is 55.
        const Currency before = chipBalance();
        const Currency rowBefore = rowBalance();
        topUp.suiButton2->click();
        ASSERT_TRUE(dialogs.shown(QStringLiteral("充值成功"))) << dialogs.texts().back().toStdString();
        EXPECT_EQ((chipBalance() - before).toString(2), "55.00");
        EXPECT_EQ(rowBalance() - rowBefore, chipBalance() - before) << "chip and row rise by the same amount";
    }

    testsupport::fillPayShop(*dm);
    TSalPaySave pay(*dm);
    testsupport::preparePay(pay, testsupport::payOrder(2));
    // Read again after the top-up, so that the till starts from the chip's present 175 and not
    // from an image older than the row.
    pay.card = onChip();
    pay.cardVerified = true;
    pay.amounts.card = Currency::fromInt(40);
    ASSERT_TRUE(pay.SaveNewOrder()) << dialogs.texts().back().toStdString();
    // 175 less the 40 paid by card leaves 135.
    EXPECT_EQ(chipBalance().toString(2), "135.00");
    EXPECT_EQ(rowBalance(), chipBalance());
    // 120 issued plus 55 topped up less 40 spent is 135 again, this time from the journal rows
    // alone.
    EXPECT_EQ(journalBalance(), chipBalance()) << "the statement adds up to the chip";
}

// TEST_P only defines the test; this line makes it run, once for each engine.
RUN_ON_BOTH_ENGINES(CardSimulator);

} // namespace
