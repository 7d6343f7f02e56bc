/*
 * Builds the SQL fragments whose wording depends on the engine chosen at construction; nothing
 * here runs a statement or keeps state between calls. Callers splice the returned text into their
 * own SQL, so column, table and expression arguments go in verbatim, unquoted. The locking methods
 * return an empty string on SQLite, which a caller must not run as a statement. For searches,
 * containsText supplies the condition and containsPattern the value bound to its parameter.
 */
#include "platform/db/Dialect.h"

namespace db {

QString Dialect::beginTransaction() const
{
    return engine_ == Engine::SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN");
}

QString Dialect::lockForUpdate(const QString& of) const
{
    if (engine_ == Engine::SQLite)
        return {};
    return of.isEmpty() ? QStringLiteral(" for update") : QStringLiteral(" for update of ") + of;
}

QString Dialect::lockTable(const QString& table) const
{
    // Exclusive mode lets plain selects through but conflicts with row share, which "select ...
    // for update" also takes.
    return engine_ == Engine::SQLite ? QString() : QStringLiteral("lock table %1 in exclusive mode").arg(table);
}

QString Dialect::lockTableShared(const QString& table) const
{
    return engine_ == Engine::SQLite ? QString() : QStringLiteral("lock table %1 in row share mode").arg(table);
}

QString Dialect::lockNumbering(const QString& table) const
{
    // A lock of the transaction on a key of its own per table, not a lock of
    // the table: names are the program's own table names, never typed text.
    return engine_ == Engine::SQLite ? QString()
                                     : QStringLiteral("select pg_advisory_xact_lock(hashtext('numbers:%1'))").arg(table);
}

QString Dialect::limit(int n) const { return QStringLiteral(" limit %1").arg(n); }

QString Dialect::likeEscape() const { return engine_ == Engine::SQLite ? QStringLiteral(" escape '\\'") : QString(); }

QString Dialect::monthOf(const QString& column) const
{
    // Relies on the text starting yyyy-MM: '2024-03-15 10:20:30.000' gives '2024-03'.
    if (engine_ == Engine::SQLite)
        return QStringLiteral("substr(%1,1,7)").arg(column);
    return QStringLiteral("to_char(%1,'YYYY-MM')").arg(column);
}

QString Dialect::addDays(const QString& dateExpr, const QString& daysExpr) const
{
    // The brackets matter because || binds tighter than +. %f writes seconds with milliseconds, so
    // the result still sorts as text beside values stored in kDateTimeFormat.
    if (engine_ == Engine::SQLite)
        return QStringLiteral("strftime('%Y-%m-%d %H:%M:%f',%1,(%2)||' days')").arg(dateExpr, daysExpr);
    return QStringLiteral("(%1 + (%2) * interval '1 day')").arg(dateExpr, daysExpr);
}

QString Dialect::dateOf(const QString& column) const
{
    if (engine_ == Engine::SQLite)
        return QStringLiteral("substr(%1,1,10)").arg(column);
    return QStringLiteral("to_char(%1,'YYYY-MM-DD')").arg(column);
}

QString Dialect::textType(int length) const
{
    return length > 0 ? QStringLiteral("varchar(%1)").arg(length) : QStringLiteral("text");
}

QString Dialect::floatType() const
{
    return engine_ == Engine::SQLite ? QStringLiteral("real") : QStringLiteral("double precision");
}

QString Dialect::blobType() const
{
    return engine_ == Engine::SQLite ? QStringLiteral("blob") : QStringLiteral("bytea");
}

QString Dialect::autoNumberType() const
{
    // The key clause is part of the type, so the column definition must not add another.
    return engine_ == Engine::SQLite ? QStringLiteral("integer primary key autoincrement")
                                     : QStringLiteral("serial primary key");
}

QString Dialect::containsText(const QString& column, const QString& param) const
{
    // SQLite's like ignores the case of latin letters already; PostgreSQL
    // needs ilike. Both take the escape character of the pattern.
    const QString op = engine_ == Engine::PostgreSQL ? QStringLiteral("ilike") : QStringLiteral("like");
    return QStringLiteral("%1 %2 :%3 escape '\\'").arg(column, op, param);
}

QString Dialect::escapeLike(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        // One pass over the input, so added backslashes are not escaped again: 5%_a becomes
        // 5\%\_a.
        if (ch == u'\\' || ch == u'%' || ch == u'_')
            out += u'\\';
        out += ch;
    }
    return out;
}

QString Dialect::containsPattern(const QString& text)
{
    // Empty text gives "%%", which matches every value except null.
    return QStringLiteral("%") + escapeLike(text) + QStringLiteral("%");
}

} // namespace db
