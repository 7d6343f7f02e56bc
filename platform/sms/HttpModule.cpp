#include "platform/sms/HttpPost.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

// The network side of sms::PostForm, in a module of its own: Qt's network
// library and what it loads cost every start of the counter several
// milliseconds, and only a shop that sends SMS uses them.

namespace {

sms::HttpAnswer postForm(const QUrl& url, const QByteArray& body, int timeoutMs)
{
    sms::HttpAnswer a;
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        a.error = QStringLiteral("短信服务地址无效");
        return a;
    }
    QNetworkAccessManager net;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = net.post(request, body);
    QEventLoop loop;
    QTimer guard; // the whole exchange, not only a silent link
    guard.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&guard, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    guard.start(timeoutMs);
    if (!reply->isFinished())
        loop.exec();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && !timedOut) {
        a.transportOk = true;
        a.status = status.toInt();
        a.body = reply->readAll();
    } else {
        a.error = timedOut || reply->error() == QNetworkReply::OperationCanceledError
                      ? QStringLiteral("短信服务无响应(超时)")
                      : reply->errorString();
    }
    delete reply;
    return a;
}

} // namespace

extern "C" Q_DECL_EXPORT void sms_http_post_form(const QUrl& url, const QByteArray& body, int timeoutMs,
                                                 sms::HttpAnswer& answer)
{
    answer = postForm(url, body, timeoutMs);
}
