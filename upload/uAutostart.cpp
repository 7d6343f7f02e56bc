/*
 * Turns starting at login on and off by writing one desktop entry, ostrine.desktop, in an
 * autostart folder. Off is an entry with Hidden=true, not a missing file, so EnsureEntry, which
 * leaves a non-empty file alone, does not undo it. IsOn looks for that same line.
 */
#include "upload/uAutostart.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace ostrine {

namespace {
// A value of the Exec key: quoted, with the characters that need it escaped.
QString quoted(const QString& arg)
{
    QString s = arg;
    // Backslashes go first, or those added below would be escaped again. The launcher unescapes
    // twice, as a string and as a quoted argument, so a$b is written a\\$b.
    s.replace(u'\\', QStringLiteral("\\\\\\\\"));
    for (const char* c : {"\"", "`", "$"})
        s.replace(QString::fromLatin1(c), QStringLiteral("\\\\") + QString::fromLatin1(c));
    s.replace(u'%', QStringLiteral("%%")); // a lone % starts a field code the launcher would expand
    return u'"' + s + u'"';
}

QByteArray entry(const QString& program, const QString& folder, bool hidden)
{
    // The two-argument arg() fills both places in one pass, so a %2 inside the program path is not
    // replaced.
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=Ostrine\nComment=数据上传\n"
                                  "Exec=%1 --folder %2\nTerminal=false\n")
                       .arg(quoted(program), quoted(folder));
    if (hidden)
        text += QStringLiteral("Hidden=true\n");
    return text.toUtf8();
}
} // namespace

TAutostart::TAutostart(QString dir) : dir_(std::move(dir))
{
    if (dir_.isEmpty())
        dir_ = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

QString TAutostart::MachineDir()
{
    const QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    // /a:/b gives /a; unset or empty falls back to /etc/xdg.
    const QString first = dirs.section(u':', 0, 0);
    return (first.isEmpty() ? QStringLiteral("/etc/xdg") : first) + QStringLiteral("/autostart");
}

QString TAutostart::FileName() const { return dir_ + QStringLiteral("/ostrine.desktop"); }

bool TAutostart::EnsureEntry(const QString& program, const QString& folder) const
{
    QFile f(FileName());
    if (f.exists() && f.size() > 0)
        return true;
    return SetOn(true, program, folder);
}

bool TAutostart::IsOn() const
{
    QFile f(FileName());
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return !f.readAll().contains("\nHidden=true");
}

bool TAutostart::SetOn(bool on, const QString& program, const QString& folder) const
{
    if (!QDir().mkpath(dir_))
        return false;
    // The old entry stays in place until commit(), which fails if a write did.
    QSaveFile f(FileName());
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(entry(program, folder, !on));
    return f.commit();
}

} // namespace ostrine
