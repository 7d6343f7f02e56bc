#pragma once
// Driving the real Qt dialogs in a test, as a clerk would: act on the next
// modal window as soon as it shows (inside its own event loop), press keys.

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace testsupport {

// Runs act on the next modal widget shown; passOver (a window modal already,
// whose own work may run the event loop meanwhile) is not taken for it.
inline void whenModalShown(std::function<void(QWidget*)> act, const QWidget* passOver = nullptr)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act, passOver] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || w == passOver)
            return;
        timer->stop();
        timer->deleteLater();
        act(w);
    });
    timer->start();
}

inline void pressKey(QWidget* target, Qt::Key key)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &down);
}

} // namespace testsupport
