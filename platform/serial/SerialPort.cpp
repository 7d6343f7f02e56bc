/*
 * Maps port indexes to device files and drives those devices through termios and poll. A caller
 * gets a port from createPort, opens it by index or path, and then writes, reads and closes. The
 * index goes through devicePath, which prefers a link in the port folder to the system's own
 * device names. An installed factory and a folder override are process-wide state, and the factory
 * affects only ports created after it is set.
 */
#include "platform/serial/SerialPort.h"

#include "platform/fdio/FdWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace serial {

namespace {

// A static inside the function exists from its first use, whatever the order in which other files
// initialise their globals.
QString& folderOverride()
{
    static QString folder;
    return folder;
}

PortFactory& factory()
{
    static PortFactory f;
    return f;
}

// B0 marks an unsupported rate. It must not reach the line settings, where it means hang up.
speed_t speedOf(int baud)
{
    switch (baud) {
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B0;
    }
}

using fdio::systemError;

class DevicePort final : public Port {
public:
    ~DevicePort() override { close(); }

    bool open(const QString& device, int baud) override
    {
        close();
        error_.clear();
        const speed_t speed = speedOf(baud);
        if (speed == B0)
            return fail(QStringLiteral("%1: unsupported baud rate %2").arg(device).arg(baud));
        if (device.isEmpty())
            return fail(QStringLiteral("no device for this port"));
        // Non-blocking: opening a port must not wait for a carrier, and writes
        // wait through poll with their own time-out.
        const QByteArray path = QFile::encodeName(device);
        const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return fail(systemError(device, errno));
        termios tio{};
        if (::tcgetattr(fd, &tio) != 0) {
            // Saved first, because close may overwrite errno.
            const int err = errno;
            ::close(fd);
            return fail(systemError(device, err));
        }
        ::cfmakeraw(&tio);
        // cfmakeraw does not touch the stop bits or hardware flow control, so they are cleared
        // here. CLOCAL ignores the modem control lines and CREAD turns the receiver on.
        tio.c_cflag &= ~tcflag_t(CSTOPB | PARENB | CSIZE | CRTSCTS);
        tio.c_cflag |= CS8 | CLOCAL | CREAD;
        tio.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
        ::cfsetispeed(&tio, speed);
        ::cfsetospeed(&tio, speed);
        if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
            const int err = errno;
            ::close(fd);
            return fail(systemError(device, err));
        }
        // Set only after the line is fully configured, so isOpen is never true for a half-prepared
        // device.
        fd_ = fd;
        device_ = device;
        return true;
    }

    bool write(const QByteArray& bytes, std::chrono::milliseconds timeout) override
    {
        if (fd_ < 0)
            return fail(QStringLiteral("port not open"));
        if (const int err = fdio::writeAll(fd_, bytes, timeout))
            return fail(systemError(device_, err));
        return true;
    }

    QByteArray read(qsizetype maxBytes, std::chrono::milliseconds wait) override
    {
        const int fd = fd_;
        if (fd < 0 || maxBytes <= 0)
            return {};
        pollfd p{fd, POLLIN, 0};
        // Zero is the time-out and a negative result an error, a signal included. A hang-up
        // without waiting data also returns empty.
        if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0 || !(p.revents & POLLIN))
            return {};
        QByteArray bytes(maxBytes, '\0');
        const ssize_t n = ::read(fd, bytes.data(), static_cast<size_t>(maxBytes));
        if (n <= 0)
            return {};
        // The buffer was made maxBytes long; asking for 64 and receiving 10 must return 10 bytes,
        // not zero padding.
        bytes.truncate(n);
        return bytes;
    }

    bool close() override
    {
        if (fd_ < 0)
            return true;
        const int rc = ::close(fd_);
        const int err = errno;
        // Forgotten whatever close returned: Linux releases the descriptor even on an error, and
        // closing the number again could hit a file opened since. For the same reason EINTR counts
        // as closed.
        fd_ = -1;
        if (rc != 0 && err != EINTR)
            return fail(systemError(device_, err));
        return true;
    }

    bool isOpen() const override { return fd_ >= 0; }
    QString errorString() const override { return error_; }

private:
    bool fail(const QString& text)
    {
        error_ = text;
        return false;
    }

    int fd_ = -1;
    QString device_;
    QString error_;
};

} // namespace

QString portFolder()
{
    if (!folderOverride().isEmpty())
        return folderOverride();
    // A variable that is set but empty is treated like an unset one.
    const QString env = qEnvironmentVariable(kPortFolderVariable);
    return env.isEmpty() ? QString::fromLatin1(kDefaultPortFolder) : env;
}

void setPortFolder(const QString& folder) { folderOverride() = folder; }

QString portName(int port) { return port < 0 ? QString() : QStringLiteral("COM%1").arg(port + 1); }

QStringList comDevices(int port)
{
    return {QStringLiteral("/dev/ttyS%1").arg(port), QStringLiteral("/dev/ttyUSB%1").arg(port)};
}

QString devicePath(int port)
{
    if (port < 0)
        return {};
    // A link that leads nowhere still wins, so that the error names it.
    const QString link = QDir(portFolder()).filePath(portName(port));
    // exists follows a link and is false when the target is missing; isSymLink catches that case.
    const QFileInfo linkInfo(link);
    if (linkInfo.exists() || linkInfo.isSymLink())
        return link;
    const QStringList candidates = comDevices(port);
    for (const QString& d : candidates)
        if (QFileInfo::exists(d))
            return d;
    // With neither device present, index 1 gives /dev/ttyS1, so the later open fails with a
    // concrete name in its error.
    return candidates.first();
}

QStringList availablePorts(int count)
{
    QStringList names;
    for (int port = 0; port < count; ++port) {
        // Follows links too, so a link whose target is unplugged is not listed.
        if (QFileInfo::exists(devicePath(port)))
            names << portName(port);
    }
    return names;
}

QByteArray Port::read(qsizetype, std::chrono::milliseconds) { return {}; }

bool Port::openPort(int port, int baud)
{
    // A negative index gives an empty path, which the device port refuses in open.
    const QString device = devicePath(port);
    return open(device, baud);
}

std::unique_ptr<Port> createPort()
{
    if (factory())
        return factory()();
    return std::make_unique<DevicePort>();
}

void installFactory(PortFactory f) { factory() = std::move(f); }

bool isSupportedBaud(int baud) { return speedOf(baud) != B0; }

} // namespace serial
