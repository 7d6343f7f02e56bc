#include "counter/members/uMemberForms.h"

#include "counter/core/uFormRegistry.h"
#include "counter/core/uRights.h"
#include "counter/members/uCst_CardExchange.h"
#include "counter/members/uCst_ReturnCard.h"

void RegisterMemberForms()
{
    forms::Register("acReturnCard", [](QWidget* owner) {
        OpenFormWithRight<counter::TfrmCst_ReturnCard>(owner, FunctionNo::CardReturn, QStringLiteral("退卡"));
    });
    forms::Register("acCardExchange", [](QWidget* owner) {
        OpenFormWithRight<counter::TfrmCst_CardExchange>(owner, FunctionNo::CardStatement, QStringLiteral("对账单"));
    });
}
