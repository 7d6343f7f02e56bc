#include "platform/ui/Keys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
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

void toggleBox(QAbstractItemModel& model, const QModelIndex& box)
{
    const bool ticked = box.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    model.setData(box, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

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

ListKeys::ListKeys(QAbstractItemView* view, Action choose, Action toggle)
    : QObject(view), view_(view), choose_(std::move(choose)), toggle_(std::move(toggle))
{
    setObjectName(QStringLiteral("listKeys"));
    view->setTabKeyNavigation(false);
    view->setFocusPolicy(Qt::StrongFocus);
    view->installEventFilter(this);
    connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid() && choose_)
            this->choose(i);
    });
    // A list that opens with no row current would take the first arrow key
    // to make one: the first row is current from the start.
    makeFirstRowCurrent();
}

void ListKeys::makeFirstRowCurrent()
{
    if (!view_->currentIndex().isValid() && view_->model() && view_->model()->rowCount() > 0)
        view_->setCurrentIndex(view_->model()->index(0, 0));
}

void ListKeys::setActions(Action choose, Action toggle)
{
    choose_ = std::move(choose);
    toggle_ = std::move(toggle);
}

bool ListKeys::editorOpen() const
{
    // An editor open in the list keeps its Enter, which takes the typed value.
    const QWidget* focus = QApplication::focusWidget();
    return focus && focus != view_ && view_->isAncestorOf(focus);
}

void ListKeys::choose(const QModelIndex& row)
{
    // The action may replace the actions or close the window.
    const Action act = choose_;
    const QPointer<ListKeys> self(this);
    act(row);
    if (self)
        emit chosen();
}

bool ListKeys::eventFilter(QObject*, QEvent* e)
{
    if (e->type() == QEvent::FocusIn) {
        // Rows that came after the list was made (a query, a search) are
        // reached by the first arrow key and acted on by the first Enter; a
        // click makes the row it hits current itself.
        if (static_cast<QFocusEvent*>(e)->reason() != Qt::MouseFocusReason)
            makeFirstRowCurrent();
        return false;
    }
    if (e->type() != QEvent::KeyPress)
        return false;
    const auto* k = static_cast<QKeyEvent*>(e);
    const QModelIndex current = view_->currentIndex();
    if (isEnter(k) && choose_ && !editorOpen()) {
        if (current.isValid())
            choose(current);
        return true;
    }
    if (toggle_ && k->key() == Qt::Key_Space && k->modifiers() == Qt::NoModifier) {
        if (current.isValid()) {
            const Action act = toggle_;
            act(current);
        }
        return true;
    }
    return false;
}

ListKeys* ChooseByKeys(QAbstractItemView* view, ListKeys::Action choose, ListKeys::Action toggle)
{
    if (ListKeys* keys = ListKeysOf(view)) {
        keys->setActions(std::move(choose), std::move(toggle));
        return keys;
    }
    return new ListKeys(view, std::move(choose), std::move(toggle));
}

ListKeys* TickByKeys(QAbstractItemView* view)
{
    const auto tick = [view](const QModelIndex& at) { toggleBox(*view->model(), at.siblingAtColumn(0)); };
    return ChooseByKeys(view, tick, tick);
}

ListKeys* EditByKeys(QAbstractItemView* view)
{
    return ChooseByKeys(view, [view](const QModelIndex& at) {
        if (at.flags() & Qt::ItemIsUserCheckable)
            toggleBox(*view->model(), at);
        else if (at.flags() & Qt::ItemIsEditable)
            view->edit(at);
    });
}

ListKeys* ListKeysOf(const QAbstractItemView* view)
{
    return view ? view->findChild<ListKeys*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

bool IsEscPress(const QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return false;
    const auto* k = static_cast<const QKeyEvent*>(e);
    return k->key() == Qt::Key_Escape && k->modifiers() == Qt::NoModifier;
}

bool IsEnterPress(const QEvent* e)
{
    return e->type() == QEvent::KeyPress && isEnter(static_cast<const QKeyEvent*>(e));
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
