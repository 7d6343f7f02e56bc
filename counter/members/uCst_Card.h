#pragma once
// "发卡": a new member with a new stored-value card; reading a card to show
// it, clearing a card, and the way on to the top-up.

#include "counter/core/uBase.h"
#include "counter/tables/uSystCst_Card.h"

#include <memory>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
namespace counter {
class TtCst_CardType;
class TtCst_Customer;
} // namespace counter

class TfrmCst_Card : public TfrmBase {
    Q_OBJECT
public:
    TfrmCst_Card(QWidget* owner, int functionId, const QString& titleText);
    ~TfrmCst_Card() override;

    QLineEdit* edtName = nullptr;         // "姓名"
    QLineEdit* edtTel = nullptr;          // "电话"
    QComboBox* cbSex = nullptr;           // "男", "女"
    QLineEdit* edtIdentityCard = nullptr; // "车牌号"
    QLineEdit* edtZip = nullptr;          // "邮编"
    QLineEdit* edtAddress = nullptr;      // "地址"
    QLineEdit* edtMobile = nullptr;       // hidden
    QComboBox* cbJob = nullptr;           // hidden
    QLineEdit* edtMonth = nullptr;        // "生日" "月"
    QLineEdit* edtDay = nullptr;          // "日"
    QLineEdit* edtCardNo = nullptr;       // "卡    号"
    QComboBox* cbCardType = nullptr;      // "卡类型"
    QLineEdit* edtCost = nullptr;         // "工本费"
    QLineEdit* edtPsw = nullptr;          // "密码"
    QLineEdit* edtPswConf = nullptr;      // "确    认"
    QLineEdit* edtInputCash = nullptr;    // "底金"
    QLineEdit* edtFreeCost = nullptr;     // "赠送金额"
    QDateEdit* dtpActive = nullptr;       // "有 效 期"
    QLabel* lbActive = nullptr;           // "无限期"
    QComboBox* cbType = nullptr;          // "磁卡", "IC卡", "M1卡"
    QPushButton* btnRead = nullptr;       // "读卡"
    QPushButton* btnNewCard = nullptr;    // "发卡"
    QPushButton* btnInput = nullptr;      // "清卡"
    QPushButton* suiButton1 = nullptr;    // "充值"
    QPushButton* btnClose = nullptr;      // "关闭"

    // The card of the last read; clearing works on it.
    const counter::TtCst_CardRec& CurrentCard() const { return card_; }

    void ReadMemberCard();
    void FillCardTypes();
    void ClearEntry();

public slots:
    void FormShow();
    void cbCardTypeChange();
    void btnReadClick();
    void btnNewCardClick();
    void btnInputClick();
    void suiButton1Click();
    void btnCloseClick();
    void acOpenMoneyBoxExecute();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void ShowCustomer(const counter::TtCst_CardRec& card);
    void PrintIssueVoucher();
    bool issue();

    std::unique_ptr<counter::TtCst_Card> cards_;
    std::unique_ptr<counter::TtCst_CardType> types_;
    std::unique_ptr<counter::TtCst_Customer> customers_;
    counter::TtCst_CardRec card_;
};
