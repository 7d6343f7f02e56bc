#pragma once
// One description of each table's columns. It drives the select, insert and
// update texts of the table classes and the DDL that creates the table, so a
// column is named in exactly one place.

#include "platform/db/Dialect.h"

#include <QString>
#include <QVariant>
#include <QStringList>
#include <utility>
#include <vector>

namespace tables {

enum class ColType { Text, Integer, Float, Money, DateTime, Blob, Boolean, AutoNumber };

enum ColFlag : unsigned {
    NoFlags = 0,
    Joined = 1u << 0,               // selected through a join; not a column of the table
    NotWritten = 1u << 1,           // selected, never inserted or updated (auto numbers)
    UploadZero = 1u << 2,           // upload mark: insert and update always write 0
    UploadZeroOnUpdate = 1u << 3,   // upload mark: the update writes 0, the insert the record's value
    NotInsertedByDefault = 1u << 4, // left out of the insert so the column default applies
    AutoNumbered = 1u << 5,         // numbered by the database; never written
    Hidden = 1u << 6,               // a column the record does not carry (a password hash): in the
                                    // table, but never selected or written by the generic texts
};

struct Column {
    QString name; // column name as in the table
    ColType type = ColType::Text;
    int length = 0; // text width; 0 for unbounded text
    unsigned flags = NoFlags;
    QString selectExpr;   // expression in the select list; empty: the name
    QString defaultValue; // SQL default in the DDL; empty: none

    QString selected() const { return selectExpr.isEmpty() ? name : selectExpr; }
    // Why value cannot be stored in this column, naming the column (a text
    // longer than length characters; a number that is not finite, or money
    // beyond 15 digits before the point); empty when it fits.
    QString misfit(const QVariant& value) const;
    // The same for a text and for a number, as a record's field holds them.
    QString misfitText(const QString& text) const;
    QString misfitReal(double value) const;
    bool isTableColumn() const { return !(flags & Joined); }
    bool isSelected() const { return !(flags & Hidden); }
    bool isWritten() const
    {
        return isTableColumn() && !(flags & (NotWritten | Hidden)) && type != ColType::AutoNumber;
    }
};

struct TableSchema {
    QString table;               // "tSal_RecDetl"
    QString from;                // from clause of the fixed select; empty: the table
    std::vector<Column> columns; // in select order
    QStringList primaryKey;      // empty: none
    QStringList indexes;         // extra index column lists, "sDocNo,sSeqNo"
    QStringList searchColumns;   // text columns searched for "contains" (TextSearch.h)

    QString selectText() const; // "Select a,b,c from t"
    // "Insert into t(a,b) values(:a,:b)"; alsoWritten names hidden columns
    // that this insert fills as well.
    QString insertText(const QStringList& alsoWritten = {}) const;
    QString updateText() const; // "Update t Set a=:a,b=:b"
    QString deleteText() const; // "delete from t"
    QStringList createStatements(const db::Dialect& d) const;
    // "name type [default ...]" of one column, as the create statement has it.
    QString columnDdl(const Column& c, const db::Dialect& d) const;
    // The "create index" statements of createStatements, by index name.
    std::vector<std::pair<QString, QString>> indexStatements() const;
    const Column* find(const QString& name) const;
};

// Column type from the name's type prefix, for tables described without records.
ColType typeFromPrefix(const QString& column);

} // namespace tables
