#pragma once
// Reading a printed PDF back: its text (poppler's pdftotext, layout kept),
// its page count and the size of its first page in points.

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace testsupport {

inline QString pdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed: %1>").arg(QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of a printed PDF without any blank, so that a line reads the same
// however the layout spaced its pieces.
inline QString pdfTextWithoutBlanks(const QString& path)
{
    return pdfText(path).remove(QRegularExpression(QStringLiteral("\\s")));
}

// The lines of a printed PDF, blanks simplified, empty lines left out.
inline QStringList pdfLines(const QString& path)
{
    QStringList out;
    for (const QString& l : pdfText(path).split(u'\n'))
        if (!l.trimmed().isEmpty())
            out << l.simplified();
    return out;
}

// The PDF files of a folder in the order they were printed (the printer
// layer names them by time and a running number).
inline QStringList pdfFiles(const QString& folder)
{
    QStringList files;
    for (const QString& f : QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name))
        files << QDir(folder).filePath(f);
    return files;
}

struct PdfInfo {
    int pages = 0;
    QSizeF pageSize; // points
};

inline PdfInfo pdfInfo(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    p.waitForFinished(30000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    PdfInfo info;
    const auto pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(out);
    if (pages.hasMatch())
        info.pages = pages.captured(1).toInt();
    const auto size = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(out);
    if (size.hasMatch())
        info.pageSize = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
    return info;
}

} // namespace testsupport
