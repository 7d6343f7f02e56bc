/*
 * Stands in for the real dialogs by recording what would be shown and replying from queues the
 * test fills beforehand. Each reply is taken from the front of its queue, so entries must stand in
 * the order the dialogs open. An empty queue gives a fixed default instead of blocking.
 */
#include "tests/support/ScriptedDialogs.h"

#include <QDialog>
#include <QStringList>

namespace testsupport {

ScriptedDialogs::ScriptedDialogs() { ui::installDialogs(this); }

// Leaves no seam installed instead of restoring an earlier one, so two instances should not
// overlap.
ScriptedDialogs::~ScriptedDialogs() { ui::installDialogs(nullptr); }

std::vector<QString> ScriptedDialogs::texts() const
{
    std::vector<QString> out;
    for (const ShownMessage& m : messages)
        out.push_back(m.text);
    return out;
}

std::string ScriptedDialogs::joined() const
{
    QStringList all;
    for (const ShownMessage& m : messages)
        all << m.text;
    return all.join(QStringLiteral(" | ")).toStdString();
}

// Matches the whole text exactly; a fragment is not found.
bool ScriptedDialogs::shown(const QString& text) const
{
    for (const ShownMessage& m : messages)
        if (m.text == text)
            return true;
    return false;
}

ui::Answer ScriptedDialogs::message(QWidget*, const QString& caption, const QString& text, ui::Buttons buttons,
                                    ui::Icon icon)
{
    // Counters on threads of their own may tell their clerks at once.
    const std::lock_guard<std::mutex> guard(messagesLock_);
    messages.push_back({caption, text, buttons, icon});
    // Plain Ok notices use up an answer too: with only No queued, a notice before the question
    // takes it, and the question gets Yes.
    if (!answers.empty()) {
        const ui::Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    const bool ok =
        buttons == ui::Buttons::Ok || buttons == ui::Buttons::OkCancel || buttons == ui::Buttons::OkCancelDefaultCancel;
    return ok ? ui::Answer::Ok : ui::Answer::Yes;
}

int ScriptedDialogs::execModal(QDialog& form)
{
    modalForms.push_back(QString::fromLatin1(form.metaObject()->className()));
    if (modalHandlers.empty())
        return QDialog::Rejected;
    // Removed before it runs, so a form opened inside the handler gets the next one.
    auto handler = std::move(modalHandlers.front());
    modalHandlers.pop_front();
    return handler(form);
}

QString ScriptedDialogs::saveFileName(QWidget*, const QString&, const QString&, const QString&)
{
    if (fileNames.empty())
        return QString();
    QString f = fileNames.front();
    fileNames.pop_front();
    return f;
}

QString ScriptedDialogs::openFileName(QWidget* p, const QString& c, const QString& d, const QString& f)
{
    return saveFileName(p, c, d, f);
}

QString ScriptedDialogs::folderName(QWidget* p, const QString& c, const QString& d) { return saveFileName(p, c, d, {}); }

} // namespace testsupport
