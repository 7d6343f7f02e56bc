/*
 * Appends timed lines to upload.log and keeps one older file beside it. Each Write opens the file
 * and closes it on return, so no handle is held between events.
 */
#include "upload/uRunLog.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace ostrine {

namespace {
constexpr qint64 kMaxBytes = 1024 * 1024;
}

TRunLog::TRunLog(const QString& folder)
    : file_(folder + (folder.endsWith(u'/') ? QString() : QStringLiteral("/")) + QStringLiteral("upload.log"))
{
}

bool TRunLog::Write(const QString& text) const
{
    if (QFileInfo(file_).size() > kMaxBytes) {
        // QFile::rename does not replace an existing file, so the older log must go first.
        QFile::remove(file_ + QStringLiteral(".1"));
        QFile::rename(file_, file_ + QStringLiteral(".1"));
    }
    QFile f(file_);
    if (!f.open(QIODevice::Append | QIODevice::Text))
        return false;
    // Line breaks become spaces to keep one event on one line.
    const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ")) +
                         QString(text).replace(u'\n', u' ') + u'\n';
    return f.write(line.toUtf8()) >= 0;
}

} // namespace ostrine
