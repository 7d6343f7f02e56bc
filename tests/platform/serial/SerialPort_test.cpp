/*
 * Tests the way from a port index to a device path, and the real and recording ports behind
 * serial::createPort. Paths are looked up in a temporary port folder whose links stand for COM
 * ports. A pseudo-terminal plays the device: the port writes to its slave side while the test
 * reads what arrives or inspects the line settings. The last test uses CapturePorts, which records
 * opens, writes and closes and can be told to fail.
 */
#include "platform/serial/CapturePort.h"
#include "platform/serial/SerialPort.h"
#include "tests/support/PseudoTerminal.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Points the port folder at a temporary folder for the test's lifetime.
class PortFolder {
public:
    PortFolder() { serial::setPortFolder(dir_.path()); }
    // An empty folder removes the override, so later tests fall back to the environment or the
    // default. This runs before dir_ is destroyed, so the setting never names a deleted folder.
    ~PortFolder() { serial::setPortFolder({}); }
    // Makes COM<n+1> a link to target.
    bool link(int port, const QString& target)
    {
        // The target need not exist, which the dangling link test uses. A second link for the same
        // port would fail, as QFile::link doesn't replace an existing name.
        return QFile::link(target, QDir(dir_.path()).filePath(serial::portName(port)));
    }
    QString path(int port) const { return QDir(dir_.path()).filePath(serial::portName(port)); }

private:
    QTemporaryDir dir_;
};

// Indexes count from zero and names from one, so index 7 is COM8. A negative index has neither a
// name nor a device.
TEST(SerialPortPaths, IndexesNameComPortsAndLinksInThePortFolderWin)
{
    EXPECT_EQ(serial::portName(0), QStringLiteral("COM1"));
    EXPECT_EQ(serial::portName(7), QStringLiteral("COM8"));
    EXPECT_TRUE(serial::portName(-1).isEmpty());
    EXPECT_TRUE(serial::devicePath(-1).isEmpty());

    // The fallback has to be checked while the folder is still empty, because the link made next
    // takes its place.
    PortFolder folder;
    // Without a link: the machine's first serial port or USB adapter.
    EXPECT_TRUE(serial::devicePath(2) == QStringLiteral("/dev/ttyS2") ||
                serial::devicePath(2) == QStringLiteral("/dev/ttyUSB2"))
        << serial::devicePath(2).toStdString();

    ASSERT_TRUE(folder.link(2, QStringLiteral("/dev/null")));
    EXPECT_EQ(serial::devicePath(2), folder.path(2));
    // A dangling link is still the port's device, so that opening it names it.
    ASSERT_TRUE(folder.link(3, QStringLiteral("/nonexistent/tty")));
    EXPECT_EQ(serial::devicePath(3), folder.path(3));
}

TEST(SerialPortPaths, EnvironmentNamesTheFolderUnlessOneIsSet)
{
    // The variable belongs to the whole process. The folder set in code wins over it, and both
    // have to be cleared before the default shows, which also leaves nothing behind for other
    // tests.
    qputenv(serial::kPortFolderVariable, "/srv/ports");
    EXPECT_EQ(serial::portFolder(), QStringLiteral("/srv/ports"));
    serial::setPortFolder(QStringLiteral("/elsewhere"));
    EXPECT_EQ(serial::portFolder(), QStringLiteral("/elsewhere"));
    serial::setPortFolder({});
    qunsetenv(serial::kPortFolderVariable);
    EXPECT_EQ(serial::portFolder(), QString::fromLatin1(serial::kDefaultPortFolder));
}

