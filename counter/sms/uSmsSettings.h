#pragma once
// The SMS settings as the sending routines use them: config.ini [Sms] with
// the password in the clear in memory only, and the installation's own SMS
// settings from install.ini [Sms]:
//
//   ScrambleKey   key of the password scrambling of older installs ("QK")
//   Library       file of the SMS library of channel 0 ("libsmssdk.so")
//   WebService1   address of the service of channel 1 ("http://host[:port]")
//   WebService2   address of the service of the other channels
//   TimeoutMs     longest wait for one answer of a service (60000)
//
// The password is kept in config.ini in the protected form; a scrambled
// value that an older install wrote is still read.

#include <QString>

struct TSmsSettings {
    QString MsgHost;
    int MsgSrvID = 0;
    QString MsgUser;
    QString Password; // in the clear; never shown, logged or prefilled
    QString MsgFirst;
    QString MsgLast;
    int MsgIndex = 0;
    int CostShow = 0, CostSend = 0, InputSend = 0, InputShow = 0;

    QString ScrambleKey = QStringLiteral("QK");
    QString Library = QStringLiteral("libsmssdk.so");
    QString WebService1, WebService2;
    int TimeoutMs = 60000;
};

// Reads every setting of the program folder (with its trailing separator).
// A stored password that can be neither decrypted nor unscrambled reads as
// empty and sets *passwordError.
TSmsSettings ReadSmsSettings(const QString& folder, bool* passwordError = nullptr);
// Writes the channel, server, account and password (protected; empty stays
// empty), then MsgFirst and MsgLast, then the four notice switches. False
// when a file could not be written.
bool WriteSmsSettings(const QString& folder, const TSmsSettings& s);
