#pragma once
// Reading a stored date-time as its day and time of day, without placing it
// in the local time zone: that costs a look at the zone's file per value,
// which long lists of dates feel.

class QDate;
class QTime;
class QVariant;

namespace db {

// False for an empty or unreadable value.
bool readDayAndTime(const QVariant& v, QDate& day, QTime& time);

} // namespace db
