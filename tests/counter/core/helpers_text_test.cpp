// The data module's text, encoding, scrambling and date helpers.

#include "counter/core/uDatabase.h"
#include "counter/core/uDatabaseHelpers.h"
#include "platform/text/Gbk.h"
#include "platform/types/Clock.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// "中" and "文" take two GBK bytes each.
const QString kZhong = QStringLiteral("中");

// Pins Clock to 15:45 on the given day while the object lives, then hands it an invalid time so
// the day does not carry over into other tests. The hour is deliberately not midnight: a date
// helper that kept the time of day would show it.
struct FixedToday {
    explicit FixedToday(QDate d) { Clock::setFixedNow(QDateTime(d, QTime(15, 45))); }
    ~FixedToday() { Clock::setFixedNow(QDateTime()); }
};

TEST(FitText, GivesExactlyTheWidthAskedFor)
{
    const QString nineThenWide = QStringLiteral("abcdefghi") + kZhong; // 11 bytes, the 10th starts "中"
    // Width n counts GBK bytes. Mode 0 puts the blanks on the right and mode 1 on the left, but
    // text that is too long loses its end in both modes: "abcdef" at 4 gives "abcd" either way.
    struct Case {
        QString text;
        int n;
        int mode;
        QString expected;
    } cases[] = {
        {QStringLiteral("ab"), 4, 0, QStringLiteral("ab  ")},
        {QStringLiteral("ab"), 4, 1, QStringLiteral("  ab")},
        {QStringLiteral("中文"), 4, 0, QStringLiteral("中文")},
        {QStringLiteral("abcdef"), 4, 0, QStringLiteral("abcd")},
        {QStringLiteral("abcdef"), 4, 1, QStringLiteral("abcd")},
        // The cut would split "中": it stops before it and a blank fills the byte.
        {nineThenWide, 10, 0, QStringLiteral("abcdefghi ")},
        {nineThenWide, 10, 1, QStringLiteral(" abcdefghi")},
        {nineThenWide, 9, 0, QStringLiteral("abcdefghi")},
        {QStringLiteral("中文"), 3, 0, QStringLiteral("中 ")},
        {QString(), 3, 0, QStringLiteral("   ")},
        {QStringLiteral("ab"), 0, 0, QString()},
        {QStringLiteral("ab"), -2, 1, QString()},
    };
    for (const Case& c : cases) {
        const QString got = FitText(c.text, c.n, c.mode);
        EXPECT_EQ(got, c.expected) << c.text.toStdString() << " n=" << c.n << " mode=" << c.mode;
        // Checked apart from the text because callers rely on the byte width. A negative width
        // counts as zero, so n = -2 expects 0 bytes.
        EXPECT_EQ(gbk::byteLength(got), std::max(c.n, 0)) << c.text.toStdString() << " n=" << c.n;
    }
}

