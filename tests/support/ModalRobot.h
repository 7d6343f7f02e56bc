#pragma once
// Driving windows with real dialogs: keys typed into a control, and a robot
// that acts on whatever modal window comes up (the question boxes and the
// nested forms an action opens), recording each window it handled by its
// class name or the message's text.

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

// The window system's way into the shortcuts (exported by Qt GUI, declared
// by Qt's own test library): the focused widget may claim the key first.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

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

// Shows a window as the active one, as the clerk meets it, and again after
// a box: the offscreen platform does not hand the activation back by itself.
inline void showActive(QWidget& window)
{
    window.show();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
}

// A key pressed where the clerk's focus is, as the keyboard would.
inline void keyAtFocus(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
{
    QWidget* at = QApplication::focusWidget();
    if (!at)
        return;
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(at, &press);
}

// A key combination pressed where the focus is, as the keyboard sends it:
// a shortcut takes it unless the focused widget claims it first.
inline void shortcutAtFocus(int key, Qt::KeyboardModifiers modifiers)
{
    QWidget* at = QApplication::focusWidget();
    if (!at || qt_sendShortcutOverrideEvent(at, 0, key, modifiers, QString(), false, 1))
        return;
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(at, &press);
}

inline void typeAtFocus(const QString& text)
{
    for (QChar ch : text)
        keyAtFocus(ch.unicode(), Qt::NoModifier, QString(ch));
}

// A message box answered by one key, as the clerk answers it: Enter takes
// the box's default button; false for any other window.
inline bool answerByKey(QWidget* w, int key)
{
    auto* box = qobject_cast<QMessageBox*>(w);
    if (!box)
        return false;
    QTimer::singleShot(0, box, [box, key] {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(box, &press);
    });
    return true;
}

// A box answered by keys as the clerk answers one that moves money: a
// question by Yes's own key (Enter there is No), any other box by Enter;
// false for any other window.
inline bool answerYesByKey(QWidget* w)
{
    const auto* box = qobject_cast<QMessageBox*>(w);
    return answerByKey(w, box && box->button(QMessageBox::Yes) ? Qt::Key_Y : Qt::Key_Return);
}

// A question box answered "Yes" (a message box "OK"); false for any other window.
inline bool answerYes(QWidget* w)
{
    auto* box = qobject_cast<QMessageBox*>(w);
    if (!box)
        return false;
    QTimer::singleShot(0, box, [box] {
        if (QAbstractButton* yes = box->button(QMessageBox::Yes))
            yes->click();
        else
            box->accept();
    });
    return true;
}

// Types an amount into a field and presses Enter, once the window is idle.
inline void typeAmount(QWidget* window, QWidget* field, const QString& amount)
{
    QTimer::singleShot(0, window, [field, amount] {
        field->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(field))
            edit->clear();
        typeInto(field, amount);
        pressEnter(field);
    });
}

// A window is handed to `act` again when it becomes the active one after
// another window was handled (a dialog that stays open after its question
// box). A test whose window must be handled once guards its handler itself.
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
    // Lets the window just handled be handled again when it is active next.
    void forget() { last_ = nullptr; }

private:
    QTimer timer_;
    // Guarded: a window closed and freed must not hide a new one that happens
    // to be built at the same address.
    QPointer<QWidget> last_;
};

} // namespace testsupport
