/*
 * Checks garment labels at two levels. The LabelPrinter tests set up a TLabelPrints by hand, open
 * it, print sample labels and compare the bytes a capture port recorded, or the text of a PDF for
 * the queue kind. The GarmentLabelsTest cases go through the data module, which follows the label
 * settings in poscfg.ini and prints one label per garment, with the pauses recorded instead of
 * waited out. Two of them swap the capture port for the real writer, so the bytes pass through a
 * pipe, a socket or a file, and then put it back.
 */
#include "counter/core/uDatabase.h"
#include "counter/devices/uSysLabelPrint.h"
#include "counter/tables/uSystSal_RecDetl.h"
#include "platform/ini/IniFile.h"
#include "platform/labelprinter/CaptureLabelPort.h"
#include "platform/printers/Printers.h"
#include "tests/support/DataModuleFixture.h"
#include "tests/support/HandledWhileRunning.h"
#include "tests/support/Golden.h"
#include "tests/support/PdfText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// With barcode false only the Barcode field is empty. TagNo keeps its text, so the two variants
// have the same printed lines and differ only in the bars and the line positions.
TLabelPrint sampleLabel(bool barcode)
{
    TLabelPrint l;
    l.Barcode = barcode ? QStringLiteral("A01") : QString();
    l.TakeDate = QStringLiteral("取衣时间:2026-03-08");
    l.Service = QStringLiteral("洗衣工艺:干洗");
    l.Count = QStringLiteral("件数:2 挂12");
    l.TagNo = QStringLiteral("A01");
    l.Name = QStringLiteral("衣服名称:大衣");
    return l;
}

// The y of every BITMAP command of a label, in order.
std::vector<int> bitmapTops(const QByteArray& job)
{
    std::vector<int> tops;
    static const QRegularExpression re(QStringLiteral("BITMAP (\\d+),(\\d+),"));
    // Latin-1 turns each byte into exactly one character, so the binary picture data between the
    // commands cannot upset the search. "BITMAP 20,132," yields 132, the second number.
    auto it = re.globalMatch(QString::fromLatin1(job));
    while (it.hasNext())
        tops.push_back(it.next().captured(2).toInt());
    return tops;
}

TEST(LabelPrinter, EachRawKindSendsTheGoldenLabelToItsPort)
{
    // ComPort counts from 0, so 0 means COM1. Address selects the parallel port, 888 for LPT1 and
    // 632 for LPT2; the serial and USB rows carry 888 too and show that it has no effect there. A
    // baud rate is expected at the port only for the serial kind.
    struct Case {
        const char* name;
        int kind, comPort, baud, address;
        const char* port;
        int openedBaud;
    } cases[] = {
        {"parallel 888", 0, 0, 0, 888, "LPT1", 0},
        {"parallel 632", 0, 0, 0, 632, "LPT2", 0},
        {"serial COM1", 1, 0, 19200, 888, "COM1", 19200},
        {"usb", 2, 0, 0, 888, "USB1", 0},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so the recorded opens, writes and closes start from nothing. It
        // has to exist before OpenPort is called.
        labelprinter::CaptureLabelPort port;
        TLabelPrints p;
        p.ComType = c.kind;
        p.ComPort = c.comPort;
        p.Baud = c.baud;
        p.Address = c.address;
        ASSERT_EQ(p.OpenPort(), kLabelOk) << c.name;
        ASSERT_EQ(p.PrintLabel(sampleLabel(true)), kLabelOk) << c.name;
        ASSERT_EQ(port.opens.size(), 1u) << c.name;
        EXPECT_EQ(port.opens[0].device, labelprinter::resolveDevice(QString::fromLatin1(c.port), {})) << c.name;
        EXPECT_EQ(port.opens[0].baud, c.openedBaud) << c.name;
        // The whole label goes out in a single write, which lets the next line compare it as one
        // piece.
        ASSERT_EQ(port.writes.size(), 1u);
        // One golden file serves every case: the label's bytes do not depend on the kind of port.
        testsupport::expectGolden(QStringLiteral(GOLDEN_DIR), QStringLiteral("label_tspl.bin"), port.writes[0]);
        p.ClosePort();
        EXPECT_EQ(port.closes, 1) << c.name;
    }
}

