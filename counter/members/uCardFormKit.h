#pragma once
// Small builders for the member forms' boxes and buttons.

#include <QString>

#include <initializer_list>

class QGridLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace counter {

// A caption and a box in the grid at (row, 2·pair) and (row, 2·pair + 1).
QLineEdit* AddBox(QGridLayout* grid, int row, int pair, const QString& caption, const QString& name,
                  bool readOnly = false);
QPushButton* NewButton(QWidget* owner, const QString& caption, const QString& name);
// The form's grid over its buttons in a row at the right; Enter presses none
// of them.
void LayOutGridAndButtons(QWidget* form, QGridLayout* grid, std::initializer_list<QPushButton*> buttons);

} // namespace counter
