#include "counter/backoffice/uReportPages.h"

#include "platform/db/Connection.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace {
constexpr int kReportStatementMs = 120000;
}

bool OpenReportConnection(db::Connection& c, const db::ConnectionSettings& settings)
{
    // A statement over a long period may rightly run longer than a
    // counter's; a server that stays silent is still given up on.
    db::ConnectionSettings s = settings;
    if (s.statementTimeoutMs > 0)
        s.statementTimeoutMs = std::max(s.statementTimeoutMs, kReportStatementMs);
    if (s.watchdogMs > 0)
        s.watchdogMs = std::max(s.watchdogMs, kReportStatementMs);
    if (!c.open(s))
        return false;
    // Compiling a statement run once costs more than it saves at a shop's
    // size: 150 ms of a 600 ms first page.
    if (c.engine() == db::Engine::PostgreSQL) {
        c.exec(QStringLiteral("set plan_cache_mode = force_custom_plan"));
        c.exec(QStringLiteral("set jit = off"));
    }
    // A first page of a year's garments would otherwise wait for a filter
    // built over every order of the year (200 ms of a 5 ms page).
    c.setLiteJoinFilters(false);
    return true;
}

QVariant TReportCells::get(const char* name) const
{
    const int i = fields.indexOf(QLatin1String(name));
    return i >= 0 && i < cells.size() ? cells[i] : QVariant();
}

void TReportCells::set(const char* name, const QVariant& v)
{
    const int i = fields.indexOf(QLatin1String(name));
    if (i >= 0 && i < cells.size())
        cells[i] = v;
}

