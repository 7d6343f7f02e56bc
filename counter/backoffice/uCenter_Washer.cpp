/*
 * Sets up the form for the washing centre's workers by handing a table description and a password
 * writer to the base form, which does the editing. The description is built on first use and
 * shared by later forms.
 */
#include "counter/backoffice/uCenter_Washer.h"

#include "counter/tables/uSystCenter_Washer.h"

namespace {
// Fits the table's SetPassword to the plain function the base form takes, so that form needn't
// know which table holds the password.
bool setWasherPassword(db::Connection& c, const QString& id, const QString& password)
{
    return counter::TtCenter_Washer(c).SetPassword(id, password);
}
} // namespace

const TTableFormDesc& TfrmCenter_Washer::Description()
{
    static const TTableFormDesc d = [] {
        TTableFormDesc f;
        f.objectName = QStringLiteral("frmCenter_Washer");
        f.table = counter::TtCenter_Washer::Definition().schema;
        f.sql = QStringLiteral("Select * from tCenter_Washer");
        f.grid = {{QStringLiteral("员工编号"), QStringLiteral("sEmployeeID"), 70},
                  {QStringLiteral("员工姓名"), QStringLiteral("sEmployeeName"), 120}};
        f.boxes = PersonBoxes();
        f.required = {{QStringLiteral("sEmployeeID"), QStringLiteral("编号不能为空，请重新输入！")},
                      {QStringLiteral("sEmployeeName"), QStringLiteral("名称不能为空，请重新输入！")}};
        f.keyField = QStringLiteral("sEmployeeID");
        // Only whether a row comes back matters for the duplicate check, so it selects a constant
        // instead of the columns.
        f.keySql = QStringLiteral("Select  1  from tCenter_Washer where sEmployeeID=:sEmployeeID");
        f.duplicateMessage = QStringLiteral("编号重复，请重新输入");
        return f;
    }();
    return d;
}

TfrmCenter_Washer::TfrmCenter_Washer(QWidget* owner, int functionId, const QString& titleText)
    : TfrmPasswordTableForm(owner, functionId, titleText, Description(), 20, setWasherPassword)
{
}

void TfrmCenter_Washer::acNewExecute()
{
    // The base has to start the new record first; only then is the focus moved to the first box
    // for typing.
    TfrmPasswordTableForm::acNewExecute();
    focusFirst();
}