TEST(LabelPrinter, LinesMoveUpWithoutABarcode)
{
    labelprinter::CaptureLabelPort port;
    TLabelPrints p;
    ASSERT_EQ(p.OpenPort(), kLabelOk);
    p.PrintLabel(sampleLabel(true));
    p.PrintLabel(sampleLabel(false));
    ASSERT_EQ(port.writes.size(), 2u);
    // y 30: name, tag number, count, service, date.
    EXPECT_EQ(bitmapTops(port.writes[0]), (std::vector<int>{132, 174, 248, 290, 342}));
    EXPECT_EQ(bitmapTops(port.writes[1]), (std::vector<int>{30, 72, 146, 188, 240}));
    EXPECT_TRUE(port.writes[0].contains("BARCODE 20,30,\"128\",40,0,0,2,4,\"A01\""));
    EXPECT_FALSE(port.writes[1].contains("BARCODE"));
}

TEST(LabelPrinter, TheLabelIsAsLongAsThePaperLengthSays)
{
    // The length is converted at 8 dots to the millimetre, so 260 dots are 32.5 mm and 480 are 60
    // mm. The width stays at 50 mm, and a whole number is written without decimals.
    struct Case {
        int paperLength; // dots
        const char* size;
    } cases[] = {{260, "SIZE 50 mm,32.5 mm\r\n"}, {240, "SIZE 50 mm,30 mm\r\n"}, {480, "SIZE 50 mm,60 mm\r\n"}};
    for (const Case& c : cases) {
        labelprinter::CaptureLabelPort port;
        TLabelPrints p;
        p.PaperLength = c.paperLength;
        ASSERT_EQ(p.OpenPort(), kLabelOk);
        ASSERT_EQ(p.PrintLabel(sampleLabel(true)), kLabelOk);
        ASSERT_EQ(port.writes.size(), 1u);
        EXPECT_TRUE(port.writes[0].startsWith(c.size)) << c.paperLength << ": " << port.writes[0].left(30).toStdString();
    }
}

TEST(LabelPrinter, QueueKindPrintsAPage)
{
    QTemporaryDir dir;
    printers::setPdfFolderForTest(dir.path());
    TLabelPrints p;
    p.ComType = 3;
    p.DriverName = QStringLiteral("pdf:") + dir.path();
    p.PaperLength = 400; // stock long enough for every line
    ASSERT_EQ(p.OpenPort(), kLabelOk);
    ASSERT_EQ(p.PrintLabel(sampleLabel(true)), kLabelOk);
    const QString text = testsupport::pdfText(printers::lastPdfFile()).simplified();
    // The folder setting is process-wide and the text has been read by now. Left in place, it
    // would point later tests at a directory that is deleted with this one.
    printers::setPdfFolderForTest({});
    for (const char* want : {"衣服名称:大衣", "A01", "件数:2 挂12", "洗衣工艺:干洗", "取衣时间:2026-03-08"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(want))) << want << " in " << text.toStdString();
    // An unknown queue is already refused on opening, before any label is printed.
    p.DriverName = QStringLiteral("no-such-queue");
    EXPECT_EQ(p.OpenPort(), kLabelFailed);
}

// Runs the data module's label printing on a shop with three garments of one order. The capture
// port belongs to the fixture, so its counts add up over all calls within a test.
class GarmentLabelsTest : public testsupport::ShopDataModuleTest {
protected:
    // Kind 1 with port 0 is COM1. The first test looks for the 9600 baud at the opened port, which
    // shows that these settings were used. With the barcode on, the text lines sit at their lower
    // positions.
    void prepareFolder() override
    {
        TIniFile ini(shop().folder() + QStringLiteral("/poscfg.ini"));
        ini.WriteInteger("Label", "IsPrintLabel", 1);
        ini.WriteInteger("Label", "ComType", 1);
        ini.WriteInteger("Label", "ComPort", 0);
        ini.WriteInteger("Label", "Baud", 9600);
        ini.WriteInteger("Label", "IsBarcode", 1);
        ini.WriteInteger("Label", "HookNo", 1);
    }
    void SetUp() override
    {
        ShopDataModuleTest::SetUp();
        // A skip or a fatal failure in the base class only returns from its SetUp, so it must be
        // asked for here before the data module is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        savedPause = TdmDatabase::LabelPause;
        // Notes the milliseconds and returns at once, so the tests run without delay and can count
        // the pauses. The hook is static and shared by all data modules, hence the saved value.
        TdmDatabase::LabelPause = [this](int ms) { pauses.push_back(ms); };
        details = std::make_unique<counter::TtSal_RecDetl>(dm->adoCnn);
        for (int i = 1; i <= 3; ++i) {
            auto r = std::make_unique<counter::TtSal_RecDetlRec>();
            r->sDocNo = QStringLiteral("A0001");
            r->sSeqNo = QStringLiteral("A0001-%1").arg(i);
            r->sClothesName = QStringLiteral("大衣");
            r->sServiceName = QStringLiteral("干洗");
            details->Records.push_back(std::move(r));
        }
    }
    void TearDown() override
    {
        details.reset();
        // The replacement hook points into this fixture. If it stayed, a later print would write
        // to a vector that no longer exists.
        TdmDatabase::LabelPause = savedPause;
        ShopDataModuleTest::TearDown();
    }

