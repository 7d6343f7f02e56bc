#pragma once
// The handheld terminals' records the imports did not take ("手持机未导入记录"):
// a manager sees every record still waiting with its reason, and settles
// each one, by charging it to its card once the card takes it (a loss
// reported by mistake taken back, a card's row restored), or by hand with a
// note saying how (charged on a re-issue's new chip at the counter, paid in
// cash, a finder's spend the shop bears). Either way the record stays in the
// list, marked with who settled it, when and how.

#include "counter/core/uBase.h"
#include "counter/tables/uSystCst_TermRefused.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace counter {

class TtCst_Card;

// What settling a kept record did: done, refused (the text for the clerk)
// or failed (cause: the database's reason).
struct TRefusedSettle {
    bool done = false;
    QString refusal, cause;
};

// Charges the kept record id to the card it moves now, with the imports'
// rules (TTerminalCards), in one transaction: the card rows under their
// locks, then the kept row, read again. Refused when another counter
// settled it meanwhile, or when its card still refuses it (its reason is
// then kept anew). cards: on the shop connection, with this shop set.
TRefusedSettle ChargeRefused(TtCst_Card& cards, int id, const QString& operatorId, const QDateTime& now);
// Marks the kept record id settled by hand, with note (not empty).
TRefusedSettle SettleRefused(db::Connection& c, int id, const QString& note, const QString& operatorId,
                             const QDateTime& now);

class TfrmTermRefused : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmTermRefused(QWidget* owner = nullptr, int functionId = 0, const QString& titleText = QString());
    ~TfrmTermRefused() override;

    QTableWidget* grid;
    QCheckBox* chkAll; // "显示已处理的记录"
    QLineEdit* edtNote;
    QPushButton *btnCharge, *btnSettle, *btnClose;

    const std::vector<TtCst_TermRefusedRec>& Rows() const { return rows_; }

public slots:
    void btnChargeClick();
    void btnSettleClick();
    void Requery();

private:
    // The record of the current row; none in an empty list.
    const TtCst_TermRefusedRec* current() const;
    // After a settle: its outcome told, the list read again.
    void told(const TRefusedSettle& done, const QString& doneText);

    std::unique_ptr<TtCst_Card> cards_;
    std::vector<TtCst_TermRefusedRec> rows_;
};

} // namespace counter
