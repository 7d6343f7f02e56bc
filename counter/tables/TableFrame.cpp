/*
 * Holds the table frame's helpers that need no record type: write failures are turned into a
 * message or left to the open transaction, and where parameters are checked against column names
 * before being joined.
 */
#include "counter/tables/TableFrame.h"

#include "platform/ui/Dialogs.h"

#include <QSqlQuery>

#include <algorithm>

namespace tables {

void showWriteFailure(const QString& text)
{
    ui::messageBox(QStringLiteral("数据信息"), text, ui::Buttons::Ok, ui::Icon::None, nullptr);
}

void tellWriteFailure(const db::Connection& c, const QString& text)
{
    // A box here inside a transaction would be a second one before the save's.
    if (!c.inTransaction())
        showWriteFailure(text);
}

bool refuseWrite(db::Connection& c, const QString& text)
{
    try {
        c.refuse(text);
    } catch (const db::Error& e) {
        tellWriteFailure(c, e.text());
    }
    return false;
}

namespace {
// Returns a view into n, so n must outlive it; ":id" and "id" both give "id".
QStringView bareName(const QString& n) { return n.startsWith(u':') ? QStringView(n).sliced(1) : QStringView(n); }
} // namespace

void refuseColumnNames(const db::Params& where, const std::function<bool(QStringView)>& isColumn)
{
    for (const db::Param& w : where)
        if (isColumn(bareName(w.name)))
            throw db::Error(QStringLiteral("参数名重复: %1").arg(bareName(w.name)));
}

db::Params joinParams(db::Params columns, const db::Params& where)
{
    // Checked before the insert below, ignoring case: a where value ":Amount" clashes with a
    // column "amount" and throws.
    refuseColumnNames(where, [&](QStringView name) {
        return std::any_of(columns.begin(), columns.end(), [&](const db::Param& c) {
            return bareName(c.name).compare(name, Qt::CaseInsensitive) == 0;
        });
    });
    columns.insert(columns.end(), where.begin(), where.end());
    return columns;
}

// Kept out of line so the header's readRow template can manage with QSqlQuery only
// forward-declared.
QVariant rowValue(const QSqlQuery& q, int i) { return q.value(i); }

} // namespace tables
