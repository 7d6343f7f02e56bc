#pragma once
// The rows a maintenance form works on: the result of its query, one current
// row, and the states browse, insert and edit. A post or a delete writes the
// maintained table in one transaction of its own, begun here and always
// ended here: committed when every step succeeded, rolled back otherwise.
// Plain C++ so that the pattern is tested without widgets.

#include "counter/tables/TableSchema.h"
#include "platform/db/Values.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

namespace db {
class Connection;
}

enum class TDataState { Inactive, Browse, Insert, Edit };

// Outcome of a post or a delete.
struct TWriteResult {
    enum Outcome { Done, Abandoned, Failed };
    Outcome outcome = Done;
    QString error; // Failed: the database's text
    QString code;  // Failed: the database's own error code, when it gave one
    bool ok() const { return outcome == Done; }
};

class TInfoDataSet {
public:
    explicit TInfoDataSet(db::Connection& c);
    db::Connection& Connection() const { return conn_; }

    // The table posts and deletes write: its name, its columns (typed), its key.
    // Columns of the query that the table does not have are shown, never
    // written; columns the table keeps hidden (password hashes) are not read.
    void SetTable(const tables::TableSchema& table);
    const tables::TableSchema& Table() const { return table_; }
    // The query of the rows, with its values bound by name.
    void SetSQL(const QString& text, db::Params params = {});
    void SetParam(const QString& name, const QVariant& value);
    const QString& SQL() const { return sql_; }

    // Runs the query (db::Error on failure; the set is then closed); the first
    // row becomes current. Open again to requery.
    void Open();
    void Close();
    bool Active() const { return state_ != TDataState::Inactive; }

    int RecordCount() const { return static_cast<int>(rows_.size()); }
    bool IsEmpty() const { return rows_.empty(); }
    int RecNo() const { return cur_; } // current row, -1 when none
    bool AtBeginning() const { return cur_ <= 0; }
    bool AtEnd() const { return cur_ < 0 || cur_ >= RecordCount() - 1; }
    // Moving is refused while a row is being inserted or edited.
    void First();
    void Prior();
    void Next();
    void Last();
    bool MoveTo(int row);
    // Makes the first row whose field equals value current; false when none.
    bool Locate(const QString& field, const QVariant& value);

    QStringList FieldNames() const { return names_; }
    bool HasField(const QString& field) const { return fieldIndex(field) >= 0; }
    // The current row's value (the row being edited while editing); null when unset.
    QVariant FieldValue(const QString& field) const;
    // The current row's value as it was read, before this edit; null while
    // inserting.
    QVariant OriginalValue(const QString& field) const;
    QVariant Value(int row, const QString& field) const;
    // A value as the controls and grids show it (money with two decimals).
    QString DisplayText(const QString& field) const;
    QString DisplayText(int row, const QString& field) const;

    TDataState State() const { return state_; }
    bool Editing() const { return state_ == TDataState::Insert || state_ == TDataState::Edit; }
    // A new row after the last one, in insert state; OnNewRecord fills defaults.
    bool Append();
    // The current row into edit state; false when there is none.
    bool Edit();
    // Drops the changes; an inserted row disappears.
    void Cancel();

    enum class SetResult { Accepted, Refused, Invalid };
    // Sets a field of the row being edited. The value is converted to the
    // column's type (an empty text is null; a money text must be one amount
    // with at most two decimals). Invalid: not convertible;
    // Refused: OnValidate said no. Either way the field keeps its value.
    SetResult SetField(const QString& field, const QVariant& value);
    // Sets a field without validation (defaults of a new row, computed values).
    void AssignField(const QString& field, const QVariant& value);

    // Writes the row being inserted or edited: BeforePost and the write run in
    // one transaction. Done: the row is in browse state. Abandoned (BeforePost
    // said no) or Failed: rolled back, the row stays in its edit state.
    TWriteResult Post();
    // Deletes the current row (an inserted row is only cancelled): BeforeDelete
    // and the delete in one transaction. On failure the row stays as it was.
    TWriteResult Delete();

    // Handlers.
    std::function<bool(const QString& field, const QVariant& value)> OnValidate; // false refuses
    std::function<void()> OnNewRecord;
    std::function<bool()> BeforePost;   // inside the post's transaction; false abandons
    std::function<bool()> BeforeDelete; // inside the delete's transaction; false abandons
    std::function<void()> OnStateChange;
    std::function<void()> OnDataChange; // rows, values or the current row changed
    std::function<void()> AfterScroll;  // another row became current

private:
    using Row = std::vector<QVariant>;
    int fieldIndex(const QString& field) const;
    const tables::Column* columnOf(int index) const;
    bool convert(int index, const QVariant& in, QVariant& out, bool typed = false) const;
    QString display(const QVariant& v, int index) const;
    void insertRow();
    void updateRow();
    void deleteRow();
    QString keyCondition(db::Params& params) const;
    void setState(TDataState s);
    void moved();
    void changed();

    db::Connection& conn_;
    tables::TableSchema table_;
    QString sql_;
    db::Params params_;
    QStringList names_;
    std::vector<int> column_; // per field: index into table_.columns, or -1
    std::vector<Row> rows_;
    Row buffer_; // the row being inserted or edited
    int cur_ = -1;
    int beforeInsert_ = -1; // the current row before an append
    TDataState state_ = TDataState::Inactive;
};
