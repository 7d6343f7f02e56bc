/*
 * Edits which functions a user group may use, and with which of nine rights each. The model holds
 * the rights of one group in rights_, for the functions of all modules, and the functions of one
 * module in Functions; Cell joins the two by function id. Edits change only rights_ and set
 * Changed, until Save replaces the group's stored rows. In the form, choosing a group or module
 * loads that half of the model, and each change ends in ShowRights, which redraws the grid and
 * sets what is enabled from Changed.
 */
#include "counter/backoffice/uGroupRight.h"

#include "counter/core/uDatabase.h"
#include "counter/core/uRights.h"
#include "counter/tables/uSystFunction.h"
#include "platform/db/Connection.h"
#include "platform/db/Failure.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Keys.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSqlQuery>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

using counter::TtGroupRightRec;

// Maps a right's index to its field, by reference so that callers can also set it. The order must
// match the applies array in LoadModule and the headers of grdRights: index 0 is fRun, index 2 is
// fEdit, shown in grid column 3. The index is not checked and must lie from 0 to RightCount - 1.
bool& TGroupRightModel::flag(TtGroupRightRec& r, int right)
{
    bool* flags[RightCount] = {&r.fRun,     &r.fInsert, &r.fEdit,   &r.fDelete, &r.fPrint,
                               &r.fConfirm, &r.fCancel, &r.fFinish, &r.fStart};
    return *flags[right];
}

// Reads the group's rows for every module, not just the one on show. Save depends on this, as it
// deletes all rows of the group and writes back what rights_ holds. Unsaved edits are dropped.
void TGroupRightModel::LoadGroup(int groupId)
{
    group_ = groupId;
    rights_.clear();
    counter::TtGroupRight rows(conn_);
    rows.LoadRecords(db::Where(QStringLiteral(" where fGroupID=:g"), {{"g", groupId}}));
    for (int i = 0; i < rows.Count(); ++i)
        rights_[rows.Record(i).fFunctionID] = rows.Record(i);
    Changed = false;
}

// Leaves rights_ and Changed alone, so the group's rights outlast a change of module. The flags of
// a function record say which rights exist for that function at all, not who holds them.
void TGroupRightModel::LoadModule(int moduleId)
{
    Functions.clear();
    counter::TtFunction functions(conn_);
    functions.LoadRecords(db::Where(QStringLiteral(" where fModuleID=:m"), {{"m", moduleId}}));
    for (int i = 0; i < functions.Count(); ++i) {
        counter::TtFunctionRec& f = functions.Record(i);
        Function fn;
        fn.fID = f.fID;
        fn.fName = f.fName;
        const bool applies[RightCount] = {f.fRun,     f.fInsert, f.fEdit,   f.fDelete, f.fPrint,
                                          f.fConfirm, f.fCancel, f.fFinish, f.fStart};
        std::copy(std::begin(applies), std::end(applies), fn.applies.begin());
        Functions.push_back(fn);
    }
}

// Gives a blank for a right the function does not have, '+' for one the group holds and '-' for
// one it lacks. A function without a record in rights_ counts as lacking them all.
QChar TGroupRightModel::Cell(int row, int right) const
{
    const Function& f = Functions.at(size_t(row));
    if (!f.applies[size_t(right)])
        return QLatin1Char(' ');
    const auto it = rights_.find(f.fID);
    if (it == rights_.end())
        return QLatin1Char('-');
    // A copy, because flag needs a record it may change and this method is const.
    TtGroupRightRec r = it->second;
    return flag(r, right) ? QLatin1Char('+') : QLatin1Char('-');
}

// Adds a record for the group if the function has none yet. One that ends up without a right does
// no harm, since Save leaves it out.
TtGroupRightRec& TGroupRightModel::rowOf(int functionId)
{
    auto it = rights_.find(functionId);
    if (it == rights_.end()) {
        TtGroupRightRec r;
        r.fGroupID = group_;
        r.fFunctionID = functionId;
        it = rights_.emplace(functionId, r).first;
    }
    return it->second;
}

