#pragma once
// Day-prefixed numbers: the shop number, the day as "yymmdd" and a counter of
// fixed width (customer numbers and card journal numbers).

#include <QDate>
#include <QString>

namespace db {
class Connection;
}

namespace tables {

// The prefix of a day's numbers: shop number + "yymmdd".
QString DayPrefix(const QString& shopNo, const QDate& day);

// The highest counter among the values of column that are exactly prefix
// followed by `digits` decimal digits; 0 when there is none. Values of any
// other form under the prefix (typed by hand, of another length, with
// letters) are passed over, so they can neither stop numbering nor make it
// hand out a number that is already taken. A database error reaches the
// caller.
int HighestDayCounter(db::Connection& c, const QString& table, const QString& column, const QString& prefix,
                      int digits);

} // namespace tables
