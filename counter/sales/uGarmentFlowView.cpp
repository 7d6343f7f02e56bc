/*
 * Supplies the layout, grids, printing loop and detail panel from which several garment forms are
 * put together. A form creates its grids and copies choice here, hands them to LayOutGarmentLists,
 * and fills the grids through AppendGarmentRow. A row is tied to its record by an integer key
 * stored in its first cell, which RowKey and RowOfKey read, so the shown texts never serve to find
 * a record. Failed prints end in ShowPrintFailure.
 */
#include "counter/sales/uGarmentFlowView.h"

#include "counter/print/uGarmentSlips.h"
#include "counter/print/uPrintReceipt.h"
#include "counter/tables/uSystSal_Clothes.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Keys.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

QHBoxLayout* LayOutGarmentLists(QWidget* form, QLayout* top, const QString& waitCaption, QTableWidget* wait,
                                const QString& chosenCaption, QTableWidget* chosen, QComboBox* copies,
                                const std::vector<QPushButton*>& buttons)
{
    // Both grids get stretch 1 and so share the spare height equally.
    auto* lists = new QVBoxLayout;
    lists->addWidget(new QLabel(waitCaption, form));
    lists->addWidget(wait, 1);
    lists->addWidget(new QLabel(chosenCaption, form));
    lists->addWidget(chosen, 1);
    auto* middle = new QHBoxLayout;
    // The lists take weight 3; a side panel the form adds to the returned row with stretch 1 would
    // get a quarter of the stretch.
    middle->addLayout(lists, 3);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("单据"), form));
    bottom->addWidget(copies);
    bottom->addStretch(1);
    for (QPushButton* b : buttons) {
        // In a dialog push buttons are auto-default, so Enter could press one of them while the
        // clerk works in a list or field.
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    auto* root = new QVBoxLayout(form);
    root->addLayout(top);
    root->addLayout(middle, 1);
    root->addLayout(bottom);
    return middle;
}

QTableWidget* NewGarmentGrid(const QStringList& columns, QWidget* parent)
{
    auto* grid = new QTableWidget(0, int(columns.size()), parent);
    grid->setHorizontalHeaderLabels(columns);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    // Columns as wide as their texts, so the last one (a new hook number) is
    // in view beside the garment detail, not behind the scroll bar.
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

void AppendGarmentRow(QTableWidget& grid, const QStringList& texts, int key)
{
    const int row = grid.rowCount();
    grid.insertRow(row);
    // The loop follows the columns, not the texts: with five columns and three texts the last two
    // cells become empty items, and surplus texts are dropped.
    for (int c = 0; c < grid.columnCount(); ++c) {
        auto* item = new QTableWidgetItem(texts.value(c));
        if (c == 0)
            item->setData(Qt::UserRole, key);
        grid.setItem(row, c, item);
    }
}

int RowKey(const QTableWidget& grid, int row)
{
    const QTableWidgetItem* item = grid.item(row, 0);
    // A row outside the grid has no item and gives -1, so callers should keep their own keys at
    // zero or above.
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

int RowOfKey(const QTableWidget& grid, int key)
{
    for (int r = 0; r < grid.rowCount(); ++r)
        if (RowKey(grid, r) == key)
            return r;
    return -1;
}

void OnRowChosen(QTableWidget* grid, QWidget* form, const QString& noRow, std::function<void(int row)> act)
{
    // The handler outlives this call, so noRow and act are captured by value, while form is a bare
    // pointer that must stay alive as long as the grid can fire.
    ui::ChooseByKeys(grid, [grid, form, noRow, act](const QModelIndex&) {
        const int row = grid->currentRow();
        if (row < 0)
            ui::showMessage(noRow, form);
        else
            act(row);
    });
}

void TypeInCapitals(QLineEdit* edit)
{
    // textEdited reports only the user's edits, not setText, so the correction below does not
    // trigger this handler again.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& t) {
        if (t != t.toUpper()) {
            // setText moves the cursor to the end. Typing x between A and B gives AxB with the
            // cursor at 2; without restoring it the next letter would land behind the B.
            const int at = edit->cursorPosition();
            edit->setText(t.toUpper());
            edit->setCursorPosition(at);
        }
    });
}

