#pragma once
// The frame every table class of the counter stands on: one object per table
// on a connection, the records of its last select, and select, insert,
// update, delete, exists, single-row and next-number operations driven by the
// table's one column description.
//
// Failed writes return false; outside a transaction they first show the
// database's text in a box captioned "数据信息", inside one they leave it to
// the save as the transaction's failure. Failed reads pass db::Error to the
// caller. A value that does
// not fit its column (a text longer than its width, a number that is not
// finite) fails the write before anything is sent.

#include "counter/tables/TableSchema.h"
#include "platform/db/BoundValues.h"
#include "platform/db/Connection.h"
#include "platform/types/Currency.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

class QSqlQuery;

namespace tables {

// Shown when a write of a table class fails.
void showWriteFailure(const QString& text);
// Tells a failed write the one way for every table class: outside a
// transaction at once, in the box of showWriteFailure; inside one not here,
// since the save that runs it tells the clerk once, with the transaction's
// failure (the connection keeps the first statement's reason as it).
void tellWriteFailure(const db::Connection& c, const QString& text);
// Refuses a write before anything reaches the engine, as a failed statement
// would: inside a transaction text becomes its failure, outside it is shown.
// Always false.
bool refuseWrite(db::Connection& c, const QString& text);
// Binding of money, the same for every table: the connection sends it as
// its exact decimal text.
inline QVariant boundCurrency(const Currency& c) { return QVariant::fromValue(c); }
// Parameter lists of a write joined with the caller's where values; a where
// value that reuses a column's parameter name is refused.
db::Params joinParams(db::Params columns, const db::Params& where);
// Refuses (db::Error) a where value whose name, in any letter case, is one
// of the columns' parameter names.
void refuseColumnNames(const db::Params& where, const std::function<bool(QStringView)>& isColumn);

template <class Rec>
struct Field {
    Column column;
    std::variant<QString Rec::*, int Rec::*, double Rec::*, Currency Rec::*, QDateTime Rec::*, QByteArray Rec::*,
                 bool Rec::*>
        member;
};

namespace detail {
template <class T>
constexpr ColType typeOf()
{
    if constexpr (std::is_same_v<T, QString>)
        return ColType::Text;
    else if constexpr (std::is_same_v<T, int>)
        return ColType::Integer;
    else if constexpr (std::is_same_v<T, double>)
        return ColType::Float;
    else if constexpr (std::is_same_v<T, Currency>)
        return ColType::Money;
    else if constexpr (std::is_same_v<T, QDateTime>)
        return ColType::DateTime;
    else if constexpr (std::is_same_v<T, QByteArray>)
        return ColType::Blob;
    else
        return ColType::Boolean;
}
} // namespace detail

// One column of a record: name, record member, and optional flags, select
// expression (for joined or qualified columns), text width and default.
template <class Rec, class T>
Field<Rec> col(const char* name, T Rec::*member, unsigned flags = NoFlags, const char* selectExpr = nullptr,
               int length = 0, const char* defaultValue = nullptr)
{
    Column c;
    c.name = QString::fromLatin1(name);
    c.type = detail::typeOf<T>();
    c.length = length;
    c.flags = flags;
    if (flags & AutoNumbered) {
        c.type = ColType::AutoNumber;
        c.flags |= NotWritten;
    }
    if (selectExpr)
        c.selectExpr = QString::fromLatin1(selectExpr);
    if (defaultValue)
        c.defaultValue = QString::fromLatin1(defaultValue);
    return Field<Rec>{c, member};
}

namespace detail {
// Whether a field's value can fail to fit its column (Column::misfit): a
// text of a bounded width, a number that may not be finite.
template <class Rec>
bool mayMisfit(const Field<Rec>& f)
{
    if (f.column.flags & UploadZero)
        return false;
    if (std::holds_alternative<QString Rec::*>(f.member))
        return f.column.type == ColType::Text && f.column.length > 0;
    if (std::holds_alternative<double Rec::*>(f.member))
        return f.column.type == ColType::Float || f.column.type == ColType::Money;
    return false;
}
} // namespace detail

template <class Rec>
struct TableDef {
    TableSchema schema;
    std::vector<Field<Rec>> fields; // parallel to schema.columns
    QString keyColumn;              // the key of RecordExists and GetRecord
    QString keyExpr;                // the key as the fixed select names it
    // The table's own name in the fixed select when it joins others (its
    // alias there): only its rows are locked by a locked read.
    QString lockOf;

