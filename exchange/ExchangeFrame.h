#pragma once
// The frame every exchange class stands on. One description per exchanged
// table (its columns in select order, the centre key and the mark key) drives
// the select, insert, update, existence, mark and delete texts, the reading
// and binding of records, and the centre's DDL. The caller aims Connection at
// the shop or at the centre; the Remote forms run the same texts on the
// application-server connection it passes.
//
// Failed writes show the database's text in a box captioned "数据信息" and
// return false; loads, existence tests and counts pass db::Error on.

#include "counter/tables/TableFrame.h"

#include <QVariantList>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace exchange {

using tables::col;
template <class Rec>
using Field = tables::Field<Rec>;

// Column flags of an exchange description.
// Stamped: in the record and written at the centre, never selected (the
// upload stamps the sending shop's number into it).
inline constexpr unsigned Stamped = tables::Hidden;
// Picture: selected, never written, left out of the remote select.
inline constexpr unsigned Picture = tables::NotWritten;

// The texts of one exchange table, built once from its description.
struct ExchangeTexts {
    QString select;       // "Select a,b from t"
    QString remoteSelect; // the same without picture columns
    QString insert;       // "Insert into t(a,b)Values(:a,:b)"
    QString update;       // "Update t Set a=:a,b=:b"
    QString exists;       // "select 1 from t where k=:k and ..."
    QString mark;         // "Update t set nUpLoad = 1  where k=:k ..." (upload family)
    // The upload's own marks (upload family): rows being sent (nUpLoad 2,
    // set before they are loaded; the caller adds the condition), then one
    // row sent (1) or back to unsent (0). The last two touch only a row still
    // marked as being sent, so a row the counter changed meanwhile (its write
    // puts 0 back) is sent again.
    QString markSending;
    QString markSentIfSending;
    QString unmarkSending;
    QString remove; // "delete from t"
};
ExchangeTexts buildTexts(const tables::TableSchema& schema, const QStringList& key, const QStringList& markKey);

// A column only the centre's table has (no record field): never selected or written.
tables::Column centreOnly(const char* name, const char* defaultValue);

// The longest text the centre keeps in a column the shop keeps without a
// width: what a shop sends lands on every other shop's disk too.
inline constexpr int kCentreTextLimit = 4000;

// A shop column as the centre's table has it, with the exchange's flags:
// the same name and type; text with the shop's own width (a shop file whose
// rows outgrew it is refused there, row by row, instead of filling the
// centre), kCentreTextLimit where the shop sets none; no default (the
// exchange writes every column it carries); and the shop's auto numbers are
// plain numbers there, since the centre keeps each shop's own.
tables::Column centreColumn(const tables::Column& shop, unsigned exchangeFlags);
// Throws std::logic_error when a record member of the given column type
// cannot hold a value of the shop's column of the same name.
void checkCarriedType(const tables::Column& shop, tables::ColType memberType);

// How the centre's table of an exchanged shop table differs from the shop's
// table; every column and record field the shop describes is taken from
// the shop's table class.
template <class Rec>
struct CentreTable {
    QStringList key;                      // the centre key: the existence test's columns, in argument order
    QStringList markKey = {};             // SetUploaded's columns (upload family)
    QStringList shopOnly = {};            // record columns of the shop that stay at the shop
    std::vector<Field<Rec>> carried = {}; // fields the shop's description leaves out: its hidden
                                          // columns the exchange carries (pictures, the card's
                                          // password hash, upload marks) and the stamped shop number
    // The select order where it is not the shop's: column first is moved
    // to follow column second, one move after the other.
    std::vector<std::pair<const char*, const char*>> moves = {};
    std::vector<tables::Column> centreColumns = {}; // columns only the centre's table has
};

template <class Rec>
struct ExchangeDef {
    tables::TableSchema schema;     // the centre's table; primaryKey = the centre key
    std::vector<Field<Rec>> fields; // the record's fields, parallel to the first schema columns
    QStringList key;                // existence test's columns, in argument order
    QStringList markKey;            // SetUploaded's columns (upload family)
    ExchangeTexts texts;

    // The exchange of a shop table: Rec is the shop's record, or one derived
    // from it that adds only what the centre carries beyond the shop's record.
    template <class ShopRec>
    ExchangeDef(const tables::TableDef<ShopRec>& shop, CentreTable<Rec> centre)
        : key(std::move(centre.key)), markKey(std::move(centre.markKey))
    {
        static_assert(std::is_base_of_v<ShopRec, Rec>, "the exchange record is the shop's record");
        schema.table = shop.schema.table;
        for (const Field<ShopRec>& f : shop.fields)
            if (f.column.isTableColumn() && !centre.shopOnly.contains(f.column.name))
                fields.push_back(Field<Rec>{centreColumn(f.column, tables::NoFlags), widen<ShopRec>(f.member)});
        for (Field<Rec>& f : centre.carried) {
            if (const tables::Column* c = shop.schema.find(f.column.name)) {
                checkCarriedType(*c, f.column.type);
                f.column = centreColumn(*c, f.column.flags);
            } else {
                f.column = centreColumn(f.column, f.column.flags);
            }
            fields.push_back(std::move(f));
        }
        for (const auto& [column, after] : centre.moves)
            move(QString::fromLatin1(column), QString::fromLatin1(after));
        finish(std::move(centre.centreColumns));
    }

private:
    using Member = decltype(Field<Rec>::member);

