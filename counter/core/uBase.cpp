#include "counter/core/uBase.h"

#include "platform/db/Connection.h"
#include "platform/ui/Dialogs.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>

#include <algorithm>

namespace {

bool isEnterKey(const QKeyEvent* e)
{
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
           (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool canTakeFocus(const QWidget* w)
{
    return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
}

// A box whose returnPressed runs something of its form (a look-up, a scan)
// keeps its Enter: moving on would take the focus from the next scan.
class EnterHandlerPeek : public QLineEdit {
public:
    static bool hasOne(const QLineEdit* e)
    {
        static const QMetaMethod returnPressed = QMetaMethod::fromSignal(&QLineEdit::returnPressed);
        return (e->*(&EnterHandlerPeek::isSignalConnected))(returnPressed);
    }
};

// What the clerk typed into w that a close would drop. A box whose Enter
// looks something up (an order or garment number to scan) holds no work.
QString typedText(const QWidget* w)
{
    if (const auto* e = qobject_cast<const QLineEdit*>(w))
        return EnterHandlerPeek::hasOne(e) ? QString() : e->text();
    if (const auto* p = qobject_cast<const QPlainTextEdit*>(w))
        return p->toPlainText();
    if (const auto* t = qobject_cast<const QTextEdit*>(w))
        return t->toPlainText();
    return {};
}

// A dialog makes the first button of its tab order the default when none is
// set, so Enter in a box or a list pressed whatever came first ("...",
// "装载...", "初始化收银时间"). Only a button the form makes its default on
// purpose takes Enter from the boxes; any other takes it when it has the focus.
void leaveNoImplicitDefault(QDialog& form)
{
    const QList<QPushButton*> buttons = form.findChildren<QPushButton*>();
    if (std::any_of(buttons.begin(), buttons.end(), [](const QPushButton* b) { return b->isDefault(); }))
        return;
    for (QPushButton* b : buttons)
        b->setAutoDefault(false);
}

} // namespace

QWidget* TfrmBase::FieldOf(QWidget* w)
{
    QWidget* p = w ? w->parentWidget() : nullptr;
    if (p && (qobject_cast<QAbstractSpinBox*>(p) || qobject_cast<QComboBox*>(p)))
        return p;
    return w;
}

bool TfrmBase::IsEditableField(const QWidget* w)
{
    if (const auto* e = qobject_cast<const QLineEdit*>(w))
        return !e->isReadOnly();
    if (const auto* s = qobject_cast<const QAbstractSpinBox*>(w))
        return !s->isReadOnly();
    return qobject_cast<const QComboBox*>(w) || qobject_cast<const QCheckBox*>(w);
}

bool TfrmBase::HasEnterAction(const QWidget* w)
{
    const auto* e = qobject_cast<const QLineEdit*>(w);
    return e && EnterHandlerPeek::hasOne(e);
}

void TfrmBase::SetTabOrder(std::initializer_list<QWidget*> controls)
{
    QWidget* before = nullptr;
    for (QWidget* w : controls) {
        if (before)
            QWidget::setTabOrder(before, w);
        before = w;
    }
}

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
    if (!watching_) {
        watchTyping();
        leaveNoImplicitDefault(*this);
    }
    QDialog::showEvent(e);
}

bool TfrmBase::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate && !activated_) {
        activated_ = true;
        // The focus moves into the form after the activation is told.
        QMetaObject::invokeMethod(this, &TfrmBase::selectOpeningField, Qt::QueuedConnection);
    }
    return QDialog::event(e);
}

void TfrmBase::selectOpeningField()
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !isAncestorOf(focus))
        return;
    QWidget* field = FieldOf(focus);
    if (!IsEditableField(field))
        return;
    if (auto* e = qobject_cast<QLineEdit*>(field); e && !e->isModified() && !e->hasSelectedText())
        e->selectAll();
    else if (auto* s = qobject_cast<QAbstractSpinBox*>(field))
        s->selectAll();
}

