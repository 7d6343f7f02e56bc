/*
 * Builds caption and box pairs and buttons for the member forms, then joins them into one layout;
 * the boxes get their parent only when that layout is set on the form.
 */
#include "counter/members/uCardFormKit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace counter {

QLineEdit* AddBox(QGridLayout* grid, int row, int pair, const QString& caption, const QString& name, bool readOnly)
{
    auto* box = new QLineEdit;
    box->setObjectName(name);
    box->setReadOnly(readOnly);
    auto* label = new QLabel(caption);
    label->setBuddy(box);
    grid->addWidget(label, row, 2 * pair);
    grid->addWidget(box, row, 2 * pair + 1);
    return box;
}

QPushButton* NewButton(QWidget* owner, const QString& caption, const QString& name)
{
    auto* b = new QPushButton(caption, owner);
    b->setObjectName(name);
    // Inside a dialog Qt makes push buttons auto-default, and Enter in a box would then click one.
    b->setAutoDefault(false);
    return b;
}

void LayOutGridAndButtons(QWidget* form, QGridLayout* grid, std::initializer_list<QPushButton*> buttons)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton* b : buttons) {
        // Repeated here for buttons that were not made by NewButton.
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    auto* all = new QVBoxLayout(form);
    all->addLayout(grid);
    all->addLayout(row);
}

} // namespace counter
