#include "platform/ui/Keys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

namespace ui {

namespace {

bool isEnter(const QKeyEvent* k)
{
    return (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
           (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Enter on a focused push or tool button presses it: a button that is not
// the dialog's default takes no Enter by itself, a tool button never. Check
// boxes and radio buttons keep Enter for the form (it moves on).
class ButtonEnter final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto* button = qobject_cast<QAbstractButton*>(o);
        const bool pushed = qobject_cast<QPushButton*>(o) || qobject_cast<QToolButton*>(o);
        if (!pushed || !button->hasFocus() || !button->isEnabled() || !isEnter(static_cast<QKeyEvent*>(e)))
            return false;
        // A button with a menu opens it, as Space does.
        if (auto* push = qobject_cast<QPushButton*>(o); push && push->menu())
            push->showMenu();
        else if (auto* tool = qobject_cast<QToolButton*>(o); tool && tool->menu() && !tool->defaultAction())
            tool->showMenu();
        else
            button->click();
        return true;
    }
};

class ListKeys final : public QObject {
public:
    ListKeys(QAbstractItemView* view, std::function<void(const QModelIndex&)> choose,
             std::function<void(const QModelIndex&)> toggle)
        : QObject(view), view_(view), choose_(std::move(choose)), toggle_(std::move(toggle))
    {
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        const auto* k = static_cast<QKeyEvent*>(e);
        const QModelIndex current = view_->currentIndex();
        if (isEnter(k)) {
            if (current.isValid())
                choose_(current);
            return true;
        }
        if (toggle_ && k->key() == Qt::Key_Space && k->modifiers() == Qt::NoModifier) {
            if (current.isValid())
                toggle_(current);
            return true;
        }
        return false;
    }

private:
    QAbstractItemView* view_;
    std::function<void(const QModelIndex&)> choose_;
    std::function<void(const QModelIndex&)> toggle_;
};

} // namespace

void InstallKeyboardRules(QApplication& app)
{
    const QString name = QStringLiteral("keyboardRules");
    if (app.findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return;
    auto* rules = new ButtonEnter(&app);
    rules->setObjectName(name);
    app.installEventFilter(rules);
}

void ChooseByKeys(QAbstractItemView* view, std::function<void(const QModelIndex&)> choose,
                  std::function<void(const QModelIndex&)> toggle)
{
    view->setTabKeyNavigation(false);
    view->setFocusPolicy(Qt::StrongFocus);
    view->installEventFilter(new ListKeys(view, choose, std::move(toggle)));
    QObject::connect(view, &QAbstractItemView::doubleClicked, view, [choose](const QModelIndex& i) {
        if (i.isValid())
            choose(i);
    });
    // A list that opens with no row current would take the first arrow key
    // to make one: the first row is current from the start.
    if (!view->currentIndex().isValid() && view->model() && view->model()->rowCount() > 0)
        view->setCurrentIndex(view->model()->index(0, 0));
}

void GiveKeyboard(QWidget* window, QWidget* focus)
{
    if (!window || !window->isVisible())
        return;
    window = window->window();
    QWidget* to = focus ? focus : window->focusWidget();
    window->raise();
    window->activateWindow();
    // Where no window manager activates the window (and on the offscreen
    // screen of the tests), the application is told itself.
    const QWidget* modal = QApplication::activeModalWidget();
    if (QApplication::activeWindow() != window && (!modal || modal == window))
        QApplication::setActiveWindow(window);
    if (to && to->isVisible() && to->isEnabled() && window->isAncestorOf(to))
        to->setFocus(Qt::ActiveWindowFocusReason);
}

} // namespace ui
