#pragma once
// Two counters on one row: runs the second counter's whole action once, just
// before the first counter's connection begins its next transaction. What the
// first counter read before its save is then out of date, as when a second
// counter saves between the first one's read and its save.

#include "platform/db/Connection.h"

#include <functional>
#include <utility>

namespace testsupport {

class BetweenReadAndSave {
public:
    BetweenReadAndSave(db::Connection& c, std::function<void()> other) : c_(c)
    {
        c.setStatementHook([this, other = std::move(other)](const QString& sql) {
            if (!fired_ && sql.startsWith(QStringLiteral("BEGIN"), Qt::CaseInsensitive)) {
                fired_ = true;
                other();
            }
            return QString();
        });
    }
    ~BetweenReadAndSave() { c_.setStatementHook({}); }
    BetweenReadAndSave(const BetweenReadAndSave&) = delete;
    BetweenReadAndSave& operator=(const BetweenReadAndSave&) = delete;
    bool fired() const { return fired_; }

private:
    db::Connection& c_;
    bool fired_ = false;
};

} // namespace testsupport