TEST(SerialDevicePort, OpensByIndexInRawModeAndWritesEveryByteUnchanged)
{
    testsupport::PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    PortFolder folder;
    ASSERT_TRUE(folder.link(0, pty.slavePath()));

    std::unique_ptr<serial::Port> port = serial::createPort();
    ASSERT_TRUE(port->openPort(0, 9600)) << port->errorString().toStdString();
    EXPECT_TRUE(port->isOpen());

    // Line ends and control bytes must pass untranslated.
    const QByteArray bytes("\x1B\x51\x41\x0A\x0D\x00\xFF\x0C", 8);
    // The array was built with its length of 8, since it holds a NUL byte that would otherwise end
    // it. With output processing on, a terminal would typically turn the line feed into carriage
    // return and line feed, so the reader would get more than was sent.
    ASSERT_TRUE(port->write(bytes, 1000ms)) << port->errorString().toStdString();
    EXPECT_EQ(pty.read(bytes.size()), bytes);

    // The line is set up as 9600 8N1 without flow control.
    const int fd = ::open(pty.slavePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios tio{};
    // Line settings belong to the terminal and not to one descriptor, so a second open of the
    // slave shows what openPort has set.
    ASSERT_EQ(::tcgetattr(fd, &tio), 0);
    ::close(fd);
    EXPECT_EQ(::cfgetospeed(&tio), speed_t(B9600));
    // The character size is a field of several bits, so it is masked out and compared as a whole.
    // The next check wants three single flags clear: no parity, one stop bit and no hardware flow
    // control.
    EXPECT_EQ(tio.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
    EXPECT_EQ(tio.c_oflag & OPOST, tcflag_t(0));

    EXPECT_TRUE(port->close());
    EXPECT_FALSE(port->isOpen());
    EXPECT_FALSE(port->write("x", 100ms));
}

TEST(SerialDevicePort, OpenFailuresLeaveThePortClosedWithAReason)
{
    testsupport::PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    QTemporaryDir dir;
    const QString plainFile = QDir(dir.path()).filePath(QStringLiteral("plain"));
    QFile f(plainFile);
    // The file has to exist, so that the refusal comes from its not being a terminal and not from
    // its being absent.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    struct Case {
        const char* name;
        QString device;
        int baud;
        // Text the error must contain, such as the device path or the baud rate. It is empty for
        // the case without a device; every string contains the empty one, so there only the check
        // for a non-empty error counts.
        QString inError;
    } cases[] = {
        {"missing device", QDir(dir.path()).filePath(QStringLiteral("ttyS9")), 9600, QStringLiteral("ttyS9")},
        {"not a terminal", plainFile, 9600, plainFile},
        {"unsupported baud", pty.slavePath(), 1234, QStringLiteral("1234")},
        {"no device", QString(), 9600, QString()},
    };
    for (const Case& c : cases) {
        // A new port for each case, so no error text or open state carries over from the one
        // before.
        std::unique_ptr<serial::Port> port = serial::createPort();
        EXPECT_FALSE(port->open(c.device, c.baud)) << c.name;
        EXPECT_FALSE(port->isOpen()) << c.name;
        EXPECT_FALSE(port->errorString().isEmpty()) << c.name;
        EXPECT_TRUE(port->errorString().contains(c.inError)) << c.name << ": " << port->errorString().toStdString();
    }
    // Opening must never leave a file behind where the device was missing.
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("ttyS9"))));
}

TEST(SerialDevicePort, WritesFailWhenTheDeviceGoesAwayOrStopsTakingBytes)
{
    {
        testsupport::PseudoTerminal pty;
        ASSERT_TRUE(pty.ok());
        std::unique_ptr<serial::Port> port = serial::createPort();
        ASSERT_TRUE(port->open(pty.slavePath(), 2400));
        // Hung up only after the open has succeeded, so the failure shows up in the write.
        pty.hangUp();
        EXPECT_FALSE(port->write("12.50", 500ms));
        EXPECT_FALSE(port->errorString().isEmpty());
    }
    {
        // Nobody reads the master: the terminal's buffer fills and the write
        // gives up at its time-out instead of hanging the counter.
        testsupport::PseudoTerminal pty;
        ASSERT_TRUE(pty.ok());
        std::unique_ptr<serial::Port> port = serial::createPort();
        ASSERT_TRUE(port->open(pty.slavePath(), 115200));
        // 4 << 20 is 4194304 bytes, far more than a terminal buffers, so the write can't finish
        // unread.
        EXPECT_FALSE(port->write(QByteArray(4 << 20, 'x'), 200ms));
        // Looks for the time-out's own message, to tell it from a device error.
        EXPECT_TRUE(port->errorString().contains(QStringLiteral("限定时间内没有接收数据"))) << port->errorString().toStdString();
    }
}

TEST(SerialCapture, RecordsOpensWritesAndClosesAndFailsOnRequest)
{
    // In place before createPort, so the port made next records its calls here and /dev/ttyS0 need
    // not exist.
    serial::CapturePorts capture;
    std::unique_ptr<serial::Port> port = serial::createPort();
    ASSERT_TRUE(port->open(QStringLiteral("/dev/ttyS0"), 2400));
    ASSERT_TRUE(port->write("\x0C", 100ms));
    ASSERT_TRUE(port->write("AB", 100ms));
    EXPECT_TRUE(port->close());
    ASSERT_EQ(capture.opens.size(), 1u);
    EXPECT_EQ(capture.opens[0].device, QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(capture.opens[0].baud, 2400);
    // Both writes come back joined in order. The expected literal is split because \x0CAB would be
    // read as one long hex escape.
    EXPECT_EQ(capture.written(QStringLiteral("/dev/ttyS0")), QByteArray("\x0C"
                                                                        "AB"));
    EXPECT_EQ(capture.closes, 1);

    capture.failOpen = true;
    EXPECT_FALSE(port->open(QStringLiteral("/dev/ttyS0"), 2400));
    // Open failures are switched off again, so that the next open succeeds and the write is what
    // fails.
    capture.failOpen = false;
    capture.failWith = QStringLiteral("device gone");
    ASSERT_TRUE(port->open(QStringLiteral("/dev/ttyS0"), 2400));
    EXPECT_FALSE(port->write("x", 100ms));
    EXPECT_EQ(port->errorString(), QStringLiteral("device gone"));
    // Still the two writes from the start: the failed one is not recorded.
    EXPECT_EQ(capture.writes.size(), 2u);
}

} // namespace
