#pragma once
// Fault injection: makes the n-th statement run on a connection fail (1 is
// the first), counting from when the object is made; with n 0 nothing fails
// and the statements are only counted. Removed again when the object goes.

#include "platform/db/Connection.h"

namespace testsupport {

class FailingStatements {
public:
    FailingStatements(db::Connection& c, int failAt) : c_(c), failAt_(failAt)
    {
        c_.setStatementHook([this](const QString& sql) {
            ++count_;
            if (count_ != failAt_)
                return QString();
            failedSql_ = sql;
            return QStringLiteral("injected failure");
        });
    }
    ~FailingStatements() { c_.setStatementHook({}); }
    FailingStatements(const FailingStatements&) = delete;
    FailingStatements& operator=(const FailingStatements&) = delete;

    int count() const { return count_; }
    const QString& failedSql() const { return failedSql_; }

private:
    db::Connection& c_;
    int failAt_;
    int count_ = 0;
    QString failedSql_;
};

} // namespace testsupport
