#pragma once
// The keyboard rules every window of the programs follows, so that a clerk
// works a whole day without the mouse:
// - Enter on a focused button presses it, in every window and box;
// - every list is one Tab stop: the arrows move inside it and Enter (or a
//   double click) runs the window's main action on the current row.

#include <QObject>

#include <functional>

class QAbstractItemView;
class QApplication;
class QEvent;
class QModelIndex;
class QWidget;

namespace ui {

// Installs the application-wide rules (once; again does nothing).
void InstallKeyboardRules(QApplication& app);

// What makes a list view worked by keys, the same in every window: Tab and
// Shift+Tab leave it (Ctrl+Tab and Ctrl+Shift+Tab go on to the tab pages
// around it), the arrows move inside it, Enter on a row (or a double click)
// runs the window's main action on that row, and a list that gets the
// keyboard with rows but no current row makes its first row current.
class ListKeys final : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void(const QModelIndex&)>;
    ListKeys(QAbstractItemView* view, Action choose, Action toggle);

    // True when Enter acts on the row; a list that only shows rows passes
    // Enter on to its window.
    bool chooses() const { return bool(choose_); }
    void setActions(Action choose, Action toggle);

    bool eventFilter(QObject* watched, QEvent* e) override;

signals:
    // Enter or a double click acted on a row (told after the action ran).
    void chosen();

private:
    void choose(const QModelIndex& row);
    void makeFirstRowCurrent();
    bool editorOpen() const;

    QAbstractItemView* view_;
    Action choose_;
    Action toggle_;
};

// Makes view a list worked by keys (see ListKeys): Enter on a row and a
// double click run choose(row); toggle, when given, is run by Space on the
// current row (a tick list). Made again, the view keeps one set of keys with
// the new actions.
ListKeys* ChooseByKeys(QAbstractItemView* view, ListKeys::Action choose, ListKeys::Action toggle = {});

// A list that only shows its rows: Tab out, arrows in, Enter goes on to the
// window (its default button, if it has one).
inline ListKeys* ShowByKeys(QAbstractItemView* view) { return ChooseByKeys(view, {}); }

// A tick list: Enter and Space tick or untick the current row (the box of
// its first column).
ListKeys* TickByKeys(QAbstractItemView* view);

// A grid typed into: Enter on a cell opens its editor, or ticks or unticks
// it where the cell is a box.
ListKeys* EditByKeys(QAbstractItemView* view);

// The keys a view was made with, or nullptr for a view made without them.
ListKeys* ListKeysOf(const QAbstractItemView* view);

// Whether e is a press of Esc alone (a stop key of long work).
bool IsEscPress(const QEvent* e);
// Whether e is a press of Enter or Return alone (the keypad's too).
bool IsEnterPress(const QEvent* e);

// Gives window the keyboard: raised, activated (also where no window manager
// hands the focus on) and its focus on the widget that last had it, or on
// focus when given.
void GiveKeyboard(QWidget* window, QWidget* focus = nullptr);

} // namespace ui