// Keeps the run right in step with the others: giving any right also gives run where the function
// has it, and taking run away takes all. From an empty row, toggling right 2 sets edit and run;
// toggling right 0 then clears both.
void TGroupRightModel::Toggle(int row, int right)
{
    const Function& f = Functions.at(size_t(row));
    if (!f.applies[size_t(right)])
        return;
    TtGroupRightRec& r = rowOf(f.fID);
    if (flag(r, right)) {
        flag(r, right) = false;
        if (right == 0)
            for (int k = 0; k < RightCount; ++k)
                flag(r, k) = false;
    } else {
        flag(r, right) = true;
        if (f.applies[0])
            r.fRun = true;
    }
    Changed = true;
}

// Covers only the functions of the loaded module, and of their rights only those that apply.
void TGroupRightModel::CheckAll()
{
    for (const Function& f : Functions) {
        TtGroupRightRec& r = rowOf(f.fID);
        for (int k = 0; k < RightCount; ++k)
            if (f.applies[size_t(k)])
                flag(r, k) = true;
    }
    Changed = true;
}

// Empties the whole group, including its rights in modules not on show. A Save after this deletes
// the stored rows and inserts none.
void TGroupRightModel::UncheckAll()
{
    rights_.clear();
    Changed = true;
}

QString TGroupRightModel::SaveFailure() const
{
    return db::failureMessage(QStringLiteral("存盘失败！"), conn_.transactionFailure());
}

// Deletes and rewrites the group's rows in one transaction, and commits only once the delete and
// every insert have reported success. After a failure rights_ and Changed are as before, so the
// user can try again or cancel.
bool TGroupRightModel::Save()
{
    counter::TtGroupRight rows(conn_);
    try {
        db::Transaction t(conn_);
        if (!rows.DeleteRecords(db::Where(QStringLiteral(" where fGroupID=:g"), {{"g", group_}})))
            return false;
        for (auto& [function, r] : rights_) {
            // A record without any right is not stored, as Cell shows a missing record and an
            // empty one alike.
            bool any = false;
            for (int k = 0; k < RightCount; ++k)
                any = any || flag(r, k);
            if (any && !rows.InsertRecord(r))
                return false;
        }
        if (!t.commit())
            return false;
    } catch (const db::Error&) {
        return false;
    }
    // Reads back what was stored, which also resets Changed.
    LoadGroup(group_);
    return true;
}

// ---- the form ----

namespace {

// The action is added to the window as well as to the toolbar, so that its shortcut belongs to the
// window. An empty key sequence means no shortcut.
QAction* action(QWidget* owner, const char* name, const QString& caption, const QKeySequence& key)
{
    auto* a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcut(key);
    owner->addAction(a);
    return a;
}

QTreeWidget* list(QWidget* owner, const QStringList& headers)
{
    auto* t = new QTreeWidget(owner);
    t->setHeaderLabels(headers);
    t->setRootIsDecorated(false);
    t->setUniformRowHeights(true);
    return t;
}

} // namespace