namespace {

QString orderBy(const TReportQuery& q)
{
    QStringList keys;
    for (const TReportQuery::Key& k : q.keys)
        keys << k.column;
    return QStringLiteral(" order by ") + keys.join(QStringLiteral(", "));
}

// Rows after the last one read in key order: (k1 > :kLast0) or (k1 = :kLast0
// and (k2 > :kLast1 or ...)).
QString after(const TReportQuery& q, size_t from = 0)
{
    const QString column = q.keys[from].column;
    const QString param = QStringLiteral(":kLast%1").arg(from);
    if (from + 1 == q.keys.size())
        return column + QStringLiteral(" > ") + param;
    return QStringLiteral("%1 > %2 or (%1 = %2 and (%3))").arg(column, param, after(q, from + 1));
}

// On PostgreSQL the driver places each date and time it hands over in the
// local time zone, a look at the zone's file per value: most of the time a
// long list takes. The columns that fill a date field are read as the
// server's text instead (the whole value, so a key read so continues the list
// exactly), which the table reads its day and time from. Returns the
// statement's reading of sql (a select of the same columns as q.select, with
// its order and limit), or sql itself where nothing needs it.
class DatesAsText {
public:
    DatesAsText(db::Connection& c, const TReportQuery& q, const db::Params& params)
    {
        if (c.engine() != db::Engine::PostgreSQL)
            return;
        const TReportTable table = q.emptyTable();
        QStringList outer;
        QStringList inner;
        bool any = false;
        // One row of empty cells whatever the period: the columns and their types.
        c.select(QStringLiteral("select r.* from (select 1) as one left join (") + q.select +
                     QStringLiteral(" limit 0) as r on true"),
                 params, [&](const QSqlQuery& query) {
                     const QSqlRecord rec = query.record();
                     for (int i = 0; i < rec.count(); ++i) {
                         const QString column = QStringLiteral("c%1").arg(i);
                         const int field = table.indexOf(rec.fieldName(i));
                         const int type = rec.field(i).metaType().id();
                         const bool asText = field >= 0 && table.holdsDate(field) &&
                                             (type == QMetaType::QDateTime || type == QMetaType::QDate);
                         any = any || asText;
                         inner << column;
                         outer << (asText ? column + QStringLiteral("::text") : column) + QStringLiteral(" as \"") +
                                      QString(rec.fieldName(i)).replace(u'"', QStringLiteral("\"\"")) + u'"';
                     }
                 });
        if (any) {
            head_ = QStringLiteral("select ") + outer.join(QStringLiteral(", ")) + QStringLiteral(" from (");
            tail_ = QStringLiteral(") as r(") + inner.join(QStringLiteral(", ")) + u')';
        }
    }
    // The subquery keeps its order: the server reads it as one ordered scan.
    QString read(const QString& sql) const { return head_.isEmpty() ? sql : head_ + sql + tail_; }

private:
    QString head_, tail_;
};

// Rows with the keys of the last one read: k1 = :kLast0 and k2 = :kLast1 ...
QString sameKeys(const TReportQuery& q)
{
    QStringList equal;
    for (size_t i = 0; i < q.keys.size(); ++i)
        equal << QStringLiteral("%1 = :kLast%2").arg(q.keys[i].column).arg(i);
    return equal.join(QStringLiteral(" and "));
}

// Reads the rows of a statement into table; keysOut (when given) gets the
// keys of the last row as the engine gave them, so the next page compares
// them exactly. With lastRun, the rows that share the last row's keys are
// left there rather than appended: the caller decides whether they are the
// whole of their keys.
int readInto(db::Connection& c, const QString& sql, const db::Params& params, const TReportQuery& q,
             TReportTable& table, QVariantList* keysOut, std::vector<QVariantList>* lastRun = nullptr)
{
    std::vector<int> toField;
    std::vector<int> keyIndex;
    QVariantList cells;
    QVariantList keys;
    int n = 0;
    c.select(sql, params, [&](const QSqlQuery& query) {
        if (toField.empty()) {
            const QSqlRecord rec = query.record();
            for (int i = 0; i < rec.count(); ++i)
                toField.push_back(table.indexOf(rec.fieldName(i)));
            for (const TReportQuery::Key& k : q.keys)
                keyIndex.push_back(rec.indexOf(k.field));
        }
        cells.fill(QVariant(), table.fieldCount());
        for (size_t i = 0; i < toField.size(); ++i)
            if (toField[i] >= 0)
                cells[toField[i]] = query.value(static_cast<int>(i));
        if (q.finish) {
            TReportCells row{table, cells};
            q.finish(row);
        }
        keys.clear();
        for (int k : keyIndex)
            keys.push_back(query.value(k));
        if (lastRun) {
            if (!lastRun->empty() && keysOut && keys != *keysOut) {
                for (const QVariantList& r : *lastRun)
                    table.append(r);
                lastRun->clear();
            }
            lastRun->push_back(cells);
        } else {
            table.append(cells);
        }
        if (keysOut)
            *keysOut = keys;
        ++n;
    });
    return n;
}

// Settings of the server (PostgreSQL) while a page is read. A page is a few
// rows off an index: workers started for it cost more than the page itself
// (about 300 ms on a busy server for a first page of 25 ms). In key order the
// server also reads the key's index in order: a garment joins its order line
// on two columns, which the planner takes for far fewer rows than match, and
// it would then sort, hash or loop over everything that matches for each page,
// or merge with the orders read from their first number for every page deep
// in the list (280 ms for a page of 2000 rows that reads 30 ms off the index).
class PageSettings {
public:
    PageSettings(db::Connection& c, bool keyOrder) : c_(c), on_(c.engine() == db::Engine::PostgreSQL)
    {
        if (!on_)
            return;
        names_ << QStringLiteral("max_parallel_workers_per_gather");
        c_.exec(QStringLiteral("set max_parallel_workers_per_gather = 0"));
        if (keyOrder)
            for (const char* s : kKeyOrder) {
                names_ << QLatin1String(s);
                c_.exec(QStringLiteral("set %1 = off").arg(QLatin1String(s)));
            }
    }
    ~PageSettings()
    {
        try {
            for (const QString& s : names_)
                c_.exec(QStringLiteral("reset ") + s);
        } catch (const db::Error&) {
            // a lost link takes the settings with it
        }
    }
    PageSettings(const PageSettings&) = delete;
    PageSettings& operator=(const PageSettings&) = delete;

private:
    static constexpr const char* kKeyOrder[] = {"enable_sort", "enable_hashjoin", "enable_material",
                                                "enable_mergejoin"};
    db::Connection& c_;
    bool on_;
    QStringList names_;
};

// q's params with the values of its bounds added.
db::Params withBounds(db::Connection& c, const TReportQuery& q)
{
    db::Params params = q.params;
    if (!q.bounds.isEmpty())
        c.select(q.bounds, q.params, [&](const QSqlQuery& query) {
            const QSqlRecord rec = query.record();
            for (int i = 0; i < rec.count(); ++i)
                db::SetParam(params, QLatin1Char(':') + rec.fieldName(i), query.value(i));
        });
    return params;
}

} // namespace

