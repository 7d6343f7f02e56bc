/*
 * Runs a maintenance form over one set of rows: a toolbar, an optional grid and controls bound to
 * fields, all fed from QBaseInfo. What the clerk types goes from the controls through
 * FlushControls into the row, and Save posts it; QBaseInfo's change callbacks lead to
 * dsBaseInfoStateChange, which sets the actions, the grid and the controls again. The flags
 * showing, committing and syncing keep these two directions from setting each other off. Grid,
 * bindings and checks belong before the first show, when the field keys are hooked up.
 */
#include "counter/core/uInfoBase.h"

#include "counter/core/uDatabase.h"
#include "counter/core/uMoneyBox.h"
#include "platform/db/Connection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Keys.h"

#include <QAbstractTableModel>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

// Works out which actions are enabled from the rights, the editing state and the row's position.
// With all rights, on the first of five rows and not editing, all are on but Save, Cancel, First
// and Prior; once editing starts, only Save, Cancel, Delete and Print are on.
TInfoActionStates InfoActionStates(const TFormRights& rights, bool editing, bool atBeginning, bool atEnd)
{
    TInfoActionStates s;
    s.acSave = s.acCancel = editing;
    s.acNew = rights.canInsert && !editing;
    s.acModify = rights.canEdit && !editing;
    s.acDelete = rights.canDelete; // also while a row is being edited
    s.acPrint = rights.canPrint;
    s.acFind = s.acFilter = !editing;
    s.acFirst = s.acPrior = !atBeginning && !editing;
    s.acNext = s.acLast = !atEnd && !editing;
    return s;
}

void TParamQuery::SetParam(const QString& name, const QVariant& value) { db::SetParam(Params, name, value); }

namespace {

// The read-only grid over the rows.
class InfoGridModel final : public QAbstractTableModel {
public:
    // Only the columns are copied. The rows are held by reference and read whenever a cell is
    // painted, so the data set must live as long as the model is in use.
    InfoGridModel(const TInfoDataSet& data, std::vector<TGridColumn> columns, QObject* parent)
        : QAbstractTableModel(parent), data_(data), columns_(std::move(columns))
    {
    }
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : data_.RecordCount(); }
    int columnCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(columns_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return QVariant();
        return data_.DisplayText(index.row(), columns_[static_cast<size_t>(index.column())].field);
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (role != Qt::DisplayRole)
            return QVariant();
        if (o == Qt::Vertical)
            return QVariant();
        return columns_[static_cast<size_t>(section)].caption;
    }
    // Tells the views what changed. A different row count needs a full reset; with the same count
    // only the texts are announced as changed, which leaves the selection and the scroll position
    // alone. rows_ starts at -1, so the first call resets even for an empty set.
    void refresh()
    {
        if (rows_ != data_.RecordCount()) {
            beginResetModel();
            rows_ = data_.RecordCount();
            endResetModel();
        } else if (rows_ > 0) {
            emit dataChanged(index(0, 0), index(rows_ - 1, columnCount({}) - 1));
        }
    }
    const std::vector<TGridColumn>& columns() const { return columns_; }

private:
    const TInfoDataSet& data_;
    std::vector<TGridColumn> columns_;
    int rows_ = -1;
};

bool isMoney(const TInfoDataSet& data, const QString& field)
{
    const tables::Column* c = data.Table().find(field);
    return c && c->type == tables::ColType::Money;
}

enum class BindKind { Edit, Check, Combo, Memo };

// The widget is not owned, and the form's destructor still uses it, so a bound control must live
// as long as the form.
struct Binding {
    QWidget* widget;
    QString field;
    BindKind kind;
};

// sql must take a parameter named like field and find a row only when the value is already in use.
struct KeyCheck {
    QString field;
    QString sql;
    QString message;
};

} // namespace

struct TfrmInfoBase::Private {
    std::vector<Binding> bindings;
    std::vector<std::pair<QString, QString>> required;
    std::vector<KeyCheck> keyChecks;
    QTableView* grid = nullptr;
    InfoGridModel* model = nullptr;
    QFormLayout* panel = nullptr;
    bool showing = false; // controls are being filled from the row
    bool committing = false;
    bool syncing = false; // the grid follows the current row
};

