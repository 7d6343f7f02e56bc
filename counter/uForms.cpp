// The forms of the counter program that the main window opens, by action.
// A feature adds its opener here when its form exists; the main window shows
// exactly the actions registered.

#include "counter/core/uFormRegistry.h"
#include "counter/core/uRights.h"
#include "counter/sales/uRecClothes.h"
#include "counter/sales/uSal_Pay.h"

void RegisterCounterForms()
{
    RegisterRecPayment();
    forms::Register("acRecClothes", [](QWidget* owner) {
        OpenFormWithRight<TfrmRecClothes>(owner, FunctionNo::Receiving, QStringLiteral("收衣"));
    });
}
