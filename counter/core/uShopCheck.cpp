#include "counter/core/uShopCheck.h"

#include "platform/db/Connection.h"

#include <QFile>
#include <QSet>
#include <QSqlQuery>
#include <QStringList>

namespace shopcheck {

QString NotAShop(db::Connection& c)
{
    QSet<QString> have;
    c.select(c.engine() == db::Engine::SQLite
                 ? QStringLiteral("select name from sqlite_master where type = 'table'")
                 : QStringLiteral("select tablename from pg_tables where schemaname = current_schema()"),
             {}, [&](const QSqlQuery& q) { have.insert(db::Connection::readText(q.value(0)).toLower()); });
    if (have.isEmpty())
        return QStringLiteral("数据库是空的,不是本系统的店铺数据库");
    QStringList missing;
    for (const char* t : kCoreTables)
        if (!have.contains(QString::fromLatin1(t).toLower()))
            missing << QString::fromLatin1(t);
    if (!missing.isEmpty())
        return QStringLiteral("不是本系统的店铺数据库(缺少数据表 %1)").arg(missing.join(QStringLiteral(", ")));
    for (const char* t : kFilledTables) {
        // t is one of the names above, never outside text.
        const QString sql = QStringLiteral("select count(*) from ") + QString::fromLatin1(t);
        if (db::Connection::readInt(c.scalar(sql)) == 0)
            return QStringLiteral("店铺数据库中没有系统设置或操作员,不能使用");
    }
    return {};
}

namespace {

// Whether the file is a SQLite database kept in WAL mode (its header says so).
bool inWalMode(const QString& file)
{
    QFile f(file);
    const QByteArray header = f.open(QIODevice::ReadOnly) ? f.read(20) : QByteArray();
    return header.size() == 20 && header.startsWith("SQLite format 3") && header[18] == 2 && header[19] == 2;
}

} // namespace

QString ShopFileRefusal(const db::ConnectionSettings& s)
{
    // The normal open would switch a file in another journal mode to WAL; a
    // file already in WAL mode is opened as ever (a read-only reader would
    // leave its -wal and -shm behind), read-only only where a reader that
    // only reads cannot write beside it.
    db::ConnectionSettings look = s;
    look.readOnly = !inWalMode(s.file);
    db::Connection c;
    bool opened = c.open(look);
    if (!opened && s.readOnly && !look.readOnly) {
        look.readOnly = true;
        opened = c.open(look);
    }
    if (!opened)
        return QStringLiteral("无法打开数据库文件 ") + s.file + QStringLiteral("\n") + c.lastError();
    QString why;
    try {
        why = NotAShop(c);
    } catch (const db::Error& e) {
        why = e.text();
    }
    return why.isEmpty() ? QString() : QStringLiteral("数据库文件 ") + s.file + QStringLiteral(" 不能使用\n") + why;
}

} // namespace shopcheck
