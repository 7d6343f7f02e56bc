#include "platform/types/Clock.h"

#include <mutex>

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
