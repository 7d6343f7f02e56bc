#include "counter/core/uBase.h"

#include "platform/db/Connection.h"
#include "platform/ui/Dialogs.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>

TfrmBase::TfrmBase(QWidget* owner, int functionId, const QString& titleText)
    : QDialog(owner), FunctionID(functionId), TitleText(titleText)
{
    setObjectName(QStringLiteral("frmBase"));
    setWindowTitle(QStringLiteral("所有窗口的基类"));
}

TfrmBase::~TfrmBase() = default;

bool TfrmBase::IsTextControlActive() const
{
    QWidget* w = QApplication::focusWidget();
    if (!w || (w != this && !isAncestorOf(w)))
        return false;
    // A grid's in-place editor is a line edit (or spin box) inside the grid.
    return qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
           qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w);
}

void TfrmBase::showEvent(QShowEvent* e)
{
    if (!centred_) {
        centred_ = true;
        const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
        if (s) {
            QRect r = frameGeometry();
            r.moveCenter(s->availableGeometry().center());
            move(r.topLeft());
        }
    }
    QDialog::showEvent(e);
}

bool TfrmBase::RunShowingDbError(QWidget* parent, const std::function<void()>& action, const QString& what)
{
    try {
        action();
        return true;
    } catch (const db::Error& e) {
        ui::messageBox(ui::applicationTitle(), what.isEmpty() ? e.text() : what + QStringLiteral("\n") + e.text(),
                       ui::Buttons::Ok, ui::Icon::Critical, parent);
        return false;
    }
}

void TfrmBase::PutCaptioned(QGridLayout* grid, int row, int column, const QString& caption, QWidget* field)
{
    grid->addWidget(new QLabel(caption), row, column * 2);
    grid->addWidget(field, row, column * 2 + 1);
}
