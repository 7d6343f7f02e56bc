#include "platform/printers/Printers.h"

#include <QDateTime>
#include <QDir>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>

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

QString pdfPath(const QString& folder, const QString& jobName)
{
    static int sequence = 0;
    QString base = jobName;
    base.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|\\s]")), QStringLiteral("_"));
    QDir().mkpath(folder);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    return QDir(folder).filePath(
        QStringLiteral("%1-%2-%3.pdf").arg(stamp, QStringLiteral("%1").arg(++sequence, 4, 10, QLatin1Char('0')), base));
}
} // namespace

QStringList installedPrinterNames()
{
    if (source())
        return source()();
    return QPrinterInfo::availablePrinterNames();
}

int indexOfPrinter(const QString& name)
{
    if (name.isEmpty())
        return -1;
    return static_cast<int>(installedPrinterNames().indexOf(name));
}

void setInstalledPrintersForTest(std::function<QStringList()> s) { source() = std::move(s); }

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

std::unique_ptr<QPrinter> newPagePrinter(const QString& queue, const QString& jobName, int dotsPerInch)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QString folder = testFolder();
    if (folder.isEmpty() && isPdfQueue(queue))
        folder = queue.mid(kPdfPrefix.size());
    lastPdf().clear();
    if (!folder.isEmpty()) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        lastPdf() = pdfPath(folder, jobName);
        printer->setOutputFileName(lastPdf());
    } else if (!queue.isEmpty()) {
        printer->setPrinterName(queue);
    }
    printer->setDocName(jobName);
    printer->setResolution(dotsPerInch);
    printer->setFullPage(true);
    printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    return printer;
}

void setPdfFolderForTest(const QString& folder) { testFolder() = folder; }

QString lastPdfFile() { return lastPdf(); }

QString noPrinterText() { return QStringLiteral("没有可用的打印机"); }

} // namespace printers