namespace {

// SP_CustomBase stands for no icon and an empty key for no shortcut. The action joins the form's
// own list, which is also where watchFieldKeys looks for the keys to protect.
QAction* makeAction(QWidget* owner, const QString& name, const QString& caption, const QKeySequence& key,
                    QStyle::StandardPixmap icon = QStyle::SP_CustomBase)
{
    auto* a = new QAction(caption, owner);
    a->setObjectName(name);
    if (!key.isEmpty())
        a->setShortcut(key);
    if (icon != QStyle::SP_CustomBase)
        a->setIcon(owner->style()->standardIcon(icon));
    owner->addAction(a); // keys work although some buttons are hidden
    return a;
}

// Every field of a maintenance form passes its keys here first: Enter moves
// along the fields, and the toolbar's keys are the form's, not the field's.
class FieldKeys final : public QObject {
public:
    FieldKeys(QObject* parent, std::function<bool(QWidget*)> onEnter, std::function<bool(const QKeyEvent&)> isFormKey)
        : QObject(parent), onEnter_(std::move(onEnter)), isFormKey_(std::move(isFormKey))
    {
    }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w)
            return false;
        // Only a key press and its shortcut override matter here; any other
        // event may be no key event at all.
        if (e->type() != QEvent::ShortcutOverride && e->type() != QEvent::KeyPress)
            return false;
        const auto* k = static_cast<QKeyEvent*>(e);
        // A box takes some of the toolbar's keys for itself (Ctrl+Insert
        // copies in an edit box): left unaccepted, the form's key wins.
        if (e->type() == QEvent::ShortcutOverride)
            return isFormKey_(*k);
        // The keypad's Enter carries KeypadModifier, which is masked out; Enter with Shift, Ctrl
        // or Alt is left to the field.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
            (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
            return onEnter_(w);
        return false;
    }

private:
    std::function<bool(QWidget*)> onEnter_;
    std::function<bool(const QKeyEvent&)> isFormKey_;
};

} // namespace

