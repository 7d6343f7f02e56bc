/*
 * Ties form names to functions that open the forms, so registering builds no window and the
 * right's function number is handed over at each opening.
 */
#include "counter/members/uCardCounterForms.h"

#include "counter/core/uFormRegistry.h"
#include "counter/core/uRights.h"
#include "counter/members/uCst_Card.h"
#include "counter/members/uCst_CardInput.h"
#include "counter/members/uCst_CustomerSelect.h"
#include "counter/sales/uSal_Pay.h"
#include "platform/ui/Dialogs.h"

void RegisterCardCounterForms()
{
    forms::Register(QStringLiteral("acNewCards"), [](QWidget* owner) {
        OpenFormWithRight<TfrmCst_Card>(owner, FunctionNo::CardIssue, QStringLiteral("发卡充值"));
    });
    forms::Register(QStringLiteral("acCardInput"), [](QWidget* owner) {
        OpenFormWithRight<TfrmCst_CardInput>(owner, FunctionNo::TopUp, QStringLiteral("充值"));
    });
    // The result of execModal is not looked at: whatever CustomerNo holds when the dialog closes
    // is the answer.
    SetCustomerChooser([](QWidget* owner) {
        TfrmCst_CustomerSelect select(owner);
        ui::execModal(select);
        return select.CustomerNo;
    });
}
