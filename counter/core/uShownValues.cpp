#include "counter/core/uShownValues.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

QStringList TShownValues::read(const QWidget& form)
{
    // One entry per control of the form itself, in the order it holds them;
    // the pop-ups of its lists and date pickers are windows of their own.
    QStringList values;
    for (const QWidget* o : form.findChildren<QWidget*>()) {
        if (o->window() != &form)
            continue;
        if (const auto* e = qobject_cast<const QLineEdit*>(o))
            values << QStringLiteral("e") + e->text();
        else if (const auto* c = qobject_cast<const QComboBox*>(o))
            values << QStringLiteral("c%1 ").arg(c->currentIndex()) + c->currentText();
        else if (const auto* b = qobject_cast<const QAbstractButton*>(o); b && b->isCheckable())
            values << QStringLiteral("b%1").arg(b->isChecked());
        else if (const auto* p = qobject_cast<const QPlainTextEdit*>(o))
            values << QStringLiteral("p") + p->toPlainText();
        else if (const auto* t = qobject_cast<const QTextEdit*>(o))
            values << QStringLiteral("t") + t->toPlainText();
    }
    return values;
}

void TShownValues::Take(const QWidget& form) { values_ = read(form); }

bool TShownValues::Changed(const QWidget& form) const { return read(form) != values_; }