TfrmInfoBase::TfrmInfoBase(QWidget* owner, int functionId, const QString& titleText)
    : TfrmBase(owner, functionId, titleText), QBaseInfo(dmDatabase->adoCnn), d(std::make_unique<Private>())
{
    setObjectName(QStringLiteral("frmInfoBase"));
    setWindowTitle(QStringLiteral("资料维护基类"));

    acNew =
        makeAction(this, "acNew", QStringLiteral("新增"), QKeySequence(Qt::CTRL | Qt::Key_Insert), QStyle::SP_FileIcon);
    acModify = makeAction(this, "acModify", QStringLiteral("编辑"), QKeySequence(Qt::CTRL | Qt::Key_E),
                          QStyle::SP_FileDialogDetailedView);
    acDelete = makeAction(this, "acDelete", QStringLiteral("删除"), QKeySequence(Qt::CTRL | Qt::Key_Delete),
                          QStyle::SP_TrashIcon);
    acSave = makeAction(this, "acSave", QStringLiteral("保存"), QKeySequence(Qt::CTRL | Qt::Key_S),
                        QStyle::SP_DialogSaveButton);
    acCancel = makeAction(this, "acCancel", QStringLiteral("取消"), QKeySequence(Qt::CTRL | Qt::Key_Backspace),
                          QStyle::SP_DialogCancelButton);
    acFirst = makeAction(this, "acFirst", QStringLiteral("首条"), QKeySequence(Qt::Key_F2));
    acPrior = makeAction(this, "acPrior", QStringLiteral("上条"), QKeySequence(Qt::Key_F3));
    acNext = makeAction(this, "acNext", QStringLiteral("下条"), QKeySequence(Qt::Key_F4));
    acLast = makeAction(this, "acLast", QStringLiteral("末条"), QKeySequence(Qt::Key_F5));
    acFind = makeAction(this, "acFind", QStringLiteral("查找"), QKeySequence(Qt::CTRL | Qt::Key_F),
                        QStyle::SP_FileDialogContentsView);
    acFilter = makeAction(this, "acFilter", QStringLiteral("过滤"), QKeySequence());
    acPrint = makeAction(this, "acPrint", QStringLiteral("打印"), QKeySequence(Qt::CTRL | Qt::Key_P));
    acExit = makeAction(this, "acExit", QStringLiteral("关闭"), QKeySequence(Qt::CTRL | Qt::Key_Q),
                        QStyle::SP_DialogCloseButton);

    connect(acNew, &QAction::triggered, this, &TfrmInfoBase::acNewExecute);
    connect(acModify, &QAction::triggered, this, &TfrmInfoBase::acModifyExecute);
    connect(acDelete, &QAction::triggered, this, &TfrmInfoBase::acDeleteExecute);
    connect(acSave, &QAction::triggered, this, &TfrmInfoBase::acSaveExecute);
    connect(acCancel, &QAction::triggered, this, &TfrmInfoBase::acCancelExecute);
    connect(acFirst, &QAction::triggered, this, [this] { QBaseInfo.First(); });
    connect(acPrior, &QAction::triggered, this, [this] { QBaseInfo.Prior(); });
    connect(acNext, &QAction::triggered, this, [this] { QBaseInfo.Next(); });
    connect(acLast, &QAction::triggered, this, [this] { QBaseInfo.Last(); });
    connect(acFind, &QAction::triggered, this, &TfrmInfoBase::acFindExecute);
    connect(acPrint, &QAction::triggered, this, &TfrmInfoBase::acPrintExecute);
    connect(acExit, &QAction::triggered, this, &TfrmInfoBase::acExitExecute);

    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar->setMovable(false);
    for (QAction* a : {acNew, acModify, acDelete, acSave, acCancel, acFind, acExit})
        ToolBar->addAction(a);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->addWidget(ToolBar);
    Body = new QWidget(this);
    BodyLayout = new QHBoxLayout(Body);
    BodyLayout->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(Body, 1);

    QBaseInfo.OnValidate = [this](const QString& f, const QVariant& v) { return QBaseInfoValidate(f, v); };
    QBaseInfo.OnNewRecord = [this] { QBaseInfoAfterInsert(); };
    QBaseInfo.BeforePost = [this] { return QBaseInfoBeforePost(); };
    QBaseInfo.BeforeDelete = [this] { return QBaseInfoBeforeDelete(); };
    QBaseInfo.OnStateChange = [this] { dsBaseInfoStateChange(); };
    QBaseInfo.OnDataChange = [this] { dsBaseInfoStateChange(); };
    QBaseInfo.AfterScroll = [this] { QBaseInfoAfterScroll(); };
    updateActions();
}

TfrmInfoBase::~TfrmInfoBase()
{
    // The rows outlive the widgets that listen to them: stop the calls first.
    QBaseInfo.OnStateChange = nullptr;
    QBaseInfo.OnDataChange = nullptr;
    QBaseInfo.AfterScroll = nullptr;
    // The controls are deleted by the base class when d is already gone; a box losing the focus on
    // the way could otherwise still call FlushControls.
    for (const Binding& b : d->bindings)
        b.widget->disconnect(this);
}

// The rights come first, so the actions are right when the rows appear. Rows opened earlier are
// only shown, not opened a second time.
void TfrmInfoBase::FormCreate()
{
    LoadRights();
    if (QBaseInfo.Active())
        dsBaseInfoStateChange();
    else
        QBaseInfo.Open();
}

void TfrmInfoBase::LoadRights()
{
    Rights = LoadFormRights(dmDatabase->adoCnn, dmDatabase->OperatorRoleID, FunctionID);
    updateActions();
}

