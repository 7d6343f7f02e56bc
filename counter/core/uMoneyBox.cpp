#include "counter/core/uMoneyBox.h"

#include "counter/core/uBase.h"
#include "platform/ui/Dialogs.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace money {

std::optional<Currency> ParseTyped(QStringView text, Sign sign)
{
    text = text.trimmed();
    if (sign == Sign::Signed && text.startsWith(u'-')) {
        const std::optional<Currency> v = ParseTyped(text.mid(1));
        return v ? std::optional<Currency>(-*v) : std::nullopt;
    }
    int digits = 0, decimals = 0;
    bool point = false;
    for (const QChar c : text) {
        if (c == u'.' && !point) {
            point = true;
        } else if (c >= u'0' && c <= u'9') {
            // Far above any amount: refused before the arithmetic sees it.
            if (++digits > 15 || (point && ++decimals > 2))
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0)
        return std::nullopt;
    return Currency::parse(text);
}

QString TypedError() { return QStringLiteral("金额输入错误"); }

namespace {

// Shows the amount of a box in two decimals as the clerk leaves it: before
// the box itself sees Enter, so what Enter runs (a question naming the
// amount, a save) already finds it so, and when the focus goes.
class TwoDecimals final : public QObject {
public:
    explicit TwoDecimals(QLineEdit* box) : QObject(box), box_(box) { box->installEventFilter(this); }

    bool eventFilter(QObject*, QEvent* e) override
    {
        const bool enter = e->type() == QEvent::KeyPress && (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Return ||
                                                             static_cast<QKeyEvent*>(e)->key() == Qt::Key_Enter);
        if (enter || e->type() == QEvent::FocusOut)
            if (const std::optional<Currency> v = ParseTyped(box_->text()))
                if (const QString shown = v->toString(2); shown != box_->text())
                    box_->setText(shown);
        return false;
    }

private:
    QLineEdit* box_;
};

} // namespace

void MakeBox(QLineEdit* box)
{
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    new TwoDecimals(box);
}

std::optional<Currency> ReadBox(QLineEdit* box, bool emptyIsZero)
{
    if (emptyIsZero && box->text().trimmed().isEmpty())
        return Currency();
    if (const std::optional<Currency> v = ParseTyped(box->text()))
        return v;
    ui::showMessage(TypedError(), box->window());
    TfrmBase::FocusField(box);
    return std::nullopt;
}

} // namespace money
