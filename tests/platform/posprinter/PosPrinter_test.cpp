/*
 * Checks where print jobs go and that their bytes arrive intact. Port names and configured targets
 * are resolved first, then jobs are sent through the current sink to a file, to a loopback TCP
 * server and to a missing device. The label printer is held to the same rules for names and
 * missing devices.
 */
#include "platform/labelprinter/LabelPrinter.h"
#include "platform/posprinter/PosPrinter.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(PrinterPorts, NamesMapToTargets)
{
    struct Case {
        const char* port;
        const char* configured;
        QString want;
    } cases[] = {
        {"LPT1", " tcp://printer:9100 ", QStringLiteral("tcp://printer:9100")},
        {"LPT1", "/dev/usb/lp3", QStringLiteral("/dev/usb/lp3")},
        {"PRN", "", QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(posprinter::resolveTarget(QString::fromLatin1(c.port), QString::fromLatin1(c.configured)), c.want)
            << c.port;
    // USB ports count from one and device files from zero, so USB2 is lp1; a configured device
    // overrides the name.
    EXPECT_EQ(labelprinter::resolveDevice(QStringLiteral("USB2"), {}), QStringLiteral("/dev/usb/lp1"));
    EXPECT_EQ(labelprinter::resolveDevice(QStringLiteral("USB1"), QStringLiteral("/dev/x")), QStringLiteral("/dev/x"));
}

TEST(PrinterPorts, JobsReachFilesTcpPrintersAndFailOnMissingDevices)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out.bin"));
    posprinter::Sink& sink = posprinter::current();
    ASSERT_TRUE(sink.send(QStringLiteral("file:") + file, "AB").ok);
    // The second job is appended, which is why the file ends up as ABC and not C.
    ASSERT_TRUE(sink.send(QStringLiteral("file:") + file, "C").ok);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("ABC"));

    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QByteArray job(5000, '\x1b');
    const posprinter::Result r = sink.send(QStringLiteral("127.0.0.1:%1").arg(server.serverPort()), job);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // The job is written off this thread while its event loop runs: the
    // server may have taken the connection already.
    ASSERT_TRUE(server.hasPendingConnections() || server.waitForNewConnection(3000));
    QTcpSocket* peer = server.nextPendingConnection();
    // What arrived while the job was written is in the buffer already.
    QByteArray got = peer->readAll();
    // TCP keeps no job boundaries, so the 5000 bytes may come in several pieces; a wait of 3
    // seconds without data ends the loop.
    while (got.size() < job.size() && peer->waitForReadyRead(3000))
        got += peer->readAll();
    EXPECT_EQ(got, job);

    const posprinter::Result missing = sink.send(dir.filePath(QStringLiteral("no-such-printer")), "x");
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.error.contains(QStringLiteral("no-such-printer")));
    // A plain path is never created, or a job for an absent printer would vanish into an ordinary
    // file.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("no-such-printer"))));
    EXPECT_FALSE(labelprinter::current().open(dir.filePath(QStringLiteral("no-such-printer")), 0).ok);
}

} // namespace
