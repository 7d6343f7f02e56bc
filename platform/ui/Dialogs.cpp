#include "platform/ui/Dialogs.h"

#include "platform/ui/Keys.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QSpacerItem>
#include <QStyle>
#include <QTimer>

namespace ui {

namespace {

QMessageBox::StandardButtons toQt(Buttons b)
{
    switch (b) {
    case Buttons::Ok: return QMessageBox::Ok;
    case Buttons::OkCancel:
    case Buttons::OkCancelDefaultCancel: return QMessageBox::Ok | QMessageBox::Cancel;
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

// The window the clerk works in, and where its keyboard focus was, while a
// box or a form stands over it: it gets the keyboard back when that closes,
// whether or not a window manager hands the focus on.
class KeyboardBack {
public:
    explicit KeyboardBack(QWidget* owner)
    {
        QWidget* w = owner ? owner->window() : QApplication::activeModalWidget();
        if (!w)
            w = QApplication::activeWindow();
        window_ = w;
        focus_ = w ? w->focusWidget() : nullptr;
    }
    ~KeyboardBack() { GiveKeyboard(window_, focus_); }

private:
    QPointer<QWidget> window_;
    QPointer<QWidget> focus_;
};

// A box shown on its own takes the keyboard as it comes up.
void takeKeyboardWhenShown(QWidget& w)
{
    QTimer::singleShot(0, &w, [&w] {
        if (w.isVisible() && QApplication::activeWindow() != &w)
            GiveKeyboard(&w);
    });
}

// A message box is as wide as its caption, so the title bar shows it whole
// beside its buttons.
void fitCaption(QMessageBox& box, const QString& caption)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    const int titleButtons = 3 * box.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const int width = box.fontMetrics().horizontalAdvance(caption) + titleButtons + 40;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

class QtDialogs final : public DialogSeam {
public:
    Answer message(QWidget* parent, const QString& caption, const QString& text, Buttons buttons, Icon icon) override
    {
        QWidget* owner = ownerFor(parent);
        const KeyboardBack back(owner);
        QMessageBox box(toQt(icon), caption, text, toQt(buttons), owner);
        if (buttons == Buttons::YesNoDefaultNo) {
            box.setDefaultButton(QMessageBox::No);
            box.setEscapeButton(QMessageBox::No);
        } else if (buttons == Buttons::OkCancelDefaultCancel) {
            box.setDefaultButton(QMessageBox::Cancel);
            box.setEscapeButton(QMessageBox::Cancel);
        }
        fitCaption(box, caption);
        takeKeyboardWhenShown(box);
        switch (box.exec()) {
        case QMessageBox::Ok: return Answer::Ok;
        case QMessageBox::Yes: return Answer::Yes;
        case QMessageBox::No: return Answer::No;
        default: return buttons == Buttons::YesNo || buttons == Buttons::YesNoDefaultNo ? Answer::No : Answer::Cancel;
        }
    }
    int execModal(QDialog& form) override
    {
        const KeyboardBack back(form.parentWidget() ? form.parentWidget() : ownerFor(nullptr, &form));
        takeKeyboardWhenShown(form);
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

bool askDefaultNo(const QString& text, QWidget* parent)
{
    return dialogs().message(parent, QStringLiteral("询问"), text, Buttons::YesNoDefaultNo, Icon::Question) ==
           Answer::Yes;
}

int execModal(QDialog& form) { return dialogs().execModal(form); }

} // namespace ui
