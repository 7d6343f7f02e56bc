// Every list of every window the main window opens, walked by keys on the
// demo shop: each was made with the list keys, Tab and Shift+Tab leave it,
// Ctrl+Shift+Tab goes on to the pages around it, and Enter on a row runs the
// window's action on it (or, in a list that only shows rows, goes on to the
// window).

#include "counter/backoffice/uReportGrid.h"
#include "counter/core/uFormRegistry.h"
#include "counter/sales/uRecClothes.h"
#include "counter/sales/uSal_PrintSeam.h"
#include "counter/sales/uSal_TakeClothes.h"
#include "platform/ui/Keys.h"
#include "schema/DemoShop.h"
#include "tests/support/DataModuleFixture.h"
#include "tests/support/ModalRobot.h"
#include "tests/support/ScriptedDialogs.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

#include <set>

namespace {

using testsupport::keyAtFocus;

// Whether a key pressed on a widget went on to its parent.
class ReachesParent final : public QObject {
public:
    explicit ReachesParent(QWidget* child) : parent_(child->parentWidget()) { parent_->installEventFilter(this); }
    ~ReachesParent() override
    {
        if (parent_)
            parent_->removeEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress)
            reached = true;
        return false;
    }
    bool reached = false;

private:
    QPointer<QWidget> parent_;
};

// Whether the window has another stop for Tab than the list (read-only
// boxes are passed by).
bool anotherTabStop(const QWidget& form, const QWidget* list)
{
    for (const QWidget* w : form.findChildren<QWidget*>()) {
        const auto* box = qobject_cast<const QLineEdit*>(w);
        if (w != list && !list->isAncestorOf(w) && w->isVisible() && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus) && !(box && box->isReadOnly()))
            return true;
    }
    return false;
}

QString nameOf(const QAbstractItemView* v)
{
    return QString::fromLatin1(v->metaObject()->className()) + u' ' + v->objectName();
}

// The lists of form in sight now, each walked once.
void walkListsInSight(QDialog& form, std::set<const QAbstractItemView*>& walked, QStringList& faults)
{
    for (QAbstractItemView* v : form.findChildren<QAbstractItemView*>()) {
        if (qobject_cast<QHeaderView*>(v) || v->window() != &form || !v->isVisible() || !v->isEnabled() ||
            v->focusPolicy() == Qt::NoFocus || !walked.insert(v).second)
            continue;
        const QString name = nameOf(v);
        ui::ListKeys* keys = ui::ListKeysOf(v);
        if (!keys) {
            faults << name + QStringLiteral(": made without the list keys");
            continue;
        }
        for (const auto& [key, modifiers] :
             {std::pair{Qt::Key_Tab, Qt::NoModifier}, std::pair{Qt::Key_Backtab, Qt::ShiftModifier}}) {
            v->setFocus(Qt::OtherFocusReason);
            keyAtFocus(key, modifiers);
            if (QApplication::focusWidget() == v && anotherTabStop(form, v))
                faults << name + QStringLiteral(": keeps Tab");
        }
        {
            v->setFocus(Qt::OtherFocusReason);
            ReachesParent spy(v);
            keyAtFocus(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
            if (!spy.reached)
                faults << name + QStringLiteral(": keeps Ctrl+Shift+Tab");
        }
        if (!v->model() || v->model()->rowCount() == 0)
            continue;
        v->setFocus(Qt::TabFocusReason);
        if (!v->currentIndex().isValid())
            faults << name + QStringLiteral(": no row current when it takes the keyboard");
        int chosen = 0;
        const QMetaObject::Connection counted = QObject::connect(keys, &ui::ListKeys::chosen, [&] { ++chosen; });
        ReachesParent spy(v);
        keyAtFocus(Qt::Key_Return);
        QObject::disconnect(counted);
        if (keys->chooses() ? chosen != 1 : !spy.reached)
            faults << name + QStringLiteral(": Enter did nothing");
        // Enter may have taken the row and closed the window.
        if (!form.isVisible())
            testsupport::showActive(form);
    }
}

// Lists that fill on "查询" are filled first, so their rows are walked too.
void queryLists(QDialog& form)
{
    for (QPushButton* b : form.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("查询") && b->isVisible() && b->isEnabled())
            b->click();
    for (TReportGrid* g : form.findChildren<TReportGrid*>())
        g->finishFill();
}

void walkLists(QDialog& form, QStringList& faults)
{
    testsupport::showActive(form);
    queryLists(form);
    std::set<const QAbstractItemView*> walked;
    walkListsInSight(form, walked, faults);
    for (QTabWidget* tabs : form.findChildren<QTabWidget*>())
        for (int page = 0; page < tabs->count(); ++page) {
            tabs->setCurrentIndex(page);
            walkListsInSight(form, walked, faults);
        }
}

class ListKeysWalk : public testsupport::LoggedInShopTest {
protected:
    void SetUp() override
    {
        LoggedInShopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        schema::fillDemoShop(db());
        IsSuperUser = true;
        RegisterCounterForms();
    }
    void TearDown() override
    {
        // What registering the forms set, undone for the tests that follow.
        for (const QString& action : forms::Actions())
            forms::Unregister(action);
        SetOrderPrinter({});
        SetRecPaymentOpener({});
        for (TAfterSales kind : {TAfterSales::ReWash, TAfterSales::Void, TAfterSales::Refund})
            SetAfterSalesOpener(kind, {});
        LoggedInShopTest::TearDown();
    }
};

TEST_P(ListKeysWalk, EveryListOfEveryRegisteredWindowIsWorkedByKeys)
{
    testsupport::ScriptedDialogs dialogs;
    QStringList faults, opened;
    for (const QString& action : forms::Actions()) {
        SCOPED_TRACE(action.toStdString());
        // Whatever an Enter asks is answered 否; a window it opens is closed.
        dialogs.answers.assign(100, ui::Answer::No);
        dialogs.fileNames.clear();
        dialogs.modalHandlers.clear();
        dialogs.modalHandlers.push_back([&](QDialog& form) {
            opened << QString::fromLatin1(form.metaObject()->className());
            QStringList found;
            walkLists(form, found);
            for (const QString& f : found)
                faults << action + QStringLiteral(" ") + form.metaObject()->className() + QStringLiteral(" ") + f;
            return int(QDialog::Rejected);
        });
        (*forms::Find(action))(nullptr);
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    for (const char* form : {"counter::TfrmCst_Customer", "counter::TfrmCst_CardQuery", "TfrmSal_RecMastQuery",
                             "TfrmTableForm", "TfrmRecClothes", "TfrmSal_TakeClothes"})
        EXPECT_TRUE(opened.contains(QString::fromLatin1(form))) << form;
}

INSTANTIATE_TEST_SUITE_P(Engines, ListKeysWalk, ::testing::Values(db::Engine::SQLite), testsupport::engineName);

} // namespace
