// An exception escaping an event handler is told and the program goes on.

#include "platform/ui/GuardedApplication.h"
#include "tests/support/ScriptedDialogs.h"

#include <gtest/gtest.h>
#include <stdexcept>

// The first two throw std::exception types, the last an int that carries no text. The overflow's
// own words must not reach the clerk, while the runtime error's text is shown as it stands.
TEST(GuardedApplication, AnEscapedExceptionIsToldInChineseAndTheEventLoopGoesOn)
{
    const struct {
        const char* name;
        std::function<bool()> deliver;
        const char* cause;
    } cases[] = {
        {"money overflow", []() -> bool { throw std::overflow_error("Currency overflow"); }, "数值超出范围"},
        {"error with its own text", []() -> bool { throw std::runtime_error("数据库正忙"); }, "数据库正忙"},
        {"anything else", []() -> bool { throw 42; }, "未知错误"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made afresh for each case, so that the count below sees this case's message alone.
        testsupport::ScriptedDialogs dialogs;
        EXPECT_FALSE(ui::deliverGuarded(c.deliver));
        ASSERT_EQ(dialogs.messages.size(), 1u);
        // Only the ending is held, which leaves the wording before the cause free.
        EXPECT_TRUE(dialogs.messages[0].text.endsWith(QStringLiteral("原因：") + QString::fromUtf8(c.cause)))
            << dialogs.messages[0].text.toStdString();
    }
    testsupport::ScriptedDialogs dialogs;
    EXPECT_TRUE(ui::deliverGuarded([] { return true; }));
    EXPECT_TRUE(dialogs.messages.empty());
}
