// The main window's computed lists and texts.

#include "counter/core/uMainLists.h"

#include <gtest/gtest.h>

using namespace mainwindow;

namespace {

// Ranges are expressed in the year 2000, a leap year, so that 29 February is a valid date.
QDate d(int m, int day) { return QDate(2000, m, day); }

TEST(BirthdayRanges, TodayNearYearEndAndWholeYear)
{
    using R = std::vector<std::pair<QDate, QDate>>;
    // Both ends are included: 0 days is today alone, and 7 days from 10 June ends on 17 June.
    EXPECT_EQ(BirthdayRanges(QDate(2026, 6, 10), 0), (R{{d(6, 10), d(6, 10)}}));
    EXPECT_EQ(BirthdayRanges(QDate(2026, 6, 10), 7), (R{{d(6, 10), d(6, 17)}}));
    // Near the end of the year January's birthdays are found too.
    EXPECT_EQ(BirthdayRanges(QDate(2026, 12, 28), 7), (R{{d(12, 28), d(12, 31)}, {d(1, 1), d(1, 4)}}));
    EXPECT_EQ(BirthdayRanges(QDate(2026, 12, 31), 1), (R{{d(12, 31), d(12, 31)}, {d(1, 1), d(1, 1)}}));
    // 28 February of a common year reaches 29 February of the birthday year.
    EXPECT_EQ(BirthdayRanges(QDate(2027, 2, 28), 1), (R{{d(2, 28), d(2, 29)}}));
    // A span longer than a year collapses into one full-year range, and a negative one below
    // counts as 0.
    EXPECT_EQ(BirthdayRanges(QDate(2026, 3, 1), 400), (R{{d(1, 1), d(12, 31)}}));
    EXPECT_EQ(BirthdayRanges(QDate(2026, 3, 1), -3), (R{{d(3, 1), d(3, 1)}}));
}

TEST(WarningHours, EveryItemAndUnknownText)
{
    const int hours[] = {1, 2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 24, 28, 32, 36, 40, 48};
    // The table follows the order of WarningItems, so the sizes must agree before both are indexed
    // together.
    ASSERT_EQ(WarningItems().size(), std::size(hours));
    for (size_t i = 0; i < std::size(hours); ++i)
        EXPECT_EQ(WarningHours(WarningItems()[i]), hours[i]);
    // A text that is not among the items gives 0 hours.
    EXPECT_EQ(WarningHours(QStringLiteral("七小时内")), 0);
    EXPECT_NE(OverdueText(), DueSoonText());
}

TEST(MainTexts, StatusBarAndCaption)
{
    EXPECT_EQ(DeveloperPanelText("", "", ""), "");
    // An empty part is dropped along with its label.
    EXPECT_EQ(DeveloperPanelText("A", "", "9"), "开发商:A 联系电话:9");
    EXPECT_EQ(OperatorPanelText(2, "店长"), "  收银点：2  操作员：店长");
    EXPECT_EQ(ClockPanelText(QDateTime(QDate(2026, 12, 16), QTime(9, 5))), "2026年12月16日 星期三 09:05 ");
    // An empty name falls back to the built-in one.
    EXPECT_EQ(MainCaption("", "示范店"), "Pellowin4.1.0.6--示范店");
    EXPECT_EQ(MainCaption("洗衣", "示范店"), "洗衣4.1.0.6--示范店");
}

} // namespace
