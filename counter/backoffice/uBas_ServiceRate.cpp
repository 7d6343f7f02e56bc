/*
 * Edits discounts, each a name with a rate per service and the roles that are granted it. Choosing
 * a name loads its role ticks and opens its rates, and the name is kept to be filled into new
 * rows. On saving, the ticks are written just before the rate row is posted, and after a completed
 * save the names are read again, since the row may have brought a new one. Rates and rights are
 * tied together by the discount name alone.
 */
#include "counter/backoffice/uBas_ServiceRate.h"

#include "counter/core/uDatabase.h"
#include "counter/tables/uSystBas_DiscountRight.h"
#include "counter/tables/uSystBas_ServiceRate.h"
#include "platform/db/Connection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Keys.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QTableView>

TfrmBas_ServiceRate::TfrmBas_ServiceRate(QWidget* owner, int functionId, const QString& titleText)
    : TfrmBaseInfoBase(owner, functionId, titleText)
{
    setObjectName(QStringLiteral("frmBas_ServiceRate"));
    setWindowTitle(titleText);
    QBaseInfo.SetTable(counter::TtBas_ServiceRate::Definition().schema);
    QBaseInfo.SetSQL(QStringLiteral("Select r.*, s.sServiceName from tBas_ServiceRate r left join tBas_Service s on "
                                    "r.sServiceNo=s.sServiceNo where r.sDiscountName=:sDiscountName"),
                     {{QStringLiteral("sDiscountName"), QString()}});
    lstNames = new QListWidget(Body);
    lstNames->setObjectName(QStringLiteral("grdNames"));
    lstNames->setMaximumWidth(120);
    BodyLayout->addWidget(lstNames);
    AddGrid({{QStringLiteral("服务"), QStringLiteral("sServiceName"), 90},
             {QStringLiteral("折扣%"), QStringLiteral("fRate"), 60}});
    QFormLayout* panel = AddPanel();
    edtName = BindEdit(new QLineEdit(this), QStringLiteral("sDiscountName"));
    cbService = new QComboBox(this);
    // The blank entry carries a null value, so the box can stand for no service chosen; the
    // required rule below then turns such a row down.
    cbService->addItem(QString(), QVariant());
    dmDatabase->adoCnn.select(QStringLiteral("Select * from tBas_Service"), {}, [&](const QSqlQuery& q) {
        cbService->addItem(db::Connection::readText(q.value(QStringLiteral("sServiceName"))),
                           db::Connection::readText(q.value(QStringLiteral("sServiceNo"))));
    });
    BindCombo(cbService, QStringLiteral("sServiceNo"));
    edtRate = BindEdit(new QLineEdit(this), QStringLiteral("fRate"));
    lstRoles = new QListWidget(this);
    ui::TickByKeys(lstRoles);
    panel->addRow(QStringLiteral("折扣类别"), edtName);
    panel->addRow(QStringLiteral("服务"), cbService);
    panel->addRow(QStringLiteral("折扣%"), edtRate);
    panel->addRow(QStringLiteral("角色"), lstRoles);
    AddRequired(QStringLiteral("sServiceNo"), QStringLiteral("服务不能为空，请重新输入！"));
    AddRequired(QStringLiteral("sDiscountName"), QStringLiteral("折扣类别不能为空，请重新输入！"));
    acFind->setVisible(false);
    FormCreate();
    connect(lstNames, &QListWidget::currentTextChanged, this, [this](const QString& n) {
        // During an edit a move in the list is ignored, because SelectName would open the query
        // again under the row being edited and replace the role ticks.
        if (!QBaseInfo.Editing())
            SelectName(n);
    });
    // The arrows choose a discount; Enter goes on to its rates.
    ui::ChooseByKeys(lstNames, [this](const QModelIndex&) { Grid()->setFocus(Qt::TabFocusReason); });
    // Comes last because it ends in SelectName, which needs the role list, the grid and the query
    // to exist.
    loadNames(QString());
    resize(760, 440);
}

// Reads the names again and makes the wanted one current. With names A, B and C, asking for B
// gives position 1; a name that is not there gives -1, which becomes row 0.
void TfrmBas_ServiceRate::loadNames(const QString& select)
{
    QStringList names;
    dmDatabase->adoCnn.select(QStringLiteral("Select Distinct sDiscountName from tBas_ServiceRate"), {},
                              [&](const QSqlQuery& q) { names << db::Connection::readText(q.value(0)); });
    {
        // Clearing the list would otherwise emit an empty name and run SelectName for it. The
        // block ends with the braces, before the new row is chosen.
        const QSignalBlocker block(lstNames);
        lstNames->clear();
        lstNames->addItems(names);
    }
    const qsizetype at = names.indexOf(select);
    if (!names.isEmpty())
        lstNames->setCurrentRow(at < 0 ? 0 : int(at));
    // The call is needed for an empty list, where no row is chosen and no signal comes: it empties
    // the role ticks and the grid of the former discount.
    SelectName(names.isEmpty() ? QString() : names[at < 0 ? 0 : at]);
}

