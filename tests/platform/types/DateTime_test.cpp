/*
 * Tests the conversion between day numbers and date-times, the helpers that compare calendar days,
 * and the program's clock. An invalid QDateTime stands for a date that is not set and corresponds
 * to day number zero. The clock can be pinned to a fixed moment; that setting is global, so each
 * test that pins it clears it at the end.
 */
#include "platform/types/Clock.h"
#include "platform/types/DateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

// Readable failure messages.
void PrintTo(const QDateTime& value, std::ostream* os) { *os << value.toString(Qt::ISODateWithMs).toStdString(); }

namespace {

QDateTime at(int y, int m, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, mi, s, ms));
}

TEST(DayNumber, ConvertsBothWays)
{
    struct Case {
        double days;
        QDateTime moment;
    };
    // Day 1 is 31 December 1899. For negative numbers the whole part counts days back, but the
    // fraction still counts forward from midnight: -1.25 is 29 December at 06:00, not 28 December
    // at 18:00.
    const Case cases[] = {
        {40746.0, at(2011, 7, 22)}, {40746.5, at(2011, 7, 22, 12)}, {40746.75, at(2011, 7, 22, 18)},
        {1.0, at(1899, 12, 31)},    {-1.25, at(1899, 12, 29, 6)},   {-2.5, at(1899, 12, 28, 12)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dates::fromDayNumber(c.days), c.moment) << c.days;
        EXPECT_DOUBLE_EQ(dates::toDayNumber(c.moment), c.days) << c.days;
    }
    // A fraction a hair below a whole day rounds up to the next midnight.
    EXPECT_EQ(dates::fromDayNumber(45000.9999999999), at(2023, 3, 16));
    // 0.000001 of a day is 86.4 ms, rounded to 86.
    EXPECT_EQ(dates::fromDayNumber(45000.000001), at(2023, 3, 15, 0, 0, 0, 86));
}

TEST(DayNumber, ZeroDateMeansNotSet)
{
    EXPECT_FALSE(dates::isSet(dates::fromDayNumber(0.0)));
    // NaN and numbers beyond any date give an invalid moment, not a wrong one.
    EXPECT_FALSE(dates::fromDayNumber(std::nan("")).isValid());
    EXPECT_FALSE(dates::fromDayNumber(1e300).isValid());
    EXPECT_EQ(dates::toDayNumber(QDateTime()), 0.0);
}

TEST(DateHelpers, DayBoundariesAndComparisons)
{
    // The names refer to the hour. The two lie only 40 minutes apart but on different dates, so
    // they count as one day apart; 2024 is a leap year, so 29 February exists.
    const QDateTime late = at(2024, 2, 28, 23, 30);
    const QDateTime early = at(2024, 2, 29, 0, 10);
    EXPECT_EQ(dates::startOfDay(late), at(2024, 2, 28));
    EXPECT_FALSE(dates::startOfDay(QDateTime()).isValid());
    EXPECT_EQ(dates::daysBetween(late, early), 1);
    EXPECT_EQ(dates::daysBetween(early, at(2024, 3, 1, 23, 59)), 1);
    EXPECT_EQ(dates::daysBetween(early, late), -1);
    // With an unset date the distance is 0, although the comparison below sorts unset before any
    // real date.
    EXPECT_EQ(dates::daysBetween(QDateTime(), early), 0);
    EXPECT_TRUE(dates::sameDate(at(2024, 2, 28, 1), late));
    EXPECT_LT(dates::compareDates(late, early), 0);
    EXPECT_LT(dates::compareDates(QDateTime(), late), 0);
    EXPECT_TRUE(dates::sameDate(QDateTime(), QDateTime()));
}

TEST(Clock, FixedMomentOverridesTheSystemClockUntilCleared)
{
    const QDateTime fixed = at(2020, 5, 6, 7, 8, 9);
    Clock::setFixedNow(fixed);
    EXPECT_TRUE(Clock::isFixed());
    EXPECT_EQ(Clock::now(), fixed);
    EXPECT_EQ(Clock::today(), QDate(2020, 5, 6));
    // An invalid moment releases the clock; otherwise later tests would still see 2020.
    Clock::setFixedNow(QDateTime());
    EXPECT_FALSE(Clock::isFixed());
    // A few seconds are allowed because the two clocks are read one after the other.
    EXPECT_LE(std::llabs(Clock::now().secsTo(QDateTime::currentDateTime())), 5);
}

// The first moment after another: the system clock is waited for, a fixed
// clock ticks once and stays there; a moment already past is no wait.
TEST(Clock, AfterAMomentComesALaterOne)
{
    const QDateTime now = Clock::now();
    const QDateTime later = Clock::after(now);
    EXPECT_GT(later, now);
    EXPECT_GE(Clock::now(), later) << "what is stamped next is not earlier";

    const QDateTime fixed = at(2020, 5, 6, 7, 8, 9);
    Clock::setFixedNow(fixed);
    EXPECT_EQ(Clock::after(fixed), fixed.addMSecs(1));
    EXPECT_EQ(Clock::now(), fixed.addMSecs(1));
    // The clock already stands 1 ms past the moment asked about, so a second call returns its time
    // unchanged. This holds only after the tick above.
    EXPECT_EQ(Clock::after(fixed), fixed.addMSecs(1)) << "already later: no tick";
    Clock::setFixedNow(QDateTime());
}

} // namespace
