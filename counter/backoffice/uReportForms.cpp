// The main window's actions of the back office's safety and report forms.

#include "counter/backoffice/uBackOfficeForms.h"
#include "counter/backoffice/uBackUp.h"
#include "counter/backoffice/uClothesStat_Form.h"
#include "counter/backoffice/uCustomerRpt_Form.h"
#include "counter/backoffice/uSal_ClothesQuery.h"
#include "counter/backoffice/uSal_RecMastQuery.h"
#include "counter/backoffice/uSal_ExchangStat.h"
#include "counter/backoffice/uSal_SaleQuery.h"
#include "counter/backoffice/uSal_StoreQuery.h"
#include "counter/backoffice/uSys_ClearData.h"
#include "counter/core/uFormRegistry.h"
#include "counter/core/uRights.h"

// Ties action names to the functions that open their forms. A lambda runs when its action is
// called, not here, and gives OpenFormWithRight a form class, a function number and a title. These
// three belong together: a number copied from a neighbour would put the form under another
// function's right. The names are plain strings the compiler cannot check, so acBakeUp and
// acExchanggStat keep their spelling.
void RegisterSafetyAndReportForms()
{
    // Passed on directly, with no function number named here.
    forms::Register(QStringLiteral("acBakeUp"), acBakeUpExecute);
    forms::Register(QStringLiteral("acRestore"), acRestoreExecute);
    forms::Register(QStringLiteral("acClearData"), [](QWidget* owner) {
        OpenFormWithRight<TfrmSys_ClearData>(owner, FunctionNo::DataClearing, QStringLiteral("数据清空"));
    });
    forms::Register(QStringLiteral("acDocQuery"), [](QWidget* owner) {
        OpenFormWithRight<TfrmSal_RecMastQuery>(owner, FunctionNo::OrderQuery, QStringLiteral("单据查询"));
    });
    forms::Register(QStringLiteral("acCardReport"), [](QWidget* owner) {
        OpenFormWithRight<TfrmCustomerRpt>(owner, FunctionNo::MemberReports, QStringLiteral("会员报表"));
    });
    // This name leads to TfrmClothesStat; TfrmSal_SaleQuery belongs to acCloseQuery below.
    forms::Register(QStringLiteral("acSaleReport"), [](QWidget* owner) {
        OpenFormWithRight<TfrmClothesStat>(owner, FunctionNo::GarmentReports, QStringLiteral("营业报表"));
    });
    // The business summary and the saved closing records.
    forms::Register(QStringLiteral("acExchanggStat"), [](QWidget* owner) {
        OpenFormWithRight<TfrmSal_ExchangStat>(owner, FunctionNo::BusinessSummary, QStringLiteral("营业汇总"));
    });
    forms::Register(QStringLiteral("acCloseQuery"), [](QWidget* owner) {
        OpenFormWithRight<TfrmSal_SaleQuery>(owner, FunctionNo::ClosingQuery, QStringLiteral("结账单查询"));
    });
    // The storage and garment queries.
    forms::Register(QStringLiteral("acHangQuery"), [](QWidget* owner) {
        OpenFormWithRight<TfrmSal_StoreQuery>(owner, FunctionNo::StorageQuery, QStringLiteral("衣物存放查询"));
    });
    forms::Register(QStringLiteral("acClothesQuery"), [](QWidget* owner) {
        OpenFormWithRight<TfrmSal_ClothesQuery>(owner, FunctionNo::GarmentQuery, QStringLiteral("衣物查询"));
    });
}
