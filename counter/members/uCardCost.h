#pragma once
// Direct deduction: an amount taken off a member card against a document
// number written by hand, bonus first and principal for the rest, in one
// transaction with the card written last; then a deduction ticket.

#include "counter/core/uBase.h"
#include "counter/tables/uSystCst_Card.h"
#include "platform/types/Currency.h"

#include <memory>

class QLineEdit;
class QPushButton;

namespace counter {

// Takes amount off the card, bonus first: the bonus pays what it can, the
// principal the rest; spending and the transaction counter go up.
void DeductBonusFirst(TtCst_CardRec& card, const Currency& amount);

class TfrmCardCost : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmCardCost(QWidget* owner = nullptr);
    ~TfrmCardCost() override;

    QLineEdit *edtHandNo, *edtMoneyPutIn, *edtCardNo, *edtCardType, *edtCardAmt, *edtCardFree, *edtRegDate, *edtActive,
        *edtName, *edtTel, *edtValue;
    QPushButton *btnCost, *btnRead, *btnClose;

    const TtCst_CardRec& ShownCard() const { return shown_; }
    QStringList TicketLines(const Currency& amount) const;

public slots:
    void btnReadClick();
    void btnCostClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void readAndShow(const QString& cardNo);
    void showCard(const TtCst_CardRec& r, const QString& typeName);
    bool readWorking(TtCst_CardRec& r);
    void deduct(TtCst_CardRec working, const Currency& amount);

    std::unique_ptr<TtCst_Card> cards_;
    TtCst_CardRec shown_;
    bool activated_ = false;
    bool devicesSet_ = true;
};

} // namespace counter
