/*
 * Sends one message through the loaded SMS library or by an HTTP form post, chosen by MsgIndex.
 * The library path keeps a connection handle between calls and opens it on first need. The web
 * path reduces each service's answer to a short code, which SendSmsByGateway then judges for both
 * services. Both paths end in a TSmsResult that tells a refused message from a service that could
 * not be reached. The destructor closes a connection still open.
 */
#include "counter/sms/uSmsGateway.h"

#include "counter/core/uDatabaseHelpers.h"
#include "platform/sms/HttpPost.h"
#include "platform/sms/SmsLibrary.h"
#include "platform/text/Gbk.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QUrl>

namespace {

const char* const kSecondPath = "/webservice.asmx/mt";
const char* const kFirstPath = "/submitdata/service.asmx/g_Submit";

// Joins a configured address and a service path. Outer blanks and trailing slashes go first, so
// "host/" and "host" lead to the same URL. An empty address gives an empty QUrl, which both
// callers test before posting.
QUrl serviceUrl(const QString& base, const char* path)
{
    QString b = base.trimmed();
    while (b.endsWith(u'/'))
        b.chop(1);
    return b.isEmpty() ? QUrl() : QUrl(b + QLatin1String(path));
}

TSmsResult refused(const QString& text) { return {TSmsResult::Refused, QStringLiteral("发送失败:") + text}; }

} // namespace

TSmsSender::TSmsSender(TSmsSettings settings) : s_(std::move(settings)) {}

TSmsSender::~TSmsSender() { DisconnectSms(); }

TSmsResult TSmsSender::Send(const QString& mobile, const QString& text)
{
    if (s_.MsgIndex != 0)
        return SendSmsByGateway(mobile, text);
    QString error;
    // A negative handle means not connected. The handle stays open after a send, so a run of many
    // messages through one sender connects once.
    if (handle_ < 0 && !ConnectSms(&error))
        return {TSmsResult::Unreachable, error};
    return SendSms(mobile, text);
}

bool TSmsSender::ConnectSms(QString* error)
{
    // lib_ is set only after a successful load: a failed load is tried again on the next call, and
    // a reconnect reuses the library already loaded.
    if (!lib_) {
        auto lib = std::make_unique<sms::SmsLibrary>();
        if (!lib->Load(s_.Library, error))
            return false;
        lib_ = std::move(lib);
    }
    handle_ = lib_->Connect(s_.MsgHost, s_.MsgSrvID, s_.MsgUser, s_.Password);
    if (handle_ < 0) {
        // DisconnectSms skips a negative handle, so a failed connect has to be closed here.
        lib_->Disconnect();
        *error = QStringLiteral("连接短信服务器失败！");
        return false;
    }
    return true;
}

TSmsResult TSmsSender::SendSms(const QString& mobile, const QString& text)
{
    if (!lib_ || handle_ < 0)
        return {TSmsResult::Unreachable, QStringLiteral("连接短信服务器失败！")};
    const int result = lib_->Send(mobile, text);
    // Only a negative result is a refusal; its number becomes the reason shown.
    if (result < 0)
        return refused(QString::number(result));
    return {};
}

void TSmsSender::DisconnectSms()
{
    if (lib_ && handle_ >= 0)
        lib_->Disconnect();
    // Makes a second call do nothing, while the library stays loaded for a later connect.
    handle_ = -1;
}

bool TSmsSender::MessagesLeft(int* left, QString* error)
{
    if (!lib_ || handle_ < 0) {
        *error = QStringLiteral("连接短信服务器失败！");
        return false;
    }
    *left = lib_->MessagesLeft(handle_);
    return true;
}

TSmsResult TSmsSender::SendSmsByGateway(const QString& mobile, const QString& text)
{
    const QString message = QStringLiteral("尊敬的客户:") + text + s_.MsgLast;
    QString transportError;
    QString answer;
    if (s_.MsgIndex == 1)
        answer = SubmitSmsSecondGateway(s_.MsgUser, Md5Hex(s_.MsgUser + s_.Password), mobile, message, &transportError);
    else
        answer = SubmitSmsFirstGateway(s_.MsgUser, s_.Password, mobile, message, &transportError);
    // The transport error is tested first, because the answer is empty in that case and would
    // otherwise be reported as invalid.
    if (!transportError.isEmpty())
        return {TSmsResult::Unreachable, QStringLiteral("发送失败:") + transportError};
    // A minus sign anywhere marks an error code: "-4" is looked up and refused with its text.
    if (answer.contains(u'-'))
        return refused(SmsErrorText(answer));
    // A service that took the message answers with a number (its message id,
    // or the first service's "1"); nothing else, an empty answer or a page of
    // another kind, is ever taken for "sent".
    static const QRegularExpression accepted(QStringLiteral("^[0-9]+$"));
    if (!accepted.match(answer).hasMatch())
        return refused(QStringLiteral("短信服务应答无效"));
    return {};
}

