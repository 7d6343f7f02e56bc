#pragma once
// What the member card forms add to the shared card units: the validity
// text, the small vouchers, and a card money action (database work, then the
// card, then the commit; the card put back when the commit fails) that shows
// its outcome to the clerk.

#include "counter/cards/uCardChip.h"
#include "counter/tables/uSystCst_Card.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QLineEdit;
class QWidget;
class TdmDatabase;
namespace db {
class Connection;
}

namespace counter {

// "yyyy-MM-dd", or "无限期" for a card without an end of validity.
QString ValidityText(const QDateTime& validity);

// The read-only boxes in which a card form shows a card.
struct TCardBoxes {
    QLineEdit *cardType, *name, *tel, *cardAmt, *cardFree, *regDate, *active;
};
// Looks the card's type up and fills the boxes; without the type it says so
// ("没有找到该卡类型，请查看卡类型设置") and gives false. A failing read
// reaches the caller as db::Error.
bool ShowCardInBoxes(db::Connection& c, const TtCst_CardRec& r, const TCardBoxes& boxes, QWidget* parent);

// Prints the lines, one per line pitch, as a small voucher on the receipt
// printer, copies times. The printer's refusal, else empty.
QString PrintCardVoucher(TdmDatabase& dm, const QString& jobName, const QStringList& lines, int copies);
// The head of the card desk's vouchers: title, operator, POS and the member;
// and their foot: the shop and the moment printed.
QStringList CardVoucherHead(const TdmDatabase& dm, const QString& title, const QString& name, const QString& tel);
QStringList CardVoucherFoot(const TdmDatabase& dm);

class TCardAction {
public:
    TCardAction(TdmDatabase& dm, TtCst_Card& cards);

    // Inside the steps: writes image on the medium's reader; `before` is what
    // the card held (nothing: the card is erased when the action fails).
    // Fails the action with failText when the write fails.
    void WriteCard(int medium, const TtCst_CardRec& image, std::optional<TtCst_CardRec> before,
                   const QString& failText);
    // Inside the steps: erases the card, which held `before`.
    void ClearCard(int medium, const TtCst_CardRec& before, const QString& failText);

    // Runs steps in one transaction on the shop connection, with the moment
    // they stamp on what they write: taken first, after any shift close
    // running then, so the journal rows and the drawer fall in one shift. A
    // step ends the action with cardchip::Fail(text); a database error shows
    // errorText and the database's text. What became of the card follows.
    // True when committed.
    bool Run(const std::function<void(const QDateTime& now)>& steps, const QString& errorText);

private:
    TdmDatabase& dm_;
    TtCst_Card& cards_;
    cardchip::TChipWrite chip_;
};

} // namespace counter
