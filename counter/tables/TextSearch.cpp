#include "counter/tables/TextSearch.h"

#include "platform/db/Connection.h"
#include "platform/db/Failure.h"

#include <QHash>
#include <QSqlQuery>
#include <QtGlobal>

namespace tables {

namespace {

// The trigram tokenizer and pg_trgm index runs of three characters.
constexpr qsizetype kTrigram = 3;
// The full-text phrase looks up the last characters of a longer text only:
// the trigrams of shared beginnings (a mobile prefix, a card number's
// leading letters and zeros) each hold a large part of the table and cost
// more to read than they narrow; the LIKE still checks the whole text.
constexpr qsizetype kPhraseChars = 6;

QString searchTable(const TableSchema& t) { return t.table + QStringLiteral("_Search"); }

QString trigramIndexName(const TableSchema& t, const QString& column)
{
    return QStringLiteral("ix_%1_%2_trgm").arg(t.table, column);
}

// A full-text phrase: the text in double quotes, its own double quotes doubled.
QString phrase(QString text)
{
    return QStringLiteral("\"") + text.replace(u'"', QStringLiteral("\"\"")) + QStringLiteral("\"");
}

// The column list of an index's definition, as both engines write it back
// ("... (dtYmd,sDocNo)"), in lower case without spaces.
QString indexColumns(const QString& definition)
{
    const qsizetype open = definition.lastIndexOf(u'(');
    const qsizetype close = definition.lastIndexOf(u')');
    if (open < 0 || close < open)
        return {};
    return definition.mid(open + 1, close - open - 1).toLower().remove(u' ');
}

// Names of the indexes, tables and triggers the database has, in lower case,
// each with its definition's columns (indexColumns; for an index only).
QHash<QString, QString> existingNames(db::Connection& c)
{
    const QString sql =
        c.engine() == db::Engine::SQLite
            ? QStringLiteral("select name, case when type = 'index' then sql end from sqlite_master")
            : QStringLiteral("select tablename, null from pg_tables where schemaname = current_schema() "
                             "union all select indexname, indexdef from pg_indexes "
                             "where schemaname = current_schema()");
    QHash<QString, QString> names;
    c.select(sql, {}, [&](const QSqlQuery& q) {
        names.insert(db::Connection::readText(q.value(0)).toLower(),
                     indexColumns(db::Connection::readText(q.value(1))));
    });
    return names;
}

// The schema of the pg_trgm extension, quoted for SQL; created when missing
// and the server allows it, empty when there is none.
QString trigramSchema(db::Connection& c)
{
    static const QString find = QStringLiteral(
        "select quote_ident(n.nspname) from pg_extension e join pg_namespace n on n.oid = e.extnamespace "
        "where e.extname = 'pg_trgm'");
    QString schema = db::Connection::readText(c.scalar(find));
    // A failed statement dooms an open transaction, so the creation is tried only outside one.
    if (!schema.isEmpty() || c.inTransaction())
        return schema;
    try {
        // Not in the shop's own schema: dropping that must never take the
        // operator class of other schemas' indexes along.
        c.exec(QStringLiteral("create extension if not exists pg_trgm with schema public"));
    } catch (const db::Error& e) {
        qWarning("pg_trgm is not available, text searches scan their tables: %s", qPrintable(e.text()));
    }
    return db::Connection::readText(c.scalar(find)); // another connection may have made it meanwhile
}

QString prefixed(const char* prefix, const QStringList& columns)
{
    QStringList out;
    for (const QString& col : columns)
        out << QString::fromLatin1(prefix) + col;
    return out.join(u',');
}

// The statements that (re)build the full-text table of t and the triggers that
// keep it in step. It is keyed by the table's rowid, which VACUUM keeps for a
// table with a key index, hence the need of a primary key.
QStringList searchTableStatements(const TableSchema& t)
{
    if (t.primaryKey.isEmpty())
        throw db::Error(QStringLiteral("search index without a key: %1").arg(t.table));
    const QString st = searchTable(t);
    const QString cols = t.searchColumns.join(u',');
    QStringList changed;
    for (const QString& col : t.searchColumns)
        changed << QStringLiteral("old.%1 is not new.%1").arg(col);
    // "or replace": a row that REPLACE removed without its delete trigger may
    // have left its entry under the rowid the new row gets.
    const QString insertNew = QStringLiteral("insert or replace into %1(rowid,%2) values(new.rowid,%3);")
                                  .arg(st, cols, prefixed("new.", t.searchColumns));
    return {
        QStringLiteral("drop trigger if exists %1_ai").arg(st),
        QStringLiteral("drop trigger if exists %1_ad").arg(st),
        QStringLiteral("drop trigger if exists %1_au").arg(st),
        QStringLiteral("drop table if exists %1").arg(st),
        QStringLiteral("create virtual table %1 using fts5(%2, tokenize='trigram')").arg(st, cols),
        QStringLiteral("insert into %1(rowid,%2) select rowid,%2 from %3").arg(st, cols, t.table),
        QStringLiteral("create trigger %1_ai after insert on %2 begin %3 end").arg(st, t.table, insertNew),
        QStringLiteral("create trigger %1_ad after delete on %2 begin delete from %1 where rowid=old.rowid; end")
            .arg(st, t.table),
        QStringLiteral("create trigger %1_au after update of %2 on %3 when %4 begin "
                       "delete from %1 where rowid=old.rowid; %5 end")
            .arg(st, cols, t.table, changed.join(QStringLiteral(" or ")), insertNew),
    };
}

// Whether the text has a trigram to look up.
bool indexedText(const QString& text) { return text.toUcs4().size() >= kTrigram; }

// The test of each column alone: the rows of "column like '%text%'".
db::Where columnTests(const db::Dialect& d, const TableSchema& t, const QStringList& columns, const QString& text)
{
    const bool sqlite = d.engine() == db::Engine::SQLite;
    const bool indexed = indexedText(text);
    const QString pattern = db::Dialect::containsPattern(text);
    db::Where w;
    QStringList terms;
    int n = 0;
    for (const QString& col : columns) {
        if (!t.searchColumns.contains(col))
            throw db::Error(QStringLiteral("no search index on %1.%2").arg(t.table, col));
        const QString name = QStringLiteral("srch%1").arg(++n);
        if (!sqlite && !indexed) {
            // No trigram to look up: a plain substring test, so that no plan
            // walks a whole trigram index. Letter case is ignored, as ilike does.
            terms << QStringLiteral("strpos(lower(%1),lower(:%2))>0").arg(col, name);
            w.params.push_back({name, text});
        } else {
            // ilike on the server ignores letter case as SQLite's like does.
            terms << (sqlite ? QStringLiteral("%1 like :%2") : QStringLiteral("%1 ilike :%2")).arg(col, name) +
                         d.likeEscape();
            w.params.push_back({name, pattern});
        }
    }
    w.text = QStringLiteral("(") + terms.join(QStringLiteral(" or ")) + QStringLiteral(")");
    return w;
}

// The last kPhraseChars characters of text, or the whole of a shorter one.
QString phraseTail(const QString& text)
{
    const QList<uint> chars = text.toUcs4();
    if (chars.size() <= kPhraseChars)
        return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()) + (chars.size() - kPhraseChars),
                             kPhraseChars);
}