    template <class ShopRec>
    static Member widen(const decltype(Field<ShopRec>::member)& m)
    {
        return std::visit(
            [](auto p) -> Member {
                using T = std::remove_cvref_t<decltype(std::declval<ShopRec&>().*p)>;
                return static_cast<T Rec::*>(p);
            },
            m);
    }

    void move(const QString& column, const QString& after)
    {
        auto at = [&](const QString& name) {
            for (auto it = fields.begin(); it != fields.end(); ++it)
                if (it->column.name == name)
                    return it;
            throw std::logic_error("exchange: no column " + name.toStdString() + " in " + schema.table.toStdString());
        };
        Field<Rec> f = *at(column);
        fields.erase(at(column));
        fields.insert(at(after) + 1, std::move(f));
    }

    void finish(std::vector<tables::Column> centreColumns)
    {
        schema.primaryKey = key;
        for (const Field<Rec>& fd : fields)
            schema.columns.push_back(fd.column);
        for (tables::Column& c : centreColumns)
            schema.columns.push_back(std::move(c));
        texts = buildTexts(schema, key, markKey);
    }
};

template <class Rec>
class ExchangeFrame {
public:
    std::vector<std::unique_ptr<Rec>> Records;
    db::Connection* Connection;

    explicit ExchangeFrame(db::Connection& c) : Connection(&c) {}
    virtual ~ExchangeFrame() = default;
    ExchangeFrame(const ExchangeFrame&) = delete;
    ExchangeFrame& operator=(const ExchangeFrame&) = delete;

    int Count() const { return static_cast<int>(Records.size()); }
    Rec& Record(int i) { return *Records.at(static_cast<size_t>(i)); }

    void ClearRecords()
    {
        while (!Records.empty())
            Records.pop_back();
    }

    // The fixed select followed directly by the caller's condition.
    void LoadRecords(const db::Where& where = {}) { load(*Connection, Def().texts.select, where, false); }

    bool InsertRecord(const Rec& r) { return insertOn(*Connection, r); }
    bool UpdateRecord(const Rec& r, const db::Where& where) { return updateOn(*Connection, r, where); }

    // The record's values of the existence test's columns, in argument order.
    QVariantList KeyOf(const Rec& r) const { return valuesOf(r, Def().key); }
    // The condition that picks the record's row by the existence test's
    // columns, its values bound under names of their own.
    db::Where KeyCondition(const Rec& r) const
    {
        db::Where w;
        const QStringList& key = Def().key;
        const QVariantList values = valuesOf(r, key);
        for (qsizetype i = 0; i < key.size(); ++i) {
            w.text += (i == 0 ? QStringLiteral(" where ") : QStringLiteral(" and ")) + key[i] + QStringLiteral("=:w_") +
                      key[i];
            w.params.push_back({QStringLiteral("w_") + key[i], values[i]});
        }
        return w;
    }

protected:
    virtual const ExchangeDef<Rec>& Def() const = 0;

    bool existsOn(db::Connection& c, const QVariantList& values)
    {
        return c.scalar(Def().texts.exists, named(Def().key, values)).isValid();
    }

    bool insertOn(db::Connection& c, const Rec& r)
    {
        return write([&] { c.exec(Def().texts.insert, bindRecord(r)); });
    }
    int sendOn(db::Connection& c, const Rec& r) { return c.exec(Def().texts.insert, bindRecord(r)); }
    std::vector<int> sendAllOn(db::Connection& c, const std::vector<const Rec*>& rs)
    {
        std::vector<db::Params> values;
        for (const Rec* r : rs)
            values.push_back(bindRecord(*r));
        return c.execEach(Def().texts.insert, values);
    }

    bool updateOn(db::Connection& c, const Rec& r, const db::Where& where)
    {
        return write([&] { c.exec(Def().texts.update + where.text, tables::joinParams(bindRecord(r), where.params)); });
    }

    bool deleteOn(db::Connection& c, const db::Where& where)
    {
        return write([&] { c.exec(Def().texts.remove + where.text, where.params); });
    }

    // A load that fails leaves Records empty and passes the error on.
    void load(db::Connection& c, const QString& select, const db::Where& where, bool remote)
    {
        ClearRecords();
        try {
            c.select(select + where.text, where.params, [&](const QSqlQuery& q) {
                auto rec = std::make_unique<Rec>();
                readRow(q, *rec, remote);
                Records.push_back(std::move(rec));
            }, db::Numerics::Exact);
        } catch (...) {
            ClearRecords();
            throw;
        }
    }

