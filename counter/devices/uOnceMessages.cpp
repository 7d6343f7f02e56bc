/*
 * Puts itself in front of the dialog seam in force for as long as it lives, so nested objects must
 * be destroyed in reverse order.
 */
#include "counter/devices/uOnceMessages.h"

TOnceMessages::TOnceMessages(QStringList& shown) : shown_(shown), outer_(ui::dialogs()) { ui::installDialogs(this); }

TOnceMessages::~TOnceMessages() { ui::installDialogs(&outer_); }

ui::Answer TOnceMessages::message(QWidget* parent, const QString& caption, const QString& text, ui::Buttons buttons,
                                  ui::Icon icon)
{
    // Only messages with a lone OK button are filtered; a question needs a real answer each time,
    // so it is neither remembered nor swallowed.
    if (buttons == ui::Buttons::Ok) {
        if (shown_.contains(text))
            return ui::Answer::Ok;
        shown_ << text;
    }
    return outer_.message(parent, caption, text, buttons, icon);
}

int TOnceMessages::execModal(QDialog& form) { return outer_.execModal(form); }

QString TOnceMessages::saveFileName(QWidget* p, const QString& c, const QString& d, const QString& f)
{
    return outer_.saveFileName(p, c, d, f);
}

QString TOnceMessages::openFileName(QWidget* p, const QString& c, const QString& d, const QString& f)
{
    return outer_.openFileName(p, c, d, f);
}
