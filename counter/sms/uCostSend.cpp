/*
 * Lets the clerk edit a notice and its phone numbers, then sends the text to each number. The mode
 * picks which stored flag the check box shows and changes. Sending checks the input first, does
 * the gateway work through offthread::run, and shows the collected problems in one message
 * afterwards.
 */
#include "counter/sms/uCostSend.h"

#include "counter/core/uDatabase.h"
#include "counter/core/uSysConfig.h"
#include "counter/sms/uSmsGateway.h"
#include "platform/offthread/OffThread.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

TfrmCostSend::TfrmCostSend(QWidget* owner, int mode, const QString& text, const QString& mobile)
    : QDialog(owner), mode_(mode)
{
    setWindowTitle(QStringLiteral("短信发送"));
    memText = new QPlainTextEdit(text, this);
    memMobile = new QPlainTextEdit(mobile, this);
    chkAuto = new QCheckBox(QStringLiteral("自动提示"), this);
    btnSend = new QPushButton(QStringLiteral("发送"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("短信内容"), this), 0, 0, Qt::AlignTop);
    grid->addWidget(memText, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("电话号码"), this), 1, 0, Qt::AlignTop);
    grid->addWidget(memMobile, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chkAuto);
    buttons->addStretch();
    buttons->addWidget(btnSend);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 2, 0, 1, 2);
    // clicked fires on the user's action and not on setChecked, so setting the box from the
    // configuration below doesn't write the flags back.
    connect(chkAuto, &QCheckBox::clicked, this, &TfrmCostSend::chkAutoClick);
    connect(btnSend, &QPushButton::clicked, this, &TfrmCostSend::btnSendClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    int costShow = 0, costSend = 0, inputSend = 0, inputShow = 0;
    TConfig(folder()).ReadSmsFlags(costShow, costSend, inputSend, inputShow);
    // Mode 0 uses inputShow, any other mode costShow; chkAutoClick must make the same choice.
    chkAuto->setChecked((mode_ == 0 ? inputShow : costShow) == 1);
}

QString TfrmCostSend::folder() const { return dmDatabase ? dmDatabase->ProgramFolder() : QString(); }

void TfrmCostSend::chkAutoClick()
{
    TConfig config(folder());
    int costShow = 0, costSend = 0, inputSend = 0, inputShow = 0;
    // The four flags are written together, so the stored ones are read afresh and one is replaced;
    // otherwise the other three would be overwritten with zeros.
    config.ReadSmsFlags(costShow, costSend, inputSend, inputShow);
    (mode_ == 0 ? inputShow : costShow) = chkAuto->isChecked() ? 1 : 0;
    config.WriteSmsFlags(costShow, costSend, inputSend, inputShow);
}

void TfrmCostSend::btnSendClick()
{
    const QString text = memText->toPlainText();
    if (text.isEmpty()) {
        ui::showMessage(QStringLiteral("请输入要发送的内容"), this);
        return;
    }
    QStringList mobiles;
    // One number a line: blank lines are dropped and surrounding spaces cut, so a trailing line
    // break doesn't count as a number.
    for (const QString& line : memMobile->toPlainText().split(u'\n'))
        if (!line.trimmed().isEmpty())
            mobiles << line.trimmed();
    if (mobiles.isEmpty()) {
        ui::showMessage(QStringLiteral("请输入要发送的电话号码"), this);
        return;
    }
    bool connected = true;
    QStringList problems;
    // The lambda fills `connected` and `problems` by reference and both are read right after, so
    // the run has to be finished when this call returns. Message boxes wait until then, outside
    // the lambda.
    offthread::run([&] {
        TSmsSender sender(ReadSmsSettings(folder()));
        QString error;
        // Only the MsgIndex 0 setting connects beforehand; if that fails, no number is tried.
        if (sender.Settings().MsgIndex == 0 && !sender.ConnectSms(&error)) {
            connected = false;
            problems << error;
            return;
        }
        for (const QString& mobile : mobiles) {
            const TSmsResult r = sender.Send(mobile, text);
            // A refused number doesn't stop the loop; the others are still sent and this one is
            // listed with its reason.
            if (!r.sent())
                problems << mobile + QStringLiteral(" ") + r.message;
        }
    });
    if (!problems.isEmpty())
        ui::showMessage(problems.join(u'\n'), this);
    // A failed connection keeps the dialog open with its text for another try. Once sending has
    // started the dialog closes, even if some numbers were refused.
    if (connected)
        accept();
}
