#pragma once
// Injected faults on a database connection: the n-th statement fails as if the
// provider had refused it. A money path's test runs its action once for every
// n and checks that nothing of the action is left behind.

#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace testsupport {

// While alive, the n-th statement (counted from 1, every statement the
// connection runs: BEGIN and COMMIT too) fails with "injected fault"; with n 0
// nothing fails and the statements are only counted.
class FailNthStatement {
public:
    FailNthStatement(db::Connection& c, int n);
    ~FailNthStatement();
    FailNthStatement(const FailNthStatement&) = delete;
    FailNthStatement& operator=(const FailNthStatement&) = delete;

    bool fired() const { return !failedSql_.isEmpty(); }
    int seen() const { return seen_; }
    const QString& failedSql() const { return failedSql_; }

private:
    db::Connection& c_;
    int n_;
    int seen_ = 0;
    QString failedSql_;
};

// Every row of the tables, one text per row, sorted: equal before and after
// means the action left nothing behind.
QStringList tableRows(db::Connection& c, const QStringList& tables);

// Runs action with its 1st, 2nd, ... statement failing until it runs through
// without reaching the failing one. Each failed run must report failure
// (return false or throw db::Error), leave no transaction open and leave the
// rows of tables as they were; alsoUnchanged (optional) adds the caller's own
// checks after each failed run (drawer, card double). The last, clean run must
// succeed. Returns the number of statements of the clean run.
int expectAllOrNothing(db::Connection& c, const QStringList& tables, const std::function<bool()>& action,
                       const std::function<void(int n)>& alsoUnchanged = {});

} // namespace testsupport
