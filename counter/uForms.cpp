// The forms of the counter program that the main window opens, by action.
// A feature adds its opener here when its form exists; the main window shows
// exactly the actions registered.

#include "counter/backoffice/uBackOfficeForms.h"
#include "counter/core/uFormRegistry.h"
#include "counter/core/uRights.h"
#include "counter/sales/uRecClothes.h"

void RegisterCounterForms()
{
    forms::Register("acRecClothes", [](QWidget* owner) {
        OpenFormWithRight<TfrmRecClothes>(owner, FunctionNo::Receiving, QStringLiteral("收衣"));
    });
    RegisterBackOfficeForms();
}
