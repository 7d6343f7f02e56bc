/*
 * Lists a garment's extras and writes each click and each accepted price straight into the
 * opener's records; the amounts and rules come from the extras functions. Row i of the list shows
 * Record(i), so row numbers serve as record indexes and the list must keep the records' order. A
 * handler changes the record first, then redraws its row with ShowRow and the sum with ShowTotal.
 * ServicePlus has to be set before the dialog is shown, since FormShow fills the list from it.
 * Confirming keeps the records and sets cTotal, while reject sets the quantities to 0.
 */
#include "counter/sales/uSal_ServicePlus.h"

#include "counter/core/uBase.h"
#include "counter/core/uDatabase.h"
#include "counter/core/uRights.h"
#include "counter/sales/uSal_ServicePlusCalc.h"
#include "counter/sales/uSal_ValueSet.h"
#include "counter/tables/uSystBas_ServicePlus.h"
#include "counter/core/uMoneyBox.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Keys.h"

#include <QColor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
enum Column { ColNo, ColName, ColPrice, ColQty, ColCount };
}

const QColor TfrmSal_ServicePlus::ChosenColor(0xD8, 0xEB, 0xEB);
const QColor TfrmSal_ServicePlus::PlainColor(0xFF, 0xFF, 0xF4);

TfrmSal_ServicePlus::TfrmSal_ServicePlus(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmSal_ServicePlus"));
    setWindowTitle(QStringLiteral("附加服务"));

    auto* lblNo = new QLabel(QStringLiteral("请输入编号"), this);
    edtNo = new QLineEdit(this);
    edtNo->setObjectName(QStringLiteral("edtNo"));
    lblNo->setBuddy(edtNo);

    lvPlus = new QTreeWidget(this);
    lvPlus->setObjectName(QStringLiteral("lvPlus"));
    lvPlus->setColumnCount(ColCount);
    lvPlus->setHeaderLabels(
        {QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("单价(元)"), QStringLiteral("数量")});
    lvPlus->setRootIsDecorated(false);
    lvPlus->setSelectionMode(QAbstractItemView::SingleSelection);
    lvPlus->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvPlus->header()->setStretchLastSection(false);
    lvPlus->header()->setSectionResizeMode(ColName, QHeaderView::Stretch);
    connect(lvPlus, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { lvPlusSelect(item ? lvPlus->indexOfTopLevelItem(item) : -1); });
    // The list is one Tab stop; Enter or a double click adds one of the extra.
    ui::ChooseByKeys(lvPlus, [this](const QModelIndex& i) { lvPlusDblClick(i.row()); });

    lblTotal = new QLabel(QStringLiteral("0.00"), this);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    edtPrice = new QLineEdit(this);
    edtPrice->setObjectName(QStringLiteral("edtPrice"));
    // textEdited fires for typing only. With textChanged, the setText in lvPlusSelect would come
    // back as a price typed by the clerk, in two decimals.
    connect(edtPrice, &QLineEdit::textEdited, this, &TfrmSal_ServicePlus::edtPriceEdited);
    lblValue = new QLabel(QStringLiteral("保值价值"), this);
    edtValue = new QLineEdit(this);
    edtValue->setObjectName(QStringLiteral("edtValue"));
    edtValue->setReadOnly(true);
    lblValue->setBuddy(edtValue);
    lblValue->setVisible(false);
    edtValue->setVisible(false);

    btnClear = new QPushButton(QStringLiteral("清零"), this);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    // Buttons in a QDialog are auto-default unless told otherwise: Enter in one of the fields
    // could then clear an extra or close the dialog. The same holds for the two buttons below.
    btnClear->setAutoDefault(false);
    connect(btnClear, &QPushButton::clicked, this, &TfrmSal_ServicePlus::btnClearClick);
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setAutoDefault(false);
    connect(btnOK, &QPushButton::clicked, this, &TfrmSal_ServicePlus::btnOKClick);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmSal_ServicePlus::btnCancelClick);

    auto* top = new QHBoxLayout;
    top->addWidget(lblNo);
    top->addWidget(edtNo);
    top->addStretch(1);
    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("小计"), this), 0, 0);
    fields->addWidget(lblTotal, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("单价"), this), 0, 2);
    fields->addWidget(edtPrice, 0, 3);
    fields->addWidget(lblValue, 1, 2);
    fields->addWidget(edtValue, 1, 3);
    fields->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnClear);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lvPlus, 1);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    resize(460, 400);
}

void TfrmSal_ServicePlus::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, as on restoring a minimised window; a
    // refill then would move the clerk back to the first row.
    if (!e->spontaneous())
        FormShow();
}

void TfrmSal_ServicePlus::FormShow()
{
    {
        // Filling the list selects its first row: not a change of the clerk's.
        QSignalBlocker block(lvPlus);
        lvPlus->clear();
        if (ServicePlus)
            for (int i = 0; i < ServicePlus->Count(); ++i) {
                const counter::TtBas_ServicePlusRec& r = ServicePlus->Record(i);
                // The constructor appends to the list, which keeps row i on Record(i). ShowRow
                // must come after it, as it looks the item up by row.
                auto* item = new QTreeWidgetItem(lvPlus);
                item->setText(ColNo, r.sPlusNo);
                item->setText(ColName, r.sPlusName);
                item->setTextAlignment(ColPrice, Qt::AlignRight | Qt::AlignVCenter);
                item->setTextAlignment(ColQty, Qt::AlignRight | Qt::AlignVCenter);
                ShowRow(i);
            }
    }
    // The first extra is current: Enter adds it, the arrows move from it.
    if (lvPlus->topLevelItemCount() > 0)
        lvPlus->setCurrentItem(lvPlus->topLevelItem(0));
    ShowTotal();

    // False until the right is read, so a failed query or a missing database leaves the price
    // locked.
    bool mayEditPrice = false;
    if (dmDatabase)
        TfrmBase::RunShowingDbError(
            this, [&] { mayEditPrice = HasRight(dmDatabase->OperatorRoleID, FunctionNo::EditExtraPrice); });
    edtPrice->setReadOnly(!mayEditPrice);
}

