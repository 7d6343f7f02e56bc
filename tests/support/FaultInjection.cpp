/*
 * Proves an action all-or-nothing by breaking it at one statement after another.
 * expectAllOrNothing takes one snapshot with tableRows, then runs the action under a new
 * FailNthStatement for each n and compares the rows, until a run ends before its fault is reached.
 */
#include "tests/support/FaultInjection.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

namespace testsupport {

FailNthStatement::FailNthStatement(db::Connection& c, int n) : c_(c), n_(n)
{
    c_.setStatementHook([this](const QString& sql) {
        // Only the n-th fails, so a rollback sent after it still runs. The count is at least 1
        // here, which is why n 0 never matches.
        if (++seen_ != n_)
            return QString();
        failedSql_ = sql;
        return QStringLiteral("injected fault");
    });
}

FailNthStatement::~FailNthStatement() { c_.setStatementHook({}); }

QStringList tableRows(db::Connection& c, const QStringList& tables)
{
    QStringList rows;
    for (const QString& table : tables) {
        c.select(QStringLiteral("select * from %1").arg(table), {}, [&](const QSqlQuery& q) {
            // NULL gets a mark of its own, so that a change between NULL and empty text shows.
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
            rows << table + u':' + cells.join(u'|');
        });
    }
    // The select names no order, so equal contents could otherwise come back in a different
    // sequence.
    rows.sort();
    return rows;
}

int expectAllOrNothing(db::Connection& c, const QStringList& tables, const std::function<bool()>& action,
                       const std::function<void(int n)>& alsoUnchanged)
{
    const QStringList before = tableRows(c, tables);
    for (int n = 1; n < 10000; ++n) {
        bool ok = false;
        QString where;
        {
            // Lives in an inner block: the hook must be gone before the rows are read again, or
            // those selects would be counted too.
            FailNthStatement fault(c, n);
            try {
                ok = action();
            } catch (const db::Error&) {
                ok = false;
            }
            // An action of 12 statements gets here with n = 13 and returns 12.
            if (!fault.fired()) {
                EXPECT_TRUE(ok) << "the action failed without an injected fault";
                return n - 1;
            }
            where = fault.failedSql();
        }
        // One failure per broken run is enough to find the fault.
        const std::string step = " after statement " + std::to_string(n) + " failed: " + where.toStdString();
        if (ok) {
            ADD_FAILURE() << "reported done" << step;
            return n;
        }
        if (c.inTransaction()) {
            ADD_FAILURE() << "transaction left open" << step;
            return n;
        }
        const QStringList after = tableRows(c, tables);
        if (after != before) {
            ADD_FAILURE() << "rows left" << step << "\nbefore: " << before.join(u'\n').toStdString()
                          << "\nafter:  " << after.join(u'\n').toStdString();
            return n;
        }
        if (alsoUnchanged) {
            alsoUnchanged(n);
            // HasFailure also sees failures recorded earlier in the same test, which end the runs
            // here as well.
            if (::testing::Test::HasFailure())
                return n;
        }
    }
    ADD_FAILURE() << "the action never ran through";
    return -1;
}

} // namespace testsupport
