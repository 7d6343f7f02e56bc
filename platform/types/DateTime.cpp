/*
 * Converts between day numbers and QDateTime by way of Julian days, and compares or counts days by
 * calendar date alone. An invalid QDateTime is accepted throughout as "not set".
 */
#include "platform/types/DateTime.h"

#include <QFileInfo>
#include <cmath>
#include <ctime>

namespace dates {
namespace {

constexpr qint64 kMsPerDay = 24LL * 60 * 60 * 1000;

qint64 epochJulianDay()
{
    static const qint64 jd = QDate(1899, 12, 30).toJulianDay();
    return jd;
}

} // namespace

QDateTime fromDayNumber(double days)
{
    if (!std::isfinite(days) || days == 0.0 || std::fabs(days) > 1e7)
        return {};
    double whole = std::trunc(days);
    qint64 ms = std::llround(std::fabs(days - whole) * double(kMsPerDay));
    if (ms >= kMsPerDay) { // the fraction rounded up to a full day
        ms -= kMsPerDay;
        whole += days < 0 ? -1 : 1;
    }
    const QDate date = QDate::fromJulianDay(epochJulianDay() + qint64(whole));
    if (!date.isValid())
        return {};
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

double toDayNumber(const QDateTime& value)
{
    if (!value.isValid())
        return 0.0;
    const qint64 days = value.date().toJulianDay() - epochJulianDay();
    const double frac = double(value.time().msecsSinceStartOfDay()) / double(kMsPerDay);
    // The time is subtracted before the epoch: 1899-12-29 06:00 has days -1 and frac 0.25, giving
    // -1.25. Midnight on 1899-12-30 gives 0, the same as "not set".
    return days >= 0 ? double(days) + frac : double(days) - frac;
}

QDateTime startOfDay(const QDate& date) { return date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime(); }

QDateTime startOfDay(const QDateTime& value) { return value.isValid() ? startOfDay(value.date()) : QDateTime(); }

int compareDates(const QDateTime& a, const QDateTime& b)
{
    // Unset against set gives 0 - 1 = -1; two unset values compare equal, so sameDate() is true
    // for them.
    if (!a.isValid() || !b.isValid())
        return int(a.isValid()) - int(b.isValid());
    const qint64 d = a.date().toJulianDay() - b.date().toJulianDay();
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

qint64 daysBetween(const QDateTime& from, const QDateTime& to)
{
    if (!from.isValid() || !to.isValid())
        return 0;
    return from.date().daysTo(to.date());
}

void PinLocalTimeZone()
{
    // A TZ already in the environment is left in force.
    if (qEnvironmentVariableIsSet("TZ") || !QFileInfo::exists(QStringLiteral("/etc/localtime")))
        return;
    // The leading colon makes the C library take the rest as a zone file; tzset() then applies it.
    qputenv("TZ", ":/etc/localtime");
    tzset();
}

} // namespace dates
