#pragma once
// Day-prefixed numbers: the shop number, the day as "yymmdd" and a counter of
// fixed width (customer numbers and card journal numbers).

#include <QDate>
#include <QString>

namespace db {
class Connection;
}

namespace tables {

// The next free number of a day: shop number + "yymmdd" + a counter of
// `digits` digits, one above the highest of that day in column. A full day
// continues under the next day's prefix; when ten years of days are full,
// db::Error with exhaustedText. Only values of exactly that form count, so a
// number typed by hand in another form can neither stop numbering nor make
// it hand out a number that is already taken. It reads an indexed range of
// column (index it). Call it under the table's number lock; a database error
// reaches the caller.
QString NextDayNumber(db::Connection& c, const QString& table, const QString& column, const QString& shopNo,
                      const QDate& from, int digits, const QString& exhaustedText);

} // namespace tables