// The value is unique when the query in QIsUnique.SQL gives no value at all. The query must
// therefore select the matching row and not a count, since a count of 0 is still a value and would
// read as a duplicate.
bool TfrmInfoBase::IsUnique(const QString& paramName, const QVariant& value)
{
    QIsUnique.SetParam(paramName, value);
    return !dmDatabase->adoCnn.scalar(QIsUnique.SQL, QIsUnique.Params).isValid();
}

QString TfrmInfoBase::GetDbErrorText(const QString& errorText, const QString& nativeCode) const
{
    // The database's own description on a line of its own, with its code.
    if (nativeCode.isEmpty())
        return errorText;
    return QStringLiteral("\n\r") + errorText + QStringLiteral(" (错误码:") + nativeCode + u')';
}

// ---- layout and bindings ----

QTableView* TfrmInfoBase::AddGrid(const std::vector<TGridColumn>& columns)
{
    d->grid = new QTableView(Body);
    d->grid->setObjectName(QStringLiteral("grdBaseInfo"));
    d->model = new InfoGridModel(QBaseInfo, columns, d->grid);
    d->grid->setModel(d->model);
    d->grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    d->grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    d->grid->setSelectionMode(QAbstractItemView::SingleSelection);
    d->grid->verticalHeader()->setDefaultSectionSize(22);
    d->grid->verticalHeader()->hide();
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].width > 0)
            d->grid->setColumnWidth(static_cast<int>(i), columns[i].width);
    // Connected after setModel, because that call gives the view a new selection model. The
    // syncing test keeps syncGrid's own selectRow from moving the rows again.
    connect(d->grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!d->syncing && current.isValid())
                    QBaseInfo.MoveTo(current.row());
            });
    // The arrows choose the row; Enter edits it.
    ui::ChooseByKeys(d->grid, [this](const QModelIndex&) { editChosenRow(); });
    BodyLayout->addWidget(d->grid, 1);
    syncGrid();
    return d->grid;
}

QTableView* TfrmInfoBase::Grid() const { return d->grid; }

// Goes through the action and not straight to Edit, so the operator's right and the editing state
// decide whether anything happens.
void TfrmInfoBase::editChosenRow()
{
    if (!acModify->isEnabled())
        return;
    acModify->trigger();
    // The keyboard goes on into the row's first field (the grid waits
    // until the row is saved or given up).
    if (QWidget* first = QBaseInfo.Editing() ? NextField(d->grid) : nullptr)
        FocusField(first);
}

QFormLayout* TfrmInfoBase::AddPanel()
{
    auto* panel = new QWidget(Body);
    panel->setObjectName(QStringLiteral("pnlEdit"));
    d->panel = new QFormLayout(panel);
    BodyLayout->addWidget(panel, 1);
    return d->panel;
}

// Money columns get the money box's behaviour. editingFinished also comes when a box is left
// unchanged, which pendingValue filters out. The closing showRow fills the box and makes it
// read-only unless a row is being edited.
QLineEdit* TfrmInfoBase::BindEdit(QLineEdit* edit, const QString& field)
{
    d->bindings.push_back({edit, field, BindKind::Edit});
    if (isMoney(QBaseInfo, field))
        money::MakeBox(edit);
    connect(edit, &QLineEdit::editingFinished, this, [this] { FlushControls(); });
    showRow();
    return edit;
}

QCheckBox* TfrmInfoBase::BindCheck(QCheckBox* box, const QString& field)
{
    d->bindings.push_back({box, field, BindKind::Check});
    // clicked comes from the operator and not from setChecked, so showRow can fill the box without
    // writing back.
    connect(box, &QCheckBox::clicked, this, [this] { FlushControls(); });
    showRow();
    return box;
}

// The items' data must hold the field's values, since showRow and pendingValue find an item by its
// data and not by its text. Fill the list before binding, or the first showRow will not find the
// value. activated, like clicked, reports only the operator's choice.
QComboBox* TfrmInfoBase::BindCombo(QComboBox* box, const QString& field)
{
    d->bindings.push_back({box, field, BindKind::Combo});
    connect(box, &QComboBox::activated, this, [this] { FlushControls(); });
    showRow();
    return box;
}

