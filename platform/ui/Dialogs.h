#pragma once
// The one seam through which every message box, question, file dialog and
// modal form goes. Production uses the Qt dialogs; tests install a scripted
// double that records what was shown and gives the answers a test chose.

#include <QString>

class QDialog;
class QWidget;

namespace ui {

// YesNoDefaultNo: a yes/no question whose default (Enter) and Esc answer is No,
// for questions whose Yes drops work or pays out, deletes or moves money;
// OkCancelDefaultCancel the same for an OK/Cancel question.
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, YesNoDefaultNo, OkCancelDefaultCancel };
enum class Icon { None, Information, Warning, Critical, Question };
enum class Answer { Ok, Cancel, Yes, No };

class DialogSeam {
public:
    virtual ~DialogSeam() = default;
    virtual Answer message(QWidget* parent, const QString& caption, const QString& text, Buttons buttons,
                           Icon icon) = 0;
    // Shows a modal form and returns its result code (QDialog::Accepted/Rejected).
    virtual int execModal(QDialog& form) = 0;
    // Save and open file dialogs; an empty text means the user cancelled.
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& folder,
                                 const QString& filter) = 0;
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& folder,
                                 const QString& filter) = 0;
    // A folder dialog; an empty text means the user cancelled.
    virtual QString folderName(QWidget* parent, const QString& caption, const QString& folder);
};

// The seam in force. Installing nullptr restores the Qt dialogs.
DialogSeam& dialogs();
void installDialogs(DialogSeam* seam);

// The application title used as the caption of plain messages.
QString applicationTitle();

// Plain message box captioned with the application title, OK only.
void showMessage(const QString& text, QWidget* parent = nullptr);
// A box with a caption of its own.
Answer messageBox(const QString& caption, const QString& text, Buttons buttons = Buttons::Ok, Icon icon = Icon::None,
                  QWidget* parent = nullptr);
// A yes/no question captioned "询问"; true for yes.
bool ask(const QString& text, QWidget* parent = nullptr);
// The same question with No as the answer of Enter and Esc: for a Yes that
// drops work (an order, a payment, typed data) or cannot be undone.
bool askDefaultNo(const QString& text, QWidget* parent = nullptr);
int execModal(QDialog& form);

} // namespace ui
