/*
 * Holds the rows of one query in memory, lets one row at a time be inserted or edited in a
 * separate buffer, and writes that row back as a single SQL statement inside a transaction. Open
 * fills the row list; Append or Edit starts the buffer; SetField and AssignField change it; Post
 * writes it and copies it into the list, while Cancel drops it. Field positions tie these
 * together: the field names, the links to table columns, each row and the buffer share one index.
 * Callbacks announce state, position and data changes and can veto a value, a post or a delete.
 */
#include "counter/core/uInfoDataSet.h"

#include "counter/core/uMoneyBox.h"
#include "platform/db/Connection.h"
#include "platform/db/Failure.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>

using tables::ColType;
using tables::Column;

TInfoDataSet::TInfoDataSet(db::Connection& c) : conn_(c) {}

// Open stores positions into this table's column list, so the table has to be set before Open, and
// Open run again after a change of table.
void TInfoDataSet::SetTable(const tables::TableSchema& table) { table_ = table; }

// Nothing is run here; the text and its parameters are used at the next Open.
void TInfoDataSet::SetSQL(const QString& text, db::Params params)
{
    sql_ = text;
    params_ = std::move(params);
}

void TInfoDataSet::SetParam(const QString& name, const QVariant& value) { db::SetParam(params_, name, value); }

