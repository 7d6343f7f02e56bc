/*
 * Connects the SMS feature to the counter. Registration hands the data module a notice function
 * and gives the form registry three openers. A notice reads the settings, then either opens a
 * modal dialog or sends on a worker thread and reports only a failure. The group opener copies the
 * birthday list into the send dialog before showing it.
 */
#include "counter/sms/uSmsForms.h"

#include "counter/core/uDatabase.h"
#include "counter/core/uFormRegistry.h"
#include "counter/core/uMain.h"
#include "counter/core/uRights.h"
#include "counter/sms/uCostSend.h"
#include "counter/sms/uDayRemind.h"
#include "counter/sms/uSmsGateway.h"
#include "counter/sms/uSmsSend.h"
#include "counter/sms/usmsSet.h"
#include "platform/offthread/OffThread.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QStandardItemModel>

#include <memory>

void NotifyBySmsNow(const QString& text, const QString& mobile, int mode)
{
    if (!dmDatabase)
        return;
    const QString folder = dmDatabase->ProgramFolder();
    // Read anew for every notice, so switches saved in the settings window apply to the next one.
    const TSmsSettings s = ReadSmsSettings(folder);
    // Each mode has its own pair of switches: mode 1 with CostShow 0 and CostSend 1 skips the
    // dialog and sends. A mode other than 0 and 1 does nothing.
    const bool show = (mode == 0 && s.InputShow == 1) || (mode == 1 && s.CostShow == 1);
    const bool send = (mode == 0 && s.InputSend == 1) || (mode == 1 && s.CostSend == 1);
    if (show) {
        TfrmCostSend form(nullptr, mode, text, mobile);
        ui::execModal(form);
        return;
    }
    if (!send)
        return;
    // The sale goes on (receipt, drawer) without waiting for the service;
    // a failure is told when its answer comes.
    auto result = std::make_shared<TSmsResult>();
    // Both lambdas share the result and the first copies its inputs, because this function returns
    // before the answer comes.
    offthread::start(
        [s, mobile, text, result] {
            TSmsSender sender(s);
            *result = sender.Send(mobile, text);
        },
        qApp, [result] {
            if (!result->sent())
                ui::showMessage(QStringLiteral("短信发送失败：") + result->message);
        });
}

void RegisterSmsForms()
{
    TdmDatabase::SetSmsNotifier(NotifyBySmsNow);
    forms::Register("acSmsSet", [](QWidget* owner) {
        OpenFormWithRight<TfrmSmsSet>(owner, FunctionNo::SystemSettings, QStringLiteral("短信设置"));
    });
    forms::Register("acAlarm", [](QWidget* owner) {
        OpenFormWithRight<TfrmDayRemind>(owner, FunctionNo::DailyReminders, QStringLiteral("每日提醒"));
    });
    // The main window's birthday list, sent to as a group.
    forms::Register("groupSms", [](QWidget* owner) {
        TfrmSmsSend form(owner);
        if (auto* main = qobject_cast<TfrmMain*>(owner); main && main->birthdays)
            for (int r = 0; r < main->birthdays->rowCount(); ++r) {
                form.Names << main->birthdays->item(r, 0)->text();
                form.Mobiles << main->birthdays->item(r, 3)->text();
            }
        // showEvent fills the grid only when this is 1, so it is set before the dialog opens.
        form.FillFlag = 1;
        ui::execModal(form);
    });
}
