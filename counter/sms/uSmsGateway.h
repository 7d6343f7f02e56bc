#pragma once
// Sending one short message: through the SMS library (channel 0) or one of
// the two SMS web services (channel 1: "/webservice.asmx/mt", any other:
// "/submitdata/service.asmx/g_Submit"). Nothing here touches a window, so
// the sending runs on a worker thread; the caller shows the texts returned.

#include "counter/sms/uSmsSettings.h"

#include <memory>

namespace sms {
class SmsLibrary;
}

struct TSmsResult {
    enum Kind { Sent, Refused, Unreachable } kind = Sent;
    QString message; // what the clerk is told; empty when sent

    bool sent() const { return kind == Sent; }
};

class TSmsSender {
public:
    explicit TSmsSender(TSmsSettings settings);
    ~TSmsSender();
    TSmsSender(const TSmsSender&) = delete;
    TSmsSender& operator=(const TSmsSender&) = delete;

    const TSmsSettings& Settings() const { return s_; }

    // One message through the channel of MsgIndex; the library channel
    // connects first when it is not connected.
    TSmsResult Send(const QString& mobile, const QString& text);

    // The SMS library. ConnectSms: false with *error ("连接短信服务器失败！",
    // or why the library is missing). SendSms sends the text unchanged.
    bool ConnectSms(QString* error);
    TSmsResult SendSms(const QString& mobile, const QString& text);
    void DisconnectSms();
    // Messages left on the account; false with *error when not connected.
    bool MessagesLeft(int* left, QString* error);

    // One message through the web service of MsgIndex: the greeting
    // "尊敬的客户:", the text and the company signature.
    TSmsResult SendSmsByGateway(const QString& mobile, const QString& text);
    // The services' own answers: the second service's text ("" when no
    // usable answer came, "-999" for an empty one); the first service's "1"
    // (sent) or "-1", with *transportError set when it could not be reached.
    QString SubmitSmsSecondGateway(const QString& user, const QString& pwdDigest, const QString& mobile,
                                   const QString& message, QString* transportError = nullptr);
    QString SubmitSmsFirstGateway(const QString& user, const QString& password, const QString& mobile,
                                  const QString& message, QString* transportError);

    static QString SmsErrorText(const QString& code);
    // MD5 of the text's GBK bytes, 32 upper-case hexadecimal digits.
    static QString Md5Hex(const QString& text);

private:
    TSmsSettings s_;
    std::unique_ptr<sms::SmsLibrary> lib_;
    int handle_ = -1;
};
