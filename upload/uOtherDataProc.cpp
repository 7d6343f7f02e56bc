/*
 * Builds the dialog of a manual run and records which of its two actions was chosen. Both action
 * buttons set Action before accept(), so an accepted dialog carries 1 or 2, while cancelling
 * leaves Action as it was, 0 in a new dialog. The chosen mode and the dates are not interpreted
 * here; they stay readable in the public widgets.
 */
#include "upload/uOtherDataProc.h"

#include "platform/ui/Dialogs.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ostrine {

TfrmOtherDataProc::TfrmOtherDataProc(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("其它操作"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    auto* group = new QGroupBox(QStringLiteral("上传选项"), this);
    rb1 = new QRadioButton(QStringLiteral("上传未上传的数据"), group);
    rb3 = new QRadioButton(QStringLiteral("上传指定数据"), group);
    rb2 = new QRadioButton(QStringLiteral("重新上传所有数据"), group);
    rb1->setChecked(true);
    auto* modes = new QButtonGroup(this);
    for (QRadioButton* b : {rb1, rb3, rb2})
        modes->addButton(b);
    // Both dates start at today, so a range left untouched covers the current day alone.
    dtpStart = new QDateEdit(QDate::currentDate(), group);
    dtpEnd = new QDateEdit(QDate::currentDate(), group);
    for (QDateEdit* d : {dtpStart, dtpEnd}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setEnabled(false); // chosen with "上传指定数据"
    }
    // The options span all three columns so that the two dates and the "至" between them can share
    // the row below rb3, the option they belong to.
    auto* grid = new QGridLayout(group);
    grid->addWidget(rb1, 0, 0, 1, 3);
    grid->addWidget(rb3, 1, 0, 1, 3);
    grid->addWidget(dtpStart, 2, 0);
    grid->addWidget(new QLabel(QStringLiteral("至"), group), 2, 1);
    grid->addWidget(dtpEnd, 2, 2);
    grid->addWidget(rb2, 3, 0, 1, 3);

    Button1 = new QPushButton(QStringLiteral("下载基础资料"), this);
    QFont bold = Button1->font();
    bold.setBold(true);
    Button1->setFont(bold);
    btnSave = new QPushButton(QStringLiteral("上传"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(group);
    outer->addLayout(buttons);

    // toggled fires when rb3 loses the check as well as when it gains it, so the dates are enabled
    // exactly while that mode is chosen.
    connect(rb3, &QRadioButton::toggled, this, [this](bool on) {
        dtpStart->setEnabled(on);
        dtpEnd->setEnabled(on);
    });
    connect(Button1, &QPushButton::clicked, this, &TfrmOtherDataProc::Button1Click);
    connect(btnSave, &QPushButton::clicked, this, &TfrmOtherDataProc::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmOtherDataProc::Button1Click()
{
    // Only an explicit Yes goes on. Any other answer returns to the open dialog with Action
    // unchanged, and No is the default so that a stray Enter does not overwrite the base data.
    if (ui::messageBox(QStringLiteral("询问"), QStringLiteral("是否覆盖基础资料"), ui::Buttons::YesNoDefaultNo,
                       ui::Icon::Warning, this) != ui::Answer::Yes)
        return;
    Action = 1;
    accept();
}

void TfrmOtherDataProc::btnSaveClick()
{
    Action = 2;
    accept();
}

} // namespace ostrine