// No signal is connected: a memo's text reaches the row with the next FlushControls, at the latest
// when Save calls it.
QPlainTextEdit* TfrmInfoBase::BindMemo(QPlainTextEdit* memo, const QString& field)
{
    d->bindings.push_back({memo, field, BindKind::Memo});
    showRow();
    return memo;
}

namespace {

// The value a bound control holds, and whether it differs from the row's.
bool pendingValue(const Binding& b, const TInfoDataSet& data, QVariant& out)
{
    switch (b.kind) {
    case BindKind::Edit: {
        // The text is compared with the displayed one and not with the stored value, so a box
        // nobody touched is not pending, however the field is formatted.
        const QString t = static_cast<QLineEdit*>(b.widget)->text();
        out = t;
        return t != data.DisplayText(b.field);
    }
    case BindKind::Memo: {
        const QString t = static_cast<QPlainTextEdit*>(b.widget)->toPlainText();
        out = t;
        return t != data.DisplayText(b.field);
    }
    case BindKind::Check: {
        const bool c = static_cast<QCheckBox*>(b.widget)->isChecked();
        const QVariant v = data.FieldValue(b.field);
        out = c;
        // An unset or null field counts as unchecked, so an untouched box does not turn it into a
        // stored 0.
        return c != (v.isValid() && !v.isNull() && v.toInt() != 0);
    }
    case BindKind::Combo: {
        auto* box = static_cast<QComboBox*>(b.widget);
        out = box->currentIndex() >= 0 ? box->currentData() : QVariant();
        const QVariant v = data.FieldValue(b.field);
        // With nothing chosen there is nothing to store, so a value missing from the list stays in
        // the row. A field never set that showRow displays as 0 does differ: its null is not found
        // (-1) while the box stands at, say, item 0, so the 0 is stored.
        return box->currentIndex() >= 0 && box->findData(v) != box->currentIndex();
    }
    }
    return false;
}

} // namespace

// Stores the changed controls in the row, in the order they were bound, and stops with false at
// the first one refused. Outside editing, while the controls are being filled or during a run
// already going on, there is nothing to do and the answer is true.
bool TfrmInfoBase::FlushControls()
{
    if (d->showing || d->committing || !QBaseInfo.Editing())
        return true;
    // The message box below takes the focus, which can make the current edit box send
    // editingFinished and come back here; the flag stops that second run. It also keeps showRow
    // from overwriting controls whose text has not been read yet.
    d->committing = true;
    bool ok = true;
    QWidget* refused = nullptr;
    for (const Binding& b : d->bindings) {
        QVariant v;
        if (!pendingValue(b, QBaseInfo, v))
            continue;
        const TInfoDataSet::SetResult r = QBaseInfo.SetField(b.field, v);
        if (r == TInfoDataSet::SetResult::Accepted)
            continue;
        // Only a value that cannot be read is reported here; a duplicate key has already had its
        // message from QBaseInfoValidate.
        if (r == TInfoDataSet::SetResult::Invalid)
            ui::showMessage(isMoney(QBaseInfo, b.field) ? money::TypedError()
                                                          : QStringLiteral("'%1'不是有效的值").arg(v.toString()),
                            this);
        ok = false;
        refused = b.widget;
        break;
    }
    d->committing = false;
    showRow(); // a refused value gives way to the row's
    if (refused)
        FocusField(refused); // what the clerk types next replaces it
    return ok;
}

// Returns true when Enter is used up here and false when the field is to handle it. The typed
// values are stored first; if one is refused, Enter is used up and the focus stays where
// FlushControls put it. After the last field Enter saves, provided saving is enabled.
bool TfrmInfoBase::EnterInField(QWidget* w)
{
    QWidget* field = FieldOf(w);
    if (!IsEditableField(field) || HasEnterAction(field) || !isAncestorOf(field))
        return false;
    if (!FlushControls())
        return true;
    if (QWidget* next = NextField(w))
        FocusField(next);
    else if (acSave->isEnabled())
        acSave->trigger();
    return true;
}

