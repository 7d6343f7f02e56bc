#pragma once
// A device that fails tells the clerk once per window, not on every garment
// or amount: while it lives, a plain message whose text this window showed
// before is swallowed; every other dialog goes on to the seam in force.

#include "platform/ui/Dialogs.h"

#include <QStringList>

class TOnceMessages final : public ui::DialogSeam {
public:
    // shown: the texts this window showed, kept by the window.
    explicit TOnceMessages(QStringList& shown);
    ~TOnceMessages() override;
    TOnceMessages(const TOnceMessages&) = delete;
    TOnceMessages& operator=(const TOnceMessages&) = delete;

    ui::Answer message(QWidget* parent, const QString& caption, const QString& text, ui::Buttons buttons,
                       ui::Icon icon) override;
    int execModal(QDialog& form) override;
    QString saveFileName(QWidget* p, const QString& c, const QString& d, const QString& f) override;
    QString openFileName(QWidget* p, const QString& c, const QString& d, const QString& f) override;

private:
    QStringList& shown_;
    ui::DialogSeam& outer_;
};
