#pragma once
// Fixes the system's clock for the lifetime of the guard.

#include "platform/types/Clock.h"

namespace testsupport {

class FixedClock {
public:
    explicit FixedClock(const QDateTime& now) { Clock::setFixedNow(now); }
    ~FixedClock() { Clock::setFixedNow(QDateTime()); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;
    void set(const QDateTime& now) { Clock::setFixedNow(now); }
};

} // namespace testsupport
