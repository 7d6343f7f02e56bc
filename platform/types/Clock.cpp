/*
 * Answers requests for the time from one optional fixed moment behind a mutex, falling back to the
 * system clock while that moment is invalid. Both are function-local statics, so they are
 * constructed on first use.
 */
#include "platform/types/Clock.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace {

std::mutex& clockMutex()
{
    static std::mutex m;
    return m;
}

QDateTime& fixedMoment()
{
    static QDateTime moment;
    return moment;
}

} // namespace

QDateTime Clock::now()
{
    {
        std::lock_guard lock(clockMutex());
        if (fixedMoment().isValid())
            return fixedMoment();
    }
    return QDateTime::currentDateTime();
}

QDate Clock::today() { return now().date(); }

QDateTime Clock::after(const QDateTime& moment)
{
    {
        std::lock_guard lock(clockMutex());
        if (fixedMoment().isValid()) {
            // A fixed moment already later is returned unchanged. Otherwise the stored value
            // itself moves, so now() also returns the new one.
            if (fixedMoment() <= moment)
                fixedMoment() = moment.addMSecs(1);
            return fixedMoment();
        }
    }
    // The lock is released before this wait, so other threads can still read the clock.
    QDateTime t = QDateTime::currentDateTime();
    while (t <= moment) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        t = QDateTime::currentDateTime();
    }
    return t;
}

void Clock::setFixedNow(const QDateTime& moment)
{
    std::lock_guard lock(clockMutex());
    fixedMoment() = moment;
}

bool Clock::isFixed()
{
    std::lock_guard lock(clockMutex());
    return fixedMoment().isValid();
}
