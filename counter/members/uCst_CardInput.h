#pragma once
// "卡充值": money onto an existing member card (a deposit and a gift,
// optionally a new card type and a new end of validity), and corrections of
// the card's member.

#include "counter/core/uBase.h"
#include "counter/tables/uSystCst_Card.h"
#include "counter/tables/uSystCst_Customer.h"

#include <memory>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
namespace counter {
class TtCst_CardType;
}

class TfrmCst_CardInput : public TfrmBase {
    Q_OBJECT
public:
    TfrmCst_CardInput(QWidget* owner, int functionId, const QString& titleText);
    ~TfrmCst_CardInput() override;

    QLineEdit* edtCardNo = nullptr;       // "卡号"
    QLineEdit* edtCardType = nullptr;     // "卡类型"
    QLineEdit* edtCardAmt = nullptr;      // "剩余金额"
    QLineEdit* edtCardFree = nullptr;     // "剩余赠送"
    QLineEdit* edtRegDate = nullptr;      // "发卡日期"
    QLineEdit* edtActive = nullptr;       // "有效期"
    QLineEdit* edtValue = nullptr;        // "积分"
    QLineEdit* edtInputCash = nullptr;    // "底金"
    QLineEdit* edtFreeCost = nullptr;     // "赠送"
    QDateEdit* dtpActive = nullptr;       // "有效期"
    QRadioButton* rb1 = nullptr;          // "无限期"
    QRadioButton* rb2 = nullptr;          // "有限期"
    QComboBox* cbCardType = nullptr;      // "新卡类型"
    QLineEdit* edtCstName = nullptr;      // "客户姓名"
    QLineEdit* edtTel = nullptr;          // "联系电话"
    QLineEdit* edtIdentityCard = nullptr; // "车牌号"
    QLineEdit* edtAddress = nullptr;      // "地址"
    QLineEdit* edtZip = nullptr;          // "邮编"
    QComboBox* cbSex = nullptr;           // "性别"
    QLineEdit* edtMonth = nullptr;        // "生日" "月"
    QLineEdit* edtDay = nullptr;          // "日"
    QPushButton* suiButton2 = nullptr;    // "充值"
    QPushButton* suiButton3 = nullptr;    // "读卡"
    QPushButton* suiButton1 = nullptr;    // "修改"
    QPushButton* suiButton4 = nullptr;    // "退出"

    const counter::TtCst_CardRec& CurrentCard() const { return card_; }

    // Reads a card (with cardNo: that card's row, without any dialog).
    void ReadMemberCard(const QString& cardNo = {});
    void FillCardTypes();

public slots:
    void FormShow();
    void suiButton3Click();
    void suiButton2Click();
    void suiButton1Click();
    void suiButton4Click();
    void rb1Click();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void ShowCustomer();
    void PrintTopUpVoucher(Currency balanceAfter);
    bool rereadCard(counter::TtCst_CardRec& fresh);
    void topUp();
    void updateMember();

    std::unique_ptr<counter::TtCst_Card> cards_;
    std::unique_ptr<counter::TtCst_CardType> types_;
    std::unique_ptr<counter::TtCst_Customer> customers_;
    counter::TtCst_CardRec card_;
    counter::TtCst_CustomerRec member_;
};