    labelprinter::CaptureLabelPort port;
    std::function<void(int)> savedPause;
    std::vector<int> pauses;
    std::unique_ptr<counter::TtSal_RecDetl> details;
    const QDateTime pickup{QDate(2026, 3, 8), QTime(17, 0)};
};

TEST_P(GarmentLabelsTest, OneLabelPerGarmentOnAPortOpenedOnce)
{
    EXPECT_EQ(dm->PrintGarmentLabels(*details, 3, pickup), QString());
    EXPECT_EQ(dm->PrintGarmentLabels(*details, 3, pickup), QString());
    // Both calls share one opening: the port stays open after the first order and the second finds
    // it ready.
    ASSERT_EQ(port.opens.size(), 1u);
    EXPECT_EQ(port.opens[0].baud, 9600);
    EXPECT_EQ(port.writes.size(), 6u);
    // Two calls of three labels make four pauses, because the wait comes between labels and not
    // after the last one of an order.
    EXPECT_EQ(pauses, (std::vector<int>{500, 500, 500, 500}));
    // No garment row: the hook number is -1 on the count line.
    labelprinter::TsplJob expected;
    // The count line lies 218 dots below the start at 30, which is 248, the third position in the
    // list for labels with a barcode.
    expected.bitmap(
        20, 30 + 218,
        labelprinter::textImage(QStringLiteral("件数:3 挂-1"), labelprinter::typefaceFor(QStringLiteral("宋体")), 32));
    EXPECT_TRUE(port.writes[0].contains(expected.bytes()));
    dm.reset(); // the data module closes the port
    EXPECT_EQ(port.closes, 1);
}

TEST_P(GarmentLabelsTest, FailuresAreReportedOnceAndLabelsOffSendNothing)
{
    port.failOpen = true;
    // Why the port did not open follows.
    const QString refused = dm->PrintGarmentLabels(*details, 3, pickup);
    EXPECT_TRUE(refused.startsWith(QStringLiteral("端口打开失败：")) && refused.contains(u"No such device"))
        << refused.toStdString();
    // The refused attempt above is not among the recorded opens, so the single one counted below
    // belongs to this second call.
    port.failOpen = false;
    port.failWrite = true;
    pauses.clear();
    const QString message = dm->PrintGarmentLabels(*details, 3, pickup);
    EXPECT_TRUE(message.contains(QStringLiteral("打印机可能没有打开电源"))) << message.toStdString();
    // A failed write also closes the printer, so the next call has to open the port again.
    EXPECT_FALSE(dm->LabelPrinter->Opened);
    EXPECT_EQ(port.opens.size(), 1u) << "the order's other labels are not tried after the first failure";
    // The very first label failed, before any pause between labels was due.
    EXPECT_TRUE(pauses.empty());

    TIniFile(shop().folder() + QStringLiteral("/poscfg.ini")).WriteInteger("Label", "IsPrintLabel", 0);
    // The printer is closed at this point, so printing anything would need another open. An
    // unchanged count therefore proves that nothing was sent, and that the switch in the file
    // takes effect on the next call.
    const size_t opens = port.opens.size();
    EXPECT_EQ(dm->PrintGarmentLabels(*details, 3, pickup), QString());
    EXPECT_EQ(port.opens.size(), opens);
}

