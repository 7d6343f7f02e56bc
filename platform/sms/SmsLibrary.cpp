/*
 * Calls a vendor SMS library through four functions looked up at run time, passing text as GBK.
 * Load must have returned true before any other method is called, since they use the resolved
 * pointers without checking them.
 */
#include "platform/sms/SmsLibrary.h"

#include "platform/text/Gbk.h"

#include <QLibrary>

namespace sms {

SmsLibrary::SmsLibrary() = default;
SmsLibrary::~SmsLibrary() = default; // the library stays loaded: the process may still hold its threads

bool SmsLibrary::Load(const QString& file, QString* error)
{
    lib_ = std::make_unique<QLibrary>(file);
    if (!lib_->load()) {
        *error = QStringLiteral("找不到短信库%1").arg(file);
        return false;
    }
    connect_ = reinterpret_cast<ConnectFn>(lib_->resolve("Sms_Connect"));
    send_ = reinterpret_cast<SendFn>(lib_->resolve("Sms_Send"));
    disconnect_ = reinterpret_cast<DisconnectFn>(lib_->resolve("Sms_DisConnect"));
    left_ = reinterpret_cast<LeftFn>(lib_->resolve("Sms_KYSms"));
    // All four are required, so a library lacking one is refused here rather than failing at a
    // later call.
    if (!connect_ || !send_ || !disconnect_ || !left_) {
        *error = QStringLiteral("短信库%1不完整").arg(file);
        return false;
    }
    return true;
}

int SmsLibrary::Connect(const QString& host, int serviceId, const QString& user, const QString& password)
{
    // The converted strings are temporaries that live until the call returns, so their pointers
    // are valid only during it.
    return connect_(gbk::fromUnicode(host).constData(), serviceId, gbk::fromUnicode(user).constData(),
                    gbk::fromUnicode(password).constData(), 100, 0);
}

int SmsLibrary::Send(const QString& mobile, const QString& message)
{
    // Send reports through this out parameter; it stays 0 if the library does not write to it.
    int result = 0;
    send_(gbk::fromUnicode(mobile).constData(), gbk::fromUnicode(message).constData(), &result);
    return result;
}

void SmsLibrary::Disconnect() { disconnect_(); }

int SmsLibrary::MessagesLeft(int handle) { return left_(handle); }

} // namespace sms
