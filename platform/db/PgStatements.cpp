#include "platform/db/PgStatements.h"

#include "platform/db/BoundValues.h"

#include <QByteArray>
#include <QDateTime>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <QVariant>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <libpq-fe.h>
#include <limits>

namespace db {

namespace {

// Prepared statements kept per link; texts beyond it push out the least
// recently used.
constexpr size_t kKeptLimit = 256;

// The server's type numbers of the columns read with a type of their own.
enum TypeOid : Oid {
    kBool = 16,
    kBytea = 17,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kRegproc = 24,
    kXid = 28,
    kCid = 29,
    kFloat4 = 700,
    kFloat8 = 701,
    kAbstime = 702,
    kReltime = 703,
    kDate = 1082,
    kTime = 1083,
    kTimestamp = 1114,
    kTimestampTz = 1184,
    kTimeTz = 1266,
    kNumeric = 1700,
};

// The type Qt's driver gives a column of the server's type.
QMetaType typeOf(Oid oid)
{
    switch (oid) {
    case kBool: return QMetaType::fromType<bool>();
    case kInt8: return QMetaType::fromType<qlonglong>();
    case kInt2:
    case kInt4:
    case kRegproc:
    case kXid:
    case kCid: return QMetaType::fromType<int>();
    case kNumeric:
    case kFloat4:
    case kFloat8: return QMetaType::fromType<double>();
    case kAbstime:
    case kReltime:
    case kDate: return QMetaType::fromType<QDate>();
    case kTime:
    case kTimeTz: return QMetaType::fromType<QTime>();
    case kTimestamp:
    case kTimestampTz: return QMetaType::fromType<QDateTime>();
    case kBytea: return QMetaType::fromType<QByteArray>();
    default: return QMetaType::fromType<QString>();
    }
}

// n digits at s as a number; -1 when one is no digit.
int digits(const char* s, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

// "yyyy-MM-dd", as the server writes a day in ISO style.
bool readDay(const char* s, int n, QDate& out)
{
    if (n < 10 || s[4] != '-' || s[7] != '-')
        return false;
    out = QDate(digits(s, 4), digits(s + 5, 2), digits(s + 8, 2));
    return out.isValid();
}

// "yyyy-MM-dd HH:mm:ss" with up to six decimals and no zone, the form of a
// timestamp column, read digit by digit: the general parser costs tens of
// microseconds a value. The decimals are rounded to the millisecond as the
// general parser does; false for every other form.
bool readLocalTimestamp(const char* s, int n, QDateTime& out)
{
    QDate day;
    if (n < 19 || n > 26 || n == 20 || !readDay(s, n, day) || s[10] != ' ' || s[13] != ':' || s[16] != ':')
        return false;
    int ms = 0;
    if (n > 19) {
        if (s[19] != '.')
            return false;
        const int fraction = digits(s + 20, n - 20);
        if (fraction < 0)
            return false;
        int scale = 1;
        for (int i = 20; i < n; ++i)
            scale *= 10;
        ms = int((qint64(fraction) * 2000 + scale) / (2 * scale)); // half up
        if (ms > 999)
            return false; // rounds up into the next second: the general parser carries it
    }
    const QTime time(digits(s + 11, 2), digits(s + 14, 2), digits(s + 17, 2), ms);
    if (!time.isValid())
        return false;
    out = QDateTime(day, time);
    return out.isValid();
}

QVariant timestampValue(const char* s, int n)
{
    QDateTime dt;
    if (readLocalTimestamp(s, n, dt))
        return dt;
    // With a zone (timestamptz), or a form of its own: as Qt's driver reads it.
    QString text = QString::fromLatin1(s, n);
    if (text.size() < 10)
        return QDateTime();
    const QChar sign = text.at(text.size() - 3);
    if (sign == u'-' || sign == u'+')
        text += QStringLiteral(":00");
    return QDateTime::fromString(text, Qt::ISODate).toLocalTime();
}

QVariant realValue(const char* s, int n)
{
    double d = 0;
    const auto [end, ec] = std::from_chars(s, s + n, d);
    if (ec == std::errc() && end == s + n)
        return d;
    if (ec == std::errc::result_out_of_range)
        return QByteArray(s, n).toDouble(); // beyond a double: its infinity, or 0
    return QVariant();
}

QVariant int8Value(const char* s, int n)
{
    // Not negative: unsigned, as Qt's driver hands it over.
    if (n > 0 && s[0] != '-') {
        qulonglong u = 0;
        std::from_chars(s, s + n, u);
        return u;
    }
    qlonglong i = 0;
    std::from_chars(s, s + n, i);
    return i;
}

// The rows of a server result behind the query interface the readers of a
// select are given.
class PgRows final : public QSqlResult {
public:
    PgRows(const QSqlDriver* driver, PgResult result, bool exact)
        : QSqlResult(driver), result_(std::move(result)), exact_(exact), rows_(PQntuples(result_.get()))
    {
        setForwardOnly(false);
        setSelect(PQresultStatus(result_.get()) == PGRES_TUPLES_OK);
        setActive(true);
        setAt(QSql::BeforeFirstRow);
    }

protected:
    QVariant data(int i) override
    {
        if (i < 0 || i >= PQnfields(result_.get()))
            return QVariant();
        return pgValue(result_.get(), at(), i, exact_);
    }
    bool isNull(int i) override { return PQgetisnull(result_.get(), at(), i) != 0; }
    bool reset(const QString&) override { return false; }
    bool fetch(int i) override
    {
        if (i < 0 || i >= rows_)
            return false;
        setAt(i);
        return true;
    }
    bool fetchFirst() override { return fetch(0); }
    bool fetchLast() override { return fetch(rows_ - 1); }
    int size() override { return isSelect() ? rows_ : -1; }
    int numRowsAffected() override { return rowsTouched(result_.get()); }
    QSqlRecord record() const override
    {
        if (record_.isEmpty()) {
            const int n = PQnfields(result_.get());
            for (int i = 0; i < n; ++i)
                record_.append(
                    QSqlField(QString::fromUtf8(PQfname(result_.get(), i)), typeOf(PQftype(result_.get(), i))));
        }
        return record_;
    }

private:
    PgResult result_;
    mutable QSqlRecord record_; // made when first asked for
    bool exact_;
    int rows_;
};

PgResult own(PGresult* r) { return PgResult(r); }

} // namespace

void PgResultFree::operator()(pg_result* r) const { PQclear(r); }

const PgStatements::Statement* PgStatements::find(const QString& sql)
{
    const auto it = byText_.find(sql);
    if (it == byText_.end())
        return nullptr;
    it->second.lastUse = ++tick_;
    return &it->second;
}

const PgStatements::Statement* PgStatements::prepare(PGconn* pg, const QString& sql, const QString& positional,
                                                     QStringList names, PgResult* failure)
{
    Statement st;
    st.name = "kept_" + std::to_string(++named_);
    st.names = std::move(names);
    st.lastUse = ++tick_;
    PgResult r = own(PQprepare(pg, st.name.c_str(), positional.toUtf8().constData(), 0, nullptr));
    if (!succeeded(r.get())) {
        *failure = std::move(r);
        return nullptr;
    }
    makeRoom();
    return &byText_.insert_or_assign(sql, std::move(st)).first->second;
}

namespace {

// The values of a statement as the texts libpq takes (null for a null).
class ValueTexts {
public:
    explicit ValueTexts(const BoundValues& values)
    {
        const auto& v = values.values();
        count_ = int(v.size());
        if (v.size() > kInline) {
            many_.resize(v.size());
            texts_ = many_.data();
        }
        for (size_t i = 0; i < v.size(); ++i)
            texts_[i] = v[i].kind == BoundValues::Kind::Null ? nullptr : values.textOf(v[i]);
    }
    ValueTexts(const ValueTexts&) = delete;
    ValueTexts& operator=(const ValueTexts&) = delete;
    int count() const { return count_; }
    const char* const* texts() const { return texts_; }

private:
    static constexpr size_t kInline = 64;
    const char* inline_[kInline];
    std::vector<const char*> many_;
    const char** texts_ = inline_;
    int count_ = 0;
};

// The result of the next query of a pipeline: its first result, with the
// rest of that query's results (up to the null that ends them) read away.
// The sync point ends with no null after it.
PgResult nextInPipeline(PGconn* pg)
{
    PgResult first = own(PQgetResult(pg));
    if (first && PQresultStatus(first.get()) != PGRES_PIPELINE_SYNC)
        while (PGresult* more = PQgetResult(pg))
            PQclear(more);
    return first;
}

// Leaves pipeline mode, first reading away whatever is left up to the sync
// point when it was not reached (a link that broke on the way ends it too),
// so the link goes on as every other statement expects it.
void leavePipeline(PGconn* pg, bool synced)
{
    for (int nulls = 0; !synced && nulls < 2 && PQstatus(pg) == CONNECTION_OK;) {
        PgResult r = own(PQgetResult(pg));
        nulls = r ? 0 : nulls + 1;
        synced = r && PQresultStatus(r.get()) == PGRES_PIPELINE_SYNC;
    }
    PQexitPipelineMode(pg);
}

const char* const kTransactionIdQuery = "select txid_current_if_assigned()";

} // namespace

PgResult PgStatements::run(PGconn* pg, const Statement& st, const BoundValues& values)
{
    const ValueTexts v(values);
    return own(PQexecPrepared(pg, st.name.c_str(), v.count(), v.texts(), nullptr, nullptr, 0));
}

bool PgStatements::runPipeline(PGconn* pg, const std::vector<Step>& steps, std::vector<PgResult>& answers)
{
    answers.clear();
    if (PQenterPipelineMode(pg) != 1)
        return false;
    bool sent = true;
    for (const Step& step : steps) {
        if (!sent)
            break;
        if (step.statement) {
            if (step.values) {
                const ValueTexts v(*step.values);
                sent = PQsendQueryPrepared(pg, step.statement->name.c_str(), v.count(), v.texts(), nullptr, nullptr,
                                           0) == 1;
            } else {
                sent = PQsendQueryPrepared(pg, step.statement->name.c_str(), 0, nullptr, nullptr, nullptr, 0) == 1;
            }
        } else {
            sent = PQsendQueryParams(pg, step.text.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
        }
    }
    bool synced = false;
    if (sent && PQpipelineSync(pg) == 1) {
        for (size_t i = 0; i < steps.size(); ++i)
            answers.push_back(nextInPipeline(pg));
        const PgResult sync = nextInPipeline(pg);
        synced = sync && PQresultStatus(sync.get()) == PGRES_PIPELINE_SYNC;
    }
    leavePipeline(pg, synced);
    answers.resize(steps.size());
    // An answer that is the sync point belongs to none of the steps: the
    // link went before theirs came.
    for (PgResult& a : answers)
        if (a && PQresultStatus(a.get()) == PGRES_PIPELINE_SYNC)
            a.reset();
    return true;
}

PgStatements::Step PgStatements::transactionIdStep() { return Step{nullptr, nullptr, kTransactionIdQuery}; }

QString PgStatements::transactionIdOf(const PGresult* id)
{
    if (id && PQresultStatus(id) == PGRES_TUPLES_OK && PQntuples(id) == 1 && !PQgetisnull(id, 0, 0))
        return QString::fromLatin1(PQgetvalue(id, 0, 0));
    return {};
}

PgResult PgStatements::runOnce(PGconn* pg, const QString& sql) { return own(PQexec(pg, sql.toUtf8().constData())); }

void PgStatements::retire(const QString& sql)
{
    const auto it = byText_.find(sql);
    if (it == byText_.end())
        return;
    retired_.push_back(std::move(it->second.name));
    byText_.erase(it);
}

void PgStatements::retireAll()
{
    for (auto& [sql, st] : byText_)
        retired_.push_back(std::move(st.name));
    byText_.clear();
}

void PgStatements::flushRetired(PGconn* pg)
{
    if (retired_.empty() || !pg || PQstatus(pg) != CONNECTION_OK || PQtransactionStatus(pg) != PQTRANS_IDLE)
        return;
    std::string sql;
    for (const std::string& name : retired_)
        sql += "DEALLOCATE " + name + ';';
    retired_.clear();
    PQclear(PQexec(pg, sql.c_str())); // a name the server no longer knows is no loss
}

void PgStatements::forgetAll()
{
    byText_.clear();
    retired_.clear();
}

void PgStatements::makeRoom()
{
    while (byText_.size() >= kKeptLimit) {
        auto oldest = byText_.begin();
        for (auto it = byText_.begin(); it != byText_.end(); ++it)
            if (it->second.lastUse < oldest->second.lastUse)
                oldest = it;
        retired_.push_back(std::move(oldest->second.name));
        byText_.erase(oldest);
    }
}

bool succeeded(const PGresult* r)
{
    const ExecStatusType s = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
}

QString sqlState(const PGresult* r)
{
    const char* code = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    return code ? QString::fromLatin1(code) : QString();
}

QString failureText(PGconn* pg, const PGresult* r)
{
    const char* text = r ? PQresultErrorMessage(r) : "";
    if ((!text || !*text) && pg)
        text = PQerrorMessage(pg);
    QString out = QString::fromUtf8(text);
    if (r)
        out += u'(' + sqlState(r) + u')';
    return out;
}

int rowsTouched(const PGresult* r)
{
    const char* n = PQcmdTuples(const_cast<PGresult*>(r));
    int v = 0;
    std::from_chars(n, n + std::strlen(n), v);
    return v;
}

QVariant pgValue(const PGresult* r, int row, int column, bool exact)
{
    const Oid oid = PQftype(r, column);
    const QMetaType type = typeOf(oid);
    if (PQgetisnull(r, row, column))
        return QVariant(type);
    const char* s = PQgetvalue(r, row, column);
    const int n = PQgetlength(r, row, column);
    switch (type.id()) {
    case QMetaType::Bool: return s[0] == 't';
    case QMetaType::Int: return std::atoi(s);
    case QMetaType::LongLong: return int8Value(s, n);
    case QMetaType::Double:
        if (oid == kNumeric && exact)
            return QString::fromLatin1(s, n);
        return realValue(s, n);
    case QMetaType::QDate: {
        QDate d;
        if (n == 10 && readDay(s, n, d))
            return d;
        return QDate::fromString(QString::fromLatin1(s, n), Qt::ISODate);
    }
    case QMetaType::QTime: return QTime::fromString(QString::fromLatin1(s, n), Qt::ISODate);
    case QMetaType::QDateTime: return timestampValue(s, n);
    case QMetaType::QByteArray: {
        size_t size = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(s), &size);
        QByteArray b(reinterpret_cast<const char*>(bytes), qsizetype(size));
        PQfreemem(bytes);
        return b;
    }
    default: return QString::fromUtf8(s, n);
    }
}

QSqlResult* pgRows(const QSqlDriver* driver, PgResult result, bool exact)
{
    return new PgRows(driver, std::move(result), exact);
}

} // namespace db
