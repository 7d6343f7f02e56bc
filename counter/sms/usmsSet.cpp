/*
 * Edits the SMS settings in one form. The constructor builds the widgets and fills them from the
 * stored settings, and the channel buttons decide whether the library's server fields are visible.
 * OK reads the stored settings again, lays the form's values over them and writes the result.
 * Rereading keeps the password when its box is left empty. The data module must exist before the
 * form is made, as its program folder is used without a test.
 */
#include "counter/sms/usmsSet.h"

#include "counter/core/uDatabase.h"
#include "counter/sms/uSmsSettings.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmSmsSet::TfrmSmsSet(QWidget* owner, int functionId, const QString& caption) : TfrmBase(owner, functionId, caption)
{
    setWindowTitle(QStringLiteral("短信设置"));
    rbSms1 = new QRadioButton(QStringLiteral("短信1"), this);
    rbSms2 = new QRadioButton(QStringLiteral("短信2"), this);
    rbSms3 = new QRadioButton(QStringLiteral("短信3"), this);
    edtHost = new QLineEdit(this);
    edtSrvID = new QLineEdit(this);
    edtUser = new QLineEdit(this);
    edtPsw = new QLineEdit(this);
    edtPsw->setEchoMode(QLineEdit::Password);
    edtPsw->setPlaceholderText(QStringLiteral("不修改请留空"));
    edtLast = new QLineEdit(this);
    edtFirst = new QLineEdit(QStringLiteral("您的余额还剩"), this);
    edtFirst->setVisible(false); // "短信格式", kept but not edited
    chkCostShow = new QCheckBox(QStringLiteral("消费提示"), this);
    chkCostSend = new QCheckBox(QStringLiteral("消费发送"), this);
    chkInputShow = new QCheckBox(QStringLiteral("充值提示"), this);
    chkInputSend = new QCheckBox(QStringLiteral("充值发送"), this);
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);

    auto* channels = new QHBoxLayout;
    // The three buttons share one parent, so Qt keeps only one of them checked.
    for (QRadioButton* rb : {rbSms1, rbSms2, rbSms3}) {
        channels->addWidget(rb);
        connect(rb, &QRadioButton::clicked, this, &TfrmSmsSet::ChannelClick);
    }
    auto* form = new QFormLayout;
    // These two labels are members because ChannelClick hides them together with their boxes.
    lblHost = new QLabel(QStringLiteral("短信服务器"), this);
    lblSrvID = new QLabel(QStringLiteral("短信用户ID"), this);
    form->addRow(lblHost, edtHost);
    form->addRow(lblSrvID, edtSrvID);
    form->addRow(QStringLiteral("短信用户名"), edtUser);
    form->addRow(QStringLiteral("密码"), edtPsw);
    form->addRow(QStringLiteral("企业信息"), edtLast);
    auto* switches = new QHBoxLayout;
    for (QCheckBox* c : {chkCostShow, chkCostSend, chkInputShow, chkInputSend})
        switches->addWidget(c);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* root = new QVBoxLayout(this);
    root->addLayout(channels);
    root->addLayout(form);
    root->addLayout(switches);
    root->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &TfrmSmsSet::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The stored password is never shown: an empty box keeps it.
    const TSmsSettings s = ReadSmsSettings(dmDatabase->ProgramFolder());
    (s.MsgIndex == 0 ? rbSms1 : s.MsgIndex == 2 ? rbSms3 : rbSms2)->setChecked(true);
    edtHost->setText(s.MsgHost);
    edtSrvID->setText(QString::number(s.MsgSrvID));
    edtUser->setText(s.MsgUser);
    // An empty stored value leaves the initial text in the hidden box, and OK then saves that
    // text.
    if (!s.MsgFirst.isEmpty())
        edtFirst->setText(s.MsgFirst);
    if (!s.MsgLast.isEmpty())
        edtLast->setText(s.MsgLast);
    // Only 1 counts as on, as in NotifyBySmsNow. Any other stored number shows unticked and is
    // saved as 0.
    chkCostShow->setChecked(s.CostShow == 1);
    chkCostSend->setChecked(s.CostSend == 1);
    chkInputShow->setChecked(s.InputShow == 1);
    chkInputSend->setChecked(s.InputSend == 1);
    // setChecked does not emit clicked, so the visibility for the loaded channel is set by this
    // direct call.
    ChannelClick();
}

// Hiding keeps the texts, so btnOkClick still checks and saves the server ID while a web channel
// is chosen.
void TfrmSmsSet::ChannelClick()
{
    const bool library = rbSms1->isChecked();
    // The casts give the braced list one element type; labels and line edits mixed would not
    // deduce one.
    for (QWidget* w : {static_cast<QWidget*>(lblHost), static_cast<QWidget*>(edtHost), static_cast<QWidget*>(lblSrvID),
                       static_cast<QWidget*>(edtSrvID)})
        w->setVisible(library);
}

void TfrmSmsSet::btnOkClick()
{
    bool isNumber = false;
    // " 12 " passes thanks to the trim, while "12a", an empty box or a number too large for int
    // fails. The test comes before any write, so a typing mistake changes nothing stored.
    const int srvId = edtSrvID->text().trimmed().toInt(&isNumber);
    if (!isNumber) {
        ui::showMessage(QStringLiteral("'%1' 不是有效的整数").arg(edtSrvID->text()), this);
        return;
    }
    const QString folder = dmDatabase->ProgramFolder();
    TSmsSettings s = ReadSmsSettings(folder);
    s.MsgHost = edtHost->text();
    s.MsgSrvID = srvId;
    s.MsgUser = edtUser->text();
    // An empty box means unchanged, so this form can replace the password but not clear it.
    if (!edtPsw->text().isEmpty())
        s.Password = edtPsw->text();
    // 0 is the library, 1 and 2 are web services. On loading, any value except 0 and 2 checks the
    // second button, so a stored 5 would be saved as 1.
    s.MsgIndex = rbSms1->isChecked() ? 0 : rbSms2->isChecked() ? 1 : 2;
    s.MsgFirst = edtFirst->text();
    s.MsgLast = edtLast->text();
    s.CostShow = chkCostShow->isChecked() ? 1 : 0;
    s.CostSend = chkCostSend->isChecked() ? 1 : 0;
    s.InputShow = chkInputShow->isChecked() ? 1 : 0;
    s.InputSend = chkInputSend->isChecked() ? 1 : 0;
    // On failure the window stays open with its entries, and the clerk can try again.
    if (!WriteSmsSettings(folder, s)) {
        ui::showMessage(QStringLiteral("短信设置保存失败"), this);
        return;
    }
    accept();
}
