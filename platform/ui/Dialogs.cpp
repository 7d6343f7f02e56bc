#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace ui {

namespace {

QMessageBox::StandardButtons toQt(Buttons b)
{
    switch (b) {
    case Buttons::Ok: return QMessageBox::Ok;
    case Buttons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::YesNo:
    case Buttons::YesNoDefaultNo: return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon toQt(Icon i)
{
    switch (i) {
    case Icon::None: return QMessageBox::NoIcon;
    case Icon::Information: return QMessageBox::Information;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Critical: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// A box or form without a parent of its own belongs to the window the clerk
// is working in, so it stays above it and closing it never looks like the
// last window of the program closing.
QWidget* ownerFor(QWidget* parent, const QWidget* self = nullptr)
{
    if (parent)
        return parent;
    QWidget* w = QApplication::activeModalWidget();
    if (!w || w == self)
        w = QApplication::activeWindow();
    return w == self ? nullptr : w;
}

class QtDialogs final : public DialogSeam {
public:
    Answer message(QWidget* parent, const QString& caption, const QString& text, Buttons buttons, Icon icon) override
    {
        QMessageBox box(toQt(icon), caption, text, toQt(buttons), ownerFor(parent));
        if (buttons == Buttons::YesNoDefaultNo)
            box.setDefaultButton(QMessageBox::No);
        switch (box.exec()) {
        case QMessageBox::Ok: return Answer::Ok;
        case QMessageBox::Yes: return Answer::Yes;
        case QMessageBox::No: return Answer::No;
        default:
            return buttons == Buttons::YesNo || buttons == Buttons::YesNoDefaultNo ? Answer::No : Answer::Cancel;
        }
    }
    int execModal(QDialog& form) override
    {
        if (form.parentWidget())
            return form.exec();
        // Lent a parent for the time it is shown only: the caller owns the form.
        QWidget* owner = ownerFor(nullptr, &form);
        if (owner)
            form.setParent(owner, form.windowFlags() | Qt::Dialog);
        const int result = form.exec();
        if (owner)
            form.setParent(nullptr, form.windowFlags());
        return result;
    }
    QString saveFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter) override
    {
        return QFileDialog::getSaveFileName(ownerFor(parent), caption, folder, filter);
    }
    QString openFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter) override
    {
        return QFileDialog::getOpenFileName(ownerFor(parent), caption, folder, filter);
    }
};

QtDialogs qtDialogs;
DialogSeam* current = &qtDialogs;

} // namespace

DialogSeam& dialogs() { return *current; }

QString DialogSeam::folderName(QWidget* parent, const QString& caption, const QString& folder)
{
    return QFileDialog::getExistingDirectory(ownerFor(parent), caption, folder);
}

void installDialogs(DialogSeam* seam) { current = seam ? seam : &qtDialogs; }

QString applicationTitle()
{
    const QString t = QApplication::applicationName();
    return t.isEmpty() ? QStringLiteral("Quillora") : t;
}

void showMessage(const QString& text, QWidget* parent)
{
    dialogs().message(parent, applicationTitle(), text, Buttons::Ok, Icon::None);
}

Answer messageBox(const QString& caption, const QString& text, Buttons buttons, Icon icon, QWidget* parent)
{
    return dialogs().message(parent, caption, text, buttons, icon);
}

bool ask(const QString& text, QWidget* parent)
{
    return dialogs().message(parent, QStringLiteral("询问"), text, Buttons::YesNo, Icon::Question) == Answer::Yes;
}

int execModal(QDialog& form) { return dialogs().execModal(form); }

} // namespace ui