void TfrmInfoBase::watchFieldKeys()
{
    auto* keys = new FieldKeys(
        this, [this](QWidget* w) { return EnterInField(w); },
        [this](const QKeyEvent& k) {
            const QKeySequence typed(k.keyCombination());
            // Disabled actions do not count: while no row is being edited, Ctrl+S stays with the
            // field.
            const QList<QAction*> all = actions();
            return std::any_of(all.begin(), all.end(),
                               [&](const QAction* a) { return a->isEnabled() && a->shortcut() == typed; });
        });
    // The test looks at the field but the filter goes on w, so a part of a field, such as a combo
    // box's inner edit box, is watched too. Memos are left out, so Enter still makes a new line
    // there.
    for (QWidget* w : findChildren<QWidget*>()) {
        const QWidget* field = FieldOf(w);
        if (qobject_cast<const QLineEdit*>(field) || qobject_cast<const QAbstractSpinBox*>(field) ||
            qobject_cast<const QComboBox*>(field) || qobject_cast<const QCheckBox*>(field))
            w->installEventFilter(keys);
    }
}

void TfrmInfoBase::showEvent(QShowEvent* e)
{
    // The fields are collected at the first show because the constructor runs before the form's
    // bound controls are added; a control added after that show is not watched. The flag keeps a
    // later show from installing a second filter.
    if (!fieldKeysWatched_) {
        fieldKeysWatched_ = true;
        watchFieldKeys();
    }
    TfrmBase::showEvent(e);
}

void TfrmInfoBase::AddRequired(const QString& field, const QString& message)
{
    d->required.emplace_back(field, message);
}

// Each call adds a check, and one field may have several. QIsUnique.SQL keeps the latest query for
// a direct call of IsUnique; QBaseInfoValidate sets it anew for each check it runs.
void TfrmInfoBase::SetKeyCheck(const QString& field, const QString& uniqueSql, const QString& duplicateMessage)
{
    d->keyChecks.push_back({field, uniqueSql, duplicateMessage});
    QIsUnique.SQL = uniqueSql;
}

// ---- handlers ----

bool TfrmInfoBase::QBaseInfoBeforePost()
{
    // The fields are tested in the order they were added, and the first empty one stops the save.
    // A number 0 counts as filled, since its text is not empty.
    for (const auto& [field, message] : d->required) {
        const QVariant v = QBaseInfo.FieldValue(field);
        if (!v.isValid() || v.isNull() || v.toString().isEmpty()) {
            ui::showMessage(message, this);
            return false;
        }
    }
    return true;
}

bool TfrmInfoBase::QBaseInfoBeforeDelete() { return true; }

void TfrmInfoBase::QBaseInfoAfterInsert() {}

bool TfrmInfoBase::QBaseInfoValidate(const QString& field, const QVariant& value)
{
    // Field names are compared without regard to case. A null value skips the query and is left to
    // the required fields. When the query itself fails the value is refused as well, since nothing
    // has shown it to be unique.
    for (const KeyCheck& k : d->keyChecks) {
        if (k.field.compare(field, Qt::CaseInsensitive) != 0 || !value.isValid() || value.isNull())
            continue;
        QIsUnique.SQL = k.sql;
        bool unique = false;
        if (!RunShowingDbError([&] { unique = IsUnique(k.field, value); }))
            return false;
        if (!unique) {
            ui::showMessage(k.message, this);
            return false;
        }
    }
    return true;
}

void TfrmInfoBase::QBaseInfoAfterScroll() {}

void TfrmInfoBase::dsBaseInfoStateChange()
{
    updateActions();
    syncGrid();
    showRow();
}