    // hidden: columns of the table that the record does not carry; they
    // follow the record's columns in the DDL and are never selected.
    TableDef(QString table, QString from, std::vector<Field<Rec>> f, QStringList primaryKey, QString key = {},
             QString keyExpression = {}, std::vector<Column> hidden = {})
        : fields(std::move(f)), keyColumn(std::move(key)), keyExpr(std::move(keyExpression))
    {
        schema.table = std::move(table);
        schema.from = std::move(from);
        schema.primaryKey = std::move(primaryKey);
        for (const Field<Rec>& fd : fields)
            schema.columns.push_back(fd.column);
        for (Column& c : hidden) {
            c.flags |= Hidden;
            schema.columns.push_back(std::move(c));
        }
        if (keyColumn.isEmpty() && schema.primaryKey.size() == 1)
            keyColumn = schema.primaryKey.first();
        if (keyExpr.isEmpty())
            keyExpr = keyColumn;
        // The fields each write binds, in the order of its text, and those of
        // them whose value is checked against its column.
        for (size_t i = 0; i < fields.size(); ++i) {
            const Column& c = fields[i].column;
            if (!c.isWritten())
                continue;
            const bool checked = detail::mayMisfit(fields[i]);
            if (!(c.flags & NotInsertedByDefault)) {
                insertOrder.push_back(i);
                if (checked)
                    insertChecked.push_back(i);
            }
            if (!(c.flags & UploadZeroOnUpdate)) {
                updateOrder.push_back(i);
                if (checked)
                    updateChecked.push_back(i);
            }
        }
        // The texts every call of the frame runs, built once per class; the
        // connection keeps each one prepared.
        selectSql = schema.selectText();
        insertSql = schema.insertText();
        updateSql = schema.updateText();
        deleteSql = schema.deleteText();
        if (!keyColumn.isEmpty()) {
            existsSql = QStringLiteral("select 1 from %1 where %2=:%2").arg(schema.table, keyColumn);
            getSql = selectSql + QStringLiteral(" where %1=:%2").arg(keyExpr, keyColumn);
        }
    }

    QString selectSql, insertSql, updateSql, deleteSql, existsSql, getSql;
    std::vector<size_t> insertOrder, updateOrder;     // indexes into fields
    std::vector<size_t> insertChecked, updateChecked; // the same, those that can misfit
};

// A record's fields as the values of a write's text, listed by order (the
// text's order of them), written straight into their bound form; the
// caller's where values follow them. Upload marks always written as 0 are 0.
template <class Rec>
class RecordValues final : public db::ValueSource {
public:
    RecordValues(db::Connection& c, const Rec& r, const std::vector<Field<Rec>>& fields,
                 const std::vector<size_t>& order, const db::Params& where = {})
        : c_(c), r_(r), fields_(fields), order_(order), where_(where)
    {
    }

    bool write(qsizetype position, const QString& name, db::BoundValues& out) const override
    {
        if (size_t(position) < order_.size() && named(fields_[order_[size_t(position)]], name))
            return put(fields_[order_[size_t(position)]], out);
        for (const size_t i : order_)
            if (named(fields_[i], name))
                return put(fields_[i], out);
        const db::Param* p = db::findParam(where_, name, position - qsizetype(order_.size()));
        if (p)
            c_.bindValue(name, p->value, out);
        return p != nullptr;
    }

