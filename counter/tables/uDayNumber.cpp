#include "counter/tables/uDayNumber.h"

#include "counter/tables/TableFrame.h"

#include <QSqlQuery>
#include <algorithm>

namespace tables {

namespace {

// The counter of a value of the expected form, or -1.
int counterOf(const QString& value, const QString& prefix, int digits)
{
    if (value.size() != prefix.size() + digits || !value.startsWith(prefix))
        return -1;
    int n = 0;
    for (qsizetype i = prefix.size(); i < value.size(); ++i) {
        const QChar ch = value.at(i);
        if (ch < u'0' || ch > u'9')
            return -1;
        n = n * 10 + (ch.unicode() - u'0');
    }
    return n;
}

// The highest counter among the values of column that are exactly prefix
// followed by `digits` decimal digits; 0 when there is none.
int highestDayCounter(db::Connection& c, const QString& table, const QString& column, const QString& prefix, int digits)
{
    // Every value of the expected form lies between the day's lowest and
    // highest counter, so the column's index answers from that range alone.
    const db::Params params{{"lo", prefix + QString(digits, u'0')}, {"hi", prefix + QString(digits, u'9')}};
    const QString where = QStringLiteral(" from %1 where %2 >= :lo and %2 <= :hi").arg(table, column);

    // Equal-length digit runs under one prefix sort as numbers, so the
    // greatest value is the answer whenever it has the expected form.
    const QVariant max = c.scalar(QStringLiteral("select max(%1) as MaxNo").arg(column) + where, params);
    if (!max.isValid() || max.isNull())
        return 0;
    const int fast = counterOf(db::Connection::readText(max), prefix, digits);
    if (fast >= 0)
        return fast;

    // A value of another form sorts highest: look at every value of the range.
    int best = 0;
    c.select(QStringLiteral("select %1").arg(column) + where, params, [&](const QSqlQuery& q) {
        best = std::max(best, counterOf(db::Connection::readText(rowValue(q, 0)), prefix, digits));
    });
    return best;
}

} // namespace

QString NextDayNumber(db::Connection& c, const QString& table, const QString& column, const QString& shopNo,
                      const QDate& from, int digits, const QString& exhaustedText)
{
    int limit = 1;
    for (int i = 0; i < digits; ++i)
        limit *= 10;
    QDate day = from;
    for (int i = 0; i < 3660; ++i, day = day.addDays(1)) {
        const QString prefix = shopNo + day.toString(QStringLiteral("yyMMdd"));
        const int next = highestDayCounter(c, table, column, prefix, digits) + 1;
        if (next < limit)
            return prefix + QStringLiteral("%1").arg(next, digits, 10, QLatin1Char('0'));
    }
    throw db::Error(exhaustedText);
}

} // namespace tables
