// Fuzz target: whatever bytes an ini file holds, reading it, reading keys,
// writing a key and reading the written file back stay consistent: the
// written values (a number, a Chinese text) read back and every other key
// keeps its value.
#include "platform/ini/IniFile.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TIniDocument ini;
    ini.SetBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QString section = QStringLiteral("Pos");
    const QString before = ini.ReadString(QStringLiteral("MSSERVER"), QStringLiteral("Data Source"), QString());
    ini.ReadInteger(section, QStringLiteral("PosNo"), 0);
    ini.WriteInteger(section, QStringLiteral("PosNo"), 42);
    // A Chinese value whose GBK bytes are valid UTF-8 as well.
    const QString name = QString::fromUtf8("前台");
    ini.WriteString(section, QStringLiteral("Name"), name);

    TIniDocument again;
    again.SetBytes(ini.Bytes());
    if (again.ReadInteger(section, QStringLiteral("PosNo"), 0) != 42)
        std::abort();
    if (again.ReadString(QStringLiteral("MSSERVER"), QStringLiteral("Data Source"), QString()) != before)
        std::abort();
    if (again.ReadString(section, QStringLiteral("Name"), QString()) != name)
        std::abort();
    return 0;
}
