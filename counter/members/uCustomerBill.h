#pragma once
// The member bill: every order paid or to be paid with one card, its
// garments, totals and payment, as plain text lines, printed on the receipt
// printer.

#include "counter/core/uBase.h"
#include "platform/types/Currency.h"

#include <QStringList>
#include <functional>
#include <vector>

class QPlainTextEdit;
class QPushButton;

namespace db {
class Connection;
}

namespace counter {

struct TGarmentHistoryRow;
struct TtSal_RecMastRec;

// The bill's lines for the card's orders (voided ones left out); balanceAfter
// gives the card's balance after an order's card payment.
QStringList MemberBillLines(const QString& cardNo, const QString& memberName,
                            const std::vector<TtSal_RecMastRec>& orders,
                            const std::vector<TGarmentHistoryRow>& garments, bool serviceColumn,
                            const std::function<Currency(const QString& docNo)>& balanceAfter);

class TfrmCustomerBill : public TfrmBase {
    Q_OBJECT
public:
    TfrmCustomerBill(QWidget* owner, const QString& cardNo, std::vector<TGarmentHistoryRow> garments);
    ~TfrmCustomerBill() override;

    QPlainTextEdit* memo;
    QPushButton *btnPrint, *btnClose;
    const QStringList& Lines() const { return lines_; }

public slots:
    void btnPrintClick();

private:
    QString cardNo_;
    std::vector<TGarmentHistoryRow> garments_;
    QStringList lines_;
};

} // namespace counter
