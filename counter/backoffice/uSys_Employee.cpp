#include "counter/backoffice/uSys_Employee.h"

#include "counter/core/uDatabase.h"
#include "counter/tables/uSystSys_Employee.h"
#include "platform/db/Connection.h"
#include "platform/ui/Dialogs.h"

#include <QFormLayout>
#include <QLineEdit>

namespace {
TTableFormBox box(const QString& caption, const char* field)
{
    TTableFormBox b;
    b.caption = caption;
    b.field = QString::fromLatin1(field);
    return b;
}
} // namespace

const TTableFormDesc& TfrmSys_Employee::Description()
{
    static const TTableFormDesc d = [] {
        TTableFormDesc f;
        f.objectName = QStringLiteral("frmSys_Employee");
        f.table = counter::TtSys_Employee::Definition().schema;
        f.sql = QStringLiteral("Select * from tSys_Operator");
        f.grid = {{QStringLiteral("员工编号"), QStringLiteral("sEmployeeID"), 70},
                  {QStringLiteral("员工姓名"), QStringLiteral("sEmployeeName"), 100}};
        TTableFormBox sex = box(QStringLiteral("性别"), "nSex");
        sex.kind = TTableFormBox::Lookup;
        sex.items = {{QStringLiteral("女"), 0}, {QStringLiteral("男"), 1}};
        TTableFormBox group = box(QStringLiteral("用户组"), "nRoleID");
        group.kind = TTableFormBox::Lookup;
        group.lookupSql = QStringLiteral("Select * from tGroup");
        group.lookupText = QStringLiteral("fName");
        group.lookupValue = QStringLiteral("fID");
        f.boxes = {box(QStringLiteral("工号"), "sEmployeeID"),
                   box(QStringLiteral("姓名"), "sEmployeeName"),
                   sex,
                   box(QStringLiteral("身份证号"), "sIDCard"),
                   box(QStringLiteral("地址"), "sAddress"),
                   box(QStringLiteral("邮编"), "sPostCode"),
                   box(QStringLiteral("电话"), "sTel"),
                   group};
        f.required = {{QStringLiteral("sEmployeeID"), QStringLiteral("编号不能为空，请重新输入！")},
                      {QStringLiteral("sEmployeeName"), QStringLiteral("名称不能为空，请重新输入！")}};
        f.keyField = QStringLiteral("sEmployeeID");
        f.keySql = QStringLiteral("Select * from tSys_Operator where sEmployeeID=:sEmployeeID");
        f.duplicateMessage = QStringLiteral("编号重复，请重新输入");
        return f;
    }();
    return d;
}

TfrmSys_Employee::TfrmSys_Employee(QWidget* owner, int functionId, const QString& titleText)
    : TfrmTableForm(owner, functionId, titleText, Description())
{
    edtPsw = new QLineEdit(this);
    edtConfirm = new QLineEdit(this);
    for (QLineEdit* e : {edtPsw, edtConfirm}) {
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(6);
        e->setReadOnly(true);
    }
    edtPsw->setObjectName(QStringLiteral("sPsw"));
    edtConfirm->setObjectName(QStringLiteral("edtConfirm"));
    Panel()->addRow(QStringLiteral("密码"), edtPsw);
    Panel()->addRow(QStringLiteral("确认"), edtConfirm);
    std::vector<QWidget*> order = Boxes();
    order.push_back(edtPsw);
    order.push_back(edtConfirm);
    SetEnterOrder(order);
}

void TfrmSys_Employee::QBaseInfoAfterScroll()
{
    TfrmTableForm::QBaseInfoAfterScroll();
    if (!edtPsw)
        return;
    edtPsw->clear();
    edtConfirm->clear();
}

bool TfrmSys_Employee::QBaseInfoBeforePost()
{
    if (!TfrmTableForm::QBaseInfoBeforePost())
        return false;
    if (edtPsw->text() != edtConfirm->text()) {
        ui::showMessage(QStringLiteral("密码不一致"), this);
        return false;
    }
    return true;
}

void TfrmSys_Employee::acSaveExecute()
{
    db::Connection& c = dmDatabase->adoCnn;
    const QString password = edtPsw->text();
    // The row and its password hash are written together or not at all.
    db::Transaction t(c);
    TfrmTableForm::acSaveExecute();
    if (QBaseInfo.Editing())
        return; // abandoned or failed: nothing written
    const QString id = QBaseInfo.FieldValue(QStringLiteral("sEmployeeID")).toString();
    counter::TtSys_Employee operators(c);
    if (!password.isEmpty() && !operators.SetPassword(id, password)) {
        t.rollback();
        try {
            QBaseInfo.Open(); // show the rows as they are stored
        } catch (const db::Error&) {
        }
        return;
    }
    if (!t.commit()) {
        ui::showMessage(QStringLiteral("保存失败"), this);
        return;
    }
    edtPsw->clear();
    edtConfirm->clear();
}

void TfrmSys_Employee::acCancelExecute()
{
    TfrmTableForm::acCancelExecute();
    if (!QBaseInfo.Editing()) {
        edtPsw->clear();
        edtConfirm->clear();
    }
}

void TfrmSys_Employee::dsBaseInfoStateChange()
{
    TfrmTableForm::dsBaseInfoStateChange();
    if (!edtPsw)
        return;
    edtPsw->setReadOnly(!QBaseInfo.Editing());
    edtConfirm->setReadOnly(!QBaseInfo.Editing());
}
