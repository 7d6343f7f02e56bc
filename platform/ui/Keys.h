#pragma once
// The keyboard rules every window of the programs follows, so that a clerk
// works a whole day without the mouse:
// - Enter on a focused button presses it, in every window and box;
// - a list a window is built around is one Tab stop: the arrows move inside
//   it and Enter (or a double click) chooses the current row.

#include <functional>

class QAbstractItemView;
class QApplication;
class QModelIndex;
class QWidget;

namespace ui {

// Installs the application-wide rules (once; again does nothing).
void InstallKeyboardRules(QApplication& app);

// Makes view a list chosen by keys: Tab and Shift+Tab leave it (the arrows
// move inside it), Enter on a row and a double click run choose(row).
// toggle, when given, is run by Space on the current row (a tick list).
void ChooseByKeys(QAbstractItemView* view, std::function<void(const QModelIndex&)> choose,
                  std::function<void(const QModelIndex&)> toggle = {});

// Gives window the keyboard: raised, activated (also where no window manager
// hands the focus on) and its focus on the widget that last had it, or on
// focus when given.
void GiveKeyboard(QWidget* window, QWidget* focus = nullptr);

} // namespace ui