QString TSmsSender::SubmitSmsSecondGateway(const QString& user, const QString& pwdDigest, const QString& mobile,
                                           const QString& message, QString* transportError)
{
    const QUrl url = serviceUrl(s_.WebService1, kSecondPath);
    if (url.isEmpty()) {
        if (transportError)
            *transportError = QStringLiteral("未设置短信服务地址");
        return {};
    }
    const QString body = QStringLiteral("sn=") + UrlEncode(user) + QStringLiteral("&pwd=") + UrlEncode(pwdDigest) +
                         QStringLiteral("&mobile=") + UrlEncode(mobile) + QStringLiteral("&content=") +
                         UrlEncode(message) + QStringLiteral("&ext=&stime=&rrid=");
    const sms::HttpAnswer a = sms::PostForm(url, body.toLatin1(), s_.TimeoutMs);
    if (!a.transportOk) {
        if (transportError)
            *transportError = a.error;
        return {};
    }
    // A status outside 2xx gives an empty answer without a transport error, so the caller reports
    // an invalid answer, not an unreachable service.
    if (a.status < 200 || a.status > 299)
        return {};
    // The minus sign leads an empty body into the error-code branch of SendSmsByGateway, apart
    // from the "" of an unusable answer.
    if (a.body.isEmpty())
        return QStringLiteral("-999");
    // The value is taken from the second line. Splitting at CR leaves the LF of a CR LF pair at
    // the start of that piece; the wrapper's tags are removed and trimmed() drops the LF, which
    // leaves for instance 123.
    const QStringList lines = QString::fromUtf8(a.body).split(u'\r');
    if (lines.size() < 2)
        return {};
    static const QRegularExpression wrapper(QStringLiteral("<string[^>]*>|</string>"),
                                            QRegularExpression::CaseInsensitiveOption);
    return QString(lines[1]).remove(wrapper).trimmed();
}

QString TSmsSender::SubmitSmsFirstGateway(const QString& user, const QString& password, const QString& mobile,
                                          const QString& message, QString* transportError)
{
    const QUrl url = serviceUrl(s_.WebService2, kFirstPath);
    if (url.isEmpty()) {
        *transportError = QStringLiteral("未设置短信服务地址");
        return {};
    }
    const QString body = QStringLiteral("sname=") + UrlEncodeBytes(user.toUtf8()) + QStringLiteral("&spwd=") +
                         UrlEncodeBytes(password.toUtf8()) + QStringLiteral("&scorpid=&sprdid=1012812&sdst=") +
                         UrlEncodeBytes(mobile.toUtf8()) + QStringLiteral("&smsg=") + UrlEncodeBytes(message.toUtf8());
    const sms::HttpAnswer a = sms::PostForm(url, body.toLatin1(), s_.TimeoutMs);
    if (!a.transportOk) {
        *transportError = a.error;
        return {};
    }
    const QString text = QString::fromUtf8(a.body);
    const qsizetype open = text.indexOf(QLatin1String("<State>"));
    const qsizetype close = text.indexOf(QLatin1String("</State>"));
    // A missing closing tag is caught by close < open, since close is then -1 and open at least 0.
    if (a.status < 200 || a.status > 299 || open < 0 || close < open)
        return QStringLiteral("-1");
    // 7 is the length of the opening tag, so the slice holds just what stands between the tags. A
    // state of 0 becomes "1", which passes the caller's digits test; any other becomes "-1".
    return text.mid(open + 7, close - open - 7).trimmed() == u"0" ? QStringLiteral("1") : QStringLiteral("-1");
}

// Compares the whole code with the table. A code not listed, such as "-999", gives an empty text,
// and the message is then the prefix alone.
QString TSmsSender::SmsErrorText(const QString& code)
{
    static const std::pair<const char*, const char*> texts[] = {
        {"-2", "帐号/密码不正确"}, {"-3", "重复登陆"},     {"-4", "余额不足"},   {"-5", "数据格式错误"},
        {"-6", "参数有误"},        {"-7", "流量控制错误"}, {"-8", "数据库错误"}, {"-9", "序列号状态错误"},
    };
    for (const auto& [c, t] : texts)
        if (code == QLatin1String(c))
            return QString::fromUtf8(t);
    return {};
}

QString TSmsSender::Md5Hex(const QString& text)
{
    // The encoding is part of the result: non-ASCII text hashed as UTF-8 would give another
    // digest.
    return QString::fromLatin1(
        QCryptographicHash::hash(gbk::fromUnicode(text), QCryptographicHash::Md5).toHex().toUpper());
}
