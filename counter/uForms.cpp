// The forms of the counter program that the main window opens, by action.
// A feature adds its opener here when its form exists; the main window shows
// exactly the actions registered.

#include "counter/core/uFormRegistry.h"
#include "counter/core/uRights.h"
#include "counter/members/uDownloadData.h"
#include "counter/members/uMCDataImport.h"
#include "counter/sales/uRecClothes.h"

void RegisterCounterForms()
{
    forms::Register("acRecClothes", [](QWidget* owner) {
        OpenFormWithRight<TfrmRecClothes>(owner, FunctionNo::Receiving, QStringLiteral("收衣"));
    });
    forms::Register("acDataImport", [](QWidget* owner) {
        OpenFormWithRight<counter::TfrmMCDataImport>(owner, FunctionNo::HandheldImport, QStringLiteral("手持机导入"));
    });
    forms::Register("acM1Download", [](QWidget* owner) {
        OpenFormWithRight<counter::TfrmDownloadData>(owner, FunctionNo::HandheldImport, QStringLiteral("手持机导入"));
    });
}
