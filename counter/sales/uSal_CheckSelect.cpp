#include "counter/sales/uSal_CheckSelect.h"

#include "counter/core/uDatabase.h"
#include "counter/core/uSysConfig.h"
#include "counter/sales/uSal_PickerTexts.h"
#include "counter/tables/uSystBas_Dataset.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TfrmSal_CheckSelect::TfrmSal_CheckSelect(const TPickerKind& kind, QWidget* owner) : QDialog(owner), kind_(kind)
{
    setWindowTitle(kind_.caption);

    lblNo = new QLabel(QStringLiteral("请输入编号"), this);
    edtNo = new QLineEdit(this);
    edtNo->setObjectName(QStringLiteral("edtNo"));
    lblNo->setBuddy(edtNo);
    connect(edtNo, &QLineEdit::returnPressed, this, &TfrmSal_CheckSelect::edtNoKeyEnter);

    lvItems = new QListWidget(this);
    lvItems->setObjectName(QStringLiteral("lvItems"));
    connect(lvItems, &QListWidget::itemClicked, this, &TfrmSal_CheckSelect::lvItemsClick);

    chkAuto = new QCheckBox(QStringLiteral("自动弹出"), this);
    chkAuto->setObjectName(QStringLiteral("chkAuto"));
    connect(chkAuto, &QCheckBox::clicked, this, &TfrmSal_CheckSelect::chkAutoClick);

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
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(chkAuto);
    bottom->addStretch(1);
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lvItems, 1);
    layout->addLayout(bottom);
    resize(320, 380);

    if (dmDatabase) {
        items_ = std::make_unique<counter::TtBas_Dataset>(dmDatabase->adoCnn);
        config_ = std::make_unique<TConfig>(dmDatabase->ProgramFolder());
        chkAuto->setChecked((config_.get()->*kind_.readKey)() == 1);
    }
}

TfrmSal_CheckSelect::~TfrmSal_CheckSelect() = default;

void TfrmSal_CheckSelect::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}

void TfrmSal_CheckSelect::FormShow()
{
    lvItems->clear();
    sResult.clear();
    nOKFlag = 0;
    if (!items_)
        return;
    try {
        items_->LoadRecords({QStringLiteral(" where sType=:list"), {{"list", kind_.list}}});
    } catch (const db::Error& e) {
        items_->ClearRecords();
        ui::messageBox(ui::applicationTitle(), e.text(), ui::Buttons::Ok, ui::Icon::Critical, this);
        return;
    }
    for (int i = 0; i < items_->Count(); ++i) {
        const counter::TtBas_DatasetRec& r = items_->Record(i);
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

void TfrmSal_CheckSelect::edtNoKeyEnter()
{
    const pickers::EntryNumberResult r = pickers::LookupEntryNumber(
        edtNo->text(), false, [&](int id) { return items_ ? items_->IndexOfItem(kind_.list, id) : -1; });
    if (r.status == pickers::EntryNumberStatus::Found) {
        if (QListWidgetItem* item = lvItems->item(r.index))
            item->setCheckState(Qt::Checked);
        edtNo->clear();
        return;
    }
    const QString message = pickers::EntryNumberMessage(r.status);
    if (!message.isEmpty())
        ui::showMessage(message, this);
}

void TfrmSal_CheckSelect::chkAutoClick(bool checked)
{
    if (config_ && !(config_.get()->*kind_.writeKey)(checked ? 1 : 0)) {
        QSignalBlocker block(chkAuto);
        chkAuto->setChecked(!checked);
    }
}

void TfrmSal_CheckSelect::btnOKClick()
{
    QStringList names;
    std::vector<bool> checked;
    for (int i = 0; items_ && i < items_->Count() && i < lvItems->count(); ++i) {
        names << items_->Record(i).sName;
        checked.push_back(lvItems->item(i)->checkState() == Qt::Checked);
    }
    sResult = pickers::CheckedNamesText(names, checked);
    nOKFlag = 1;
    accept();
}

void TfrmSal_CheckSelect::btnCancelClick()
{
    sResult.clear();
    nOKFlag = 0;
    reject();
}
