// Questions shown with the real message box: the key the clerk presses
// first gives the answer each kind of question is meant to default to.

#include "platform/ui/Dialogs.h"
#include "tests/support/ModalRobot.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <gtest/gtest.h>

namespace {

// Presses one key on the first question box that comes up; true when it
// gave the answer that goes on (Yes, OK).
bool askPressing(int key, ui::Buttons buttons)
{
    testsupport::Robot robot;
    robot.act = [key](QWidget* w) { return testsupport::answerByKey(w, key); };
    robot.start();
    const ui::Answer a = ui::messageBox(QStringLiteral("询问"), QStringLiteral("放弃当前收衣单?"), buttons);
    return a == ui::Answer::Yes || a == ui::Answer::Ok;
}

TEST(Questions, EnterAndEscGiveTheAnswerOfTheirKind)
{
    const struct {
        const char* name;
        int key;
        ui::Buttons buttons;
        bool yes;
    } cases[] = {
        {"Enter on a plain question", Qt::Key_Return, ui::Buttons::YesNo, true},
        {"Enter on a question that drops work", Qt::Key_Return, ui::Buttons::YesNoDefaultNo, false},
        {"Esc on a question that drops work", Qt::Key_Escape, ui::Buttons::YesNoDefaultNo, false},
        {"Enter on a plain OK or cancel", Qt::Key_Return, ui::Buttons::OkCancel, true},
        {"Enter on an OK that deletes", Qt::Key_Return, ui::Buttons::OkCancelDefaultCancel, false},
        {"Esc on an OK that deletes", Qt::Key_Escape, ui::Buttons::OkCancelDefaultCancel, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(askPressing(c.key, c.buttons), c.yes);
    }
}

// A box with a short text is as wide as its caption needs beside the title
// bar's buttons ("挂失完成" under the program's name).
TEST(Messages, ABoxIsWideEnoughForItsCaption)
{
    const QString caption = QStringLiteral("询问：是否放弃当前修改并关闭窗口");
    int width = 0, needed = 0;
    testsupport::Robot robot;
    robot.act = [&](QWidget* w) {
        width = w->width();
        needed = w->fontMetrics().horizontalAdvance(caption) + 3 * w->style()->pixelMetric(QStyle::PM_TitleBarHeight);
        return testsupport::answerByKey(w, Qt::Key_Return);
    };
    robot.start();
    ui::messageBox(caption, QStringLiteral("挂失完成"));
    EXPECT_GE(width, needed);
}

// The keyboard rules: Enter presses a focused button that no dialog made its
// default, and the window under a box gets the keyboard back when it closes.
TEST(Keys, EnterPressesTheFocusedButtonAndAClosedBoxGivesTheKeyboardBack)
{
    QWidget window;
    auto* lookup = new QLineEdit(&window);
    auto* button = new QPushButton(QStringLiteral("查询"), &window);
    int pressed = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++pressed; });
    testsupport::showActive(window);
    button->setFocus();
    testsupport::keyAtFocus(Qt::Key_Return);
    EXPECT_EQ(pressed, 1);

    lookup->setFocus();
    testsupport::Robot robot;
    robot.act = [](QWidget* w) { return testsupport::answerByKey(w, Qt::Key_Return); };
    robot.start();
    ui::showMessage(QStringLiteral("该姓名不存在"), &window);
    EXPECT_EQ(QApplication::activeWindow(), &window);
    EXPECT_EQ(QApplication::focusWidget(), lookup);
}

} // namespace
