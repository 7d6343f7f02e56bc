#include "counter/core/uShopCheck.h"

#include "platform/db/Connection.h"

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

} // namespace shopcheck
