#pragma once
// One form POST to an SMS web service, waited for in the calling thread (any
// thread: each call has its own network access), with a time-out.

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace sms {

struct HttpAnswer {
    bool transportOk = false; // a response arrived (whatever its status)
    int status = 0;           // the HTTP status
    QByteArray body;
    QString error; // why no response arrived: refused, time-out, TLS
};

// POSTs body as "application/x-www-form-urlencoded" to url (http or https)
// and waits at most timeoutMs for the whole answer.
HttpAnswer PostForm(const QUrl& url, const QByteArray& body, int timeoutMs);

} // namespace sms