void TfrmSal_ServicePlus::ShowRow(int row)
{
    QTreeWidgetItem* item = lvPlus->topLevelItem(row);
    if (!item || !ServicePlus || row >= ServicePlus->Count())
        return;
    const counter::TtBas_ServicePlusRec& r = ServicePlus->Record(row);
    item->setText(ColPrice, extras::PriceText(r));
    item->setText(ColQty, QString::number(r.nQty));
    const QColor& back = r.nQty != 0 ? ChosenColor : PlainColor;
    for (int c = 0; c < ColCount; ++c)
        item->setBackground(c, back);
}

void TfrmSal_ServicePlus::ShowTotal()
{
    lblTotal->setText(extras::TotalText(ServicePlus ? extras::ExtrasTotal(ServicePlus->Records) : Currency()));
}

int TfrmSal_ServicePlus::CurrentRow() const
{
    QTreeWidgetItem* item = lvPlus->currentItem();
    return item ? lvPlus->indexOfTopLevelItem(item) : -1;
}

void TfrmSal_ServicePlus::lvPlusSelect(int row)
{
    if (!ServicePlus || row < 0 || row >= ServicePlus->Count())
        return;
    // Called by the list's own signal, the row is already current. Called for another row, it
    // moves the selection with signals blocked, or currentItemChanged would run this method a
    // second time.
    if (CurrentRow() != row) {
        QSignalBlocker block(lvPlus);
        lvPlus->setCurrentItem(lvPlus->topLevelItem(row));
    }
    const counter::TtBas_ServicePlusRec& r = ServicePlus->Record(row);
    // For insured washing the box holds the rate in percent, not an amount of money.
    edtPrice->setText(r.cPrice.toString(2));
    const bool insured = extras::IsInsuredWashing(r);
    lblValue->setVisible(insured);
    edtValue->setVisible(insured);
    edtValue->setText(insured ? r.cValue.toString(2) : QString());
}

void TfrmSal_ServicePlus::lvPlusDblClick(int row)
{
    if (!ServicePlus || row < 0 || row >= ServicePlus->Count())
        return;
    lvPlusSelect(row);
    counter::TtBas_ServicePlusRec& r = ServicePlus->Record(row);
    // AddOne calls back for insured washing only; the value dialog gets the rate, and its cValue
    // decides whether the extra stays on or is cleared.
    extras::AddOne(r, [this](Currency rate) {
        TfrmSal_ValueSet value(this);
        value.cRate = rate;
        ui::execModal(value);
        return value.cValue;
    });
    if (extras::IsInsuredWashing(r))
        edtValue->setText(r.cValue.toString(2));
    ShowRow(row);
    ShowTotal();
}

void TfrmSal_ServicePlus::btnClearClick()
{
    const int row = CurrentRow();
    if (!ServicePlus || row < 0 || row >= ServicePlus->Count())
        return;
    counter::TtBas_ServicePlusRec& r = ServicePlus->Record(row);
    // Quantity and declared value go to 0; a price typed earlier stays on the record.
    extras::ClearOne(r);
    if (extras::IsInsuredWashing(r))
        edtValue->setText(r.cValue.toString(2));
    ShowRow(row);
    ShowTotal();
}

// Runs at each keystroke, so typing 120 sets the price to 1, 12 and then 120, with the row and the
// total following.
void TfrmSal_ServicePlus::edtPriceEdited(const QString& text)
{
    const int row = CurrentRow();
    // A read-only box sends no textEdited, but the slot is public and can be called directly.
    if (edtPrice->isReadOnly() || !ServicePlus || row < 0 || row >= ServicePlus->Count())
        return;
    switch (extras::ApplyPriceText(ServicePlus->Record(row), text)) {
    // Text that is no amount yet gets no message while typing goes on; btnOKClick reports it.
    case extras::PriceEdit::Ignored: return;
    case extras::PriceEdit::Negative: ui::showMessage(QStringLiteral("价格不能小于0"), this); return;
    case extras::PriceEdit::TooHigh: ui::showMessage(extras::TooHighPriceText(), this); return;
    case extras::PriceEdit::Taken:
        ShowRow(row);
        ShowTotal();
        return;
    }
}

void TfrmSal_ServicePlus::btnOKClick()
{
    // A price the clerk typed that is no amount was never taken: say so.
    if (!edtPrice->isReadOnly() && CurrentRow() >= 0 && !money::ReadBox(edtPrice))
        return;
    // Summed from the records, so the total keeps the four decimals that the label leaves out.
    cTotal = ServicePlus ? extras::ExtrasTotal(ServicePlus->Records) : Currency();
    accept();
}

void TfrmSal_ServicePlus::btnCancelClick() { reject(); }

// Quantities from before the dialog was opened go as well: nothing is restored. Records and cTotal
// are reset before the base class closes the dialog, so the opener finds no extras charged.
void TfrmSal_ServicePlus::reject()
{
    if (ServicePlus)
        extras::CancelAll(ServicePlus->Records);
    cTotal = Currency();
    QDialog::reject();
}
