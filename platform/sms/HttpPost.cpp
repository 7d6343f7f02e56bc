/*
 * Forwards a form POST to a separately loaded module, so Qt's network library is loaded only once
 * a message is sent. Module path and entry point are settled on the first call and reused by later
 * ones.
 */
#include "platform/sms/HttpPost.h"

#include "platform/ondemand/OnDemand.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace sms {

namespace {

// The module beside the program, else where the build put it.
QByteArray modulePath()
{
    // applicationDirPath needs an application object; without one the build path is used.
    if (QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/" SMS_HTTP_MODULE_NAME);
        if (QFileInfo::exists(beside))
            return QFile::encodeName(beside);
    }
    return QByteArrayLiteral(SMS_HTTP_MODULE_PATH);
}

} // namespace

HttpAnswer PostForm(const QUrl& url, const QByteArray& body, int timeoutMs)
{
    using Post = void (*)(const QUrl&, const QByteArray&, int, HttpAnswer&);
    static const QByteArray path = modulePath();
    static const auto post = reinterpret_cast<Post>(ondemand::function(path.constData(), "sms_http_post_form"));
    HttpAnswer a;
    post(url, body, timeoutMs, a);
    return a;
}

} // namespace sms
