#include "counter/members/uMemberForms.h"

#include "counter/core/uFormRegistry.h"
#include "counter/core/uRights.h"
#include "counter/members/uCst_CardExchange.h"

void RegisterMemberForms()
{
    forms::Register("acCardExchange", [](QWidget* owner) {
        OpenFormWithRight<counter::TfrmCst_CardExchange>(owner, FunctionNo::CardStatement, QStringLiteral("对账单"));
    });
}
