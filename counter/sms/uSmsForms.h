#pragma once
// The SMS feature in the counter: card notices through the data module's
// NotifyBySms, and the main window's SMS settings, daily reminders and
// birthday group SMS.

// Installs the notice sender and registers the openers.
void RegisterSmsForms();

// What NotifyBySms does (mode 0 top-up, 1 spending): the notice dialog when
// its show switch is on, else a send through the channel of [Sms] MsgIndex
// when its send switch is on, else nothing.
class QString;
void NotifyBySmsNow(const QString& text, const QString& mobile, int mode);
