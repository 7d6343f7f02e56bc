/*
 * Maintains the operators in tSys_Operator and writes their cards. The base form gets its grid,
 * boxes and checks from a table description, and saves passwords through a function passed beside
 * it. The card button takes the current row's number, asks for the roles in a small modal dialog,
 * packs both into two 16-byte blocks and hands them to the card device. The dialog's role fields
 * hold the choice only once it has been accepted.
 */
#include "counter/backoffice/uSys_Employee.h"

#include "counter/core/uDatabase.h"
#include "counter/tables/uSystCst_Card.h"
#include "counter/tables/uSystSys_Employee.h"
#include "platform/text/Gbk.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

void OperatorCardBlocks(bool admin, bool manager, bool operatorRole, const QString& employeeId, QByteArray& block1,
                        QByteArray& block2)
{
    block1 = QByteArray(16, '\0');
    block1[0] = 16;
    block1[1] = 7;
    block1[2] = admin ? 1 : 0;
    block1[3] = manager ? 1 : 0;
    block1[4] = operatorRole ? 1 : 0;
    const QByteArray id = gbk::copyBytes(employeeId.left(6), 6);
    // Replaces as many bytes as it inserts, so the block stays 16 long. A number "A01" takes bytes
    // 5 to 7 and leaves 8 to 15 zero; a full six bytes end at byte 10.
    block1.replace(5, id.size(), id);
    block2 = QByteArray(16, '\0');
}

namespace {
// Adapts the table class to the plain function the base form's constructor takes; the table object
// lives just for this call.
bool setOperatorPassword(db::Connection& c, const QString& id, const QString& password)
{
    return counter::TtSys_Employee(c).SetPassword(id, password);
}
} // namespace

const TTableFormDesc& TfrmSys_Employee::Description()
{
    // Built on the first call and shared afterwards. The method is static because the constructor
    // passes its result to the base class before this object's own part exists.
    static const TTableFormDesc d = [] {
        TTableFormDesc f;
        f.objectName = QStringLiteral("frmSys_Employee");
        f.table = counter::TtSys_Employee::Definition().schema;
        f.sql = QStringLiteral("Select * from tSys_Operator");
        f.grid = {{QStringLiteral("员工编号"), QStringLiteral("sEmployeeID"), 70},
                  {QStringLiteral("员工姓名"), QStringLiteral("sEmployeeName"), 100}};
        TTableFormBox group = TTableFormBox::LookupOf("用户组", "nRoleID", "Select * from tGroup", "fName", "fID");
        f.boxes = PersonBoxes();
        f.boxes.push_back(group);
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
    : TfrmPasswordTableForm(owner, functionId, titleText, Description(), 6, setOperatorPassword)
{
    acWriteCard = new QAction(QStringLiteral("写卡"), this);
    acWriteCard->setObjectName(QStringLiteral("ToolButton2"));
    // insertAction puts the button in front of acExit. Both acExit and the tool bar belong to the
    // base form and must exist once its constructor has run.
    ToolBar->insertAction(acExit, acWriteCard);
    connect(acWriteCard, &QAction::triggered, this, &TfrmSys_Employee::ToolButton2Click);
}

void TfrmSys_Employee::ToolButton2Click()
{
    // Without a number in the current row there is nobody to issue a card to, so this stops before
    // the role dialog opens.
    if (QBaseInfo.FieldValue(QStringLiteral("sEmployeeID")).toString().isEmpty()) {
        ui::showMessage(QStringLiteral("请选择要发卡的员工"), this);
        return;
    }
    TfrmEmpType roles(this);
    if (ui::execModal(roles) != QDialog::Accepted)
        return;
    WriteOperatorCard(roles.Admin, roles.Manager, roles.Operator);
}

bool TfrmSys_Employee::WriteOperatorCard(int admin, int manager, int operatorRole)
{
    TdmDatabase& dm = *dmDatabase;
    QByteArray block1, block2;
    OperatorCardBlocks(admin != 0, manager != 0, operatorRole != 0,
                       QBaseInfo.FieldValue(QStringLiteral("sEmployeeID")).toString(), block1, block2);
    // The test for a null Card comes first, so a POS without a card object gets the same failure
    // message as a write that went wrong.
    if (!dm.Card || !dm.Card->WriteOperatorCard(dm.M1Machine, dm.M1Port, block1, block2)) {
        ui::messageBox(QStringLiteral("数据信息"), QStringLiteral("写卡失败"), ui::Buttons::Ok, ui::Icon::Critical,
                       this);
        return false;
    }
    ui::showMessage(QStringLiteral("写卡成功"), this);
    return true;
}

TfrmEmpType::TfrmEmpType(QWidget* owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmEmpType"));
    setWindowTitle(QStringLiteral("操作员类型"));
    auto* layout = new QVBoxLayout(this);
    chkAdmin = new QCheckBox(QStringLiteral("系统管理员"), this);
    chkManager = new QCheckBox(QStringLiteral("经理"), this);
    chkOperator = new QCheckBox(QStringLiteral("操作员"), this);
    for (QCheckBox* c : {chkAdmin, chkManager, chkOperator})
        layout->addWidget(c);
    auto* buttons = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &TfrmEmpType::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmEmpType::btnOKClick()
{
    // At least one role is required; otherwise the dialog stays open and the three fields keep
    // their former values.
    if (!chkAdmin->isChecked() && !chkManager->isChecked() && !chkOperator->isChecked()) {
        ui::showMessage(QStringLiteral("请选择操作权限"), this);
        return;
    }
    // Set before accept(), because the caller reads them as soon as the modal call returns.
    // Ticking the first and third box gives 1, 0, 1.
    Admin = chkAdmin->isChecked() ? 1 : 0;
    Manager = chkManager->isChecked() ? 1 : 0;
    Operator = chkOperator->isChecked() ? 1 : 0;
    accept();
}