// Field names match without regard to case. -1 means unknown, and callers test for it before
// indexing a row.
int TInfoDataSet::fieldIndex(const QString& field) const
{
    for (int i = 0; i < names_.size(); ++i)
        if (names_[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Gives nullptr for an unknown field and for a column that only the query supplies. Such fields
// are neither converted nor written to the table.
const Column* TInfoDataSet::columnOf(int index) const
{
    if (index < 0 || index >= static_cast<int>(column_.size()) || column_[index] < 0)
        return nullptr;
    return &table_.columns[static_cast<size_t>(column_[index])];
}

// Reads all rows before replacing the list, so the callbacks fired at the end see a complete set.
// On success the first row is current, or none (-1) when the result is empty; if the select
// throws, the set stays inactive and without fields.
void TInfoDataSet::Open()
{
    Close();
    // The table's columns first, in its order, so that an empty result still
    // has every field; the query may add columns of its own (lookups).
    names_.clear();
    column_.clear();
    for (size_t i = 0; i < table_.columns.size(); ++i) {
        const Column& c = table_.columns[i];
        if (!c.isTableColumn() || !c.isSelected())
            continue;
        names_ << c.name;
        column_.push_back(static_cast<int>(i));
    }
    std::vector<int> map; // result column -> field
    std::vector<Row> rows;
    try {
        conn_.select(sql_, params_, [&](const QSqlQuery& q) {
            const QSqlRecord rec = q.record();
            // The mapping is built once, on the first row. Extra query columns therefore become
            // fields only when at least one row arrives, whereas the table's own columns exist
            // even for an empty result.
            if (map.empty()) {
                for (int i = 0; i < rec.count(); ++i) {
                    // Two result columns of the same name land in the same field, and the later
                    // one in the select list overwrites the earlier.
                    int f = fieldIndex(rec.fieldName(i));
                    const Column* known = table_.find(rec.fieldName(i));
                    if (f < 0 && known && !known->isSelected()) {
                        map.push_back(-1); // a password hash: never read into the rows
                        continue;
                    }
                    if (f < 0) {
                        names_ << rec.fieldName(i);
                        column_.push_back(-1);
                        f = static_cast<int>(names_.size()) - 1;
                    }
                    map.push_back(f);
                }
            }
            Row row(static_cast<size_t>(names_.size()));
            for (int i = 0; i < rec.count() && i < static_cast<int>(map.size()); ++i) {
                if (map[static_cast<size_t>(i)] < 0)
                    continue;
                QVariant v;
                // A value that does not fit the column type is kept as the server sent it, so one
                // odd value does not stop the whole load.
                if (!convert(map[static_cast<size_t>(i)], q.value(i), v))
                    v = q.value(i);
                row[static_cast<size_t>(map[static_cast<size_t>(i)])] = v;
            }
            rows.push_back(std::move(row));
        });
    } catch (...) {
        names_.clear();
        column_.clear();
        throw;
    }
    for (Row& r : rows)
        r.resize(static_cast<size_t>(names_.size()));
    rows_ = std::move(rows);
    cur_ = rows_.empty() ? -1 : 0;
    setState(TDataState::Browse);
    moved();
}

// The field names survive, but with no current row FieldValue gives an invalid value. The state
// callback is skipped if the set was already inactive.
void TInfoDataSet::Close()
{
    rows_.clear();
    buffer_.clear();
    cur_ = -1;
    if (state_ != TDataState::Inactive)
        setState(TDataState::Inactive);
}

void TInfoDataSet::First() { MoveTo(0); }
void TInfoDataSet::Prior() { MoveTo(cur_ - 1); }
void TInfoDataSet::Next() { MoveTo(cur_ + 1); }
void TInfoDataSet::Last() { MoveTo(RecordCount() - 1); }

// Refuses to leave a row being inserted or edited, so pending values must be posted or cancelled
// first. Going past either end gives false: Prior on row 0 asks for -1. Asking for the current row
// gives true without firing the scroll callback.
bool TInfoDataSet::MoveTo(int row)
{
    if (Editing() || row < 0 || row >= RecordCount())
        return false;
    if (row != cur_) {
        cur_ = row;
        moved();
    }
    return true;
}

bool TInfoDataSet::Locate(const QString& field, const QVariant& value)
{
    const int f = fieldIndex(field);
    if (f < 0 || Editing())
        return false;
    // The wanted value gets the same conversion as the loaded rows, so the text "12" finds the
    // number 12 in an integer column. An empty value finds the first row where the field is unset.
    QVariant want;
    if (!convert(f, value, want))
        return false;
    for (int i = 0; i < RecordCount(); ++i)
        if (rows_[static_cast<size_t>(i)][static_cast<size_t>(f)] == want)
            return MoveTo(i);
    return false;
}

QVariant TInfoDataSet::FieldValue(const QString& field) const
{
    const int f = fieldIndex(field);
    if (f < 0 || cur_ < 0)
        return QVariant();
    // While editing, the pending value is returned, not the one in the list; OriginalValue gives
    // the latter.
    const Row& r = Editing() ? buffer_ : rows_[static_cast<size_t>(cur_)];
    return r[static_cast<size_t>(f)];
}

QVariant TInfoDataSet::OriginalValue(const QString& field) const
{
    const int f = fieldIndex(field);
    // A row being inserted has no earlier value, as its entry in the list is still blank.
    if (f < 0 || cur_ < 0 || state_ == TDataState::Insert)
        return QVariant();
    return rows_[static_cast<size_t>(cur_)][static_cast<size_t>(f)];
}

QVariant TInfoDataSet::Value(int row, const QString& field) const
{
    const int f = fieldIndex(field);
    if (f < 0 || row < 0 || row >= RecordCount())
        return QVariant();
    // The edited row shows its pending values here too, so a row-by-row reader agrees with
    // FieldValue.
    if (row == cur_ && Editing())
        return buffer_[static_cast<size_t>(f)];
    return rows_[static_cast<size_t>(row)][static_cast<size_t>(f)];
}

QString TInfoDataSet::DisplayText(const QString& field) const
{
    // Without a row there is nothing to show, not even an amount of none.
    return cur_ < 0 ? QString() : display(FieldValue(field), fieldIndex(field));
}

QString TInfoDataSet::DisplayText(int row, const QString& field) const
{
    return display(Value(row, field), fieldIndex(field));
}

QString TInfoDataSet::display(const QVariant& v, int index) const
{
    const Column* c = columnOf(index);
    const ColType t = c ? c->type : ColType::Text;
    // An amount never set is shown as none, "0.00", like every amount.
    if (!v.isValid() || v.isNull())
        return t == ColType::Money ? Currency().toString(2) : QString();
    switch (t) {
    case ColType::Money: return Currency::fromDouble(v.toDouble()).toString(2);
    // Fifteen significant digits hide binary rounding: a stored 0.1 + 0.2 shows as 0.3.
    case ColType::Float: return QString::number(v.toDouble(), 'g', 15);
    case ColType::DateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case ColType::Boolean: return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case ColType::Blob: return QString();
    default: return v.toString();
    }
}

// Brings a value to the column's type and returns false when it cannot. Unset input gives an
// invalid QVariant and succeeds, so null has one form in the rows and comparisons can rely on it.
// The typed flag, set by SetField, makes money text stricter. Callers must not use the output
// after a false result.
bool TInfoDataSet::convert(int index, const QVariant& in, QVariant& out, bool typed) const
{
    const Column* c = columnOf(index);
    if (!in.isValid() || in.isNull()) {
        out = QVariant();
        return true;
    }
    if (!c) {
        out = in;
        return true;
    }
    const bool isText = in.metaType().id() == QMetaType::QString;
    const QString text = isText ? in.toString().trimmed() : QString();
    // Blank text in a non-text column means unset, not zero. Text columns are handled below, where
    // only a truly empty string is unset and spaces are kept.
    if (isText && text.isEmpty() && c->type != ColType::Text) {
        out = QVariant();
        return true;
    }
    bool ok = true;
    switch (c->type) {
    case ColType::Text: {
        const QString s = in.toString();
        out = s.isEmpty() ? QVariant() : QVariant(s);
        return true;
    }
    case ColType::Integer:
    case ColType::AutoNumber: {
        if (in.metaType().id() == QMetaType::Bool) {
            out = in.toBool() ? 1 : 0;
            return true;
        }
        // Text must be a whole number: " 12 " gives 12, but "12.5" is refused.
        const int i = isText ? text.toInt(&ok) : in.toInt(&ok);
        if (!ok && !isText) { // numeric values of a server come back as text or double
            const double d = in.toDouble(&ok);
            out = static_cast<int>(d);
            return ok;
        }
        out = i;
        return ok;
    }
    case ColType::Boolean: {
        if (isText) {
            if (text == QLatin1String("1") || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                out = true;
            else if (text == QLatin1String("0") || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
                out = false;
            else
                return false;
            return true;
        }
        out = in.toBool();
        return true;
    }
    case ColType::Money:
        // Typed money is one amount with two decimals at most, kept as it
        // was read: never the raw text, never a third decimal.
        if (typed && isText) {
            const std::optional<Currency> m = money::ParseTyped(text);
            if (!m)
                return false;
            out = m->toDouble();
            return true;
        }
        [[fallthrough]];
    case ColType::Float: {
        // Money that was not typed by the user, such as a loaded value, comes through here and is
        // not limited to two decimals.
        const double d = isText ? text.toDouble(&ok) : in.toDouble(&ok);
        out = d;
        return ok;
    }
    case ColType::DateTime: {
        const QDateTime dt = db::Connection::readDateTime(in);
        if (!dt.isValid())
            return false;
        out = dt;
        return true;
    }
    case ColType::Blob: out = in.toByteArray(); return true;
    }
    out = in;
    return true;
}

// A blank row is added to the list at once, so RecordCount includes it and the current index
// points at it; the values gather in the buffer until Post. The state is Insert before OnNewRecord
// runs, because AssignField does nothing outside editing.
bool TInfoDataSet::Append()
{
    if (!Active() || Editing())
        return false;
    // Remembered so that Cancel can return to the row that was current before the insert.
    beforeInsert_ = cur_;
    rows_.push_back(Row(static_cast<size_t>(names_.size())));
    cur_ = RecordCount() - 1;
    buffer_ = rows_.back();
    setState(TDataState::Insert);
    if (OnNewRecord)
        OnNewRecord();
    changed();
    return true;
}

bool TInfoDataSet::Edit()
{
    if (!Active() || cur_ < 0)
        return false;
    if (Editing())
        return true;
    buffer_ = rows_[static_cast<size_t>(cur_)];
    setState(TDataState::Edit);
    return true;
}

void TInfoDataSet::Cancel()
{
    if (!Editing())
        return;
    const bool wasInsert = state_ == TDataState::Insert;
    buffer_.clear();
    if (wasInsert) {
        // Only an insert put an extra row in the list. Dropping it changes the current row, so the
        // scroll callback follows; a cancelled edit stays on its row and reports just a data
        // change.
        rows_.erase(rows_.begin() + cur_);
        cur_ = beforeInsert_ >= 0 && beforeInsert_ < RecordCount() ? beforeInsert_ : RecordCount() - 1;
    }
    setState(TDataState::Browse);
    if (wasInsert)
        moved();
    else
        changed();
}

// Sets a value entered by the user. Invalid means the field is unknown, no row is being edited or
// the value does not fit the type; Refused means OnValidate said no. In both cases the buffer
// keeps its former value.
TInfoDataSet::SetResult TInfoDataSet::SetField(const QString& field, const QVariant& value)
{
    const int f = fieldIndex(field);
    if (f < 0 || !Editing())
        return SetResult::Invalid;
    QVariant v;
    if (!convert(f, value, v, true))
        return SetResult::Invalid;
    // The check gets the converted value and the field name as the set spells it, not as the
    // caller wrote it.
    if (OnValidate && !OnValidate(names_[f], v))
        return SetResult::Refused;
    buffer_[static_cast<size_t>(f)] = v;
    changed();
    return SetResult::Accepted;
}

// Sets a value from code, such as a default for a new row: OnValidate is not asked, and a value
// that does not convert is stored unchanged.
void TInfoDataSet::AssignField(const QString& field, const QVariant& value)
{
    const int f = fieldIndex(field);
    if (f < 0 || !Editing())
        return;
    QVariant v;
    if (!convert(f, value, v))
        v = value;
    buffer_[static_cast<size_t>(f)] = v;
    changed();
}

// Builds the where clause from the row as last loaded or saved, not from the buffer, so a row is
// still found when its key is being edited. Needs a current row.
QString TInfoDataSet::keyCondition(db::Params& params) const
{
    // The row is found by its key as it was read; a table without a key by
    // every column it has.
    QStringList keys = table_.primaryKey;
    if (keys.isEmpty())
        for (const Column& c : table_.columns)
            if (c.isWritten())
                keys << c.name;
    const Row& original = rows_[static_cast<size_t>(cur_)];
    QStringList parts;
    for (const QString& k : keys) {
        const int f = fieldIndex(k);
        const QVariant v = f >= 0 ? original[static_cast<size_t>(f)] : QVariant();
        if (!v.isValid() || v.isNull()) {
            // An equals test against null matches nothing in SQL, so unset values need their own
            // form.
            parts << k + QStringLiteral(" is null");
        } else {
            // The k_ prefix keeps the old key value apart from the new one when both occur in an
            // update: set ID=:ID where ID=:k_ID.
            parts << QStringLiteral("%1=:k_%1").arg(k);
            params.push_back({QStringLiteral("k_") + k, v});
        }
    }
    return QStringLiteral(" where ") + parts.join(QStringLiteral(" and "));
}

void TInfoDataSet::insertRow()
{
    QStringList names, values;
    db::Params params;
    for (int f = 0; f < names_.size(); ++f) {
        const Column* c = columnOf(f);
        if (!c || !c->isWritten() || (c->flags & tables::NotInsertedByDefault))
            continue;
        QVariant v = buffer_[static_cast<size_t>(f)];
        // These columns are inserted as 0 whatever the buffer holds.
        if (c->flags & tables::UploadZero)
            v = 0;
        if (!v.isValid() || v.isNull())
            continue; // unset: the column's default applies
        names << c->name;
        values << QStringLiteral(":") + c->name;
        params.push_back({c->name, v});
    }
    if (names.isEmpty())
        throw db::Error(QStringLiteral("没有要保存的数据"));
    conn_.exec(QStringLiteral("insert into %1(%2) values(%3)").arg(table_.table, names.join(u','), values.join(u',')),
               params);
}

// Writes only the columns that differ from the list's copy. Changing just Name on a table keyed by
// ID gives: set Name=:Name where ID=:k_ID.
void TInfoDataSet::updateRow()
{
    const Row& original = rows_[static_cast<size_t>(cur_)];
    QStringList sets;
    db::Params params;
    bool anyChange = false;
    for (int f = 0; f < names_.size(); ++f) {
        const Column* c = columnOf(f);
        if (!c || !c->isWritten())
            continue;
        if (c->flags & (tables::UploadZero | tables::UploadZeroOnUpdate)) {
            // Zeroed columns do not count as a change: they go along with a real one, but alone
            // they cause no update.
            sets << c->name + QStringLiteral("=0");
            continue;
        }
        const QVariant& v = buffer_[static_cast<size_t>(f)];
        if (v == original[static_cast<size_t>(f)])
            continue;
        anyChange = true;
        sets << QStringLiteral("%1=:%1").arg(c->name);
        params.push_back({c->name, v});
    }
    if (!anyChange)
        return;
    const QString where = keyCondition(params);
    const int n = conn_.exec(QStringLiteral("update %1 set %2").arg(table_.table, sets.join(u',')) + where, params);
    // No row matched the old key values. The throw reaches Post, which reports a failure and
    // leaves the row in editing.
    if (n == 0)
        throw db::Error(QStringLiteral("找不到要修改的记录，它可能已被删除或修改"));
}

void TInfoDataSet::deleteRow()
{
    db::Params params;
    const QString where = keyCondition(params);
    const int n = conn_.exec(QStringLiteral("delete from ") + table_.table + where, params);
    if (n == 0)
        throw db::Error(QStringLiteral("找不到要删除的记录，它可能已被删除或修改"));
}

// The list takes over the buffer only after the commit. On a veto, a database error or a failed
// commit the method returns earlier, with state and buffer untouched, so the user can correct the
// values and post again.
TWriteResult TInfoDataSet::Post()
{
    if (!Editing())
        return {};
    try {
        // BeforePost runs inside the transaction, so its own statements on this connection belong
        // to the same unit of work as the row.
        db::Transaction tx(conn_);
        if (BeforePost && !BeforePost())
            return {TWriteResult::Abandoned, {}, {}};
        if (state_ == TDataState::Insert)
            insertRow();
        else
            updateRow();
        if (!tx.commit())
            return {TWriteResult::Failed, db::failureMessage(QStringLiteral("事务未能提交，修改已撤销"), tx.failure()), {}};
    } catch (const db::Error& e) {
        return {TWriteResult::Failed, e.text(), e.nativeCode()};
    }
    rows_[static_cast<size_t>(cur_)] = buffer_;
    buffer_.clear();
    setState(TDataState::Browse);
    changed();
    return {};
}

TWriteResult TInfoDataSet::Delete()
{
    if (!Active() || cur_ < 0)
        return {};
    // A row still being inserted is not in the database, so deleting it is the same as cancelling
    // it.
    if (state_ == TDataState::Insert) {
        Cancel();
        return {};
    }
    try {
        db::Transaction tx(conn_);
        if (BeforeDelete && !BeforeDelete())
            return {TWriteResult::Abandoned, {}, {}};
        deleteRow();
        if (!tx.commit())
            return {TWriteResult::Failed, db::failureMessage(QStringLiteral("事务未能提交，删除已撤销"), tx.failure()), {}};
    } catch (const db::Error& e) {
        return {TWriteResult::Failed, e.text(), e.nativeCode()};
    }
    // Reached only after the commit. The next row slides into the current position; after deleting
    // the last of 5 rows, index 4 becomes 3, and after deleting the sole row it becomes -1.
    rows_.erase(rows_.begin() + cur_);
    buffer_.clear();
    if (cur_ >= RecordCount())
        cur_ = RecordCount() - 1;
    if (state_ != TDataState::Browse)
        setState(TDataState::Browse);
    moved();
    return {};
}

// The state is stored before the callback, so handlers that read values already get them from the
// right place, buffer or list. Callers must finish changing rows, buffer and position first.
void TInfoDataSet::setState(TDataState s)
{
    state_ = s;
    if (OnStateChange)
        OnStateChange();
}

// Scroll handlers run before the data-change ones, so whatever they set up is in place when the
// display refreshes.
void TInfoDataSet::moved()
{
    if (AfterScroll)
        AfterScroll();
    changed();
}

void TInfoDataSet::changed()
{
    if (OnDataChange)
        OnDataChange();
}
