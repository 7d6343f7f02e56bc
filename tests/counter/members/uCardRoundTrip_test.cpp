// The card money actions on a Mifare card in the reader simulator (the real
// card library on a pseudo-terminal): what each action writes is read back
// from the card itself.

#include "tests/counter/members/MemberShop.h"
#include "tests/support/FaultInjection.h"
#include "tests/support/readersim/cards.h"
#include "tests/support/readersim/pty_reader.h"

#include "counter/cards/uCardReaders.h"
#include "counter/members/uCardCost.h"
#include "counter/members/uCardSet.h"
#include "counter/members/uCst_CardExchange.h"
#include "counter/members/uCst_CustValueProc.h"
#include "counter/members/uCst_CustomerEdit.h"
#include "counter/members/uCst_ReNewCard.h"
#include "counter/members/uCst_ReturnCard.h"
#include "counter/tables/uCardError.h"
#include "platform/ini/IniFile.h"
#include "tests/support/Money.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>

#include <cstdlib>
#include <filesystem>

namespace {

// Drives the counter's card forms against a simulated Mifare card and compares what the chip holds
// afterwards with what the action should have left. issue() puts a member into the database and
// onto the chip, a form's button handlers do the work, and chip() reads the card back over the
// same port. The forms reach the readers through a static device pointer, so it has to be set
// before a form is used and cleared before the readers go. The last test checks connections
// instead of card contents.
constexpr int kPort = 2; // COM3

// Joins the texts of the dialogs shown. Mostly failure output, but the reader settings test
// compares it whole, so a second, unexpected box fails that test too.
std::string said(const testsupport::ScriptedDialogs& d)
{
    const std::vector<QString> texts = d.texts();
    return QStringList(texts.begin(), texts.end()).join(" / ").toStdString();
}

class CardRoundTripTest : public testsupport::MemberShopTest {
protected:
    // The two halves joined give the key A1B2C3D4E5F6 that SetUp puts on the card. These entries,
    // the key bytes and the SetCardKeyPrefix call have to agree, or the sectors do not open.
    void prepareFolder() override
    {
        TIniFile install(shop().folder() + QStringLiteral("/install.ini"));
        install.WriteString("Install", "CardKeyPrefix", "A1B2C3");
        install.WriteString("Install", "M1KeySuffix", "D4E5F6");
    }
    void SetUp() override
    {
        MemberShopTest::SetUp();
        // A skip or fatal failure in the base returns from the base's function alone, so it has to
        // be checked here before the shop is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(sim.start()) << sim.errorText();
        const std::filesystem::path ports = std::filesystem::path(shop().folder().toStdString()) / "ports";
        std::filesystem::create_directories(ports);
        // Gives the pseudo-terminal the name COM3, which is port index 2. create_symlink throws if
        // the link already exists, so each test needs a folder without one.
        std::filesystem::create_symlink(sim.path(), ports / "COM3");
        ::setenv("KESTRUM_PORT_DIR", ports.c_str(), 1);
        QFile f(QDir(shop().folder()).filePath(QStringLiteral("cardset.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("[card]\nKestrumLibrary=%1\n").arg(QStringLiteral(KESTRUM_LIBRARY_FILE)).toUtf8());
        // Closing flushes the file to disk before TCardReaders is built on the same folder.
        f.close();
        readers = std::make_unique<counter::TCardReaders>(shop().folder());
        // A raw pointer: the fixture keeps ownership, and TearDown takes the pointer back.
        counter::TtCst_Card::SetCardDevice(readers.get());
        dm->M1Machine = 2;
        dm->M1Port = kPort;
        dm->nICMk = 2;
        db().exec("insert into tCardUse(nType,nSts,nPort,nMacType,nBaud,nPosNo,sShopNo) values(2,1,2,2,0,1,'0001')");
        card = std::make_shared<readersim::MifareCard>();
        const std::array<std::uint8_t, 6> key = {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6};
        const std::array<std::uint8_t, 6> ff = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        for (int sector = 0; sector < 5; ++sector)
            card->setKeys(sector, key, ff);
        sim.model().insertCard(card);
        cards = std::make_unique<counter::TtCst_Card>(db());
        cards->SetCardKeyPrefix(QStringLiteral("A1B2C3"), QStringLiteral("D4E5F6"));
        cards->SetShop(QStringLiteral("0001"), 1);
    }
    // Runs after a skipped or failed SetUp as well, when the pointers may still be null. Users go
    // before what they use: device pointer, card object, readers, simulator, and the base's shop
    // last.
    void TearDown() override
    {
        counter::TtCst_Card::SetCardDevice(nullptr);
        cards.reset();
        readers.reset();
        sim.stop();
        ::unsetenv("KESTRUM_PORT_DIR");
        MemberShopTest::TearDown();
    }
    // A member card in the database and on the chip.
    counter::TtCst_CardRec issue(const QString& no, std::int64_t principal, std::int64_t bonus)
    {
        counter::TtCst_CardRec r = addCard(no, principal, bonus, 2);
        // addCard has already returned its record, so the shop number goes into the row and the
        // record separately; the chip is written from the record.
        db().exec("update tCst_Card set sShopNo='0001' where sCardNo=:c", {{"c", no}});
        r.sShopNo = QStringLiteral("0001"); // a card of this shop
        EXPECT_EQ(cards->WriteM1CardKestrum(kPort, r), 1);
        return r;
    }
    // What the chip holds; an empty number for a card without a member on it.
    counter::TtCst_CardRec chip()
    {
        counter::TtCst_CardRec r;
        try {
            // A result of 5 is taken as a member read. Any other result, or an ECardError, gives a
            // blank record, so nothing half-read reaches a test; the caller cannot tell a blank
            // card from a failed read.
            if (cards->ReadM1CardKestrum(kPort, r) != 5)
                r = counter::TtCst_CardRec();
        } catch (const counter::ECardError&) {
            r = counter::TtCst_CardRec();
        }
        return r;
    }

    readersim::PtyReader sim;
    std::shared_ptr<readersim::MifareCard> card;
    std::unique_ptr<counter::TCardReaders> readers;
    std::unique_ptr<counter::TtCst_Card> cards;
};

TEST_P(CardRoundTripTest, ReissuedCardCarriesTheBalance)
{
    // Writes OLD1 to the chip as well, so the chip has to be cleared below before it can serve as
    // the new card.
    issue(QStringLiteral("OLD1"), 50, 20);
    hang(QStringLiteral("OLD1"), 0);
    ASSERT_TRUE(cards->ClearM1CardKestrum(kPort)); // the new, blank card on the reader
    testsupport::ScriptedDialogs dialogs;
    counter::TfrmCst_ReNewCard form(nullptr, 3003, QStringLiteral("补卡"));
    form.OldCardNo = QStringLiteral("OLD1");
    form.show();
    form.edtNewCard->setText(QStringLiteral("NEW1"));
    // With 0 entered here, the whole 50 and 20 have to arrive on the new card.
    form.edtCost->setText(QStringLiteral("0"));
    form.btnHangedClick();
    ASSERT_TRUE(dialogs.shown(QStringLiteral("补卡成功"))) << said(dialogs);
    const counter::TtCst_CardRec back = chip();
    EXPECT_EQ(back.sCardNo, "NEW1");
    EXPECT_EQ(back.cInputCash, 50_cy);
    EXPECT_EQ(back.cFreeCost, 20_cy);
}

TEST_P(CardRoundTripTest, ReturnedCardIsErased)
{
    issue(QStringLiteral("M1"), 50, 20);
    testsupport::ScriptedDialogs dialogs;
    counter::TfrmCst_ReturnCard form(nullptr, 3004, QStringLiteral("退卡"));
    form.btnReadClick();
    // Matches the principal of 50. The bonus of 20 is not paid out, so the drawer ends at -50 and
    // not at -70.
    form.edtCost->setText(QStringLiteral("50"));
    form.btnHangedClick();
    ASSERT_TRUE(dialogs.shown(QStringLiteral("退卡成功"))) << said(dialogs);
    EXPECT_TRUE(chip().sCardNo.isEmpty());
    EXPECT_EQ(drawerCash(), "-50");
}

TEST_P(CardRoundTripTest, DeductionAndPointsReachTheChip)
{
    issue(QStringLiteral("M1"), 100, 30);
    {
        testsupport::ScriptedDialogs dialogs;
        counter::TfrmCardCost form;
        form.btnReadClick();
        form.edtMoneyPutIn->setText(QStringLiteral("50"));
        form.btnCostClick();
        ASSERT_TRUE(dialogs.shown(QStringLiteral("扣款成功"))) << said(dialogs);
        // The bonus is used up first: of the 50 taken, 30 comes from the bonus and 20 from the
        // principal, so 100 and 30 become 80 and 0.
        const counter::TtCst_CardRec back = chip();
        EXPECT_EQ(back.cInputCash, 80_cy);
        EXPECT_EQ(back.cFreeCost, 0_cy);
    }
    {
        // Starts from the chip as the deduction left it, so the gift raises the bonus from 0 to
        // 15.
        testsupport::ScriptedDialogs dialogs;
        counter::TfrmCst_CustValueProc form(nullptr, 3008, QStringLiteral("积分兑换"));
        form.show();
        form.btnReadClick();
        form.cbType->setCurrentIndex(2);
        form.edtCstValue3->setText(QStringLiteral("2"));
        form.edtCardCost->setText(QStringLiteral("15"));
        form.btnOkClick();
        ASSERT_TRUE(dialogs.shown(QStringLiteral("积分馈赠成功"))) << said(dialogs);
        const counter::TtCst_CardRec back = chip();
        EXPECT_EQ(back.cFreeCost, 15_cy);
        EXPECT_EQ(back.nValue, 10);
    }
}

TEST_P(CardRoundTripTest, StatementReadsTheCardOnTheMifareReader)
{
    issue(QStringLiteral("M1"), 50, 20);
    dm->nICCom = 5; // the contact reader's port is not where the Mifare reader is
    testsupport::ScriptedDialogs dialogs;
    counter::TfrmCst_CardExchange form(nullptr, 3007, QStringLiteral("对账单"));
    form.btnReadClick();
    EXPECT_EQ(form.Card().sCardNo, "M1") << said(dialogs);
    EXPECT_EQ(form.edtCardNo->text(), "M1");
    // A blank card on the reader: the reader's words, and the statement stays.
    ASSERT_TRUE(cards->ClearM1CardKestrum(kPort));
    form.btnReadClick();
    EXPECT_TRUE(dialogs.shown(QStringLiteral("本卡是空卡"))) << said(dialogs);
    EXPECT_EQ(form.Card().sCardNo, "M1");
}

TEST_P(CardRoundTripTest, UpdateCardWritesTheMemberOnTheMifareReader)
{
    issue(QStringLiteral("M1"), 50, 20);
    dm->nICCom = 5; // the contact reader's port is not where the Mifare reader is
    testsupport::ScriptedDialogs dialogs;
    TfrmCst_CustomerEdit edit;
    ASSERT_TRUE(edit.EditCustomer(QStringLiteral("K001")));
    edit.edtName->setText(QStringLiteral("张三丰"));
    edit.btnInputClick();
    EXPECT_TRUE(dialogs.shown(QStringLiteral("更新成功"))) << said(dialogs);
    const counter::TtCst_CardRec back = chip();
    EXPECT_EQ(back.sCardNo, "M1");
    // The new name reaches the chip while the principal of 50 survives the rewrite.
    EXPECT_EQ(back.sCstName, "张三丰");
    EXPECT_EQ(back.cInputCash, 50_cy);
}

TEST_P(CardRoundTripTest, ReaderSettingsTestTheReadersOnTheirPorts)
{
    counter::TfrmCardSet form(nullptr, 5013, QStringLiteral("读卡器设置"));
    form.show();
    form.cbCardMach->setCurrentIndex(2);
    struct Case {
        // Doubles as the list index: 2 is COM3, where the simulator answers, and 5 is COM6, for
        // which SetUp made no link.
        int port;
        const char* said;
    } cases[] = {{kPort, "连接设备成功"}, {5, "端口打开失败！"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        // New for each port, so the text compared holds this case's message alone.
        testsupport::ScriptedDialogs dialogs;
        form.cbM1Port->setCurrentIndex(c.port);
        form.sb1Click();
        EXPECT_EQ(said(dialogs), c.said);
    }
    testsupport::ScriptedDialogs dialogs;
    form.cbICCom->setCurrentIndex(kPort);
    form.cbICRate->setCurrentText(QStringLiteral("9600"));
    form.SpeedButton1Click();
    EXPECT_EQ(said(dialogs), "与IC读写设备连接成功！");
}

RUN_ON_BOTH_ENGINES(CardRoundTripTest);

} // namespace
