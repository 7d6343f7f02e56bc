#include "platform/printers/Printers.h"

#include <QPrinterInfo>

namespace printers {

namespace {
std::function<QStringList()>& source()
{
    static std::function<QStringList()> s;
    return s;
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

} // namespace printers
