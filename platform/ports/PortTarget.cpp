#include "platform/ports/PortTarget.h"

#include "platform/fdio/FdWrite.h"
#include "platform/offthread/OffThread.h"
#include "platform/serial/SerialPort.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpSocket>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace ports {

namespace {

const QLatin1String kTcp("tcp://");
const QLatin1String kFile("file:");

Result sendTcp(const QString& hostPort, const QByteArray& bytes, int timeoutMs)
{
    QString host = hostPort;
    int port = kRawTcpPort;
    const qsizetype colon = hostPort.lastIndexOf(u':');
    if (colon > 0) {
        bool ok = false;
        const int p = hostPort.mid(colon + 1).toInt(&ok);
        if (!ok || p <= 0 || p > 65535)
            return {false, QStringLiteral("%1: bad port").arg(hostPort)};
        host = hostPort.left(colon);
        port = p;
    }
    QTcpSocket socket;
    socket.connectToHost(host, quint16(port));
    if (!socket.waitForConnected(timeoutMs))
        return {false, QStringLiteral("%1: %2").arg(hostPort, socket.errorString())};
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 n = socket.write(bytes.constData() + written, bytes.size() - written);
        if (n < 0)
            return {false, QStringLiteral("%1: %2").arg(hostPort, socket.errorString())};
        written += n;
        if (!socket.waitForBytesWritten(timeoutMs) && socket.bytesToWrite() > 0)
            return {false, QStringLiteral("%1: %2").arg(hostPort, socket.errorString())};
    }
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return {true, {}};
}

Result sendFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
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
    return candidates.isEmpty() ? QString() : candidates.first();
}

Result writeTarget(const QString& target, const QByteArray& bytes, int timeoutMs)
{
    Result r;
    offthread::run([&] { r = writeNow(target, bytes, timeoutMs); });
    return r;
}

} // namespace ports
