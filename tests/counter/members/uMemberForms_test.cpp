// The main window's member actions: each opens its form under its function
// number and title only with the right; direct deduction tests its right
// itself, and the card password dialog opens for everyone.

#include "tests/counter/members/MemberShop.h"

#include "counter/core/uBase.h"
#include "counter/core/uFormRegistry.h"
#include "counter/members/uMemberForms.h"

using testsupport::ScriptedDialogs;

namespace {

const char* const kActions[] = {"acCardSet",   "acHanged",   "acCustomer",   "acCardQuery",   "acChgCardPsw",
                                "acValueProc", "acCardCost", "acReturnCard", "acCardExchange", "acCardRestore",
                                "acTermRefused"};

class MemberFormsTest : public testsupport::MemberShopTest {
protected:
    void SetUp() override
    {
        MemberShopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        RegisterMemberForms();
    }
    void TearDown() override
    {
        for (const char* action : kActions)
            forms::Unregister(QString::fromLatin1(action));
        MemberShopTest::TearDown();
    }
    // Triggers the action; the form it showed (class, function number,
    // title), or the messages when it showed none.
    QString open(const char* action)
    {
        ScriptedDialogs dialogs;
        QString opened;
        dialogs.modalHandlers.push_back([&](QDialog& d) {
            const auto* base = dynamic_cast<const TfrmBase*>(&d);
            opened = QString::fromLatin1(d.metaObject()->className()) + u'/' +
                     (base ? QString::number(base->FunctionID) + u'/' + base->TitleText : QStringLiteral("-"));
            return int(QDialog::Rejected);
        });
        const forms::Opener* opener = forms::Find(QString::fromLatin1(action));
        if (!opener)
            return QStringLiteral("not registered");
        (*opener)(nullptr);
        if (!opened.isEmpty())
            return opened;
        const std::vector<QString> texts = dialogs.texts();
        return QStringList(texts.begin(), texts.end()).join(u'/');
    }
};

TEST_P(MemberFormsTest, EachActionOpensItsFormUnderItsFunctionNumber)
{
    struct Case {
        const char* action;
        int function; // 0: no right is needed
        const char* refused;
        const char* opened;
    } cases[] = {
        {"acCardSet", 5013, "你没权限", "counter::TfrmCardSet/5013/读卡器设置"},
        {"acHanged", 3002, "你没权限", "counter::TfrmSal_CardHanged/3002/黑名单"},
        {"acCustomer", 3005, "你没权限", "counter::TfrmCst_Customer/3005/会员档案"},
        {"acCardQuery", 3006, "你没权限", "counter::TfrmCst_CardQuery/3006/会员卡查询"},
        {"acCardExchange", 3007, "你没权限", "counter::TfrmCst_CardExchange/3007/对账单"},
        {"acValueProc", 3008, "你没权限", "counter::TfrmCst_CustValueProc/3008/积分兑换"},
        {"acReturnCard", 3004, "你没权限", "counter::TfrmCst_ReturnCard/3004/退卡"},
        {"acCardCost", 3011, "你没有权限", "counter::TfrmCardCost/"},
        {"acChgCardPsw", 0, "", "counter::TfrmChangeCardPassward/"},
        {"acCardRestore", 3003, "你没权限", "counter::TfrmCst_CardRestore/3003/恢复会员卡"},
        {"acTermRefused", 3014, "你没权限", "counter::TfrmTermRefused/3014/手持机未导入记录"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        if (c.function != 0) {
            EXPECT_EQ(open(c.action), QString::fromUtf8(c.refused));
            grantRight(c.function);
        }
        EXPECT_TRUE(open(c.action).startsWith(QString::fromUtf8(c.opened))) << open(c.action).toStdString();
    }
}

RUN_ON_BOTH_ENGINES(MemberFormsTest);

} // namespace
