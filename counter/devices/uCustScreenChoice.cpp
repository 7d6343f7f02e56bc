/*
 * Routes each display request to one of two command sets according to the POS settings. The check
 * of displayMk comes before any CustScreen() call, because that call makes the display object and,
 * for ESC "s", also opens its port; a POS without a display therefore touches neither.
 */
#include "counter/devices/uCustScreenChoice.h"

#include "counter/devices/uCustScreenEscQ.h"
#include "counter/devices/uCustScreenEscS.h"

namespace custscreen {

void ClearChosenDisplay(DisplayChoice choice)
{
    if (choice.displayMk != 1)
        return;
    if (choice.standard == 1)
        escq::CustScreen().ClearScreen();
    else
        escs::CustScreen().ClearScreen();
}

void ShowPriceOnChosenDisplay(DisplayChoice choice, const QString& amount)
{
    if (choice.displayMk != 1)
        return;
    if (choice.standard == 1)
        escq::CustScreen().ShowValue(escq::kPrice, amount);
    else
        escs::CustScreen().ShowValue(escs::kPrice, amount);
}

void ShowAmountOnChosenDisplay(DisplayChoice choice, Meaning meaning, const QString& amount)
{
    if (choice.displayMk != 1)
        return;
    if (choice.standard == 1) {
        // The same meaning has a different code in each command set: Received is the lamp mask 8
        // here but the character '3' below, so the constants must not be mixed.
        const int lamp = meaning == Meaning::Total      ? escq::kTotal
                         : meaning == Meaning::Received ? escq::kReceived
                                                        : escq::kChange;
        escq::CustScreen().ShowValue(lamp, amount);
    } else {
        const char lamp = meaning == Meaning::Total      ? escs::kTotal
                          : meaning == Meaning::Received ? escs::kReceived
                                                         : escs::kChange;
        escs::CustScreen().ShowValue(lamp, amount);
    }
}

} // namespace custscreen
