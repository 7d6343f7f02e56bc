/*
 * Shared base of the pickers: the kind handed to the constructor names the code list and the two
 * settings functions, and everything else works through it. List and settings exist only if the
 * data module did at construction, so later steps test those pointers and not the module.
 */
#include "counter/sales/uSal_Picker.h"

#include "counter/core/uDatabase.h"
#include "counter/core/uSysConfig.h"
#include "counter/sales/uSal_PickerTexts.h"
#include "counter/tables/uSystBas_Dataset.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QShowEvent>

TfrmSal_Picker::TfrmSal_Picker(const TPickerKind& kind, QWidget* owner) : QDialog(owner), kind_(kind)
{
    setWindowTitle(kind_.caption);
    if (dmDatabase) {
        items_ = std::make_unique<counter::TtBas_Dataset>(dmDatabase->adoCnn);
        config_ = std::make_unique<TConfig>(dmDatabase->ProgramFolder());
    }
}

TfrmSal_Picker::~TfrmSal_Picker() = default;

QHBoxLayout* TfrmSal_Picker::CreateAutoRow()
{
    chkAuto = new QCheckBox(QStringLiteral("自动弹出"), this);
    chkAuto->setObjectName(QStringLiteral("chkAuto"));
    connect(chkAuto, &QCheckBox::clicked, this, &TfrmSal_Picker::chkAutoClick);
    // Ticking from code does not emit clicked, so loading the key never writes it back.
    if (config_)
        chkAuto->setChecked((config_.get()->*kind_.readKey)() == 1);
    auto* row = new QHBoxLayout;
    row->addWidget(chkAuto);
    row->addStretch(1);
    return row;
}

void TfrmSal_Picker::chkAutoClick(bool checked)
{
    // Without settings the tick simply stays. A failed write turns it back with signals blocked,
    // so nothing connected to the box reacts to the reversal.
    if (config_ && !(config_.get()->*kind_.writeKey)(checked ? 1 : 0)) {
        QSignalBlocker block(chkAuto);
        chkAuto->setChecked(!checked);
    }
}

int TfrmSal_Picker::TypedEntryRow(const QString& typed)
{
    // With no list, any typed integer comes out as not found.
    const pickers::EntryNumberResult r = pickers::LookupEntryNumber(
        typed, kind_.emptyNumberIsError, [&](int id) { return items_ ? items_->IndexOfItem(kind_.list, id) : -1; });
    if (r.status == pickers::EntryNumberStatus::Found)
        return r.index;
    const QString message = pickers::EntryNumberMessage(r.status);
    if (!message.isEmpty())
        ui::showMessage(message, this);
    return -1;
}

void TfrmSal_Picker::Cancel()
{
    sResult.clear();
    nOKFlag = 0;
    reject();
}

void TfrmSal_Picker::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, such as restoring a minimised window,
    // and must not run FormShow again.
    if (!e->spontaneous())
        FormShow();
}
