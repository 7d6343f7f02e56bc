#pragma once
// Driving real modal windows in a test: typing into a widget, pressing Enter,
// and a robot that acts on whatever modal window comes up (message boxes and
// forms alike), recording each by its class name or the message's text.

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace testsupport {

inline void typeInto(QWidget* w, const QString& text)
{
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
    }
}

inline void pressEnter(QWidget* w)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

class Robot {
public:
    std::function<bool(QWidget*)> act; // true once the window was handled
    QStringList seen;
    void start()
    {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || w == last_)
                return;
            const auto* box = qobject_cast<QMessageBox*>(w);
            const QString name = box ? box->text() : QString::fromLatin1(w->metaObject()->className());
            last_ = w;
            if (act(w))
                seen << name;
            else
                last_ = nullptr;
        });
        timer_.start();
    }

private:
    QTimer timer_;
    QWidget* last_ = nullptr;
};

} // namespace testsupport
