/*
 * Sends bytes to a target given as text, opening and closing the connection within each call, so
 * no link is kept between calls. resolveTarget turns a port name into a target; writeTarget passes
 * it through offthread::run to writeNow, which tells by its form whether it is a device, a TCP
 * printer or a file. isDeviceFile makes the same distinction for callers, so a new form of target
 * has to be added to both. Failures come back as text in the Result.
 */
#include "platform/ports/PortTarget.h"

#include "platform/fdio/FdWrite.h"
#include "platform/offthread/OffThread.h"
#include "platform/serial/SerialPort.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ports {

namespace {

const QLatin1String kTcp("tcp://");
const QLatin1String kFile("file:");

// A socket connected to one of the host's addresses within the time left, or
// -1 with the cause in err.
int connectWithin(const QString& host, int port, std::chrono::steady_clock::time_point deadline, int& err,
                  QString& cause)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found);
    if (rc != 0) {
        cause = QString::fromLocal8Bit(::gai_strerror(rc));
        return -1;
    }
    err = ECONNREFUSED;
    int fd = -1;
    for (const addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        // Non-blocking, so that connect returns at once and the wait below can end at the
        // deadline.
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            err = errno;
            continue;
        }
        int result = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
        // An interrupted connect goes on in the background, so EINTR waits for its outcome just as
        // EINPROGRESS does. An interrupted poll also comes back here, and the time left is worked
        // out anew.
        while (result == EINPROGRESS || result == EINTR) {
            // The deadline covers all addresses together: if the first uses up the time, a later
            // one succeeds only if it connects immediately.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                result = ETIMEDOUT;
                break;
            }
            pollfd p{fd, POLLOUT, 0};
            const int ready = ::poll(&p, 1, int(left.count()));
            if (ready < 0) {
                result = errno;
                continue;
            }
            if (ready == 0)
                continue;
            socklen_t len = sizeof result;
            // Being writable only means the attempt is over. SO_ERROR tells how it went and
            // replaces EINPROGRESS in result, 0 meaning connected, which ends the loop.
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &result, &len) != 0)
                result = errno;
        }
        if (result != 0) {
            err = result;
            ::close(fd);
            // Sends the loop on to the next address; when all fail, err holds the cause from the
            // last one.
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    return fd;
}

Result sendTcp(const QString& hostPort, const QByteArray& bytes, int timeoutMs)
{
    QString host = hostPort;
    int port = kRawTcpPort;
    // The last colon splits off the port: printer:9101 gives host printer and port 9101, while
    // plain printer keeps kRawTcpPort.
    const qsizetype colon = hostPort.lastIndexOf(u':');
    if (colon > 0) {
        bool ok = false;
        const int p = hostPort.mid(colon + 1).toInt(&ok);
        // The pattern in isHostPort accepts any five digits, so a port such as 99999 gets this far
        // and is refused here.
        if (!ok || p <= 0 || p > 65535)
            return {false, QStringLiteral("%1: bad port").arg(hostPort)};
        host = hostPort.left(colon);
        port = p;
    }
    const auto timeout = std::chrono::milliseconds(timeoutMs);
    int err = 0;
    QString cause;
    const int fd = connectWithin(host, port, std::chrono::steady_clock::now() + timeout, err, cause);
    if (fd < 0)
        return {false, cause.isEmpty() ? fdio::systemError(hostPort, err) : hostPort + QStringLiteral(": ") + cause};
    Result r{true, {}};
    // Sending is given the full timeout again, not what connecting left of it.
    if (const int e = fdio::sendAll(fd, bytes, timeout))
        r = {false, fdio::systemError(hostPort, e)};
    // What was written still goes out after the close; the printer's end of
    // the link is not waited for.
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
    return r;
}

Result sendFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // Appending puts each job after the earlier ones. The flush brings out a failure, such as a
    // full disk, while it can still be reported.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append) || f.write(bytes) != bytes.size() || !f.flush())
        return {false, QStringLiteral("%1: %2").arg(path, f.errorString())};
    return {true, {}};
}

Result sendDevice(const QString& device, const QByteArray& bytes, int timeoutMs)
{
    const QByteArray path = QFile::encodeName(device);
    // No O_CREAT: a missing device must fail, not leave a plain file behind.
    const int fd = ::open(path.constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {false, fdio::systemError(device, errno)};
    Result r{true, {}};
    if (const int err = fdio::writeAll(fd, bytes, std::chrono::milliseconds(timeoutMs)))
        r = {false, fdio::systemError(device, err)};
    // An error from close counts only when the write went well; otherwise the earlier cause
    // stands.
    if (::close(fd) != 0 && r.ok)
        r = {false, fdio::systemError(device, errno)};
    return r;
}

bool isHostPort(const QString& target)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9.-]+:[0-9]{1,5}$"));
    return re.match(target).hasMatch();
}

Result writeNow(const QString& target, const QByteArray& bytes, int timeoutMs)
{
    if (target.isEmpty())
        return {false, QStringLiteral("no device for this port")};
    if (isDeviceFile(target))
        return sendDevice(target, bytes, timeoutMs);
    if (target.startsWith(kTcp))
        return sendTcp(target.mid(kTcp.size()), bytes, timeoutMs);
    if (target.startsWith(kFile))
        return sendFile(target.mid(kFile.size()), bytes);
    // Only host:port without a prefix comes this far; isDeviceFile took everything else.
    return sendTcp(target, bytes, timeoutMs);
}

} // namespace

bool isDeviceFile(const QString& target)
{
    return !target.startsWith(kTcp) && !target.startsWith(kFile) && !isHostPort(target);
}

QStringList defaultDevices(const QString& port)
{
    static const QRegularExpression re(QStringLiteral("^(LPT|COM)([1-9][0-9]?)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(port.trimmed());
    if (!m.hasMatch())
        return {};
    const int index = m.captured(2).toInt() - 1;
    // LPT1 has index 0 and gives /dev/usb/lp0, then /dev/lp0. The order matters: resolveTarget
    // takes the first that exists.
    if (m.captured(1).compare(QLatin1String("LPT"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("/dev/usb/lp%1").arg(index), QStringLiteral("/dev/lp%1").arg(index)};
    return serial::comDevices(index);
}

QString resolveTarget(const QString& port, const QString& configured)
{
    if (!configured.trimmed().isEmpty())
        return configured.trimmed();
    const QStringList candidates = defaultDevices(port);
    for (const QString& d : candidates)
        if (QFileInfo::exists(d))
            return d;
    // With no device present the first candidate is still returned, so the later error can name
    // it; an unknown port name gives an empty target, which writeNow refuses.
    return candidates.isEmpty() ? QString() : candidates.first();
}

Result writeTarget(const QString& target, const QByteArray& bytes, int timeoutMs)
{
    Result r;
    offthread::run([&] { r = writeNow(target, bytes, timeoutMs); });
    return r;
}

} // namespace ports