    // Refuses the write, before anything reaches the engine, when one of the
    // checked fields (in the write's order) does not fit its column (Column::misfit).
    static void refuseMisfits(db::Connection& c, const Rec& r, const std::vector<Field<Rec>>& fields,
                              const std::vector<size_t>& checked)
    {
        for (const size_t i : checked) {
            const Field<Rec>& f = fields[i];
            QString misfit;
            if (const auto* text = std::get_if<QString Rec::*>(&f.member))
                misfit = f.column.misfitText(r.**text);
            else if (const auto* real = std::get_if<double Rec::*>(&f.member))
                misfit = f.column.misfitReal(r.**real);
            if (!misfit.isEmpty())
                c.refuse(misfit);
        }
    }

private:
    // The column's parameter name, compared as bytes: done for every value.
    static bool named(const Field<Rec>& f, const QString& name)
    {
        const QString& column = f.column.name;
        return column.size() == name.size() &&
               std::memcmp(column.constData(), name.constData(), size_t(name.size()) * sizeof(QChar)) == 0;
    }
    bool put(const Field<Rec>& f, db::BoundValues& out) const
    {
        if (f.column.flags & UploadZero)
            out.addInt(0);
        else
            std::visit([&](auto m) { put(r_.*m, out); }, f.member);
        return true;
    }
    static void put(const QString& v, db::BoundValues& out) { v.isNull() ? out.addNull() : out.addText(v); }
    static void put(int v, db::BoundValues& out) { out.addInt(v); }
    static void put(double v, db::BoundValues& out) { out.addReal(v); }
    static void put(const Currency& v, db::BoundValues& out) { out.addMoney(v); }
    static void put(const QDateTime& v, db::BoundValues& out) { v.isValid() ? out.addDateTime(v) : out.addNull(); }
    static void put(const QByteArray& v, db::BoundValues& out) { v.isNull() ? out.addNull() : out.addBlob(v); }
    static void put(bool v, db::BoundValues& out) { out.addInt(v ? 1 : 0); }

    db::Connection& c_;
    const Rec& r_;
    const std::vector<Field<Rec>>& fields_;
    const std::vector<size_t>& order_;
    const db::Params& where_;
};

template <class Rec>
class TableFrame {
public:
    Rec* CurrentRecord = nullptr;
    std::vector<std::unique_ptr<Rec>> Records;
    db::Connection& Connection;

    explicit TableFrame(db::Connection& c) : Connection(c) {}
    virtual ~TableFrame() = default;
    TableFrame(const TableFrame&) = delete;
    TableFrame& operator=(const TableFrame&) = delete;

    int Count() const { return static_cast<int>(Records.size()); }
    Rec& Record(int i) { return *Records.at(static_cast<size_t>(i)); }

    void ClearRecords()
    {
        while (!Records.empty())
            Records.pop_back();
        CurrentRecord = nullptr;
    }

    // Runs the fixed select followed by the caller's where-text. On an error the
    // rows read before it stay in Records and the error reaches the caller.
    void LoadRecords(const db::Where& where = {})
    {
        ClearRecords();
        const TableDef<Rec>& d = Def();
        Connection.select(where.text.isEmpty() ? d.selectSql : d.selectSql + where.text, where.params,
                          [&](const QSqlQuery& q) {
                              auto rec = std::make_unique<Rec>();
                              readRow(q, *rec);
                              CurrentRecord = rec.get();
                              Records.push_back(std::move(rec));
                          },
                          db::Numerics::Exact);
    }

protected:
    // The writes, checks and lookups below are offered by each table class
    // that has them, with a using-declaration in its public section.
    bool InsertRecord(const Rec& r)
    {
        const TableDef<Rec>& d = Def();
        return write([&] {
            RecordValues<Rec>::refuseMisfits(Connection, r, d.fields, d.insertChecked);
            Connection.exec(d.insertSql, RecordValues<Rec>(Connection, r, d.fields, d.insertOrder));
        });
    }

    bool UpdateRecord(const Rec& r, const db::Where& where)
    {
        const TableDef<Rec>& d = Def();
        return write([&] {
            RecordValues<Rec>::refuseMisfits(Connection, r, d.fields, d.updateChecked);
            refuseColumnNames(where.params, [&](QStringView name) {
                return std::any_of(d.updateOrder.begin(), d.updateOrder.end(), [&](size_t i) {
                    return d.fields[i].column.name.compare(name, Qt::CaseInsensitive) == 0;
                });
            });
            Connection.exec(d.updateSql + where.text,
                            RecordValues<Rec>(Connection, r, d.fields, d.updateOrder, where.params));
        });
    }

    bool DeleteRecords(const db::Where& where = {})
    {
        return write([&] { Connection.exec(Def().deleteSql + where.text, where.params); });
    }