TReportTable SelectReportTable(db::Connection& c, const TReportQuery& q)
{
    TReportTable table = q.emptyTable();
    const db::Params params = withBounds(c, q);
    readInto(c, DatesAsText(c, q, params).read(q.select + orderBy(q)), params, q, table, nullptr);
    return table;
}

int CountReportRows(db::Connection& c, const TReportQuery& q)
{
    return db::Connection::readInt(
        c.scalar(QStringLiteral("select count(*) from (") + q.select + QStringLiteral(") counted"), withBounds(c, q)));
}

TReportPager::TReportPager(db::Connection& c, TReportQuery q, QVariantList afterKeys)
    : c_(c), q_(std::move(q)), last_(std::move(afterKeys))
{
    const QString limit = orderBy(q_) + QStringLiteral(" limit :nPageRows");
    first_ = q_.select + limit;
    // The first key's own bound lets the engine start reading the index at
    // the last row rather than test every row before it.
    QString fromLast;
    for (const QString& column : QStringList{q_.keys.front().column} + q_.keys.front().sameAs)
        fromLast += QStringLiteral(" and ") + column + QStringLiteral(" >= :kLast0");
    further_ = q_.select + fromLast + QStringLiteral(" and (") + after(q_) + QStringLiteral(")") + limit;
    if (q_.keysMayRepeat)
        tie_ = q_.select + QStringLiteral(" and ") + sameKeys(q_);
}

TReportTable TReportPager::next(int n)
{
    TReportTable page = q_.emptyTable();
    if (done_ || n <= 0)
        return page;
    const PageSettings settings(c_, q_.inKeyOrder);
    if (!datesRead_) {
        q_.params = withBounds(c_, q_);
        const DatesAsText dates(c_, q_, q_.params);
        first_ = dates.read(first_);
        further_ = dates.read(further_);
        if (!tie_.isEmpty())
            tie_ = dates.read(tie_);
        datesRead_ = true;
    }
    const auto withLastKeys = [this](db::Params params) {
        for (qsizetype i = 0; i < last_.size(); ++i)
            params.push_back({QStringLiteral(":kLast%1").arg(i), last_[i]});
        return params;
    };
    db::Params params = withLastKeys(q_.params);
    params.push_back({QStringLiteral(":nPageRows"), n});
    std::vector<QVariantList> lastRun;
    const bool first = last_.isEmpty();
    const int got =
        readInto(c_, first ? first_ : further_, params, q_, page, &last_, q_.keysMayRepeat ? &lastRun : nullptr);
    if (got < n) {
        done_ = true;
        for (const QVariantList& r : lastRun)
            page.append(r);
    } else if (q_.keysMayRepeat) {
        // The limit may have cut the rows of the last keys: they are read
        // again, all of them, in place of those the page holds.
        readInto(c_, tie_, withLastKeys(q_.params), q_, page, &last_);
    }
    return page;
}
