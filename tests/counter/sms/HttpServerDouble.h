/*
 * Bytes arriving on a connection are gathered per socket until a whole request is there. It is
 * then stored in requests, and its answer is taken from script or, once that is empty, from
 * defaultAnswer. Nothing here blocks: reading and answering hang on socket and timer signals, so a
 * request moves on only while the thread's events run. A connection carries one request and is
 * closed after it, so a test fills script before the call and reads requests afterwards.
 */
#pragma once
// A web service on loopback for the SMS tests: records every request and
// gives each the next answer of its script (status and body, a delay, or a
// closed connection). Lives in the test's thread; the waits of the code under
// test run that thread's events.

#include <QByteArray>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <deque>
#include <map>
#include <vector>

namespace testsupport {

class HttpServerDouble {
public:
    struct Request {
        QByteArray method, path, contentType, body;
    };
    struct Answer {
        int status = 200;
        QByteArray body;
        int delayMs = 0;
        bool hangUp = false; // close without answering
    };

    HttpServerDouble()
    {
        // Port 0 lets the system pick a free port, so several doubles can live side by side;
        // listening starts here, so url() is usable at once.
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection())
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { read(s); });
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

    std::vector<Request> requests;
    std::deque<Answer> script; // empty: 200 with an empty body
    Answer defaultAnswer;

private:
    void read(QTcpSocket* s)
    {
        QByteArray& buf = buffers_[s];
        buf += s->readAll();
        const qsizetype end = buf.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> head = buf.left(end).split('\n');
        Request r;
        const QList<QByteArray> first = head.value(0).trimmed().split(' ');
        r.method = first.value(0);
        r.path = first.value(1);
        qsizetype length = 0;
        for (const QByteArray& line : head) {
            const qsizetype colon = line.indexOf(':');
            const QByteArray name = line.left(colon).trimmed().toLower();
            if (name == "content-length")
                length = line.mid(colon + 1).trimmed().toLongLong();
            else if (name == "content-type")
                r.contentType = line.mid(colon + 1).trimmed();
        }
        // A request may come in several pieces. With the blank line at 100 and a Content-Length of
        // 20, nothing is recorded until 124 bytes are there.
        if (buf.size() < end + 4 + length)
            return;
        r.body = buf.mid(end + 4, length);
        buffers_.erase(s);
        requests.push_back(r);
        Answer a = defaultAnswer;
        if (!script.empty()) {
            a = script.front();
            script.pop_front();
        }
        // Turns null if the socket is deleted before a delayed answer is due; the reply then does
        // nothing.
        QPointer<QTcpSocket> socket(s);
        auto reply = [socket, a] {
            if (!socket)
                return;
            if (!a.hangUp)
                socket->write("HTTP/1.1 " + QByteArray::number(a.status) +
                              " X\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
                              QByteArray::number(a.body.size()) + "\r\nConnection: close\r\n\r\n" + a.body);
            socket->disconnectFromHost();
        };
        if (a.delayMs > 0)
            QTimer::singleShot(a.delayMs, s, reply);
        else
            reply();
    }

    QTcpServer server_;
    std::map<QTcpSocket*, QByteArray> buffers_;
};

} // namespace testsupport