QStringList TagsOfOrder(db::Connection& c, const QString& docNo)
{
    QStringList tags;
    // The query names no order, so callers must not rely on the sequence of the tags; an order
    // without garments gives an empty list.
    c.select(QStringLiteral("select sSeqNo from tSal_Clothes where sDocNo=:sDocNo"), {{"sDocNo", docNo}},
             [&](const QSqlQuery& q) { tags << db::Connection::readText(tables::rowValue(q, 0)); });
    return tags;
}

QComboBox* NewCopiesChoice(QWidget* parent)
{
    auto* cb = new QComboBox(parent);
    // The order of these entries is fixed by PrintListCopies, which uses the index as a count; a
    // new entry in between would change how many copies come out.
    cb->addItems(
        {QStringLiteral("不打印"), QStringLiteral("只打一份"), QStringLiteral("一式二份"), QStringLiteral("一式三份")});
    return cb;
}

void PrintListCopies(const QComboBox& copies, const std::function<QString()>& print, QWidget* form)
{
    QString error;
    // Index 2 calls print twice, unless the first call returns an error, which ends the loop.
    // Index 0, or -1 for no selection, prints nothing.
    for (int copy = 0; copy < copies.currentIndex() && error.isEmpty(); ++copy)
        error = print();
    ShowPrintFailure(error, form);
}

void ShowPrintFailure(const QString& error, QWidget* form)
{
    if (!error.isEmpty())
        ui::messageBox(ui::applicationTitle(), PrinterFailureMessage(error), ui::Buttons::Ok, ui::Icon::Critical, form);
}

TGarmentDetail::TGarmentDetail(bool withHook, QWidget* parent) : QGroupBox(QStringLiteral("衣物信息"), parent)
{
    // The order must match the texts in Show(), which are assigned by position. The hook caption
    // comes last so that it can be left out without shifting the others.
    captions_ = {QStringLiteral("档次"), QStringLiteral("快慢"), QStringLiteral("颜色"), QStringLiteral("品牌"),
                 QStringLiteral("瑕疵"), QStringLiteral("附件"), QStringLiteral("效果")};
    if (withHook)
        captions_ << QStringLiteral("挂衣号：");
    auto* grid = new QGridLayout(this);
    for (int i = 0; i < captions_.size(); ++i) {
        grid->addWidget(new QLabel(captions_.at(i), this), i, 0);
        auto* value = new QLabel(this);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(value, i, 1);
        values_.push_back(value);
    }
    grid->setColumnStretch(1, 1);
}

void TGarmentDetail::Show(const counter::TtSal_ClothesRec& g)
{
    const QStringList texts = {g.sGradeName, g.sSpeedName,   g.sColorName, g.sBrandName,
                               g.sFlawName,  g.sAdjunctName, g.sEffName,   counter::HookNoText(g.nHookNo)};
    // There are eight texts but only seven labels without the hook; looping over the labels leaves
    // the hook text unused then.
    for (size_t i = 0; i < values_.size(); ++i)
        values_[i]->setText(texts.value(qsizetype(i)));
}

void TGarmentDetail::Clear()
{
    for (QLabel* l : values_)
        l->clear();
}

QString TGarmentDetail::Text(const QString& caption) const
{
    // The caption must match exactly, including the full-width colon of the hook caption. An
    // unknown one, or the hook caption in a group built without it, gives an empty string.
    const qsizetype i = captions_.indexOf(caption);
    return i < 0 ? QString() : values_[size_t(i)]->text();
}

TSlipGarment SlipGarmentOf(const counter::TtSal_ClothesRec& g, int hookNo)
{
    TSlipGarment s;
    s.sSeqNo = g.sSeqNo;
    s.sClothesName = g.sClothesName;
    s.sColorName = g.sColorName;
    s.sServiceName = g.sServiceName;
    // The hook comes from the parameter, not from g.nHookNo, so a slip can show a hook that is not
    // the one in the record.
    s.nHookNo = hookNo;
    s.bReWash = g.nFreeFlag > 0;
    return s;
}