    bool RecordExists(const QVariant& key)
    {
        const TableDef<Rec>& d = Def();
        const QVariant v = Connection.scalar(d.existsSql, {{d.keyColumn, key}});
        return v.isValid();
    }

    // Copies the first row with the given key into out; false (out untouched)
    // when there is none. Records is not touched.
    bool GetRecord(const QVariant& key, Rec& out)
    {
        const TableDef<Rec>& d = Def();
        return ReadFirst(d.getSql, {{d.keyColumn, key}}, out);
    }

    // Runs a select of this table's columns and copies the first row into out;
    // false (out untouched) when no row comes back. Only the first row is read.
    bool ReadFirst(const QString& sql, const db::Params& params, Rec& out)
    {
        bool found = false;
        Rec tmp = out;
        Connection.select(sql + Connection.dialect().limit(1), params, [&](const QSqlQuery& q) {
            if (found)
                return;
            readRow(q, tmp);
            found = true;
        }, db::Numerics::Exact);
        if (found)
            out = std::move(tmp);
        return found;
    }

    // The locked reads and relative updates that an action changing a row
    // several counters share is built on; see counter/tables/RowLocks.h for
    // the one order in which an action takes its locks.

    // Reads the row with the given key again inside the caller's write
    // transaction and keeps it locked until the transaction ends, so the
    // action computes from what is stored now and no other counter changes
    // the row before it commits. false (out untouched) when there is no row.
    // Outside a transaction: db::Error.
    bool LockRecord(const QVariant& key, Rec& out)
    {
        const TableDef<Rec>& d = Def();
        return LockFirst({QStringLiteral(" where %1=:%2").arg(d.keyExpr, d.keyColumn), {{d.keyColumn, key}}}, out);
    }

    // The same for the first row of the fixed select followed by where.
    bool LockFirst(const db::Where& where, Rec& out)
    {
        const TableDef<Rec>& d = Def();
        bool found = false;
        Rec tmp = out;
        Connection.selectForUpdate(
            d.selectSql + where.text, where.params,
            [&](const QSqlQuery& q) {
                if (found)
                    return;
                readRow(q, tmp);
                found = true;
            },
            d.lockOf, db::Numerics::Exact);
        if (found)
            out = std::move(tmp);
        return found;
    }

    // Every row of the fixed select followed by where, into Records, each
    // locked as LockFirst locks one (where may end in an order by).
    void LockRecords(const db::Where& where)
    {
        ClearRecords();
        const TableDef<Rec>& d = Def();
        Connection.selectForUpdate(
            d.selectSql + where.text, where.params,
            [&](const QSqlQuery& q) {
                auto rec = std::make_unique<Rec>();
                readRow(q, *rec);
                CurrentRecord = rec.get();
                Records.push_back(std::move(rec));
            },
            d.lockOf, db::Numerics::Exact);
    }

    // Adds each amount to its column in the rows where selects, in one
    // statement ("c = c + :amount"): a sum that only adds stays right when two
    // counters add at once, without reading it first. Returns the number of
    // rows changed, or -1 after the "数据信息" box when the update failed.
    int AddToColumns(const db::Params& amounts, const db::Where& where)
    {
        QStringList sets;
        db::Params params;
        for (const db::Param& a : amounts) {
            const QString name = a.name.startsWith(u':') ? a.name.mid(1) : a.name;
            sets << QStringLiteral("%1=%1+:add_%1").arg(name);
            params.push_back({QStringLiteral("add_") + name, a.value});
        }
        int changed = -1;
        const QString sql = QStringLiteral("update %1 set ").arg(Def().schema.table) + sets.join(u',') + where.text;
        write([&] { changed = Connection.exec(sql, joinParams(std::move(params), where.params)); });
        return changed;
    }

    virtual const TableDef<Rec>& Def() const = 0;
    // The fixed texts of the table, made once: one table class per record type.
    const QString& selectSql() const
    {
        static const QString sql = Def().schema.selectText();
        return sql;
    }
    const QString& insertSql() const
    {
        static const QString sql = Def().schema.insertText();
        return sql;
    }
    const QString& updateSql() const
    {
        static const QString sql = Def().schema.updateText();
        return sql;
    }
    // Sets the in-memory fields of a record just read.
    virtual void InitMemoryFields(Rec&) const {}

