// The forms of the counter program that the main window opens, by action.
// A feature adds its opener here when its form exists; the main window shows
// exactly the actions registered.

#include "counter/backoffice/uBackOfficeForms.h"
#include "counter/core/uDatabase.h"
#include "counter/core/uFormRegistry.h"
#include "counter/core/uRights.h"
#include "counter/members/uCardCounterForms.h"
#include "counter/exchange/uDownLoadData_Net.h"
#include "counter/members/uDownloadData.h"
#include "counter/members/uMCDataImport.h"
#include "counter/members/uMemberForms.h"
#include "counter/print/uPrintReceipt.h"
#include "platform/ui/Dialogs.h"
#include "counter/sales/uSal_TakeClothes.h"
#include "counter/sales/uRecClothes.h"
#include "counter/sales/uSal_CancelMast.h"
#include "counter/sales/uSal_CheckMast.h"
#include "counter/sales/uSal_RefundMast.h"
#include "counter/sales/uSal_ReturnWash.h"
#include "counter/sales/uSal_TransClothes.h"
#include "counter/sales/uSal_HangClothes.h"
#include "counter/sales/uSal_Pay.h"
#include "counter/sales/uSal_PrintSeam.h"
#include "counter/sales/uSal_Send.h"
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
    if (job.mode == TOrderPrintMode::Reprint)
        return job.header ? PrintPickupReprint(dm, job.docNo, job.header->nKeepDays, job.header->cKeepCost)
                          : PrintSavedOrderReceipts(dm, job.docNo, {}, 1, true);
    QStringList errors;
    if (job.receiptCopies > 0) {
        const Currency change = job.header ? job.header->cChange : Currency();
        TNextCopyQuestion nextCopy;
        if (job.askBetweenCopies)
            nextCopy = [] { return ui::ask(QStringLiteral("是否继续打印")); };
        const QString e = PrintSavedOrderReceipts(dm, job.docNo, change, job.receiptCopies, false, nextCopy);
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
    forms::Register("acCheck", [](QWidget* owner) {
        OpenFormWithRight<TfrmSal_CheckMast>(owner, FunctionNo::StockTake, QStringLiteral("衣物盘点"));
    });
    forms::Register("acMove", [](QWidget* owner) {
        OpenFormWithRight<TfrmSal_TransClothes>(owner, FunctionNo::Transfer, QStringLiteral("衣物转移"));
    });
    // Garment flow: sending and hanging.
    forms::Register("acSend", [](QWidget* owner) {
        OpenFormWithRight<TfrmSal_Send>(owner, FunctionNo::Sending, QStringLiteral("送洗"));
    });
    forms::Register("acHang", [](QWidget* owner) {
        OpenFormWithRight<TfrmSal_HangClothes>(owner, FunctionNo::Hanging, QStringLiteral("上挂"));
    });
    RegisterPickupForms();
    // Pickup opens the after-sales forms on its current order.
    SetAfterSalesOpener(TAfterSales::ReWash, OpenReturnWash);
    SetAfterSalesOpener(TAfterSales::Void, OpenCancelMast);
    SetAfterSalesOpener(TAfterSales::Refund, OpenRefundMast);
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
    RegisterCardCounterForms();
    RegisterMemberForms();
    // The exchange with the centre.
    forms::Register("acDownloadData", [](QWidget* owner) {
        OpenFormWithRight<TfrmDownLoadData_Net>(owner, FunctionNo::CentreExchange, QStringLiteral("数据上传下载"));
    });
}
