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

} // namespace custscreen
