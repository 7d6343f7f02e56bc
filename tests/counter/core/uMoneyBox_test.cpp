// What a money box takes: one amount with two decimals at most, and nothing
// a slip of the keyboard makes of one; and how it shows what was typed once
// the clerk leaves it.

#include "counter/core/uMoneyBox.h"
#include "tests/support/ModalRobot.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

TEST(MoneyBox, TakesOneAmountWithTwoDecimalsAtMost)
{
    const struct {
        const char* typed;
        const char* amount; // nullptr: refused
        money::Sign sign = money::Sign::Unsigned;
    } cases[] = {
        {"12", "12.0000"},
        {" 12.5 ", "12.5000"},
        {"0.05", "0.0500"},
        {".5", "0.5000"},
        {"12.", "12.0000"},
        {"16.555", nullptr},   // a third decimal
        {"52.0030", nullptr},  // typed after an amount that was not selected
        {"1.2.3", nullptr},
        {"12a", nullptr},
        {"1e3", nullptr},
        {"1,000", nullptr},
        {"", nullptr},
        {".", nullptr},
        {"+5", nullptr},
        {"-5", nullptr},
        {"-5", "-5.0000", money::Sign::Signed},
        {"--5", nullptr, money::Sign::Signed},
        {"99999999999999", "99999999999999.0000"},
        {"9999999999999999", nullptr}, // sixteen digits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::optional<Currency> v = money::ParseTyped(QString::fromUtf8(c.typed), c.sign);
        ASSERT_EQ(v.has_value(), c.amount != nullptr);
        if (v) {
            EXPECT_EQ(v->toString(4), QString::fromLatin1(c.amount));
        }
    }
}

// Left by Enter, a box shows an amount with its two decimals; what is no
// amount stays as typed for the check that refuses it.
TEST(MoneyBox, ShowsWhatWasTypedWithTwoDecimalsWhenLeft)
{
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {
        {"50", "50.00"}, {"12.5", "12.50"}, {" 7 ", "7.00"}, {"0.05", "0.05"}, {"abc", "abc"}, {"-5", "-5"}, {"", ""},
    };
    QLineEdit box;
    money::MakeBox(&box);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        box.clear();
        testsupport::typeInto(&box, QString::fromUtf8(c.typed));
        testsupport::pressEnter(&box);
        EXPECT_EQ(box.text(), QString::fromUtf8(c.shown));
    }
}

} // namespace
