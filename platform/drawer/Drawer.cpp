#include "platform/drawer/Drawer.h"

#include "platform/fdio/FdWrite.h"
#include "platform/serial/SerialPort.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace drawer {

namespace {

// A printer that is switched off or out of paper stops taking bytes; the
// counter must not hang on it.
constexpr int kWriteTimeoutMs = 3000;
const QLatin1String kFile("file:");

using fdio::systemError;

class DeviceDrawer final : public Drawer {
public:
    Result send(const QString& device, const QByteArray& bytes) override
    {
        if (device.isEmpty())
            return {false, QStringLiteral("no device for this port")};
        if (device.startsWith(kFile)) {
            QFile f(device.mid(kFile.size()));
            if (!f.open(QIODevice::WriteOnly | QIODevice::Append) || f.write(bytes) != bytes.size() || !f.flush())
                return {false, QStringLiteral("%1: %2").arg(f.fileName(), f.errorString())};
            return {true, {}};
        }
        const QByteArray path = QFile::encodeName(device);
        // No O_CREAT: a missing device must fail, not leave a plain file behind.
        const int fd = ::open(path.constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return {false, systemError(device, errno)};
        Result r{true, {}};
        if (const int err = fdio::writeAll(fd, bytes, std::chrono::milliseconds(kWriteTimeoutMs)))
            r = {false, systemError(device, err)};
        if (::close(fd) != 0 && r.ok)
            r = {false, systemError(device, errno)};
        return r;
    }
};

DeviceDrawer deviceDrawer;
Drawer* installed = &deviceDrawer;

} // namespace

QByteArray pulseBytes() { return QByteArray("\x1B\x70\x00\x3C\xFF", 5); }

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

QString anchorFileTarget(const QString& target, const QString& folder)
{
    if (!target.startsWith(kFile) || QDir::isAbsolutePath(target.mid(kFile.size())))
        return target;
    return kFile + QDir(folder).filePath(target.mid(kFile.size()));
}

QString resolveDevice(const QString& port, const QString& configuredDevice)
{
    if (!configuredDevice.trimmed().isEmpty())
        return configuredDevice.trimmed();
    const QStringList candidates = defaultDevices(port);
    for (const QString& d : candidates)
        if (QFileInfo::exists(d))
            return d;
    return candidates.isEmpty() ? QString() : candidates.first();
}

Drawer& current() { return *installed; }

void install(Drawer* drawer) { installed = drawer ? drawer : &deviceDrawer; }

Result kick(const QString& port, const QString& configuredDevice)
{
    const QString device = resolveDevice(port, configuredDevice);
    if (device.isEmpty())
        return {false, QStringLiteral("unknown port %1").arg(port)};
    return current().send(device, pulseBytes());
}

} // namespace drawer
