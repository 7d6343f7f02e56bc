#pragma once
// Golden byte files: a test compares the bytes a printer was sent with a file
// checked in beside it and, on a difference, prints both as readable lines
// (printable ASCII as is, GBK text decoded, every other byte as \xNN).
// Run with UPDATE_GOLDEN=1 to write the files instead of comparing.

#include "platform/text/Gbk.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

namespace testsupport {

inline QStringList readableLines(const QByteArray& bytes)
{
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b >= 0x81 && b <= 0xFE && i + 1 < bytes.size() && static_cast<unsigned char>(bytes[i + 1]) >= 0x40) {
            line += gbk::toUnicode(bytes.mid(i, 2));
            ++i;
        } else if (b >= 0x20 && b < 0x7F && b != '\\') {
            line += QChar(b);
        } else {
            line += QStringLiteral("\\x%1").arg(b, 2, 16, QLatin1Char('0'));
        }
        if (b == '\n') {
            lines << line;
            line.clear();
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

// Fails on any difference from dir/name and shows the first differing lines.
inline void expectGolden(const QString& dir, const QString& name, const QByteArray& actual)
{
    const QString path = QDir(dir).filePath(name);
    if (qEnvironmentVariableIntValue("UPDATE_GOLDEN") == 1) {
        QDir().mkpath(dir);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(actual);
        return;
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly))
        << "missing golden file " << path.toStdString() << " (UPDATE_GOLDEN=1 writes it)";
    const QByteArray expected = f.readAll();
    if (expected == actual)
        return;
    const QStringList want = readableLines(expected), got = readableLines(actual);
    std::string diff;
    int shown = 0;
    for (qsizetype i = 0; i < std::max(want.size(), got.size()) && shown < 8; ++i) {
        const QString w = i < want.size() ? want[i] : QStringLiteral("<none>");
        const QString g = i < got.size() ? got[i] : QStringLiteral("<none>");
        if (w == g)
            continue;
        diff += "line " + std::to_string(i + 1) + "\n  expected: " + w.toStdString() +
                "\n  actual:   " + g.toStdString() + "\n";
        ++shown;
    }
    ADD_FAILURE() << name.toStdString() << " differs from its golden file (" << expected.size() << " bytes expected, "
                  << actual.size() << " sent)\n"
                  << diff;
}

} // namespace testsupport