TfrmGroupRight::TfrmGroupRight(QWidget* owner, int functionId, const QString& titleText)
    : TfrmBase(owner, functionId, titleText), Model(dmDatabase->adoCnn)
{
    setObjectName(QStringLiteral("frmGroupRight"));
    setWindowTitle(titleText);
    // Without this right the operator can browse but not edit: the cell toggle and both check
    // actions are blocked, so Changed stays false and saving stays disabled.
    canRun_ = HasRight(dmDatabase->OperatorRoleID, functionId);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    bar->setMovable(false);
    acFirst = action(this, "acFirst", QStringLiteral("首条"), QKeySequence(Qt::Key_F2));
    acPrior = action(this, "acPrior", QStringLiteral("上条"), QKeySequence(Qt::Key_F3));
    acNext = action(this, "acNext", QStringLiteral("下条"), QKeySequence(Qt::Key_F4));
    acLast = action(this, "acLast", QStringLiteral("末条"), QKeySequence(Qt::Key_F5));
    acAllCheck = action(this, "acAllCheck", QStringLiteral("全选"), QKeySequence());
    acAllUnCheck = action(this, "acAllUnCheck", QStringLiteral("清除"), QKeySequence());
    acSave = action(this, "acSave", QStringLiteral("保存"), QKeySequence(Qt::CTRL | Qt::Key_S));
    acCancel = action(this, "acCancel", QStringLiteral("取消"), QKeySequence(Qt::CTRL | Qt::Key_Backspace));
    acExit = action(this, "acExit", QStringLiteral("关闭"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    bar->addActions({acFirst, acPrior, acNext, acLast});
    bar->addSeparator();
    bar->addActions({acAllCheck, acAllUnCheck, acSave, acCancel});
    bar->addSeparator();
    bar->addAction(acExit);
    acAllCheck->setEnabled(canRun_);
    acAllUnCheck->setEnabled(canRun_);
    layout->addWidget(bar);
    auto* body = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    grdGroups = list(this, {QStringLiteral("组号"), QStringLiteral("组名")});
    grdGroups->setObjectName(QStringLiteral("DBGrid2"));
    grdModules = list(this, {QStringLiteral("子系统")});
    grdModules->setObjectName(QStringLiteral("DBGrid3"));
    grdGroups->setColumnWidth(0, 60);
    for (QTreeWidget* t : {grdGroups, grdModules}) {
        t->setFixedWidth(200);
        left->addWidget(t);
    }
    body->addLayout(left);
    grdRights = new QTableWidget(0, 1 + TGroupRightModel::RightCount, this);
    grdRights->setObjectName(QStringLiteral("DBGrid1"));
    grdRights->setHorizontalHeaderLabels({QStringLiteral("功能"), QStringLiteral("运行权"), QStringLiteral("新增"),
                                          QStringLiteral("编辑"), QStringLiteral("删除"), QStringLiteral("打印"),
                                          QStringLiteral("审核"), QStringLiteral("作废"), QStringLiteral("完成"),
                                          QStringLiteral("开始")});
    grdRights->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdRights->verticalHeader()->hide();
    // The right columns hold one mark each: narrow enough that every right
    // is in sight without scrolling.
    for (int c = 1; c < grdRights->columnCount(); ++c)
        grdRights->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    body->addWidget(grdRights, 1);
    layout->addLayout(body, 1);

    // The ids go into groups_ in the order of the list items, and selectGroup finds the id by row
    // number. Sorting the list alone would load the wrong group; modules_ works the same way.
    dmDatabase->adoCnn.select(QStringLiteral("Select * from tGroup"), {}, [&](const QSqlQuery& q) {
        groups_.push_back(db::Connection::readInt(q.value(QStringLiteral("fID"))));
        new QTreeWidgetItem(grdGroups, {db::Connection::readText(q.value(QStringLiteral("fCode"))),
                                        db::Connection::readText(q.value(QStringLiteral("fName")))});
    });
    dmDatabase->adoCnn.select(QStringLiteral("select * from tModule"), {}, [&](const QSqlQuery& q) {
        modules_.push_back(db::Connection::readInt(q.value(QStringLiteral("fID"))));
        new QTreeWidgetItem(grdModules, {db::Connection::readText(q.value(QStringLiteral("fName")))});
    });
    connect(grdGroups, &QTreeWidget::currentItemChanged, this, [this] { selectGroup(); });
    connect(grdModules, &QTreeWidget::currentItemChanged, this, [this] { selectModule(); });
    // The arrows choose a group and a subsystem; Enter goes on to the next list.
    ui::ChooseByKeys(grdGroups, [this](const QModelIndex&) { grdModules->setFocus(Qt::TabFocusReason); });
    ui::ChooseByKeys(grdModules, [this](const QModelIndex&) { grdRights->setFocus(Qt::TabFocusReason); });
    // A right is ticked and unticked by Space or Enter on its cell, or a
    // double click; the grid is one Tab stop.
    const auto toggle = [this](const QModelIndex& cell) {
        // Column 0 holds the function's name, so right k sits in column k + 1.
        if (!canRun_ || cell.column() == 0)
            return;
        Model.Toggle(cell.row(), cell.column() - 1);
        ShowRights();
    };
    ui::ChooseByKeys(grdRights, toggle, toggle);
    // Gives -1 when no group is chosen; moveToGroup ignores rows outside the list.
    const auto current = [this] { return grdGroups->indexOfTopLevelItem(grdGroups->currentItem()); };
    connect(acFirst, &QAction::triggered, this, [this] { moveToGroup(0); });
    connect(acPrior, &QAction::triggered, this, [this, current] { moveToGroup(current() - 1); });
    connect(acNext, &QAction::triggered, this, [this, current] { moveToGroup(current() + 1); });
    connect(acLast, &QAction::triggered, this, [this] { moveToGroup(int(groups_.size()) - 1); });
    connect(acAllCheck, &QAction::triggered, this, [this] {
        Model.CheckAll();
        ShowRights();
    });
    connect(acAllUnCheck, &QAction::triggered, this, [this] {
        Model.UncheckAll();
        ShowRights();
    });
    connect(acSave, &QAction::triggered, this, [this] {
        if (!Model.Save())
            ui::messageBox(ui::applicationTitle(), Model.SaveFailure(), ui::Buttons::Ok, ui::Icon::Critical,
                           this);
        ShowRights();
    });
    connect(acCancel, &QAction::triggered, this, [this] {
        if (ui::messageBox(ui::applicationTitle(), QStringLiteral("您确定要取消修改吗?"), ui::Buttons::OkCancel,
                           ui::Icon::Warning, this) != ui::Answer::Ok)
            return;
        Model.Cancel();
        ShowRights();
    });
    connect(acExit, &QAction::triggered, this, &TfrmGroupRight::reject);
    // Making an item current fires the handlers connected above, which load the model.
    if (!modules_.empty())
        grdModules->setCurrentItem(grdModules->topLevelItem(0));
    if (!groups_.empty())
        grdGroups->setCurrentItem(grdGroups->topLevelItem(0));
    // Needed when both lists are empty: no handler has run then, and the actions would keep their
    // initial state.
    ShowRights();
    resize(960, 560);
}

void TfrmGroupRight::moveToGroup(int row)
{
    if (row >= 0 && row < int(groups_.size()))
        grdGroups->setCurrentItem(grdGroups->topLevelItem(row));
}

void TfrmGroupRight::selectGroup()
{
    const int row = grdGroups->indexOfTopLevelItem(grdGroups->currentItem());
    if (row < 0)
        return;
    Model.LoadGroup(groups_[size_t(row)]);
    ShowRights();
}

void TfrmGroupRight::selectModule()
{
    const int row = grdModules->indexOfTopLevelItem(grdModules->currentItem());
    if (row < 0)
        return;
    Model.LoadModule(modules_[size_t(row)]);
    ShowRights();
}

void TfrmGroupRight::ShowRights()
{
    grdRights->setRowCount(int(Model.Functions.size()));
    for (int r = 0; r < grdRights->rowCount(); ++r) {
        grdRights->setItem(r, 0, new QTableWidgetItem(Model.Functions[size_t(r)].fName));
        for (int k = 0; k < TGroupRightModel::RightCount; ++k)
            grdRights->setItem(r, k + 1, new QTableWidgetItem(QString(Model.Cell(r, k)).trimmed()));
    }
    // Moving to another group or module waits until the changes are saved
    // or cancelled; without changes there is nothing to save or cancel.
    const bool changed = Model.Changed;
    // With three groups, last is 2: row 0 allows only next and last, row 2 only first and prior.
    // Without a chosen group row is -1 and all four are off.
    const int row = grdGroups->indexOfTopLevelItem(grdGroups->currentItem());
    const int last = int(groups_.size()) - 1;
    grdGroups->setEnabled(!changed);
    grdModules->setEnabled(!changed);
    acFirst->setEnabled(!changed && row > 0);
    acPrior->setEnabled(!changed && row > 0);
    acNext->setEnabled(!changed && row >= 0 && row < last);
    acLast->setEnabled(!changed && row >= 0 && row < last);
    acSave->setEnabled(changed);
    acCancel->setEnabled(changed);
}

// Returns whether the form may close. A failed save keeps it open with the edits intact, and so
// does any answer other than yes or no.
bool TfrmGroupRight::askSave()
{
    if (!Model.Changed)
        return true;
    switch (ui::messageBox(ui::applicationTitle(), QStringLiteral("是否保存当前的修改？"), ui::Buttons::YesNoCancel,
                           ui::Icon::Warning, this)) {
    case ui::Answer::Yes:
        if (Model.Save())
            return true;
        ui::messageBox(ui::applicationTitle(), Model.SaveFailure(), ui::Buttons::Ok, ui::Icon::Critical, this);
        return false;
    case ui::Answer::No: return true;
    default: return false;
    }
}

// The close action ends here, and QDialog also sends Esc and the window's close button through
// reject, so unsaved edits are asked about each way.
void TfrmGroupRight::reject()
{
    if (askSave())
        TfrmBase::reject();
}
