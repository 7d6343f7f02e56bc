/*
 * Sets up the generic table form for the processing steps and adds the rules on step numbers. One
 * shared description gives the base form its table, query, grid, input boxes and messages. Both
 * checks ask the base form first and add their own rule only when it agreed, so a refusal there
 * ends the action without a second message from here.
 */
#include "counter/backoffice/uCenter_WorkFlowSet.h"

#include "counter/tables/uSystCenter_WorkFlowSet.h"
#include "platform/db/Connection.h"
#include "platform/ui/Dialogs.h"

namespace {
bool reserved(int flowNo) { return flowNo == 0 || flowNo == 9 || flowNo == 10; }
} // namespace

const TTableFormDesc& TfrmCenter_WorkFlowSet::Description()
{
    static const TTableFormDesc d = [] {
        TTableFormDesc f;
        f.objectName = QStringLiteral("frmCenter_WorkFlowSet");
        f.table = counter::TtCenter_WorkFlowSet::Definition().schema;
        f.sql = QStringLiteral("select * from tCenter_WorkFlowSet");
        f.grid = {{QStringLiteral("编号"), QStringLiteral("nFlowNo"), 60},
                  {QStringLiteral("名称"), QStringLiteral("sFlowName"), 140}};
        TTableFormBox no;
        no.caption = QStringLiteral("编号");
        no.field = QStringLiteral("nFlowNo");
        TTableFormBox name;
        name.caption = QStringLiteral("名称");
        name.field = QStringLiteral("sFlowName");
        f.boxes = {no, name};
        f.required = {{QStringLiteral("nFlowNo"), QStringLiteral("编号不能为空，请重新输入！")},
                      {QStringLiteral("sFlowName"), QStringLiteral("类型名称不能为空，请重新输入！")}};
        f.keyField = QStringLiteral("nFlowNo");
        f.keySql = QStringLiteral("select 1 from tCenter_WorkFlowSet where nFlowNo=:nFlowNo");
        f.duplicateMessage = QStringLiteral("类型编号重复，请重新输入");
        f.newRow = {{QStringLiteral("sFlowName"), QString(QLatin1String(""))}};
        return f;
    }();
    return d;
}

TfrmCenter_WorkFlowSet::TfrmCenter_WorkFlowSet(QWidget* owner, int functionId, const QString& titleText)
    : TfrmTableForm(owner, functionId, titleText, Description())
{
}

bool TfrmCenter_WorkFlowSet::QBaseInfoValidate(const QString& field, const QVariant& value)
{
    if (!TfrmTableForm::QBaseInfoValidate(field, value))
        return false;
    // An empty number skips this test; the description lists it as a required field with its own
    // message. So 9 is refused here, while 8 and 11 pass.
    if (field.compare(QLatin1String("nFlowNo"), Qt::CaseInsensitive) == 0 && value.isValid() && !value.isNull() &&
        reserved(db::Connection::readInt(value))) {
        ui::showMessage(QStringLiteral("非法的编号(为能为0/9/10)"), this);
        return false;
    }
    return true;
}

bool TfrmCenter_WorkFlowSet::QBaseInfoBeforeDelete()
{
    if (!TfrmTableForm::QBaseInfoBeforeDelete())
        return false;
    // Unlike reserved(), this test leaves out 0, so it does not stop the deletion of a row that
    // already has that number.
    const int flowNo = db::Connection::readInt(QBaseInfo.FieldValue(QStringLiteral("nFlowNo")));
    if (flowNo == 9 || flowNo == 10) {
        ui::showMessage(QStringLiteral("质检和发送工序不能删除"), this);
        return false;
    }
    return true;
}

void TfrmCenter_WorkFlowSet::acNewExecute()
{
    // The base form does its part first; only then does the focus move to the first input.
    TfrmTableForm::acNewExecute();
    focusFirst();
}
