#pragma once
// The printers installed on this machine (CUPS queues), by name.

#include <QStringList>
#include <functional>

namespace printers {

QStringList installedPrinterNames();
// Position of a printer among the installed ones by exact name, -1 when absent.
int indexOfPrinter(const QString& name);

// Tests replace the list; an empty function restores the real one.
void setInstalledPrintersForTest(std::function<QStringList()> source);

} // namespace printers