void TfrmBase::FocusField(QWidget* field)
{
    field->setFocus(Qt::TabFocusReason);
    if (auto* e = qobject_cast<QLineEdit*>(field))
        e->selectAll();
    else if (auto* s = qobject_cast<QAbstractSpinBox*>(field))
        s->selectAll();
    else if (auto* c = qobject_cast<QComboBox*>(field); c && c->lineEdit())
        c->lineEdit()->selectAll();
}

QWidget* TfrmBase::NextField(QWidget* from) const
{
    // The focus chain runs through the window's widgets in tab order and
    // comes back to the window itself after the last one.
    QWidget* field = FieldOf(from);
    for (QWidget* w = from->nextInFocusChain(); w && w != window() && w != from; w = w->nextInFocusChain()) {
        QWidget* candidate = FieldOf(w);
        if (candidate != field && isAncestorOf(candidate) && IsEditableField(candidate) && canTakeFocus(candidate))
            return candidate;
    }
    return nullptr;
}

bool TfrmBase::moveToNextField()
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !isAncestorOf(focus))
        return false;
    QWidget* field = FieldOf(focus);
    // A read-only box passes Enter on like the others, though it is never
    // stopped at: Enter there must not press the form's default button.
    const bool readOnlyBox = qobject_cast<QLineEdit*>(field) || qobject_cast<QAbstractSpinBox*>(field);
    if (!IsEditableField(field) && !readOnlyBox)
        return false;
    if (HasEnterAction(field))
        return false;
    if (QWidget* next = NextField(focus)) {
        FocusField(next);
        return true;
    }
    return false;
}

void TfrmBase::keyPressEvent(QKeyEvent* e)
{
    if (isEnterKey(e)) {
        if (moveToNextField())
            return;
        auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
        if (button && isAncestorOf(button) && button->isEnabled()) {
            button->click();
            return;
        }
    }
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier && !MayDropWork())
        return;
    QDialog::keyPressEvent(e);
}

bool TfrmBase::focusNextPrevChild(bool next)
{
    // The read-only boxes are no Tab stops for this one move (the focus never
    // lands on them on the way, so no box sees itself left); a click still
    // reaches them, to copy a figure.
    std::vector<std::pair<QLineEdit*, Qt::FocusPolicy>> passed;
    for (QLineEdit* e : findChildren<QLineEdit*>())
        if (e->isReadOnly() && (e->focusPolicy() & Qt::TabFocus) && !e->hasFocus()) {
            passed.emplace_back(e, e->focusPolicy());
            e->setFocusPolicy(Qt::ClickFocus);
        }
    const bool moved = QDialog::focusNextPrevChild(next);
    for (const auto& [e, policy] : passed)
        e->setFocusPolicy(policy);
    return moved;
}

void TfrmBase::closeEvent(QCloseEvent* e)
{
    if (e->spontaneous() && isVisible() && !MayDropWork()) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void TfrmBase::watchTyping()
{
    watching_ = true;
    const auto typed = [this](QWidget* w) {
        if (std::find(typedInto_.begin(), typedInto_.end(), w) == typedInto_.end())
            typedInto_.emplace_back(w);
    };
    for (QLineEdit* e : findChildren<QLineEdit*>())
        connect(e, &QLineEdit::textEdited, this, [typed, e] { typed(e); });
    // A memo's text is set by code too: only a change while it has the focus
    // is the clerk's.
    for (QPlainTextEdit* m : findChildren<QPlainTextEdit*>())
        connect(m, &QPlainTextEdit::textChanged, this, [typed, m] {
            if (m->hasFocus())
                typed(m);
        });
    for (QTextEdit* m : findChildren<QTextEdit*>())
        connect(m, &QTextEdit::textChanged, this, [typed, m] {
            if (m->hasFocus() && !m->isReadOnly())
                typed(m);
        });
}

bool TfrmBase::MayDropWork()
{
    if (FiltersOnly)
        return true;
    const bool work = std::any_of(typedInto_.begin(), typedInto_.end(),
                                  [](const QPointer<QWidget>& w) { return w && !typedText(w).isEmpty(); });
    return !work || ui::askDefaultNo(QStringLiteral("放弃已输入的内容?"), this);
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
