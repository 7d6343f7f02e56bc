/*
 * Builds a whole table-editing form from one description and adds the behaviour that depends on
 * it. The constructor hands table, query, grid, boxes and checks to the base form, then calls
 * FormCreate and sizes the result. Afterwards the overridden base methods come back to the same
 * description: a new row takes its defaults from it, and showing the form or a save that ends
 * editing puts the focus on the first box. The description is held by reference, not copied, so it
 * must outlive the form.
 */
#include "counter/core/uTableForm.h"

#include "platform/db/Connection.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QHeaderView>
#include <QLayout>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTableView>

#include <algorithm>

TTableFormBox TTableFormBox::Of(const char* caption, const char* field, Kind kind)
{
    TTableFormBox b;
    b.caption = QString::fromUtf8(caption);
    b.field = QString::fromLatin1(field);
    b.kind = kind;
    return b;
}

// Starts from Of and adds the three lookup parts; items stays empty, which is what makes the form
// run lookupSql.
TTableFormBox TTableFormBox::LookupOf(const char* caption, const char* field, const char* sql, const char* text,
                                      const char* value)
{
    TTableFormBox b = Of(caption, field, Lookup);
    b.lookupSql = QString::fromLatin1(sql);
    b.lookupText = QString::fromLatin1(text);
    b.lookupValue = QString::fromLatin1(value);
    return b;
}

TfrmTableForm::TfrmTableForm(QWidget* owner, int functionId, const QString& titleText, const TTableFormDesc& desc)
    : TfrmBaseInfoBase(owner, functionId, titleText), desc_(desc)
{
    setObjectName(desc.objectName);
    setWindowTitle(titleText);
    QBaseInfo.SetTable(desc.table);
    QBaseInfo.SetSQL(desc.sql);
    AddGrid(desc.grid);
    QFormLayout* panel = AddPanel();
    panel_ = panel;
    for (const TTableFormBox& b : desc.boxes) {
        QWidget* w = nullptr;
        switch (b.kind) {
        case TTableFormBox::Edit: w = BindEdit(new QLineEdit(this), b.field); break;
        case TTableFormBox::Memo: w = BindMemo(new QPlainTextEdit(this), b.field); break;
        case TTableFormBox::Check: w = BindCheck(new QCheckBox(this), b.field); break;
        case TTableFormBox::Lookup: {
            auto* box = new QComboBox(this);
            // A fixed list wins over the query: with items present lookupSql is not run.
            if (!b.items.empty()) {
                for (const auto& [text, value] : b.items)
                    box->addItem(text, value);
            } else {
                fillLookup(box, b);
            }
            w = BindCombo(box, b.field);
            break;
        }
        }
        // Box finds a box by this name, and ReloadLookup goes through Box, so it must equal the
        // field name exactly.
        w->setObjectName(b.field);
        panel->addRow(b.caption, w);
        // Description order is kept here, since focusFirst takes the front entry.
        boxes_.push_back(w);
    }
    for (const auto& [field, message] : desc.required)
        AddRequired(field, message);
    if (!desc.keyField.isEmpty())
        SetKeyCheck(desc.keyField, desc.keySql, desc.duplicateMessage);
    acFind->setVisible(desc.showFind);
    FormCreate();
    // Must come before resize: it sets the minimum widths that minimumSizeHint then takes into
    // account.
    FitGridColumns();
    // A hint of 700 gives a form 700 wide; a hint of 500 still gives 640.
    resize(std::max(640, minimumSizeHint().width()), 420);
}

void TfrmTableForm::FitGridColumns()
{
    QTableView* g = Grid();
    if (!g)
        return;
    // Every column whole beside the vertical scroll bar; the form grows to
    // hold it.
    int width = 2 * g->frameWidth() + g->verticalScrollBar()->sizeHint().width();
    // With a frame of 1, a scroll bar of 17 and columns of 100 and 80, the sum is 2 + 17 + 180 =
    // 199.
    for (int c = 0; c < g->model()->columnCount(); ++c)
        width += g->columnWidth(c);
    if (g->verticalHeader()->isVisible())
        width += g->verticalHeader()->sizeHint().width();
    g->setMinimumWidth(width);
    // The boxes beside it keep their own width.
    if (QWidget* boxes = panel_ ? panel_->parentWidget() : nullptr)
        boxes->setMinimumWidth(boxes->sizeHint().width());
    // The layouts measure again now, so the form's size can follow.
    for (QWidget* w = g; w; w = w->parentWidget())
        if (w->layout())
            w->layout()->invalidate();
}

void TfrmTableForm::fillLookup(QComboBox* box, const TTableFormBox& b)
{
    const tables::Column* column = desc_.table.find(b.field);
    // Each entry stores its value as the column's type, integer or text; a field the table
    // description does not hold counts as text.
    const bool numeric = column && column->type == tables::ColType::Integer;
    box->clear();
    box->addItem(QString(), QVariant());
    // A lookup that cannot be read leaves the box with its empty entry;
    // the form still edits the other columns.
    try {
        QBaseInfo.Connection().select(b.lookupSql, {}, [&](const QSqlQuery& q) {
            const QVariant v = q.value(b.lookupValue);
            box->addItem(db::Connection::readText(q.value(b.lookupText)),
                         numeric ? QVariant(db::Connection::readInt(v)) : QVariant(db::Connection::readText(v)));
        });
    } catch (const db::Error& e) {
        ui::messageBox(ui::applicationTitle(), e.text(), ui::Buttons::Ok, ui::Icon::Critical, this);
    }
}

void TfrmTableForm::ReloadLookup(const QString& field)
{
    for (const TTableFormBox& b : desc_.boxes) {
        auto* box = qobject_cast<QComboBox*>(Box(b.field));
        // Boxes with a fixed list are skipped, because fillLookup would clear the list and fill
        // the box from lookupSql instead.
        if (b.field != field || !box || !b.items.empty())
            continue;
        fillLookup(box, b);
        dsBaseInfoStateChange(); // shows the row's value again
    }
}

QWidget* TfrmTableForm::Box(const QString& field) const
{
    // If two boxes carry the same field, the first one is returned.
    for (QWidget* w : boxes_)
        if (w->objectName() == field)
            return w;
    return nullptr;
}

void TfrmTableForm::QBaseInfoAfterInsert()
{
    TfrmBaseInfoBase::QBaseInfoAfterInsert();
    // The fixed defaults go in before newRowFrom, so values read from the database can overwrite
    // them. If that read fails, the message is shown and the defaults already assigned stay in the
    // row.
    for (const auto& [field, value] : desc_.newRow)
        QBaseInfo.AssignField(field, value);
    if (desc_.newRowFrom) {
        try {
            desc_.newRowFrom(QBaseInfo);
        } catch (const db::Error& e) {
            ui::messageBox(ui::applicationTitle(), e.text(), ui::Buttons::Ok, ui::Icon::Critical, this);
        }
    }
}

void TfrmTableForm::acSaveExecute()
{
    TfrmBaseInfoBase::acSaveExecute();
    // While the data set is still editing after the base save, the focus stays where it is;
    // otherwise the first box is ready for the next entry.
    if (!QBaseInfo.Editing())
        focusFirst();
}

void TfrmTableForm::showEvent(QShowEvent* e)
{
    TfrmBaseInfoBase::showEvent(e);
    focusFirst();
}

void TfrmTableForm::focusFirst()
{
    // A description may have no boxes, and front() on an empty vector is undefined.
    if (!boxes_.empty())
        boxes_.front()->setFocus();
}