void TfrmInfoBase::updateActions()
{
    if (!acNew)
        return;
    const TInfoActionStates s =
        InfoActionStates(Rights, QBaseInfo.Editing(), QBaseInfo.AtBeginning(), QBaseInfo.AtEnd());
    acNew->setEnabled(s.acNew);
    acModify->setEnabled(s.acModify);
    acDelete->setEnabled(s.acDelete);
    acSave->setEnabled(s.acSave);
    acCancel->setEnabled(s.acCancel);
    acFirst->setEnabled(s.acFirst);
    acPrior->setEnabled(s.acPrior);
    acNext->setEnabled(s.acNext);
    acLast->setEnabled(s.acLast);
    acFind->setEnabled(s.acFind);
    acFilter->setEnabled(s.acFilter);
    acPrint->setEnabled(s.acPrint);
}

void TfrmInfoBase::syncGrid()
{
    if (!d->grid)
        return;
    // selectRow reports a new current row, and with syncing set that is not taken for the
    // operator's choice. The refresh comes first because a row just added cannot be selected
    // before the view knows of it.
    d->syncing = true;
    d->model->refresh();
    const int row = QBaseInfo.RecNo();
    if (row >= 0)
        d->grid->selectRow(row);
    else
        d->grid->clearSelection();
    d->grid->setEnabled(!QBaseInfo.Editing()); // another row is chosen only after a save or cancel
    d->syncing = false;
}

void TfrmInfoBase::showRow()
{
    if (d->committing)
        return;
    d->showing = true;
    const bool editing = QBaseInfo.Editing();
    for (const Binding& b : d->bindings) {
        switch (b.kind) {
        case BindKind::Edit: {
            auto* e = static_cast<QLineEdit*>(b.widget);
            const QString t = QBaseInfo.DisplayText(b.field);
            // Setting an equal text would still move the cursor to the end and drop the undo
            // steps.
            if (e->text() != t)
                e->setText(t);
            e->setReadOnly(!editing);
            break;
        }
        case BindKind::Memo: {
            auto* m = static_cast<QPlainTextEdit*>(b.widget);
            const QString t = QBaseInfo.DisplayText(b.field);
            if (m->toPlainText() != t)
                m->setPlainText(t);
            m->setReadOnly(!editing);
            break;
        }
        case BindKind::Check: {
            auto* c = static_cast<QCheckBox*>(b.widget);
            const QVariant v = QBaseInfo.FieldValue(b.field);
            c->setChecked(v.isValid() && !v.isNull() && v.toInt() != 0);
            c->setEnabled(editing);
            break;
        }
        case BindKind::Combo: {
            auto* c = static_cast<QComboBox*>(b.widget);
            // A list value never set reads as 0 where the list offers 0: it is
            // shown as such, and a save writes what is shown.
            QVariant v = QBaseInfo.FieldValue(b.field);
            if ((!v.isValid() || v.isNull()) && c->findData(0) >= 0)
                v = 0;
            // A value the list does not offer gives -1, which leaves the box empty; pendingValue
            // then does not touch the field.
            c->setCurrentIndex(c->findData(v));
            c->setEnabled(editing);
            break;
        }
        }
    }
    d->showing = false;
}

// ---- actions ----

void TfrmInfoBase::acNewExecute() { QBaseInfo.Append(); }

void TfrmInfoBase::acModifyExecute() { QBaseInfo.Edit(); }

void TfrmInfoBase::acDeleteExecute()
{
    if (QBaseInfo.IsEmpty())
        return;
    // Cancel is the default button, so a stray Enter deletes nothing.
    if (ui::messageBox(ui::applicationTitle(), QStringLiteral("您确定要删除当前记录吗?"),
                       ui::Buttons::OkCancelDefaultCancel, ui::Icon::Warning, this) != ui::Answer::Ok)
        return;
    const TWriteResult r = QBaseInfo.Delete();
    if (r.outcome == TWriteResult::Failed)
        ui::messageBox(ui::applicationTitle(), QStringLiteral("删除失败!") + GetDbErrorText(r.error, r.code),
                       ui::Buttons::Ok, ui::Icon::Critical, this);
}