void TfrmBas_ServiceRate::SelectName(const QString& name)
{
    name_ = name;
    LoadRoles(name);
    QBaseInfo.SetParam(QStringLiteral("sDiscountName"), name);
    try {
        QBaseInfo.Open();
    } catch (const db::Error& e) {
        ui::messageBox(ui::applicationTitle(), e.text(), ui::Buttons::Ok, ui::Icon::Critical, this);
    }
}

void TfrmBas_ServiceRate::LoadRoles(const QString& name)
{
    lstRoles->clear();
    counter::TtBas_DiscountRight rights(dmDatabase->adoCnn);
    // The records carry a granted mark, so roles without the right are listed too, unticked, and
    // can be given it.
    rights.LoadRoleRights(name);
    for (int i = 0; i < rights.Count(); ++i) {
        auto* item = new QListWidgetItem(rights.Record(i).sRoleName, lstRoles);
        // The role number travels with the item; SaveRoles reads it from the same role, as the
        // visible text is only the name.
        item->setData(Qt::UserRole, rights.Record(i).nRoleID);
        // ItemIsSelectable is left out, so a row can be ticked but not selected.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(rights.Record(i).nGranted ? Qt::Checked : Qt::Unchecked);
    }
}

bool TfrmBas_ServiceRate::SaveRoles()
{
    // The name comes from the box and not from name_, because the row may be for a discount just
    // typed in, or for another than the one chosen in the list. An empty name is turned down
    // before anything is deleted.
    const QString name = edtName->text();
    if (name.isEmpty())
        return false;
    counter::TtBas_DiscountRight rights(dmDatabase->adoCnn);
    // The rights are replaced as a whole: with two of five roles ticked, all lines of the discount
    // go and two are inserted. That way an unticked role loses its line without a comparison of
    // old and new. The first failed write ends the method with false.
    if (!rights.DeleteRecords(
            db::Where(QStringLiteral(" where sDiscountName=:sDiscountName"), {{"sDiscountName", name}})))
        return false;
    for (int i = 0; i < lstRoles->count(); ++i)
        if (lstRoles->item(i)->checkState() == Qt::Checked &&
            !rights.InsertRecord(name, lstRoles->item(i)->data(Qt::UserRole).toInt()))
            return false;
    return true;
}

bool TfrmBas_ServiceRate::QBaseInfoValidate(const QString& field, const QVariant& value)
{
    if (!TfrmBaseInfoBase::QBaseInfoValidate(field, value))
        return false;
    // Only the service number is checked here, whatever the case of the field name. An empty one
    // passes, as the required rule has its own message for it.
    if (field.compare(QLatin1String("sServiceNo"), Qt::CaseInsensitive) != 0 || value.toString().isEmpty())
        return true;
    try {
        // A service may occur once per discount. If the row's discount already has a line for
        // service 01, choosing 01 again finds it and the value is refused; under another discount
        // 01 is still free.
        const QVariant found = dmDatabase->adoCnn.scalar(
            QStringLiteral(
                "select 1 from tBas_ServiceRate where sDiscountName=:sDiscountName and sServiceNo=:sServiceNo"),
            {{"sDiscountName", QBaseInfo.FieldValue(QStringLiteral("sDiscountName"))}, {"sServiceNo", value}});
        if (found.isValid()) {
            ui::showMessage(QStringLiteral("服务编号重复，请重新输入"), this);
            return false;
        }
    } catch (const db::Error& e) {
        ui::messageBox(ui::applicationTitle(), e.text(), ui::Buttons::Ok, ui::Icon::Critical, this);
        // When the query fails, nobody knows whether the service is taken, so the value is refused
        // as well.
        return false;
    }
    return true;
}

bool TfrmBas_ServiceRate::QBaseInfoBeforePost()
{
    // The base class checks come first, so a row they turn down leaves the stored role rights
    // untouched.
    if (!TfrmBaseInfoBase::QBaseInfoBeforePost())
        return false;
    if (!SaveRoles()) {
        ui::showMessage(QStringLiteral("保存权限失败"), this);
        return false;
    }
    return true;
}

void TfrmBas_ServiceRate::QBaseInfoAfterInsert()
{
    TfrmBaseInfoBase::QBaseInfoAfterInsert();
    // Only a proposal: the name can be overtyped to begin a new discount. With no discount chosen
    // the box is left as it is.
    if (!name_.isEmpty())
        QBaseInfo.AssignField(QStringLiteral("sDiscountName"), name_);
}

void TfrmBas_ServiceRate::acSaveExecute()
{
    TfrmBaseInfoBase::acSaveExecute();
    // Still editing means the save did not go through. The names stay as they are then, because
    // reading them again would reopen the query and lose the row.
    if (QBaseInfo.Editing())
        return;
    edtName->setFocus();
    // The name is read from the saved row before the query is opened again, so the discount just
    // saved, even a new one, becomes the current one.
    loadNames(QBaseInfo.FieldValue(QStringLiteral("sDiscountName")).toString());
}
