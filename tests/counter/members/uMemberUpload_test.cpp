// A member changed at the counter goes to the centre again: the member row
// and every card row the change rewrote are marked for upload.

#include "tests/counter/members/MemberShop.h"
#include "tests/support/FakeCardDevice.h"

#include "counter/members/uCst_CustomerEdit.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

class MemberUploadTest : public testsupport::MemberShopTest {};

TEST_P(MemberUploadTest, AChangedMemberAndItsCardsAreSentAgain)
{
    addCard(QStringLiteral("C1"), 10, 0, 1);
    addCard(QStringLiteral("C2"), 5, 0, 0);
    db().exec("update tCst_Card set nUpLoad=1");
    db().exec("update tCst_Customer set nUpLoad=1");
    testsupport::FakeCardDevice device;
    testsupport::ScriptedDialogs dialogs;
    TfrmCst_CustomerEdit edit;
    ASSERT_TRUE(edit.EditCustomer(QStringLiteral("K001")));
    edit.edtName->setText(QStringLiteral("张三丰"));
    edit.btnSave->click();
    ASSERT_EQ(edit.result(), QDialog::Accepted);
    EXPECT_EQ(one("select sName,nUpLoad from tCst_Customer"), "张三丰|0");
    EXPECT_EQ(rows("select sCardNo,sCstName,nUpLoad from tCst_Card order by sCardNo"),
              QStringList({"C1|张三丰|0", "C2|张三丰|0"}));
}

RUN_ON_BOTH_ENGINES(MemberUploadTest);

} // namespace
