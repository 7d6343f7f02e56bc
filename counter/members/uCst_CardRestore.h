#pragma once
// Taking back a card of this shop whose row is gone: the chip still carries
// the card's money, but every counter refuses a chip of this shop without a
// row here ("本店没有此卡的记录…"), since its issue may never have been saved.
// A manager who holds the re-issue right reads the chip at the issuing shop,
// sees what it holds and restores the row from it: the row (and its member,
// when that is gone too) made from the chip's image, as a chip of another
// shop is taken in when it is first used here. No journal row is written:
// the card's journal rows are where its money came from, here and at the
// centre, and the row only catches up with the chip, as at any use of a chip
// ahead of its row.

#include "counter/core/uBase.h"
#include "counter/tables/uSystCst_Card.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace counter {

// What restoring a row did: done, refused (the text for the clerk, nothing
// written) or failed (cause: the database's reason).
struct TCardRestore {
    bool done = false;
    QString refusal, cause;
};

// Why the card on chip may not have its row restored here, checked without
// writing (the restore checks again under its locks); empty when it may.
QString CardRestoreRefusal(TtCst_Card& cards, const TtCst_CardRec& chip);
// The card's issue is in this shop's journal (an issue, a re-issue's new card
// or an import). Without it the chip may be one whose issue was never saved,
// or one whose journal was cleared: the manager is told before restoring.
bool CardIssueInJournal(db::Connection& c, const QString& cardNo);

// Restores the row of chip (read from the card just now) in one transaction,
// refused for a card of another shop (taken in at its first use anyway), a
// card that has its row, a card lost, returned or re-issued (its money went
// with that) and a chip image a rolled-back save wrote. cards: on the shop
// connection, with this shop set.
TCardRestore RestoreCardRow(TtCst_Card& cards, const TtCst_CardRec& chip, const QDateTime& now);

class TfrmCst_CardRestore : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmCst_CardRestore(QWidget* owner = nullptr, int functionId = 0, const QString& titleText = QString());
    ~TfrmCst_CardRestore() override;

    QLineEdit *edtCardNo, *edtShopNo, *edtName, *edtTel, *edtCash, *edtFree, *edtCount;
    QLabel* lblState;
    QPushButton *btnRead, *btnRestore, *btnClose;

    const TtCst_CardRec& Chip() const { return chip_; }

public slots:
    void btnReadClick();
    void btnRestoreClick();

private:
    void showChip(const TtCst_CardRec& chip, const QString& state);

    std::unique_ptr<TtCst_Card> cards_;
    TtCst_CardRec chip_;
    bool read_ = false;
};

} // namespace counter
