#pragma once
// Points redemption: a member turns card points into cash, a coupon, stored
// value on the card, a card upgrade or something else; the points row, the
// card row and the card itself change in one transaction.

#include "counter/core/uBase.h"
#include "counter/tables/uSystCst_Card.h"
#include "counter/tables/uSystCst_CardType.h"

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace counter {

// Typed points: a decimal number from 0 to a billion; nothing otherwise.
std::optional<double> ParsePoints(const QString& text);

class TfrmCst_CustValueProc : public TfrmBase {
    Q_OBJECT
public:
    TfrmCst_CustValueProc(QWidget* owner, int functionId, const QString& titleText);
    ~TfrmCst_CustValueProc() override;

    QLabel *lbCstName, *lbCardNo, *lbCstValue, *lbCardType, *lbRest;
    QComboBox *cbType, *cbCardType;
    QStackedWidget* pages;
    QLineEdit *edtCstValue1, *edtCstValue2, *edtCstValue3, *edtCstValue4, *edtCstValue6;
    QLineEdit *edtCash, *edtTicket, *edtCardCost, *edtRemarks;
    QPushButton *btnRead, *btnOk, *btnCancel;

    const TtCst_CardRec& Card() const { return card_; }

public slots:
    void btnReadClick();
    void btnOkClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void readAndShow(const QString& cardNo);
    void showCard();
    bool reread();
    void redeem(int kind, double points, Currency amount, int newType, const QString& newTypeName);

    std::unique_ptr<TtCst_Card> cards_;
    TtCst_CardType types_;
    TtCst_CardRec card_;
    bool loaded_ = false;
};

} // namespace counter
