#pragma once
// What the member card forms share: amounts typed by the clerk, the Mifare
// read of this POS's reader, writing or erasing a card by its medium, and a
// card money action run as one transaction on the shop connection whose card
// write is undone when the commit fails.

#include "counter/tables/uSystCst_Card.h"
#include "platform/types/Currency.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class TdmDatabase;

namespace db {
class Connection;
}

namespace counter {

// The largest amount a clerk may type into a card form.
inline constexpr std::int64_t MaxCardAmount = 1000000;

// A typed amount: a number of at most four decimals, not negative, not above
// MaxCardAmount; nothing for any other text.
std::optional<Currency> ParseCardAmount(const QString& text);

// A card object on the connection, set up with the installation's card key,
// this shop and POS and this POS's contact chip kind.
std::unique_ptr<TtCst_Card> NewCardObject(TdmDatabase& dm, db::Connection& c);

// "yyyy-MM-dd", or "无限期" for a card without an end of validity.
QString ValidityText(const QDateTime& validity);

// Prints the lines, one per line pitch, as a small voucher on the receipt
// printer, copies times. The printer's refusal, else empty.
QString PrintCardVoucher(TdmDatabase& dm, const QString& jobName, const QStringList& lines, int copies);

// Reads the Mifare card on this POS's reader (kind M1Machine on M1Port).
int ReadM1Card(TdmDatabase& dm, TtCst_Card& cards, TtCst_CardRec& r);
// Writes the image on the reader of the medium (1 contact, 2 Mifare); true
// without touching anything for a number-only card (0).
bool WriteCardImage(TdmDatabase& dm, TtCst_Card& cards, int medium, const TtCst_CardRec& image);
// Erases the card of the medium; true for a number-only card.
bool ClearCardImage(TdmDatabase& dm, TtCst_Card& cards, int medium);

// One card money action: database work, then the card, then the commit.
// When the commit fails after the card was written, the card gets back what
// it held before (or is erased again when it held nothing of this system).
class TCardAction {
public:
    // A step that fails throws it; Run shows its text.
    struct Failure {
        QString text;
    };
    [[noreturn]] static void fail(const QString& text) { throw Failure{text}; }

    TCardAction(TdmDatabase& dm, TtCst_Card& cards);

    // Inside the steps: writes image on the medium's reader; `before` is what
    // the card held (nothing: a card to erase when the action fails). Throws
    // Failure(failText) when the write fails.
    void WriteCard(int medium, const TtCst_CardRec& image, std::optional<TtCst_CardRec> before,
                   const QString& failText);
    // Inside the steps: erases the card, which held `before`.
    void ClearCard(int medium, const TtCst_CardRec& before, const QString& failText);

    // Runs steps in one transaction on the shop connection. A db::Error shows
    // errorText followed by the database's text. True when committed.
    bool Run(const std::function<void()>& steps, const QString& errorText);

private:
    void undo();

    TdmDatabase& dm_;
    TtCst_Card& cards_;
    int medium_ = 0;
    bool written_ = false;
    std::optional<TtCst_CardRec> before_;
    QString undoNote_;
};

} // namespace counter
