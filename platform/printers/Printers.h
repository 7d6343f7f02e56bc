#pragma once
// The printers installed on this machine (CUPS queues), by name, and page
// print jobs on them.

#include <QStringList>
#include <functional>
#include <memory>

class QPrinter;

namespace printers {

QStringList installedPrinterNames();
// Position of a printer among the installed ones by exact name, -1 when absent.
int indexOfPrinter(const QString& name);

// Tests replace the list; an empty function restores the real one.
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

// A printer for one page job on the queue (the default queue when empty) at
// the given resolution, full page, no margins. The caller sets the page size
// and paints on it; the job ends when the painter ends.
std::unique_ptr<QPrinter> newPagePrinter(const QString& queue, const QString& jobName, int dotsPerInch);

// What a page job that could not start says when it named no queue and the
// machine has no default printer either: for the clerk to read.
QString noPrinterText();

// Test seam: while set, every page job becomes a PDF file in this folder,
// whatever queue it names. Empty turns it off.
void setPdfFolderForTest(const QString& folder);

// The PDF file the last page job went to; empty when it went to a queue.
QString lastPdfFile();

} // namespace printers
