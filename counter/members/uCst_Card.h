#pragma once
// "发卡": a new member with a new stored-value card; reading a card to show
// it, clearing a card, and the way on to the top-up.

#include "counter/members/uCardMemberForm.h"

class QLabel;
class QPushButton;
struct TCardIssueInput;

class TfrmCst_Card : public TfrmCardMember {
    Q_OBJECT
public:
    TfrmCst_Card(QWidget* owner, int functionId, const QString& titleText);
    ~TfrmCst_Card() override;

    // Besides the frame's boxes: edtCardNo "卡    号", cbCardType "卡类型",
    // edtInputCash "底金", dtpActive "有 效 期", edtTel "电话".
    QLineEdit* edtName = nullptr;      // "姓名"
    QLineEdit* edtMobile = nullptr;    // hidden
    QComboBox* cbJob = nullptr;        // hidden
    QLineEdit* edtCost = nullptr;      // "工本费"
    QLineEdit* edtPsw = nullptr;       // "密码"
    QLineEdit* edtPswConf = nullptr;   // "确    认"
    QLabel* lbActive = nullptr;        // "无限期"
    QComboBox* cbType = nullptr;       // "磁卡", "IC卡", "M1卡"
    QPushButton* btnRead = nullptr;    // "读卡"
    QPushButton* btnNewCard = nullptr; // "发卡"
    QPushButton* btnInput = nullptr;   // "清卡"
    QPushButton* suiButton1 = nullptr; // "充值"
    QPushButton* btnClose = nullptr;   // "关闭"

    void ReadMemberCard();
    void ClearEntry();

public slots:
    void FormShow() override;
    void cbCardTypeChange();
    void btnReadClick();
    void btnNewCardClick();
    void btnInputClick();
    void suiButton1Click();
    void btnCloseClick();
    void acOpenMoneyBoxExecute();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void ShowCustomer(const counter::TtCst_CardRec& card);
    void PrintIssueVoucher(const TCardIssueInput& in);
    bool issue();
};