// Returns true when no row is left in editing, which AskSaveChanges relies on. The answer comes
// from Editing() and not from the outcome, so a Post that ends without an error but leaves the row
// in editing still counts as not saved.
bool TfrmInfoBase::Save()
{
    if (!QBaseInfo.Editing())
        return true;
    if (!FlushControls())
        return false;
    const TWriteResult r = QBaseInfo.Post();
    if (r.outcome == TWriteResult::Failed)
        ui::messageBox(ui::applicationTitle(), QStringLiteral("保存失败") + GetDbErrorText(r.error, r.code),
                       ui::Buttons::Ok, ui::Icon::Critical, this);
    return !QBaseInfo.Editing();
}

void TfrmInfoBase::acSaveExecute() { Save(); }

void TfrmInfoBase::acCancelExecute()
{
    if (ui::messageBox(ui::applicationTitle(), QStringLiteral("您确定要取消修改吗?"), ui::Buttons::OkCancel,
                       ui::Icon::Warning, this) == ui::Answer::Ok)
        QBaseInfo.Cancel();
}

void TfrmInfoBase::acFindExecute()
{
    // The lookup dialog: the grid's columns (or every field), narrowed by a
    // text; OK makes the chosen row current.
    std::vector<TGridColumn> columns = d->model ? d->model->columns() : std::vector<TGridColumn>{};
    if (columns.empty())
        for (const QString& f : QBaseInfo.FieldNames())
            columns.push_back({f, f, 0});
    QDialog dlg(this);
    dlg.setObjectName(QStringLiteral("wwLookupDlg"));
    dlg.setWindowTitle(QStringLiteral("查找"));
    auto* layout = new QVBoxLayout(&dlg);
    auto* search = new QLineEdit(&dlg);
    search->setObjectName(QStringLiteral("edtSearch"));
    auto* view = new QTableView(&dlg);
    view->setObjectName(QStringLiteral("grdLookup"));
    // A second model over the same rows, owned by the dialog, so that filtering does not touch the
    // form's grid.
    auto* model = new InfoGridModel(QBaseInfo, columns, &dlg);
    model->refresh();
    auto* proxy = new QSortFilterProxyModel(&dlg);
    proxy->setSourceModel(model);
    proxy->setFilterKeyColumn(-1);
    proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    view->setModel(proxy);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->verticalHeader()->hide();
    // No filter or sorting is set yet, so a row has the same number in the view and in QBaseInfo.
    if (QBaseInfo.RecNo() >= 0)
        view->selectRow(QBaseInfo.RecNo());
    connect(search, &QLineEdit::textChanged, proxy, &QSortFilterProxyModel::setFilterFixedString);
    auto* buttons = new QDialogButtonBox(&dlg);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    ui::ChooseByKeys(view, [&dlg](const QModelIndex&) { dlg.accept(); });
    layout->addWidget(search);
    layout->addWidget(view);
    layout->addWidget(buttons);
    dlg.resize(420, 360);
    if (ui::execModal(dlg) != QDialog::Accepted)
        return;
    // Once a text is typed the numbers differ: the first row shown may be row 7 of the data, so
    // the index is mapped back before MoveTo. Without a current row the form stays where it was.
    const QModelIndex current = view->currentIndex();
    if (current.isValid())
        QBaseInfo.MoveTo(proxy->mapToSource(current).row());
}

void TfrmInfoBase::acPrintExecute() {}

void TfrmInfoBase::acExitExecute() { close(); }

// True means that the form may go on closing. After Yes that depends on whether the save worked,
// No drops the changes, and any other answer keeps the form open with the row still in editing.
bool TfrmInfoBase::AskSaveChanges()
{
    if (!QBaseInfo.Editing())
        return true;
    switch (ui::messageBox(ui::applicationTitle(), QStringLiteral("是否保存当前的修改？"), ui::Buttons::YesNoCancel,
                           ui::Icon::Warning, this)) {
    case ui::Answer::Yes: return Save();
    case ui::Answer::No: QBaseInfo.Cancel(); return true;
    default: return false;
    }
}

// QDialog sends Esc and the closing of its window through reject, so the question is asked on
// those ways out as well as for acExit.
void TfrmInfoBase::reject()
{
    if (!AskSaveChanges())
        return;
    TfrmBase::reject();
}
