#include "counter/tables/TableFrame.h"

#include "platform/ui/Dialogs.h"

#include <QSqlQuery>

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

db::Params joinParams(db::Params columns, const db::Params& where)
{
    auto bare = [](const QString& n) { return n.startsWith(u':') ? n.mid(1) : n; };
    for (const db::Param& w : where) {
        for (const db::Param& c : columns)
            if (bare(c.name).compare(bare(w.name), Qt::CaseInsensitive) == 0)
                throw db::Error(QStringLiteral("参数名重复: %1").arg(bare(w.name)));
        columns.push_back(w);
    }
    return columns;
}

QVariant rowValue(const QSqlQuery& q, int i) { return q.value(i); }

} // namespace tables