// The full-text query of the rows holding text in any letter case (the
// tokenizer folds more than LIKE does) in one of columns.
QString searchQuery(const QStringList& columns, const QString& text)
{
    return QStringLiteral("{%1} : %2").arg(columns.join(u' '), phrase(text));
}

// The select of the first kFirstRowsProbe rowids the full-text query finds.
db::Where rowidProbe(const TableSchema& t, const QString& query)
{
    return {
        QStringLiteral("select rowid from %1 where %1 match :srchQ limit %2").arg(searchTable(t)).arg(kFirstRowsProbe),
        {{"srchQ", query}}};
}

// The rowids as the json array that json_each reads.
QString jsonArray(const QList<qint64>& ids)
{
    QStringList items;
    items.reserve(ids.size());
    for (const qint64 id : ids)
        items << QString::number(id);
    return QStringLiteral("[") + items.join(u',') + QStringLiteral("]");
}

} // namespace

namespace {
// ContainsText with the search index asked for the phrase given (on the shop
// file): the text's tail, or the whole of it.
db::Where containsText(const db::Dialect& d, const TableSchema& t, const QStringList& columns, const QString& text,
                       const QString& phraseText)
{
    const bool sqlite = d.engine() == db::Engine::SQLite;
    const bool indexed = indexedText(text);
    db::Where w = columnTests(d, t, columns, text);
    if (!sqlite && indexed && t.primaryKey.size() == 1) {
        // The matching keys first, then the rows by key: a plan made once for
        // any text (a statement prepared once) would otherwise walk the whole
        // table in key order, looking for the first match of an ordered read.
        w.text =
            QStringLiteral("%1.%2 = any(array(select %2 from %1 where %3))").arg(t.table, t.primaryKey.first(), w.text);
    }
    if (sqlite && indexed) {
        // The phrase narrows the search to the rows holding the text; the LIKE decides.
        w.text = QStringLiteral("%1.rowid in (select rowid from %2 where %2 match :srchQ) and ")
                     .arg(t.table, searchTable(t)) +
                 w.text;
        w.params.push_back({"srchQ", searchQuery(columns, phraseText)});
    }
    return w;
}
} // namespace

