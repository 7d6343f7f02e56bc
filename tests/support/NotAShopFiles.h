#pragma once
// Files in the place of a shop's data.db that are no shop database of this
// system: every program of the shop refuses them in the same words and
// leaves them as they were.

#include "platform/db/Connection.h"
#include "schema/ShopSchema.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace testsupport {

struct NotAShopFile {
    const char* name;
    std::function<void(const QString& file)> make;
    const char* said; // a piece of what the programs say about it
};

inline QByteArray bytesOfFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The files beside file that are named after it ("data.db-wal", ...), with it.
inline QStringList filesNamedAfter(const QString& file)
{
    const QFileInfo i(file);
    return QDir(i.path()).entryList({i.fileName() + QStringLiteral("*")}, QDir::Files, QDir::Name);
}

inline std::vector<NotAShopFile> notAShopFiles()
{
    const auto put = [](const QString& file, const QByteArray& bytes) {
        QFile f(file);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(bytes);
    };
    // A SQLite file made and filled, then closed.
    const auto database = [](const QString& file, const std::function<void(db::Connection&)>& fill) {
        db::Connection c;
        db::ConnectionSettings s;
        s.file = file;
        if (c.create(s))
            fill(c);
    };
    return {
        {"empty file", [put](const QString& file) { put(file, {}); }, "空的"},
        {"another program's database",
         [database](const QString& file) {
             database(file, [](db::Connection& c) {
                 c.exec(QStringLiteral("create table notes(body text)"));
                 c.exec(QStringLiteral("insert into notes values('x')"));
                 c.scalar(QStringLiteral("PRAGMA journal_mode=DELETE")); // as most programs keep theirs
             });
         },
         "缺少数据表"},
        {"shop tables without settings or operators",
         [database](const QString& file) { database(file, [](db::Connection& c) { schema::createShopDatabase(c); }); },
         "没有系统设置或操作员"},
        {"no database at all", [put](const QString& file) { put(file, QByteArray(4096, 'x')); }, "不是数据库文件"},
    };
}

// Runs refuse once for each of those files, in a folder of its own that
// holds it as data.db, and checks afterwards that the file was left as it
// was: its bytes, and nothing made beside it.
inline void expectEachRefusedAndLeftAsItWas(
    const std::function<void(const NotAShopFile& c, const QString& folder)>& refuse)
{
    for (const NotAShopFile& c : notAShopFiles()) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("data.db"));
        c.make(file);
        const QByteArray before = bytesOfFile(file);
        refuse(c, dir.path());
        EXPECT_EQ(bytesOfFile(file), before);
        EXPECT_EQ(filesNamedAfter(file), QStringList{QStringLiteral("data.db")});
    }
}

} // namespace testsupport
