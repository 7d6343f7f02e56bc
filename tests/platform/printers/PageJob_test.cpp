// Page jobs run off the window's thread: a print server that takes the
// connection and never answers does not hold the window, and the clerk is
// told within the job's limit; a job that goes through is printed as drawn.

#include "platform/offthread/OffThread.h"
#include "platform/printers/Printers.h"
#include "tests/support/HandledWhileRunning.h"
#include "tests/support/PdfText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <optional>

#include <arpa/inet.h>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A print server that takes connections (the kernel completes them) and
// never says a word; closing it ends the jobs that wait on it.
class SilentServer {
public:
    SilentServer()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof at;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&at), size) != 0 || ::listen(fd_, 16) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &size) != 0)
            return;
        port_ = ntohs(at.sin_port);
    }
    ~SilentServer() { close(); }
    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

class PageJob : public ::testing::Test {
protected:
    void SetUp() override
    {
        printers::setPdfFolderForTest({});
        const char* server = std::getenv("CUPS_SERVER");
        if (server)
            oldServer_ = QByteArray(server);
    }
    void TearDown() override
    {
        if (oldServer_)
            qputenv("CUPS_SERVER", *oldServer_);
        else
            qunsetenv("CUPS_SERVER");
    }
    std::optional<QByteArray> oldServer_;
};

TEST_F(PageJob, SilentPrintServerNeverHoldsTheWindow)
{
    SilentServer server;
    ASSERT_GT(server.port(), 0);
    qputenv("CUPS_SERVER", QByteArray("127.0.0.1:") + QByteArray::number(server.port()));
    testsupport::HandledWhileRunning probe;
    const QString reason = printers::printPageJob(
        QStringLiteral("receipt"), QStringLiteral("stalled"), 203, QSizeF(58, 40),
        [](QPainter& p, QPrinter&) { p.drawText(10, 40, QStringLiteral("合计 40.00")); }, 800);
    probe.returned();
    server.close(); // the job waiting on it ends by itself
    // and is let end before the test program does, which would otherwise
    // unload the print libraries under it.
    EXPECT_TRUE(offthread::waitForGivenUp(20000));
    EXPECT_TRUE(probe.handledWhileRunning()) << "the event loop was held";
    EXPECT_TRUE(reason.startsWith(QStringLiteral("receipt 在1秒内没有接收打印任务"))) << reason.toStdString();
}

TEST_F(PageJob, AJobThatGoesThroughIsPrintedAsDrawn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString queue = QStringLiteral("pdf:") + dir.path();
    const QString reason = printers::printPageJob(queue, QStringLiteral("two pages"), 203, QSizeF(58, 40),
                                                  [](QPainter& p, QPrinter&) {
                                                      p.drawText(10, 40, QStringLiteral("第一页"));
                                                      static_cast<QPagedPaintDevice*>(p.device())->newPage();
                                                      p.drawText(10, 40, QStringLiteral("第二页"));
                                                  });
    EXPECT_EQ(reason, QString());
    const QString pdf = printers::lastPdfFile();
    const testsupport::PdfInfo info = testsupport::pdfInfo(pdf);
    EXPECT_EQ(info.pages, 2);
    EXPECT_NEAR(info.pageSize.width(), 58 / 25.4 * 72, 1);
    const QString text = testsupport::pdfTextWithoutBlanks(pdf);
    EXPECT_LT(text.indexOf(QStringLiteral("第一页")), text.indexOf(QStringLiteral("第二页"))) << text.toStdString();
    EXPECT_GE(text.indexOf(QStringLiteral("第一页")), 0) << text.toStdString();
}

} // namespace