    db::Params named(const QStringList& columns, const QVariantList& values) const
    {
        if (columns.size() != values.size())
            throw std::invalid_argument("exchange: wrong number of key values");
        db::Params p;
        for (qsizetype i = 0; i < columns.size(); ++i)
            p.push_back({columns[i], values[i]});
        return p;
    }

    QVariantList valuesOf(const Rec& r, const QStringList& columns) const
    {
        QVariantList out;
        for (const QString& name : columns)
            for (const Field<Rec>& f : Def().fields)
                if (f.column.name == name)
                    out << std::visit([&](auto m) { return Values::toVariant(r.*m); }, f.member);
        return out;
    }

    template <class F>
    static bool write(F&& f)
    {
        try {
            f();
            return true;
        } catch (const db::Error& e) {
            tables::showWriteFailure(e.text());
            return false;
        }
    }

private:
    using Values = tables::TableFrame<Rec>;

    db::Params bindRecord(const Rec& r) const
    {
        db::Params p;
        for (const Field<Rec>& f : Def().fields)
            if (!(f.column.flags & Picture))
                p.push_back({f.column.name, std::visit([&](auto m) { return Values::toVariant(r.*m); }, f.member)});
        return p;
    }

    // Columns come in select order; stamped fields are not selected, and the
    // remote select leaves the pictures out.
    void readRow(const QSqlQuery& q, Rec& rec, bool remote) const
    {
        int i = 0;
        for (const Field<Rec>& f : Def().fields) {
            if (f.column.flags & Stamped)
                continue;
            if (remote && f.column.type == tables::ColType::Blob)
                continue;
            const QVariant v = tables::rowValue(q, i++);
            std::visit([&](auto m) { Values::assign(rec.*m, v); }, f.member);
        }
    }
};

// Tables a shop sends to the centre.
template <class Rec>
class UploadFrame : public ExchangeFrame<Rec> {
    using Base = ExchangeFrame<Rec>;

public:
    using Base::Base;

    // True when the centre key's row exists; the values in the key's order.
    bool RecordExists(const QVariantList& key) { return this->existsOn(*this->Connection, key); }
    bool UpdateRecordRemote(const Rec& r, const db::Where& where, db::Connection& server)
    {
        return this->updateOn(server, r, where);
    }
    bool InsertRecordRemote(const Rec& r, db::Connection& server) { return this->insertOn(server, r); }
    // The insert as the upload sends it inside its own transaction: the rows
    // the centre took (0 for a row it refused, and for a row it had already,
    // which it updates); failures pass db::Error on, without a box.
    int SendRecordRemote(const Rec& r, db::Connection& server) { return this->sendOn(server, r); }
    // The inserts of several rows as the upload sends a batch: in one round
    // trip inside the transaction it has open; the rows each one took.
    std::vector<int> SendRecordsRemote(const std::vector<const Rec*>& rs, db::Connection& server)
    {
        return this->sendAllOn(server, rs);
    }
    bool RecordExistsRemote(const QVariantList& key, db::Connection& server) { return this->existsOn(server, key); }
    // Marks the shop's row sent; the values in the mark key's order.
    bool SetUploaded(const QVariantList& markKey)
    {
        const ExchangeDef<Rec>& d = this->Def();
        return this->write([&] { this->Connection->exec(d.texts.mark, this->named(d.markKey, markKey)); });
    }
    QVariantList MarkKeyOf(const Rec& r) const { return this->valuesOf(r, this->Def().markKey); }

    // The upload's marks on Connection (the shop); failures pass db::Error on.
    // The row marks give false when the row was changed since it was marked.
    int MarkSending(const db::Where& where)
    {
        return this->Connection->exec(this->Def().texts.markSending + where.text, where.params);
    }
    bool MarkSentIfUnchanged(const QVariantList& markKey)
    {
        return markWith(this->Def().texts.markSentIfSending, markKey) > 0;
    }
    bool UnmarkSending(const QVariantList& markKey) { return markWith(this->Def().texts.unmarkSending, markKey) > 0; }

private:
    int markWith(const QString& text, const QVariantList& markKey)
    {
        return this->Connection->exec(text, this->named(this->Def().markKey, markKey));
    }
};

// Tables a shop takes over from the centre.
template <class Rec>
class DownloadFrame : public ExchangeFrame<Rec> {
    using Base = ExchangeFrame<Rec>;

public:
    using Base::Base;

    bool RecordExists(const QVariantList& key) { return this->existsOn(*this->Connection, key); }
    // The select without pictures, through the application server.
    void LoadRecordsRemote(const db::Where& where, db::Connection& server)
    {
        this->load(server, this->Def().texts.remoteSelect, where, true);
    }

protected:
    bool DeleteRecords(const db::Where& where) { return this->deleteOn(*this->Connection, where); }
};

} // namespace exchange
