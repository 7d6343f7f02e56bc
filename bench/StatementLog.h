#pragma once
// The statement texts a piece of the system's code sends through one
// connection, taken with the data layer's statement hook, so that a bare
// baseline can run the very same statements.

#include "platform/db/Connection.h"

#include <QStringList>

#include <utility>

namespace bench {

template <class Run>
QStringList statementsOf(db::Connection& c, Run&& run)
{
    struct Unhook {
        db::Connection& c;
        ~Unhook() { c.setStatementHook({}); }
    } unhook{c};
    QStringList texts;
    c.setStatementHook([&](const QString& sql) {
        texts << sql;
        return QString();
    });
    std::forward<Run>(run)();
    return texts;
}

} // namespace bench
