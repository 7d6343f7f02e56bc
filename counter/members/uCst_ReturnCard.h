#pragma once
// Card return: the clerk reads the card and types the amount paid back; one
// transaction records the return in the card journal, deletes the card row,
// takes the refund out of the drawer, lists the card as returned and erases
// the chip; then the voucher prints and the drawer opens.

#include "counter/members/uCardLookupForm.h"

#include <memory>

class QLineEdit;
class QPushButton;

class TdmDatabase;

namespace counter {

// The return's writes in one transaction on the shop connection, the chip
// erased last: the card as the clerk read it (refused with the card-changed
// text when another counter changed, reported lost or returned it since),
// the refund agreed on it. False after the failure's message.
bool ReturnCard(TdmDatabase& dm, TtCst_Card& cards, const TtCst_CardRec& card, const Currency& refund);

class TfrmCst_ReturnCard : public TfrmCardLookup {
    Q_OBJECT
public:
    TfrmCst_ReturnCard(QWidget* owner, int functionId, const QString& titleText);
    ~TfrmCst_ReturnCard() override;

    QLineEdit* edtCost;
    QPushButton *btnRead, *btnHanged, *btnClose;

    const TtCst_CardRec& Card() const { return card_; }

public slots:
    void btnReadClick();
    void btnHangedClick();

private:
    bool readChip(TtCst_CardRec& r);
    void giveBack(const TtCst_CardRec& card, const Currency& refund);
    void PrintReturnVoucher();

    std::unique_ptr<TtCst_Card> cards_;
    TtCst_CardRec card_;
};

} // namespace counter
