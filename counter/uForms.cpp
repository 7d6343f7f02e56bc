// The forms of the counter program that the main window opens, by action.
// A feature adds its opener here when its form exists; the main window shows
// exactly the actions registered.

#include "counter/backoffice/uBackOfficeForms.h"
#include "counter/core/uDatabase.h"
#include "counter/core/uFormRegistry.h"
#include "counter/core/uRights.h"
#include "counter/members/uDownloadData.h"
#include "counter/members/uMCDataImport.h"
#include "counter/print/uPrintReceipt.h"
#include "counter/sales/uRecClothes.h"
#include "counter/sales/uSal_Pay.h"
#include "counter/sales/uSal_PrintSeam.h"
#include "counter/sales/uSal_RecClose.h"
#include "counter/sms/uSmsForms.h"
#include "counter/tables/uSystSal_RecDetl.h"
#include "counter/tables/uSystSal_RecMast.h"
#include "platform/types/Currency.h"

#include <QStringList>

namespace {

// What a saved order prints: its receipt copies in the shop's print style,
// then a label per garment when labels are on. A failure of one never stops
// the other; the clerk is told both.
QString PrintSavedOrder(const TOrderPrintJob& job)
{
    if (!dmDatabase)
        return {};
    TdmDatabase& dm = *dmDatabase;
    QStringList errors;
    if (job.receiptCopies > 0) {
        const Currency change = job.header ? job.header->cChange : Currency();
        const QString e = PrintSavedOrderReceipts(dm, job.docNo, change, job.receiptCopies);
        if (!e.isEmpty())
            errors << e;
    }
    if (job.labels && job.lines && !job.lines->empty()) {
        const int garments = job.garments ? static_cast<int>(job.garments->size()) : 0;
        const QString e =
            dm.PrintGarmentLabels(*job.lines, garments, job.header ? job.header->dtPlanDate : QDateTime());
        if (!e.isEmpty())
            errors << e;
    }
    return errors.join(QLatin1Char('\n'));
}

} // namespace

void RegisterCounterForms()
{
    RegisterRecPayment();
    SetOrderPrinter(PrintSavedOrder);
    forms::Register("acRecClothes", [](QWidget* owner) {
        OpenFormWithRight<TfrmRecClothes>(owner, FunctionNo::Receiving, QStringLiteral("收衣"));
    });
    RegisterBackOfficeForms();
    // SMS notices, settings, daily reminders and the birthday group SMS.
    RegisterSmsForms();
    // The cashier's hand-over.
    forms::Register("acClose", [](QWidget* owner) {
        OpenFormWithRight<TfrmSal_RecClose>(owner, FunctionNo::ShiftClose, QStringLiteral("收银员结账"));
    });
    forms::Register("acDataImport", [](QWidget* owner) {
        OpenFormWithRight<counter::TfrmMCDataImport>(owner, FunctionNo::HandheldImport, QStringLiteral("手持机导入"));
    });
    forms::Register("acM1Download", [](QWidget* owner) {
        OpenFormWithRight<counter::TfrmDownloadData>(owner, FunctionNo::HandheldImport, QStringLiteral("手持机导入"));
    });
}
