#pragma once
// The frame of the card desk's issue and top-up forms: a card read by the
// counter's readers, the card types to choose from, the member's boxes, the
// deposit and gift put on the card (each changeable only with its right),
// how the deposit is paid, and the voucher.

#include "counter/core/uBase.h"
#include "counter/tables/uSystCst_Card.h"

#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>

class QComboBox;
class QDate;
class QDateEdit;
class QGridLayout;
class QLineEdit;
namespace cardforms {
struct TReadResult;
}
namespace cardvoucher {
struct THead;
}
namespace counter {
class TtCst_CardType;
class TtCst_Customer;
struct TtCst_CardTypeRec;
struct TtCst_CustomerRec;
} // namespace counter

class TfrmCardMember : public TfrmBase {
    Q_OBJECT
public:
    ~TfrmCardMember() override;

    // Made by each form in the order its window takes them.
    QLineEdit* edtCardNo = nullptr;       // "卡号"
    QComboBox* cbCardType = nullptr;      // the card types
    QLineEdit* edtInputCash = nullptr;    // "底金"
    QLineEdit* edtFreeCost = nullptr;     // the gift
    QDateEdit* dtpActive = nullptr;       // the end of validity
    QLineEdit* edtTel = nullptr;          // the member's telephone
    QComboBox* cbSex = nullptr;           // "男", "女"
    QLineEdit* edtIdentityCard = nullptr; // "车牌号"
    QLineEdit* edtZip = nullptr;          // "邮编"
    QLineEdit* edtAddress = nullptr;      // "地址"
    QLineEdit* edtMonth = nullptr;        // "生日" "月"
    QLineEdit* edtDay = nullptr;          // "日"

    // The card of the last read.
    const counter::TtCst_CardRec& CurrentCard() const { return card_; }
    // Every card type in the drop-down, none chosen.
    void FillCardTypes();

public slots:
    // When the window shows: the card types and the rights on the amounts.
    virtual void FormShow() = 0;

protected:
    // name: the form's object name; caption: its window title.
    TfrmCardMember(QWidget* owner, int functionId, const QString& titleText, const QString& name,
                   const QString& caption);

    void showEvent(QShowEvent* e) override;

    // As PutCaptioned, with a row of widgets in place of one field.
    void PutRow(QGridLayout* grid, int row, int column, const QString& caption,
                std::initializer_list<QWidget*> widgets);
    // "生日" in pair `column` of the grid, the month and day boxes beside it.
    void PutBirthday(QGridLayout* grid, int row, int column);
    // The deposit and gift boxes open only to an operator with the right.
    void ApplyAmountRights();
    // The type's deposit and gift, typed over only where the type allows.
    void ShowTypeAmounts(const counter::TtCst_CardTypeRec& type);
    // The member's name, sex, number plate, zip, telephone, birthday and
    // address in the boxes.
    void ShowMember(const counter::TtCst_CustomerRec& member);
    // The same boxes into member, with the birthday as read from its boxes.
    void TakeMember(counter::TtCst_CustomerRec& member, const QDate& birthday) const;

    // Reads a card as cardforms::ReadMemberCard does, preset with the number
    // box; the card read (or none) becomes the current card.
    cardforms::TReadResult ReadCard(const QString& cardNo = {});
    // How the deposit is paid, asked when there is one; false when the clerk
    // cancels.
    bool PayDeposit(const Currency& deposit, Currency& cashPart, Currency& creditPart);
    // copies of the voucher whose lines follow the head, on the receipt
    // printer; a printer's refusal is shown.
    void PrintVoucher(int copies, const QString& jobName,
                      const std::function<QStringList(const cardvoucher::THead&)>& lines);

    QLineEdit* nameBox_ = nullptr; // the member's name, made by the form
    std::unique_ptr<counter::TtCst_Card> cards_;
    std::unique_ptr<counter::TtCst_CardType> types_;
    std::unique_ptr<counter::TtCst_Customer> customers_;
    counter::TtCst_CardRec card_;
};
