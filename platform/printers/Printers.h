#pragma once
// The printers installed on this machine (CUPS queues), by name, and page
// print jobs on them.

#include <QSizeF>
#include <QStringList>
#include <functional>
#include <memory>

class QPainter;
class QPrinter;

namespace printers {

// How long the list of installed printers may take before the program goes
// on without it.
inline constexpr int kPrinterListTimeoutMs = 3000;

// The installed printers, read off the window's thread so a print service
// that does not answer never holds the window: empty when the list did not
// come within timeoutMs, and at once while a read given up on still waits.
QStringList installedPrinterNames(int timeoutMs = kPrinterListTimeoutMs);
// Starts reading the list now, off the window's thread, for the next
// installedPrinterNames to take (waiting the rest of its time for it):
// called once the login window is up, the print service's libraries load and
// the list comes while the clerk logs in. Nothing while a read runs or one's
// list waits to be taken.
void startReadingInstalledPrinters();
// Position of a printer among the installed ones by exact name, -1 when absent.
int indexOfPrinter(const QString& name);
int indexOfPrinter(const QString& name, const QStringList& installed);

// Tests replace the list (dropping what reads of the one before left); an
// empty function restores the real one.
void setInstalledPrintersForTest(std::function<QStringList()> source);

// A printer name "pdf:FOLDER" is no queue: each job on it is written as a
// PDF file into FOLDER (made when missing), named after the job and the
// moment it was printed.
bool isPdfQueue(const QString& name);

// The queue a job goes to for a configured printer: the name when it is an
// installed printer (index not -1) or a PDF folder, else empty (the default
// printer).
QString queueOf(const QString& name, int index);

// A "pdf:" name whose folder is relative, made absolute against baseFolder;
// any other name as it is.
QString anchorPdfQueue(const QString& name, const QString& baseFolder);

// How long a page job may take before the window stops waiting for it.
inline constexpr int kPageJobTimeoutMs = 10000;

// Prints one page job off the window's thread, so a queue or print server
// that does not answer never holds the window: a printer for the queue (the
// default queue when empty) at the given resolution, full page, with the page
// size in millimetres and no margins, painted by paint (which
// calls printer.newPage() for each further page). The reason when the
// printer refused the job or did not take it within timeoutMs, else empty. A
// job given up on goes on by itself: paint must own what it draws from.
QString printPageJob(const QString& queue, const QString& jobName, int dotsPerInch, const QSizeF& pageMm,
                     std::function<void(QPainter&, QPrinter&)> paint, int timeoutMs = kPageJobTimeoutMs);

// What a page job that could not start says when it named no queue and the
// machine has no default printer either: for the clerk to read.
QString noPrinterText();

// Test seam: while set, every page job becomes a PDF file in this folder,
// whatever queue it names. Empty turns it off.
void setPdfFolderForTest(const QString& folder);

// The PDF file the last page job went to; empty when it went to a queue.
QString lastPdfFile();

} // namespace printers
