#pragma once
// What the controls of a form showed when the clerk met it, so that closing
// it can tell whether anything was changed: the text of its boxes (those
// inside spin, date and editable list boxes among them), the choice of its
// lists, the ticks of its check and radio boxes and the text of its memos.

#include <QStringList>

class QWidget;

class TShownValues {
public:
    // Keeps what form's controls show now.
    void Take(const QWidget& form);
    // True when a control of form shows another value than when taken.
    bool Changed(const QWidget& form) const;

private:
    static QStringList read(const QWidget& form);
    QStringList values_;
};