    // Largest value of a number column plus one (1 for none). Inside a write
    // transaction the table's numbering is locked first so two counters never
    // take the same number; its rows stay free for everyone else.
    int NextNumber(const QString& column, const db::Where& group = {})
    {
        lockForNumbers();
        return NextNumberInGroup(column, group);
    }

    // The same without the numbering lock: for numbers within a group of rows
    // whose owner row the caller holds locked (the lines of a locked order),
    // so only counters working on that same owner wait for each other.
    int NextNumberInGroup(const QString& column, const db::Where& group)
    {
        const QVariant v = Connection.scalar(
            QStringLiteral("select max(%1) as MaxNo from %2").arg(column, Def().schema.table) + group.text,
            group.params);
        return db::Connection::readInt(v) + 1;
    }

    // Index of the first record for which pred holds, or -1; each record
    // examined becomes CurrentRecord.
    template <class Pred>
    int IndexOf(Pred pred)
    {
        for (size_t i = 0; i < Records.size(); ++i) {
            CurrentRecord = Records[i].get();
            if (pred(*Records[i]))
                return static_cast<int>(i);
        }
        return -1;
    }

    template <class F>
    bool write(F&& f)
    {
        try {
            f();
            return true;
        } catch (const db::Error& e) {
            tellWriteFailure(Connection, e.text());
            return false;
        }
    }

    void lockForNumbers() { Connection.lockNumbering(Def().schema.table); }

    db::Params bindRecord(const Rec& r, bool forInsert) const
    {
        db::Params p;
        p.reserve(Def().fields.size());
        for (const Field<Rec>& f : Def().fields) {
            const Column& c = f.column;
            if (!c.isWritten())
                continue;
            if (forInsert && (c.flags & NotInsertedByDefault))
                continue;
            if (!forInsert && (c.flags & UploadZeroOnUpdate))
                continue;
            if (c.flags & UploadZero) {
                p.push_back({c.name, 0});
                continue;
            }
            p.push_back({c.name, std::visit([&](auto m) { return toVariant(r.*m); }, f.member)});
            // Refused here, the same on both engines, before the statement runs.
            if (const QString misfit = c.misfit(p.back().value); !misfit.isEmpty())
                Connection.refuse(misfit);
        }
        return p;
    }

    void readRow(const QSqlQuery& q, Rec& rec) const;

public:
    // The binding and reading of each member type; the exchange frame uses them too.
    static QVariant toVariant(const QString& v) { return v; }
    static QVariant toVariant(int v) { return v; }
    static QVariant toVariant(double v) { return v; }
    static QVariant toVariant(const Currency& v) { return boundCurrency(v); }
    static QVariant toVariant(const QDateTime& v) { return v.isValid() ? QVariant(v) : QVariant(); }
    static QVariant toVariant(const QByteArray& v) { return v; }
    static QVariant toVariant(bool v) { return v ? 1 : 0; }

    static void assign(QString& dst, const QVariant& v) { dst = db::Connection::readText(v); }
    static void assign(int& dst, const QVariant& v) { dst = db::Connection::readInt(v); }
    static void assign(double& dst, const QVariant& v) { dst = db::Connection::readDouble(v); }
    static void assign(Currency& dst, const QVariant& v) { dst = db::Connection::readCurrency(v); }
    static void assign(QDateTime& dst, const QVariant& v) { dst = db::Connection::readDateTime(v); }
    static void assign(QByteArray& dst, const QVariant& v) { dst = v.isNull() ? QByteArray() : v.toByteArray(); }
    static void assign(bool& dst, const QVariant& v) { dst = db::Connection::readInt(v) != 0; }
};

// Reads one result row into a record, column by position in select order.
QVariant rowValue(const QSqlQuery& q, int i);

template <class Rec>
void TableFrame<Rec>::readRow(const QSqlQuery& q, Rec& rec) const
{
    const auto& fields = Def().fields;
    for (size_t i = 0; i < fields.size(); ++i) {
        const QVariant v = rowValue(q, static_cast<int>(i));
        std::visit([&](auto m) { assign(rec.*m, v); }, fields[i].member);
    }
    InitMemoryFields(rec);
}

} // namespace tables