db::Where ContainsText(const db::Dialect& d, const TableSchema& t, const QStringList& columns, const QString& text)
{
    return containsText(d, t, columns, text, phraseTail(text));
}

namespace {
// Rows a probe finds, up to kFirstRowsProbe.
QList<qint64> probedRows(db::Connection& c, const db::Where& probe)
{
    QList<qint64> probed;
    c.select(probe.text, probe.params, [&](const QSqlQuery& q) { probed << q.value(0).toLongLong(); });
    return probed;
}
} // namespace

db::Where ContainsTextEveryRow(const db::Dialect& d, const TableSchema& t, const QStringList& columns,
                               const QString& text, const ProbeReader& read)
{
    const QString tail = phraseTail(text);
    const bool commonTail = d.engine() == db::Engine::SQLite && indexedText(text) && tail.size() < text.size() &&
                            read(rowidProbe(t, searchQuery(columns, tail))).size() >= kFirstRowsProbe;
    return containsText(d, t, columns, text, commonTail ? text : tail);
}

db::Where ContainsTextEveryRow(db::Connection& c, const TableSchema& t, const QStringList& columns, const QString& text)
{
    return ContainsTextEveryRow(c.dialect(), t, columns, text,
                                [&](const db::Where& probe) { return probedRows(c, probe); });
}

db::Where FirstRowsWhere(const db::Dialect& d, const TableSchema& t, const QStringList& columns, const QString& text,
                         const ProbeReader& read)
{
    if (d.engine() != db::Engine::SQLite || !indexedText(text))
        return ContainsText(d, t, columns, text);
    db::Where w = columnTests(d, t, columns, text); // refuses a column without a search index first
    const QString tail = phraseTail(text);
    QList<qint64> probed = read(rowidProbe(t, searchQuery(columns, tail)));
    // Many rows end as the text does (a name ending as most companies' do),
    // which says nothing of how many hold the whole of it: when a few do,
    // the walk would pass most of the key before it met them.
    if (probed.size() >= kFirstRowsProbe && tail.size() < text.size())
        probed = read(rowidProbe(t, searchQuery(columns, text)));
    // Many rows hold the text: the walk of the key finds the first of them
    // soon, with the LIKE alone.
    if (probed.size() >= kFirstRowsProbe)
        return w;
    // Every row that holds it is among these few: read by their rowids.
    w.text = QStringLiteral("%1.rowid in (select value from json_each(:srchIds)) and ").arg(t.table) + w.text;
    w.params.push_back({"srchIds", jsonArray(probed)});
    return w;
}

db::Where ContainsTextFirstRows(db::Connection& c, const TableSchema& t, const QStringList& columns,
                                const QString& text)
{
    return FirstRowsWhere(c.dialect(), t, columns, text, [&](const db::Where& probe) { return probedRows(c, probe); });
}

void PrepareTrigramSupport(db::Connection& c)
{
    if (c.engine() == db::Engine::PostgreSQL)
        trigramSchema(c);
}

void EnsureIndexes(db::Connection& c, const std::vector<TableSchema>& tables)
{
    const bool sqlite = c.engine() == db::Engine::SQLite;
    const QString trgm = sqlite ? QString() : trigramSchema(c);
    const QHash<QString, QString> have = existingNames(c);
    QStringList todo;
    for (const TableSchema& t : tables) {
        if (!have.contains(t.table.toLower()))
            continue; // not a table of this database (yet)
        for (const auto& [name, sql] : t.indexStatements()) {
            const auto found = have.find(name.toLower());
            if (found == have.end()) {
                todo << sql;
            } else if (*found != indexColumns(sql)) {
                // Its columns changed since the database was made: made anew.
                todo << QStringLiteral("drop index ") + name << sql;
            }
        }
        if (t.searchColumns.isEmpty())
            continue;
        if (sqlite) {
            const QString st = searchTable(t).toLower();
            bool complete = have.contains(st);
            for (const char* suffix : {"_ai", "_ad", "_au"})
                complete = complete && have.contains(st + QLatin1String(suffix));
            if (!complete)
                todo << searchTableStatements(t);
        } else if (!trgm.isEmpty()) {
            for (const QString& col : t.searchColumns) {
                const QString name = trigramIndexName(t, col);
                if (!have.contains(name.toLower()))
                    todo << QStringLiteral("create index %1 on %2 using gin (%3 %4.gin_trgm_ops)")
                                .arg(name, t.table, col, trgm);
            }
        }
    }
    if (todo.isEmpty())
        return;
    db::Transaction tx(c);
    for (const QString& sql : todo)
        c.exec(sql);
    if (!tx.commit())
        throw db::Error(db::failureMessage(QStringLiteral("建立索引失败"), tx.failure()));
}

} // namespace tables