// A printer that stops taking bytes (a pipe nobody reads): the window's
// event loop goes on while the write waits out its time-out, the order's
// other labels are not tried, and the failure is told once.
TEST_P(GarmentLabelsTest, StalledPrinterNeverHoldsTheWindow)
{
    const QString fifo = shop().folder() + QStringLiteral("/stalled-printer");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Must come before the writers: opening a pipe for writing with O_NONBLOCK fails while nobody
    // has it open for reading. It stays open through the print, as a write without a reader would
    // fail at once instead of stalling.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    {
        // Fill the pipe, so the first label already waits.
        const int filler = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        // A block of 4096 bytes is written to a pipe whole or not at all on Linux, so the loop
        // ends when no further block fits.
        const QByteArray block(4096, 'x');
        while (::write(filler, block.constData(), size_t(block.size())) > 0) {
        }
        ::close(filler);
    }
    TIniFile ini(shop().folder() + QStringLiteral("/poscfg.ini"));
    ini.WriteInteger("Label", "ComType", 0);
    // Kind 0 prints to LPT1, and this entry sends that name to the full pipe.
    ini.WriteString("Ports", "LPT1", fifo);
    labelprinter::install(nullptr); // the real port writer

    // Set up before the print call and told directly after it, so that only events handled during
    // the call count.
    testsupport::HandledWhileRunning probe;
    const QString message = dm->PrintGarmentLabels(*details, 3, pickup);
    probe.returned();
    ::close(reader);
    labelprinter::install(&port);
    EXPECT_TRUE(message.contains(QStringLiteral("打印机可能没有打开电源"))) << message.toStdString();
    EXPECT_TRUE(probe.handledWhileRunning()) << "the event loop was held";
    EXPECT_TRUE(pauses.empty()) << "one label tried, not three";
}

// The [Ports] mapping receipts and the drawer follow: a label port mapped
// onto a TCP printer or a file gets its labels there; a printer that refuses
// the connection is told with that cause.
TEST_P(GarmentLabelsTest, PortsMappedOntoATcpPrinterOrAFileGetTheLabels)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port number stays zero, which lets the system pick a free one. getsockname reads it back
    // into the same structure.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // The system completes connections up to this backlog without an accept. The print call can
    // thus connect and send on the same thread, and the bytes wait until they are collected
    // afterwards.
    ASSERT_EQ(::listen(listener, 8), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len), 0);
    const int tcpPort = ntohs(a.sin_port);
    // What arrived on the listener: every connection read to its end.
    const auto received = [&] {
        QByteArray all;
        // The listener does not block either, so the loop stops when no connection is waiting.
        // Each accepted socket is non-blocking too: the read ends when the data runs out, even if
        // the printer side keeps the connection open.
        for (int fd; (fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK)) >= 0; ::close(fd)) {
            char buf[65536];
            ssize_t n;
            while ((n = ::read(fd, buf, sizeof buf)) > 0)
                all.append(buf, qsizetype(n));
        }
        return all;
    };
    ::fcntl(listener, F_SETFL, O_NONBLOCK);

    TIniFile ini(shop().folder() + QStringLiteral("/poscfg.ini"));
    ini.WriteInteger("Label", "ComType", 0);
    labelprinter::install(nullptr); // the real port writer
    const QString file = shop().folder() + QStringLiteral("/printouts/labels.bin");
    QDir().mkpath(shop().folder() + QStringLiteral("/printouts"));
    const struct {
        const char* name;
        QString target;
        std::function<QByteArray()> arrived;
    } cases[] = {
        {"tcp printer", QStringLiteral("tcp://127.0.0.1:%1").arg(tcpPort), received},
        {"file in the program folder", QStringLiteral("file:printouts/labels.bin"),
         [&] {
             QFile f(file);
             return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The mapping changes between calls on the same data module, so a new target must take
        // effect without a restart.
        ini.WriteString("Ports", "LPT1", c.target);
        EXPECT_EQ(dm->PrintGarmentLabels(*details, 3, pickup), QString());
        const QByteArray bytes = c.arrived();
        // Each label ends in one print command, so three garments must give three. The check of
        // the beginning then shows that no leading bytes were lost.
        EXPECT_EQ(bytes.count("PRINT 1,1\r\n"), 3) << bytes.left(200).toStdString();
        EXPECT_TRUE(bytes.startsWith("SIZE ")) << bytes.left(200).toStdString();
    }
    ::close(listener); // nothing listens there any more: refused
    ini.WriteString("Ports", "LPT1", QStringLiteral("tcp://127.0.0.1:%1").arg(tcpPort));
    const QString message = dm->PrintGarmentLabels(*details, 3, pickup);
    labelprinter::install(&port);
    // The message must name the target and the cause; the cause may be worded in English or
    // Chinese.
    EXPECT_TRUE(message.contains(QStringLiteral("127.0.0.1:%1").arg(tcpPort)) &&
                (message.contains(u"refused") || message.contains(QStringLiteral("拒绝"))))
        << message.toStdString();
}

// TEST_P bodies do not run until their suite is instantiated, which happens here with the database
// engine as the parameter.
RUN_ON_BOTH_ENGINES(GarmentLabelsTest);

} // namespace
