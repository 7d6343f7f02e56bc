/*
 * Ties action names to functions that open the member and card forms. Registration only stores the
 * lambdas; a form is created when its opener runs. Most openers hand the form type, the required
 * right and the title to OpenFormWithRight, while two build their form on the stack and run it
 * modally themselves.
 */
#include "counter/members/uMemberForms.h"

#include "counter/core/uFormRegistry.h"
#include "counter/core/uRights.h"
#include "platform/ui/Dialogs.h"
#include "counter/core/uBase.h"
#include "counter/core/uDatabase.h"
#include "counter/members/uCardCost.h"
#include "counter/members/uCardSet.h"
#include "counter/members/uChangeCardPassward.h"
#include "counter/members/uCst_CardExchange.h"
#include "counter/members/uCst_CardQuery.h"
#include "counter/members/uCst_CardRestore.h"
#include "counter/members/uCst_Customer.h"
#include "counter/members/uCst_CustValueProc.h"
#include "counter/members/uCst_ReturnCard.h"
#include "counter/members/uSal_CardHanged.h"
#include "counter/members/uTermRefused.h"

// The lambdas capture nothing and receive the owner window on each call, so they do not depend on
// the state at registration.
void RegisterMemberForms()
{
    forms::Register("acCardSet", [](QWidget* owner) {
        OpenFormWithRight<counter::TfrmCardSet>(owner, FunctionNo::CardReaderSettings, QStringLiteral("读卡器设置"));
    });
    forms::Register("acHanged", [](QWidget* owner) {
        OpenFormWithRight<counter::TfrmSal_CardHanged>(owner, FunctionNo::Blacklist, QStringLiteral("黑名单"));
    });
    forms::Register("acCustomer", [](QWidget* owner) {
        OpenFormWithRight<counter::TfrmCst_Customer>(owner, FunctionNo::MemberArchive, QStringLiteral("会员档案"));
    });
    forms::Register("acCardQuery", [](QWidget* owner) {
        OpenFormWithRight<counter::TfrmCst_CardQuery>(owner, FunctionNo::CardQuery, QStringLiteral("会员卡查询"));
    });
    // The terminals' records the imports did not take, under the imports' right.
    forms::Register("acTermRefused", [](QWidget* owner) {
        OpenFormWithRight<counter::TfrmTermRefused>(owner, FunctionNo::HandheldImport,
                                                    QStringLiteral("手持机未导入记录"));
    });
    // Restoring a card's row from its chip is a manager's, as a re-issue is.
    forms::Register("acCardRestore", [](QWidget* owner) {
        OpenFormWithRight<counter::TfrmCst_CardRestore>(owner, FunctionNo::CardReissue, QStringLiteral("恢复会员卡"));
    });
    // This opener passes no function number and makes no check of a right here. The form lives on
    // the stack, so it is destroyed once execModal returns.
    forms::Register("acChgCardPsw", [](QWidget* owner) {
        counter::TfrmChangeCardPassward form(owner);
        ui::execModal(form);
    });
    forms::Register("acValueProc", [](QWidget* owner) {
        OpenFormWithRight<counter::TfrmCst_CustValueProc>(owner, FunctionNo::PointsRedemption,
                                                          QStringLiteral("积分兑换"));
    });
    // Direct deduction tests its right itself.
    forms::Register("acCardCost", [](QWidget* owner) {
        // Starts as false, so only a completed query can grant the right. The role is read from
        // dmDatabase when the opener runs, which means the operator of that moment counts.
        bool allowed = false;
        // A failed query returns here on its own path, so a database error is not reported to the
        // operator as a missing right.
        if (!TfrmBase::RunShowingDbError(
                owner, [&] { allowed = HasRight(dmDatabase->OperatorRoleID, FunctionNo::DirectDeduction); }))
            return;
        if (!allowed) {
            ui::showMessage(QStringLiteral("你没有权限"), owner);
            return;
        }
        // The form is constructed only after the check has passed.
        counter::TfrmCardCost form(owner);
        ui::execModal(form);
    });
    forms::Register("acReturnCard", [](QWidget* owner) {
        OpenFormWithRight<counter::TfrmCst_ReturnCard>(owner, FunctionNo::CardReturn, QStringLiteral("退卡"));
    });
    forms::Register("acCardExchange", [](QWidget* owner) {
        OpenFormWithRight<counter::TfrmCst_CardExchange>(owner, FunctionNo::CardStatement, QStringLiteral("对账单"));
    });
}
