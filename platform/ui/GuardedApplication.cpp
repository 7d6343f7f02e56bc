#include "platform/ui/GuardedApplication.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/Keys.h"

#include <cstdio>
#include <new>
#include <stdexcept>

namespace ui {

namespace {

// A failure met while the message of another is up is only logged: one box
// at a time, and no loop of boxes.
bool telling = false;

void tell(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    if (telling)
        return;
    telling = true;
    try {
        showMessage(text);
    } catch (...) {
        // Nothing more can be told.
    }
    telling = false;
}

QString escapedFailureText(const std::exception* e)
{
    QString cause;
    if (!e)
        cause = QStringLiteral("未知错误");
    else if (dynamic_cast<const std::overflow_error*>(e) || dynamic_cast<const std::range_error*>(e))
        cause = QStringLiteral("数值超出范围");
    else if (dynamic_cast<const std::bad_alloc*>(e))
        cause = QStringLiteral("内存不足");
    else
        cause = QString::fromUtf8(e->what());
    return QStringLiteral("操作未能完成,窗口和正在处理的单据保持不变,请检查输入后重试。\n原因：") + cause;
}

} // namespace

bool deliverGuarded(const std::function<bool()>& deliver)
{
    try {
        return deliver();
    } catch (const std::exception& e) {
        tell(escapedFailureText(&e));
    } catch (...) {
        tell(escapedFailureText(nullptr));
    }
    return false;
}

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    InstallKeyboardRules(*this);
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    return deliverGuarded([&] { return QApplication::notify(receiver, event); });
}

} // namespace ui
