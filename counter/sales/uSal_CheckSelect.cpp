/*
 * Lets the user tick entries of one code list and returns the ticked names in sResult. FormShow
 * loads the records and adds one list item per record in the same order; ticking by click, key or
 * typed number changes only the items. btnOKClick then pairs item i with record i again to collect
 * the names, so neither side may be sorted or filtered alone in between.
 */
#include "counter/sales/uSal_CheckSelect.h"

#include "counter/core/uBase.h"
#include "counter/sales/uSal_PickerTexts.h"
#include "counter/tables/uSystBas_Dataset.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Keys.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfrmSal_CheckSelect::TfrmSal_CheckSelect(const TPickerKind& kind, QWidget* owner) : TfrmSal_Picker(kind, owner)
{
    lblNo = new QLabel(Kind().numberLabel, this);
    edtNo = new QLineEdit(this);
    edtNo->setObjectName(QStringLiteral("edtNo"));
    lblNo->setBuddy(edtNo);
    connect(edtNo, &QLineEdit::returnPressed, this, &TfrmSal_CheckSelect::edtNoKeyEnter);

    lvItems = new QListWidget(this);
    lvItems->setObjectName(QStringLiteral("lvItems"));
    connect(lvItems, &QListWidget::itemClicked, this, &TfrmSal_CheckSelect::lvItemsClick);
    ui::TickByKeys(lvItems); // Enter and Space tick the item in hand, as a click does

    QHBoxLayout* bottom = CreateAutoRow();
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setAutoDefault(false); // Enter in the number box ticks, it does not confirm
    connect(btnOK, &QPushButton::clicked, this, &TfrmSal_CheckSelect::btnOKClick);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmSal_CheckSelect::btnCancelClick);

    auto* top = new QHBoxLayout;
    top->addWidget(lblNo);
    top->addWidget(edtNo, 1);
    top->addStretch(1);
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lvItems, 1);
    layout->addLayout(bottom);
    resize(320, 380);
}

// Result and flag are reset before anything can fail, so a missing list or a failed load can't
// leave the previous answer standing.
void TfrmSal_CheckSelect::FormShow()
{
    lvItems->clear();
    sResult.clear();
    nOKFlag = 0;
    counter::TtBas_Dataset* items = List();
    if (!items)
        return;
    if (!TfrmBase::RunShowingDbError(this, [&] {
            items->LoadRecords({QStringLiteral(" where sType=:list"), {{"list", Kind().list}}});
        })) {
        // The visible list is already empty here; dropping the records as well keeps both sides
        // equally long.
        items->ClearRecords();
        return;
    }
    for (int i = 0; i < items->Count(); ++i) {
        const counter::TtBas_DatasetRec& r = items->Record(i);
        // Giving lvItems as the parent appends the item, so its row equals the record's index i.
        auto* item = new QListWidgetItem(pickers::CheckListCaption(r.nID, r.sName), lvItems);
        // A click anywhere on the item toggles it (lvItemsClick), so the box
        // itself must not toggle it a second time.
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    edtNo->setFocus();
}

void TfrmSal_CheckSelect::lvItemsClick(QListWidgetItem* item)
{
    if (item)
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

// Typing a number only ever ticks, so entering the same one twice leaves the entry ticked, unlike
// a second click. A text that gives no row stays in the box to be corrected.
void TfrmSal_CheckSelect::edtNoKeyEnter()
{
    const int row = TypedEntryRow(edtNo->text());
    if (row < 0)
        return;
    if (QListWidgetItem* item = lvItems->item(row))
        item->setCheckState(Qt::Checked);
    edtNo->clear();
}

void TfrmSal_CheckSelect::btnOKClick()
{
    counter::TtBas_Dataset* items = List();
    QStringList names;
    std::vector<bool> checked;
    // Stops at the shorter of records and items, and with no list at all, so names and checked
    // have equal length.
    for (int i = 0; items && i < items->Count() && i < lvItems->count(); ++i) {
        names << items->Record(i).sName;
        checked.push_back(lvItems->item(i)->checkState() == Qt::Checked);
    }
    sResult = pickers::CheckedNamesText(names, checked);
    // Confirming sets the flag even with nothing ticked, which lets a caller tell an empty choice
    // from a cancelled one.
    nOKFlag = 1;
    accept();
}

void TfrmSal_CheckSelect::btnCancelClick() { Cancel(); }
