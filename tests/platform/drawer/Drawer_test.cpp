/*
 * Checks how a drawer pulse gets from a port name to its destination. A name such as LPT1 is
 * resolved to a device, a configured target taking precedence, and kick() then writes one fixed
 * command there. The tests run kick() against temporary files, a loopback TCP listener and an
 * installed CaptureDrawer, and compare what arrives with pulseBytes(). A plain path has to exist
 * already, while a file: target is created or appended to.
 */
#include "platform/drawer/CaptureDrawer.h"
#include "platform/drawer/Drawer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The bytes are spelled out here because the other tests compare against pulseBytes() itself and
// would still pass if the command changed.
TEST(DrawerPulse, IsTheFiveBytePulseCommand) { EXPECT_EQ(drawer::pulseBytes(), QByteArray::fromHex("1b70003cff")); }

TEST(DrawerPorts, PortNamesMapToDeviceFiles)
{
    // Port numbers count from one and device files from zero, so COM10 gives ttyS9 and ttyUSB9.
    // LPT0 has no device below lp0 and yields an empty list, as do unknown names and paths. Case
    // and surrounding blanks do not matter.
    struct Case {
        const char* port;
        QStringList devices;
    } cases[] = {
        {"LPT1", {"/dev/usb/lp0", "/dev/lp0"}},
        {"lpt2", {"/dev/usb/lp1", "/dev/lp1"}},
        {" COM1 ", {"/dev/ttyS0", "/dev/ttyUSB0"}},
        {"COM10", {"/dev/ttyS9", "/dev/ttyUSB9"}},
        {"LPT0", {}},
        {"PRN", {}},
        {"", {}},
        {"/etc/passwd", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(drawer::defaultDevices(QString::fromLatin1(c.port)), c.devices) << c.port;
}

TEST(DrawerPorts, ConfiguredDeviceWinsAndUnknownPortsResolveToNothing)
{
    EXPECT_EQ(drawer::resolveDevice(QStringLiteral("LPT1"), QStringLiteral(" /dev/usb/lp3 ")),
              QStringLiteral("/dev/usb/lp3"));
    EXPECT_TRUE(drawer::resolveDevice(QStringLiteral("PRN"), QString()).isEmpty());
    // Without a configured device the name resolves to one of its defaults.
    EXPECT_TRUE(drawer::defaultDevices(QStringLiteral("LPT1"))
                    .contains(drawer::resolveDevice(QStringLiteral("LPT1"), QString())));
}

TEST(DrawerDevice, WritesThePulseToAnExistingDeviceFile)
{
    QTemporaryDir dir;
    const QString device = QDir(dir.path()).filePath(QStringLiteral("lp0"));
    QFile f(device);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    const drawer::Result r = drawer::kick(QStringLiteral("LPT1"), device);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), drawer::pulseBytes());
}

TEST(DrawerDevice, AFileTargetTakesEveryPulseAfterWhatItHolds)
{
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("pos-printer.bin"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("receipt");
    f.close();
    for (int i = 0; i < 2; ++i) {
        const drawer::Result r = drawer::kick(QStringLiteral("LPT2"), QStringLiteral("file:") + file);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The old content stays in front: 7 bytes of receipt plus two pulses of 5 make 17 bytes.
    EXPECT_EQ(f.readAll(), "receipt" + drawer::pulseBytes() + drawer::pulseBytes());

    // A relative file: path is joined to the base folder; an absolute one, a device path and an
    // empty target come back unchanged.
    struct Case {
        const char *target, *anchored;
    } cases[] = {
        {"file:printouts/x.bin", "file:/shop/printouts/x.bin"},
        {"file:/var/x.bin", "file:/var/x.bin"},
        {"/dev/usb/lp0", "/dev/usb/lp0"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(drawer::anchorFileTarget(QString::fromLatin1(c.target), QStringLiteral("/shop")),
                  QString::fromLatin1(c.anchored))
            << c.target;
}

TEST(DrawerDevice, MissingDeviceFailsWithItsNameAndCreatesNoFile)
{
    QTemporaryDir dir;
    const QString device = QDir(dir.path()).filePath(QStringLiteral("lp0"));
    const drawer::Result r = drawer::kick(QStringLiteral("LPT1"), device);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(device)) << r.error.toStdString();
    // A file created here would swallow the pulse and make a missing device look like a success.
    EXPECT_FALSE(QFile::exists(device));
}

// The drawer takes the same port mappings as receipts: a raw TCP printer
// and a file. The TCP printer is answered on this thread while the pulse is
// written from the worker.
TEST(DrawerDevice, PortMappedToATcpPrinterOrAFileGetsThePulse)
{
    QTcpServer printer;
    ASSERT_TRUE(printer.listen(QHostAddress::LocalHost, 0));
    QByteArray received;
    QObject::connect(&printer, &QTcpServer::newConnection, [&] {
        QTcpSocket* s = printer.nextPendingConnection();
        QObject::connect(s, &QTcpSocket::readyRead, [&received, s] { received += s->readAll(); });
    });
    const drawer::Result tcp =
        drawer::kick(QStringLiteral("LPT1"), QStringLiteral("tcp://127.0.0.1:%1").arg(printer.serverPort()));
    EXPECT_TRUE(tcp.ok) << tcp.error.toStdString();
    // A successful kick() does not mean that this thread has read the bytes yet, so events are
    // pumped for at most 50 rounds of up to 20 ms, about one second.
    for (int i = 0; i < 50 && received.size() < drawer::pulseBytes().size(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(received, drawer::pulseBytes());

    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("drawer.bin"));
    // The file does not exist beforehand here: a file: target is created by its first pulse.
    const drawer::Result written = drawer::kick(QStringLiteral("LPT1"), QStringLiteral("file:") + file);
    EXPECT_TRUE(written.ok) << written.error.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), drawer::pulseBytes());
}

TEST(DrawerCapture, RecordsWritesOrFailsThemWhileInstalled)
{
    {
        drawer::CaptureDrawer capture;
        EXPECT_TRUE(drawer::kick(QStringLiteral("LPT1"), QStringLiteral("/dev/x")).ok);
        ASSERT_EQ(capture.writes.size(), 1u);
        EXPECT_EQ(capture.writes[0].device, QStringLiteral("/dev/x"));
        EXPECT_EQ(capture.writes[0].bytes, drawer::pulseBytes());

        // PRN resolves to no device, so kick() fails without reaching the capture and the count
        // stays at 1.
        const drawer::Result unknown = drawer::kick(QStringLiteral("PRN"));
        EXPECT_FALSE(unknown.ok);
        EXPECT_EQ(capture.writes.size(), 1u);

        capture.failWith = QStringLiteral("offline");
        const drawer::Result failed = drawer::kick(QStringLiteral("LPT1"), QStringLiteral("/dev/x"));
        EXPECT_FALSE(failed.ok);
        EXPECT_EQ(failed.error, QStringLiteral("offline"));
    }
    // Leaving the block destroyed the capture, so current() must be some other drawer again; the
    // cast yields null for one that is no CaptureDrawer.
    EXPECT_EQ(dynamic_cast<drawer::CaptureDrawer*>(&drawer::current()), nullptr);
}

} // namespace
