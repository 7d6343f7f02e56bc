// Every question of the counter whose Yes pays money out, deletes or moves
// money, brought up by its real form: each says what it moves and has No as
// the answer of Enter and Esc, and its No leaves every row as it was.

#include "counter/backoffice/uBackOfficeForms.h"
#include "counter/core/uInfoBase.h"
#include "counter/members/uCardCost.h"
#include "counter/members/uCst_Card.h"
#include "counter/members/uCst_CardInput.h"
#include "counter/members/uCst_CustValueProc.h"
#include "counter/members/uCst_ReNewCard.h"
#include "counter/members/uCst_ReturnCard.h"
#include "counter/sales/uSal_Pay.h"
#include "counter/sales/uSal_RecClose.h"
#include "counter/sales/uAfterSalesView.h"
#include "counter/sales/uSal_RefundMast.h"
#include "counter/tables/uSystSal_Clothes.h"
#include "counter/tables/uSystSys_Employee.h"
#include "tests/counter/members/MemberShop.h"
#include "tests/counter/sales/PayShop.h"
#include "tests/support/FakeCardDevice.h"
#include "tests/support/ModalRobot.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>

#include <functional>
#include <memory>

namespace {

using counter::TfrmCardCost;
using counter::TfrmCst_CustValueProc;
using counter::TfrmCst_ReNewCard;
using counter::TfrmCst_ReturnCard;

class MoneyOutQuestions : public testsupport::MemberShopTest {
protected:
    void SetUp() override
    {
        MemberShopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        IsSuperUser = true;
        testsupport::fillPayShop(*dm);
        dm->nICMk = 2;
        useMifareAndTypedNumbers();
        device.card = addCard(QStringLiteral("M1"), 100, 30, 2);
        device.card->sShopNo = dm->ShopNo; // a card of this shop: it pays here
        db().exec("update tCst_Card set sShopNo=:s", {{"s", dm->ShopNo}});
        db().exec("insert into tSys_Operator(sEmployeeID,sEmployeeName,nRoleID) values('002','王经理',1)");
        ASSERT_TRUE(counter::TtSys_Employee(db()).SetPassword(QStringLiteral("002"), QStringLiteral("9999")));
    }
    const QStringList tables = {"tCst_Card order by sCardNo",       "tCst_CardExchange order by sExchID",
                                "tCst_CardHanged order by sCardNo", "tCst_IssueCard order by nID",
                                "tCst_ClearCard order by nID",      "tCst_CardType order by nTypeNo",
                                "tSal_MoneyBox order by nPosNo",    "tSal_RecMast order by sDocNo",
                                "tSal_RefundMast order by sDocNo",  "tCst_CstValueProc order by nCID"};
    testsupport::FakeCardDevice device;
};

TEST_P(MoneyOutQuestions, DefaultToNoAndSayWhatTheyMove)
{
    const auto refund = [this] {
        counter::TtSal_RecMastRec order;
        order.sDocNo = QStringLiteral("A001");
        order.nIsClose = 1;
        counter::TtSal_Clothes garments(db());
        garments.Records.push_back(std::make_unique<counter::TtSal_ClothesRec>());
        garments.Records.back()->sSeqNo = QStringLiteral("A001-1");
        TfrmSal_RefundMast f;
        f.OrderRec = order;
        f.ClothesList = &garments;
        f.show();
        f.approver->cbPermit->setCurrentIndex(f.approver->cbPermit->findText(QStringLiteral("王经理")));
        f.approver->edtPsw->setText(QStringLiteral("9999"));
        f.cbRefundType->setCurrentIndex(0);
        f.lvClothes->item(0, 0)->setCheckState(Qt::Checked);
        f.edtRefundAmt->setText(QStringLiteral("30"));
        f.Save();
    };
    const struct {
        const char* name;
        std::function<void()> bringUp;
        const char* question;
    } rows[] = {
        {"issue",
         [] {
             TfrmCst_Card f(nullptr, 3001, QStringLiteral("发卡"));
             f.show();
             f.cbCardType->setCurrentIndex(1); // number only: no reader
             f.cbCardTypeChange();
             f.edtTel->setText(QStringLiteral("13800000009"));
             f.edtCardNo->setText(QStringLiteral("N9"));
             f.edtMonth->setText(QStringLiteral("1"));
             f.edtDay->setText(QStringLiteral("1"));
             f.edtCost->setText(QStringLiteral("10"));
             f.edtInputCash->setText(QStringLiteral("200"));
             f.edtFreeCost->setText(QStringLiteral("20"));
             f.btnNewCardClick();
         },
         "是否发卡\n卡号：N9  工本费：10.00元  底金：200.00元  赠送金额：20.00元"},
        {"clearing a chip",
         [] {
             TfrmCst_Card f(nullptr, 3001, QStringLiteral("发卡"));
             f.show();
             f.btnReadClick();
             f.btnInputClick();
         },
         "是否清卡\n卡号：M1  卡内余额：130.00元"},
        {"top-up",
         [] {
             TfrmCst_CardInput f(nullptr, 3017, QStringLiteral("充值"));
             f.show();
             f.suiButton3Click();
             f.edtInputCash->setText(QStringLiteral("100"));
             f.edtFreeCost->setText(QStringLiteral("10"));
             f.suiButton2Click();
         },
         "是否充值\n卡号：M1  充值金额：100.00元  赠送金额：10.00元"},
        {"deduction",
         [] {
             TfrmCardCost f;
             f.btnReadClick();
             f.edtMoneyPutIn->setText(QStringLiteral("5"));
             f.btnCostClick();
         },
         "是否扣款\n卡号：M1  扣款金额：5.00元"},
        {"return",
         [] {
             TfrmCst_ReturnCard f(nullptr, 3004, QStringLiteral("退卡"));
             f.btnReadClick();
             f.edtCost->setText(QStringLiteral("60"));
             f.btnHangedClick();
         },
         "是否退卡，退回金额60.00元"},
        {"points",
         [] {
             TfrmCst_CustValueProc f(nullptr, 3008, QStringLiteral("积分兑换"));
             f.btnReadClick();
             f.cbType->setCurrentIndex(0);
             f.edtCstValue1->setText(QStringLiteral("10"));
             f.edtCash->setText(QStringLiteral("5"));
             f.btnOkClick();
         },
         "是否兑换积分\n卡号：M1  消费积分：10  馈赠现金：5.00元"},
        {"re-issue",
         [this] {
             hang(QStringLiteral("M1"), 0);
             TfrmCst_ReNewCard f(nullptr, 3003, QStringLiteral("补卡"));
             f.OldCardNo = QStringLiteral("M1");
             f.show();
             f.edtNewCard->setText(QStringLiteral("N2"));
             f.edtCost->setText(QStringLiteral("5"));
             f.btnHangedClick();
             db().exec("delete from tCst_CardHanged");
         },
         "是否补卡\n卡号：M1  新卡号：N2  工本费：5.00元"},
        {"refund", refund, "是否退赔，请确认\n退赔金额：30.00元  退赔券：0.00元"},
        {"paid by the card",
         [this] {
             TfrmSal_Pay f(nullptr, *dm, TfrmSal_Pay::NewOrder, testsupport::payOrder(1));
             testsupport::showActive(f);
             f.btnReadCardClick(); // suggests the whole bill from the card
             f.btnPayClick();
         },
         "是否结账\n卡支付：20.00元"},
        {"shift close",
         [] {
             TfrmSal_RecClose f(nullptr, 2005, QStringLiteral("收银员交班"));
             f.btnSaveClick();
         },
         "是否结账?"},
        {"deleting a base row",
         [] {
             for (const TBackOfficeForm& b : BackOfficeForms())
                 if (QLatin1String(b.action) == QLatin1String("acCardType")) {
                     std::unique_ptr<TfrmBase> f(b.create(nullptr));
                     f->show();
                     static_cast<TfrmInfoBase&>(*f).acDelete->trigger();
                 }
         },
         "您确定要删除当前记录吗?"},
    };
    const QStringList before = state(tables);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        dialogs.messages.clear();
        dialogs.answers = {ui::Answer::No};
        row.bringUp();
        ASSERT_EQ(dialogs.texts(), std::vector<QString>{QString::fromUtf8(row.question)}) << dialogs.joined();
        const ui::Buttons asked = dialogs.messages.front().buttons;
        EXPECT_TRUE(asked == ui::Buttons::YesNoDefaultNo || asked == ui::Buttons::OkCancelDefaultCancel);
        EXPECT_EQ(state(tables), before) << "No moves nothing";
    }
}

RUN_ON_BOTH_ENGINES(MoneyOutQuestions);

} // namespace