TEST(DbcsCopy, CopiesByteRangesWithoutSplittingCharacters)
{
    const QString nineThenWide = QStringLiteral("abcdefghi") + kZhong;
    // Positions are 1-based byte positions and both ends are included. A character is copied when
    // its first byte lies in the range: in "中文ab" the bytes are 中 1-2, 文 3-4, a 5, b 6, so 2..4
    // gives only "文". A range ending on a first byte can therefore return one byte more than
    // asked, as 1..10 does with 11 bytes.
    struct Case {
        QString text;
        int first, last;
        QString expected;
    } cases[] = {
        {QStringLiteral("abcdef"), 1, 3, QStringLiteral("abc")},
        {QStringLiteral("abcdef"), 3, 4, QStringLiteral("cd")},
        {QStringLiteral("abc"), 2, 10, QStringLiteral("bc")},
        // The last position holds the first byte of "中": the whole character comes.
        {nineThenWide, 1, 10, nineThenWide},
        {QStringLiteral("中文ab"), 3, 4, QStringLiteral("文")},
        {QStringLiteral("中文ab"), 3, 5, QStringLiteral("文a")},
        // Position 2 is the second byte of "中": that character is not copied.
        {QStringLiteral("中文ab"), 2, 4, QStringLiteral("文")},
        {QStringLiteral("abc"), 1, 0, QString()},
        {QString(), 1, 5, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DbcsCopy(c.text, c.first, c.last), c.expected)
            << c.text.toStdString() << " " << c.first << ".." << c.last;
}

// Only ASCII letters and digits pass unchanged and a blank becomes "+". Every other byte tried
// here turns into "%" and two upper-case hex digits, including "-_.~", which many encoders leave
// alone. A Chinese character gives one such group for each GBK byte.
TEST(UrlEncode, EncodesGbkBytesForAFormBody)
{
    EXPECT_EQ(UrlEncode(QStringLiteral("a b+1")), QStringLiteral("a+b%2B1"));
    EXPECT_EQ(UrlEncode(QStringLiteral("AZaz09")), QStringLiteral("AZaz09"));
    EXPECT_EQ(UrlEncode(QStringLiteral("-_.~&=%")), QStringLiteral("%2D%5F%2E%7E%26%3D%25"));
    EXPECT_EQ(UrlEncode(kZhong), QStringLiteral("%D6%D0"));
    EXPECT_EQ(UrlEncode(QString()), QString());
}

TEST(Scrambler, KnownFormAndRoundTrips)
{
    // Start value 6B; 'A' (41): (6B + 41) mod 255 = AC, xor 'Q' (51) = FD.
    EXPECT_EQ(TdmDatabase::ScrambleText(QStringLiteral("A"), QStringLiteral("QK")), QStringLiteral("6BFD"));
    // Decoding takes the start value from the text itself.
    EXPECT_EQ(TdmDatabase::UnscrambleText(QStringLiteral("0010"), QStringLiteral("QK")), QStringLiteral("A"));

    for (const QString& text : {QStringLiteral("p@ss word 123"), QStringLiteral("短信密码Zz~"), QStringLiteral("x")}) {
        const QString s = TdmDatabase::ScrambleText(text, QStringLiteral("QK"));
        // Two hex digits for the start value and two for each GBK byte: "短信密码Zz~" has 4 * 2 + 3 =
        // 11 bytes and gives 24 digits.
        EXPECT_EQ(s.size(), 2 + 2 * gbk::byteLength(text));
        EXPECT_EQ(TdmDatabase::UnscrambleText(s, QStringLiteral("QK")), text) << s.toStdString();
        // Another key must give a different text without throwing, so a caller cannot count on an
        // exception to notice a wrong key.
        EXPECT_NE(TdmDatabase::UnscrambleText(s, QStringLiteral("ZY")), text);
    }
}

TEST(Scrambler, EmptyTextAndMalformedInput)
{
    const QString empty = TdmDatabase::ScrambleText(QString(), QStringLiteral("QK"));
    EXPECT_EQ(empty, QStringLiteral("6B"));
    // The form of an empty text, "6B", is itself refused, so an empty text does not survive a
    // round trip. The others are an empty string, an odd digit, letters beyond F, and a sign or
    // blank that a lenient number parser would accept as part of a hex pair.
    for (const char* bad : {"6B", "", "6BF", "6BZZ", "6B+1", "6B 1"})
        EXPECT_THROW(TdmDatabase::UnscrambleText(QString::fromLatin1(bad), QStringLiteral("QK")), std::invalid_argument)
            << bad;
    EXPECT_THROW(TdmDatabase::ScrambleText(QStringLiteral("a"), QString()), std::invalid_argument);
}

TEST(DateHelpers, ValidityEndDate)
{
    // Units are 1 day, 2 week, 3 month and 4 year. Months carry over the year, so 14 months from
    // 2025-11-15 end on 2027-01-15, and a day the target month lacks falls back to its last one:
    // 2024-01-31 plus a month is 2024-02-29. A count below 1 or a unit outside 1 to 4 means no
    // end.
    struct Case {
        QDate today;
        int n, unit;
        QDate expected; // invalid: no end
    } cases[] = {
        {QDate(2025, 12, 15), 5, 1, QDate(2025, 12, 20)},
        {QDate(2025, 12, 15), 2, 2, QDate(2025, 12, 29)},
        {QDate(2025, 12, 15), 12, 3, QDate(2026, 12, 15)},
        {QDate(2025, 12, 15), 1, 3, QDate(2026, 1, 15)},
        {QDate(2025, 11, 15), 14, 3, QDate(2027, 1, 15)},
        {QDate(2025, 12, 15), 1, 4, QDate(2026, 12, 15)},
        {QDate(2024, 1, 31), 1, 3, QDate(2024, 2, 29)},
        {QDate(2024, 2, 29), 1, 4, QDate(2025, 2, 28)},
        {QDate(2025, 12, 15), 0, 3, QDate()},
        {QDate(2025, 12, 15), -1, 1, QDate()},
        {QDate(2025, 12, 15), 1, 0, QDate()},
        {QDate(2025, 12, 15), 1, 5, QDate()},
    };
    for (const Case& c : cases) {
        FixedToday fixed(c.today);
        const QDateTime end = TdmDatabase::ValidityEndDate(c.n, c.unit);
        if (!c.expected.isValid()) {
            EXPECT_FALSE(end.isValid()) << c.n << "/" << c.unit;
            continue;
        }
        // The end lies at midnight although the clock stands at 15:45: the count starts from the
        // date alone.
        EXPECT_EQ(end, QDateTime(c.expected, QTime(0, 0))) << c.n << "/" << c.unit;
    }
}

// Both helpers return the first instant of the period and the first instant of the next one, so a
// query should compare with >= first and < next. December has to roll into January of the next
// year, and February needs no leap-year rule from the caller.
TEST(DateHelpers, YearAndMonthRangesAreHalfOpen)
{
    QDateTime first, next;
    TdmDatabase::MonthRange(2025, 12, first, next);
    EXPECT_EQ(first, QDateTime(QDate(2025, 12, 1), QTime(0, 0)));
    EXPECT_EQ(next, QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    TdmDatabase::MonthRange(2024, 2, first, next);
    EXPECT_EQ(first, QDateTime(QDate(2024, 2, 1), QTime(0, 0)));
    EXPECT_EQ(next, QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    TdmDatabase::YearRange(2025, first, next);
    EXPECT_EQ(first, QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
    EXPECT_EQ(next, QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
}

} // namespace
