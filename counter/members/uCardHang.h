#pragma once
// Reporting a card lost and cancelling the loss, as every form that does it
// does it: one transaction on the shop connection that sets the card row's
// validity (and marks it for upload) and adds or removes its blacklist row,
// which carries this shop's number and is marked for upload.

#include <QString>

class QWidget;
class TdmDatabase;

namespace counter {

// nValid 0 and a lost row (unless the card is listed already). False after
// failText (and the database's text) was shown.
bool HangCard(TdmDatabase& dm, const QString& cardNo, const QString& failText, QWidget* parent);
// nValid 1 and the card's blacklist rows deleted.
bool UnhangCard(TdmDatabase& dm, const QString& cardNo, const QString& failText, QWidget* parent);

} // namespace counter
