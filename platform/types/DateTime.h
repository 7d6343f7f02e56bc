#pragma once
// Date-time helpers of the records. A record's date-time field is a QDateTime
// in local time; an invalid QDateTime means "not set" (the stored NULL).
// The day number is the legacy form of a date-time: days since 1899-12-30,
// with the time of day as the fraction (for days before that date the
// fraction still counts forward from midnight: -1.25 is 1899-12-29 06:00).

#include <QDateTime>

namespace dates {

inline bool isSet(const QDateTime& value) { return value.isValid(); }

// 0 (the legacy zero date) and values that are not finite or out of range
// give "not set". Rounded to the millisecond.
QDateTime fromDayNumber(double days);
// "Not set" gives 0.
double toDayNumber(const QDateTime& value);

// Midnight at the start of the value's day; "not set" stays "not set".
QDateTime startOfDay(const QDateTime& value);
QDateTime startOfDay(const QDate& date);

// The dates alone compared: negative, 0 or positive. "Not set" sorts first.
int compareDates(const QDateTime& a, const QDateTime& b);
inline bool sameDate(const QDateTime& a, const QDateTime& b) { return compareDates(a, b) == 0; }

// Calendar days from the date of `from` to the date of `to` (negative when
// `to` is earlier); the times of day do not count. 0 when either is not set.
qint64 daysBetween(const QDateTime& from, const QDateTime& to);

// Local-time conversions read the system time zone once: without TZ set, the
// C library looks at the zone file again for every conversion, which costs
// more than all the rest of reading a date from the database. Call it at
// program start, before any thread.
void PinLocalTimeZone();

} // namespace dates
