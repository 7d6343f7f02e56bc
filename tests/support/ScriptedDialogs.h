#pragma once
// Test double of the dialog seam: records every message and modal form shown,
// answers questions from a script, and lets a test drive each modal form.

#include "platform/ui/Dialogs.h"

#include <QString>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

struct ShownMessage {
    QString caption;
    QString text;
    ui::Buttons buttons;
    ui::Icon icon;
};

class ScriptedDialogs final : public ui::DialogSeam {
public:
    // Installs itself for the lifetime of the object.
    ScriptedDialogs();
    ~ScriptedDialogs() override;

    std::vector<ShownMessage> messages;
    std::vector<QString> modalForms; // class names of the forms shown
    std::deque<ui::Answer> answers;  // next answers to questions; default Ok/Yes
    std::deque<QString> fileNames;   // next answers of file dialogs; default empty
    // Drives a modal form and returns its result; default: reject it.
    std::deque<std::function<int(QDialog&)>> modalHandlers;

    // Texts of the messages shown, in order.
    std::vector<QString> texts() const;
    // The same texts in one line, " | " between them, for a failure's report.
    std::string joined() const;
    bool shown(const QString& text) const;

    ui::Answer message(QWidget* parent, const QString& caption, const QString& text, ui::Buttons buttons,
                       ui::Icon icon) override;
    int execModal(QDialog& form) override;
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override;
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override;
    // Answered from fileNames too.
    QString folderName(QWidget*, const QString&, const QString&) override;

private:
    std::mutex messagesLock_;
};

} // namespace testsupport
