#include "platform/printers/Printers.h"

#include "platform/offthread/OffThread.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace printers {

namespace {
std::function<QStringList()>& source()
{
    static std::function<QStringList()> s;
    return s;
}
QString& testFolder()
{
    static QString f;
    return f;
}
QString& lastPdf()
{
    static QString f;
    return f;
}
const QLatin1String kPdfPrefix("pdf:");

// Set while a read of the printer list runs, cleared by the read when it
// ends: a read given up on keeps it set, and no second read starts behind it.
std::atomic<bool> listReading{false};

std::function<QStringList()> listSource()
{
    if (source())
        return source();
    return [] { return QPrinterInfo::availablePrinterNames(); };
}

// A read started ahead of the first installedPrinterNames, shared with the
// thread that reads.
struct EarlyRead {
    std::mutex m;
    std::condition_variable ended;
    bool done = false;
    QStringList names;

    QStringList wait()
    {
        std::unique_lock lock(m);
        ended.wait(lock, [this] { return done; });
        return names;
    }
};
std::shared_ptr<EarlyRead>& earlyRead()
{
    static std::shared_ptr<EarlyRead> e; // on the window's thread only
    return e;
}

QString pdfPath(const QString& folder, const QString& jobName)
{
    static int sequence = 0; // on the window's thread only
    QString base = jobName;
    base.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|\\s]")), QStringLiteral("_"));
    QDir().mkpath(folder);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    return QDir(folder).filePath(
        QStringLiteral("%1-%2-%3.pdf").arg(stamp, QStringLiteral("%1").arg(++sequence, 4, 10, QLatin1Char('0')), base));
}

// A printer for one page job on the queue (the default queue when empty),
// or into pdfFile when one is given, at the given resolution, full page.
std::unique_ptr<QPrinter> newPagePrinter(const QString& queue, const QString& pdfFile, const QString& jobName,
                                         int dotsPerInch)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!pdfFile.isEmpty()) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdfFile);
    } else if (!queue.isEmpty()) {
        printer->setPrinterName(queue);
    }
    printer->setDocName(jobName);
    printer->setResolution(dotsPerInch);
    printer->setFullPage(true);
    return printer;
}
} // namespace

void startReadingInstalledPrinters()
{
    if (earlyRead() || listReading.exchange(true))
        return;
    auto e = std::make_shared<EarlyRead>();
    earlyRead() = e;
    // Off the window's thread as work the application's end waits for: a read
    // still in the print system as the process tears it down would crash it.
    offthread::start(
        [e, read = listSource()] {
            QStringList names = read();
            {
                std::lock_guard lock(e->m);
                e->names = std::move(names);
                e->done = true;
            }
            listReading = false;
            e->ended.notify_all();
        },
        QCoreApplication::instance(), {});
}

QStringList installedPrinterNames(int timeoutMs)
{
    if (const std::shared_ptr<EarlyRead> e = std::exchange(earlyRead(), nullptr)) {
        {
            std::lock_guard lock(e->m);
            if (e->done)
                return e->names;
        }
        auto names = std::make_shared<QStringList>();
        const bool done = offthread::runFor(timeoutMs, [e, names] { *names = e->wait(); });
        return done ? *names : QStringList();
    }
    if (listReading.exchange(true))
        return {};
    std::function<QStringList()> read = listSource();
    auto names = std::make_shared<QStringList>();
    const bool done = offthread::runFor(timeoutMs, [read, names] {
        struct Ended {
            ~Ended() { listReading = false; }
        } ended;
        *names = read();
    });
    return done ? *names : QStringList();
}

int indexOfPrinter(const QString& name) { return name.isEmpty() ? -1 : indexOfPrinter(name, installedPrinterNames()); }

int indexOfPrinter(const QString& name, const QStringList& installed)
{
    return name.isEmpty() ? -1 : static_cast<int>(installed.indexOf(name));
}

void setInstalledPrintersForTest(std::function<QStringList()> s)
{
    source() = std::move(s);
    // What a read of the source before left behind (a list read ahead at a
    // login, a read still waiting on it) is not this source's.
    earlyRead() = nullptr;
    listReading = false;
}

bool isPdfQueue(const QString& name) { return name.startsWith(kPdfPrefix, Qt::CaseInsensitive) && name.size() > 4; }

QString queueOf(const QString& name, int index) { return index != -1 || isPdfQueue(name) ? name : QString(); }

QString anchorPdfQueue(const QString& name, const QString& baseFolder)
{
    if (!isPdfQueue(name))
        return name;
    const QString folder = name.mid(kPdfPrefix.size());
    if (QDir::isAbsolutePath(folder) || baseFolder.isEmpty())
        return name;
    return kPdfPrefix + QDir::cleanPath(QDir(baseFolder).filePath(folder));
}

QString printPageJob(const QString& queue, const QString& jobName, int dotsPerInch, const QSizeF& pageMm,
                     std::function<void(QPainter&, QPrinter&)> paint, int timeoutMs)
{
    const QString refused = queue.isEmpty() ? noPrinterText() : queue;
    // The file's name is taken here, on the window's thread, so that a job
    // given up on never changes what lastPdfFile() tells of a later one.
    QString folder = testFolder();
    if (folder.isEmpty() && isPdfQueue(queue))
        folder = queue.mid(kPdfPrefix.size());
    const QString pdfFile = folder.isEmpty() ? QString() : pdfPath(folder, jobName);
    lastPdf() = pdfFile;
    auto reason = std::make_shared<QString>();
    const bool done = offthread::runFor(timeoutMs, [=] {
        auto printer = newPagePrinter(queue, pdfFile, jobName, dotsPerInch);
        printer->setPageSize(QPageSize(pageMm, QPageSize::Millimeter));
        printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        QPainter painter;
        if (!painter.begin(printer.get())) {
            *reason = refused;
            return;
        }
        paint(painter, *printer);
        if (!painter.end())
            *reason = refused;
    });
    if (!done)
        return QStringLiteral("%1 在%2秒内没有接收打印任务,请检查打印机和打印服务(任务仍在等待,可能稍后打印出来)")
            .arg(refused)
            .arg((timeoutMs + 999) / 1000);
    return *reason;
}

void setPdfFolderForTest(const QString& folder) { testFolder() = folder; }

QString lastPdfFile() { return lastPdf(); }

QString noPrinterText() { return QStringLiteral("没有可用的打印机"); }

} // namespace printers
