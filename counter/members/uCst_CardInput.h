#pragma once
// "卡充值": money onto an existing member card (a deposit and a gift,
// optionally a new card type and a new end of validity), and corrections of
// the card's member.

#include "counter/members/uCardMemberForm.h"
#include "counter/tables/uSystCst_Customer.h"

class QPushButton;
class QRadioButton;
struct TCardTopUpInput;

class TfrmCst_CardInput : public TfrmCardMember {
    Q_OBJECT
public:
    TfrmCst_CardInput(QWidget* owner, int functionId, const QString& titleText);
    ~TfrmCst_CardInput() override;

    // Besides the frame's boxes: edtFreeCost "赠送", dtpActive "有效期",
    // cbCardType "新卡类型", edtTel "联系电话", cbSex "性别".
    QLineEdit* edtCardType = nullptr;  // "卡类型"
    QLineEdit* edtCardAmt = nullptr;   // "剩余金额"
    QLineEdit* edtCardFree = nullptr;  // "剩余赠送"
    QLineEdit* edtRegDate = nullptr;   // "发卡日期"
    QLineEdit* edtActive = nullptr;    // "有效期"
    QLineEdit* edtValue = nullptr;     // "积分"
    QRadioButton* rb1 = nullptr;       // "无限期"
    QRadioButton* rb2 = nullptr;       // "有限期"
    QLineEdit* edtCstName = nullptr;   // "客户姓名"
    QPushButton* suiButton2 = nullptr; // "充值"
    QPushButton* suiButton3 = nullptr; // "读卡"
    QPushButton* suiButton1 = nullptr; // "修改"
    QPushButton* suiButton4 = nullptr; // "退出"

    // Reads a card (with cardNo: that card's row, without any dialog).
    // whatFailed: the head of the message when a read fails (empty: the
    // failure alone).
    void ReadMemberCard(const QString& cardNo = {}, const QString& whatFailed = {});

public slots:
    void FormShow() override;
    void suiButton3Click();
    void suiButton2Click();
    void suiButton1Click();
    void suiButton4Click();
    void rb1Click();

private:
    void ShowCustomer();
    void PrintTopUpVoucher(const TCardTopUpInput& in, Currency balanceAfter);
    bool rereadCard(counter::TtCst_CardRec& fresh);
    void topUp();
    void updateMember();

    counter::TtCst_CustomerRec member_;
};
