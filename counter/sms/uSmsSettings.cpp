/*
 * Gathers the SMS settings from the installation's file and from TConfig into one struct, and
 * writes back the TConfig part. The password is the one value converted on the way: opened on
 * reading, protected on writing. The installation's own values are only read here.
 */
#include "counter/sms/uSmsSettings.h"

#include "counter/core/uDatabase.h"
#include "counter/core/uInstallSettings.h"
#include "counter/core/uSysConfig.h"
#include "platform/ini/IniFile.h"
#include "platform/secret/Secret.h"

#include <stdexcept>

TSmsSettings ReadSmsSettings(const QString& folder, bool* passwordError)
{
    TSmsSettings s;
    const TIniFile install(folder + QString::fromLatin1(TInstallSettings::kFileName));
    const QString section = QStringLiteral("Sms");
    // The struct's initial values serve as defaults, so a missing key keeps them.
    s.ScrambleKey = install.ReadString(section, QStringLiteral("ScrambleKey"), s.ScrambleKey);
    s.Library = install.ReadString(section, QStringLiteral("Library"), s.Library);
    s.WebService1 = install.ReadString(section, QStringLiteral("WebService1"), s.WebService1);
    s.WebService2 = install.ReadString(section, QStringLiteral("WebService2"), s.WebService2);
    s.TimeoutMs = install.ReadInteger(section, QStringLiteral("TimeoutMs"), s.TimeoutMs);
    if (s.TimeoutMs <= 0)
        s.TimeoutMs = 60000;

    TConfig config(folder);
    TConfigRec rec;
    config.ReadSmsSettings(rec);
    config.ReadSmsFlags(s.CostShow, s.CostSend, s.InputSend, s.InputShow);
    s.MsgHost = rec.MsgHost;
    s.MsgSrvID = rec.MsgSrvID;
    s.MsgUser = rec.MsgUser;
    s.MsgFirst = rec.MsgFirst;
    s.MsgLast = rec.MsgLast;
    s.MsgIndex = rec.MsgIndex;
    bool bad = false;
    // An empty stored value takes neither branch: it means no password and is no error.
    if (secret::IsProtected(rec.MsgPsw)) {
        bad = !secret::Unprotect(folder, rec.MsgPsw, &s.Password);
    } else if (!rec.MsgPsw.isEmpty()) {
        try { // the scrambled form of older installs
            s.Password = TdmDatabase::UnscrambleText(rec.MsgPsw, s.ScrambleKey);
        } catch (const std::exception&) {
            bad = true;
        }
    }
    // Drops whatever a failed step left behind, so callers see an empty password.
    if (bad)
        s.Password.clear();
    if (passwordError)
        *passwordError = bad;
    return s;
}

bool WriteSmsSettings(const QString& folder, const TSmsSettings& s)
{
    TConfigRec rec;
    rec.MsgHost = s.MsgHost;
    rec.MsgSrvID = s.MsgSrvID;
    rec.MsgUser = s.MsgUser;
    rec.MsgIndex = s.MsgIndex;
    // Done before any write, so a failure here leaves the stored settings as they were.
    if (!s.Password.isEmpty() && !secret::Protect(folder, s.Password, &rec.MsgPsw))
        return false;
    TConfig config(folder);
    // The && stops at the first failed write; parts written before it stay.
    return config.WriteSmsSettings(rec) && config.WriteSmsTexts(s.MsgFirst, s.MsgLast) &&
           config.WriteSmsFlags(s.CostShow, s.CostSend, s.InputSend, s.InputShow);
}
