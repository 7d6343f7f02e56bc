#pragma once
// The statement of one member card: its money in and money out between two
// dates as two lists with totals, its balance and points, found by
// telephone, name, card number, plate number or by reading the card, printed
// as a page report or as a ticket on the receipt printer.

#include "counter/core/uBase.h"
#include "counter/tables/uSystCst_Card.h"

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace counter {

// The amount a statement shows for a journal row: principal plus bonus. The
// old card's row of a re-issue (8) keeps the balance moved to the new card as
// negative amounts; as money out of the old card it shows that balance.
inline Currency StatementAmount(int flag, Currency cashPay, Currency freeCost)
{
    return flag == 8 ? -(cashPay + freeCost) : cashPay + freeCost;
}

// One journal row of a statement.
struct TStatementRow {
    QDateTime dtYmd;
    QString sDocNo;
    Currency cCashPay;
    Currency cFreeCost;
    Currency cLeftAmt;
    int nInputType = 0;
    int nPos = 0;
    int nFlag = 0;
    QString sEmployee;
    QString sEmployeeName;
    QString sRemarks;
    Currency Amount() const { return StatementAmount(nFlag, cCashPay, cFreeCost); }
    // The kind as the grid shows it, and as the report and the ticket print it.
    QString GridKind() const;
    QString PrintKind() const;
};

struct TCardStatement {
    std::vector<TStatementRow> in;  // issue, top-up, handheld top-up, re-issue in, return, import
    std::vector<TStatementRow> out; // spending, handheld or direct deduction, re-issue out
    Currency inCash, inFree, outTotal;
    QDateTime lastOut; // not set without spending
};

// The card's journal rows on or after from and before `before` (either not
// set: no limit), split into the two lists with their sums.
TCardStatement LoadCardStatement(db::Connection& c, const QString& cardNo, const QDateTime& from,
                                 const QDateTime& before);

// The points figure: spending and top-ups each divided by the money that
// earns one point; a divisor of 0 or less counts nothing.
double StatementPoints(const TtCst_CardRec& card, Currency costValue, Currency inputValue);

class TfrmCst_CardExchange : public TfrmBase {
    Q_OBJECT
public:
    TfrmCst_CardExchange(QWidget* owner, int functionId, const QString& titleText);
    ~TfrmCst_CardExchange() override;

    QLineEdit *edtTel, *edtName, *edtCardNo, *edtIDCard;
    QCheckBox *chkStart, *chkEnd;
    QDateEdit *dtpStart, *dtpEnd;
    QComboBox* cbCard;
    QLabel *lbName, *lbRest, *lbInput, *lbCost, *lbSts;
    QTableWidget *grdInput, *grdCost;
    QPushButton *btnQuery, *btnRead, *btnPrint, *btnTicket, *btnClose;

    const TCardStatement& Statement() const { return statement_; }
    const TtCst_CardRec& Card() const { return card_; }
    // The ticket's lines, as "打印小票" prints them.
    QStringList TicketLines() const;

public slots:
    void btnQueryClick();
    void btnReadClick();
    void btnPrintClick();
    void btnTicketClick();
    void cbCardChange(int index);

private:
    void lookup();
    void showStatement(bool withDates);
    void fillGrids();

    std::unique_ptr<TtCst_Card> cards_;
    std::vector<TtCst_CardRec> found_;
    TtCst_CardRec card_;
    TCardStatement statement_;
    bool choosing_ = false;
};

} // namespace counter
