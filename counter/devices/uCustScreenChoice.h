#pragma once
// The customer display this POS has, chosen by its settings: none unless
// nDisplayMk is 1; the ESC "QC" command set when nStandard is 1, else the
// ESC "s" one.

#include <QString>

namespace custscreen {

struct DisplayChoice {
    int displayMk = 0; // nDisplayMk
    int standard = 0;  // nStandard
};

void ClearChosenDisplay(DisplayChoice choice);
// The amount as a price, its lamp or meaning lit.
void ShowPriceOnChosenDisplay(DisplayChoice choice, const QString& amount);

// The payment's amounts: the total due, the amount received, the change.
enum class Meaning { Total, Received, Change };
void ShowAmountOnChosenDisplay(DisplayChoice choice, Meaning meaning, const QString& amount);

} // namespace custscreen
