#pragma once
// The frame of the card desk's re-issue and return forms: one card looked up
// and shown in read-only boxes (number, type, member, balance, dates,
// points), the form's own boxes beside and beneath them, its buttons in a
// row, and its voucher.

#include "counter/core/uBase.h"
#include "counter/tables/uSystCst_Card.h"

#include <QStringList>

#include <functional>

class QGridLayout;
class QLineEdit;
class QPushButton;

namespace counter {

class TfrmCardLookup : public TfrmBase {
    Q_OBJECT
public:
    ~TfrmCardLookup() override;

    QLineEdit *edtCardNo, *edtCardType, *edtName, *edtTel, *edtCardAmt, *edtCardFree, *edtRegDate, *edtActive,
        *edtValue;

protected:
    // name: the form's object name; caption: its window title.
    TfrmCardLookup(QWidget* owner, int functionId, const QString& titleText, const QString& name,
                   const QString& caption);

    // The grid the card's boxes stand in (rows 0 to 4); the form adds its own.
    QGridLayout* Grid() const { return grid_; }
    // Runs action on the number of the card shown, a database error shown
    // as the house shows it; without a card shown it only says noneText.
    void WithShownCard(const QString& noneText, const std::function<void(const QString& cardNo)>& action);

    // The card a look-up gave: without one, "该卡号不存在" and the number
    // box takes the focus; with one, the card in the boxes. True when shown.
    // A failing read of the card's type reaches the caller as db::Error.
    bool ShowFound(bool found, const TtCst_CardRec& r);

    // The voucher: the card desk's head with the member shown, the lines
    // before a rule, the rule, the lines after it and the foot; a printer's
    // refusal is shown.
    void PrintVoucher(const QString& title, const QString& jobName, const QStringList& before, const QStringList& after,
                      int copies);

private:
    QGridLayout* grid_;
};

} // namespace counter
