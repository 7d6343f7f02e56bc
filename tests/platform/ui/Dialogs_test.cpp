// Questions shown with the real message box: the key the clerk presses
// first gives the answer each kind of question is meant to default to.

#include "platform/ui/Dialogs.h"
#include "tests/support/ModalRobot.h"

#include <gtest/gtest.h>

namespace {

// Presses one key on the first question box that comes up.
bool askPressing(int key, bool defaultNo)
{
    testsupport::Robot robot;
    robot.act = [key](QWidget* w) { return testsupport::answerByKey(w, key); };
    robot.start();
    const QString text = QStringLiteral("放弃当前收衣单?");
    return defaultNo ? ui::askDefaultNo(text) : ui::ask(text);
}

TEST(Questions, EnterAndEscGiveTheAnswerOfTheirKind)
{
    const struct {
        const char* name;
        int key;
        bool defaultNo;
        bool yes;
    } cases[] = {
        {"Enter on a plain question", Qt::Key_Return, false, true},
        {"Enter on a question that drops work", Qt::Key_Return, true, false},
        {"Esc on a question that drops work", Qt::Key_Escape, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(askPressing(c.key, c.defaultNo), c.yes);
    }
}

} // namespace
