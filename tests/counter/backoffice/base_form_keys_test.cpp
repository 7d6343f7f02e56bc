// The base-data forms by keys alone, with the real message boxes: Ctrl+Insert
// starts a row from a focused box, Enter walks every field in the order they
// stand and saves in the last, and a money box refuses what is not one
// amount with two decimals at most, keeping the focus for the next try.

#include "counter/backoffice/uBackOfficeForms.h"
#include "counter/core/uTableForm.h"
#include "platform/db/Connection.h"
#include "tests/counter/core/rights_fixture.h"
#include "tests/support/ModalRobot.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QSqlQuery>
#include <QSqlRecord>

#include <memory>

namespace {

using testsupport::keyAtFocus;
using testsupport::typeAtFocus;

const TBackOfficeForm& formOf(const char* action)
{
    for (const TBackOfficeForm& f : BackOfficeForms())
        if (QLatin1String(f.action) == QLatin1String(action))
            return f;
    throw std::runtime_error(action);
}

class BaseFormKeys : public rightstest::RightsShopTest {
protected:
    void SetUp() override
    {
        RightsShopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        IsSuperUser = true;
        // Every box is answered by Enter, its default, as the clerk does.
        robot.act = [this](QWidget* w) {
            if (const auto* box = qobject_cast<QMessageBox*>(w))
                boxes << box->text();
            return testsupport::answerByKey(w, Qt::Key_Return);
        };
        robot.start();
    }
    // The text typed where the focus is, then Enter.
    static void fill(const QString& text)
    {
        typeAtFocus(text);
        keyAtFocus(Qt::Key_Return);
    }
    QString row(const QString& sql) const
    {
        QStringList cells;
        const_cast<BaseFormKeys*>(this)->db().select(sql, {}, [&](const QSqlQuery& q) {
            for (int i = 0; i < q.record().count(); ++i)
                cells << db::Connection::readText(q.value(i));
        });
        return cells.join(u'|');
    }

    testsupport::Robot robot;
    QStringList boxes;
};

TEST_P(BaseFormKeys, ACardTypeIsEnteredByEnterAloneAndSavedAsTyped)
{
    std::unique_ptr<TfrmBase> form(formOf("acCardType").create(nullptr));
    auto& types = static_cast<TfrmTableForm&>(*form);
    testsupport::showActive(types);
    QWidget* number = types.Box(QStringLiteral("nTypeNo"));
    ASSERT_EQ(QApplication::focusWidget(), number);

    // The focused box would copy on Ctrl+Insert: the form's 新增 wins.
    testsupport::shortcutAtFocus(Qt::Key_Insert, Qt::ControlModifier);
    ASSERT_TRUE(types.acSave->isEnabled()) << "a new row is being entered";
    ASSERT_EQ(QApplication::focusWidget(), number);

    fill(QStringLiteral("7"));
    fill(QStringLiteral("储值卡"));
    fill(QStringLiteral("Y1"));
    EXPECT_EQ(QApplication::focusWidget(), types.Box(QStringLiteral("cCost"))) << "Enter leaves 前缀";
    // A price of three decimals is refused; the box keeps the focus and
    // what is typed next replaces it.
    fill(QStringLiteral("16.555"));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("金额输入错误")});
    ASSERT_EQ(QApplication::focusWidget(), types.Box(QStringLiteral("cCost")));
    fill(QStringLiteral("16.55"));
    fill(QStringLiteral("100"));
    fill(QStringLiteral("20.5"));
    fill(QStringLiteral("12"));
    // Six lists, each passed on by Enter; Enter in the last saves.
    for (const char* list : {"nUnit", "nDateType", "nType", "nNewCard", "nModifyAmt", "nHanged"}) {
        ASSERT_EQ(QApplication::focusWidget(), types.Box(QString::fromLatin1(list))) << list;
        keyAtFocus(Qt::Key_Return);
    }
    EXPECT_FALSE(types.acSave->isEnabled()) << "saved";
    EXPECT_EQ(row(QStringLiteral("select sTypeName,sPrefix,cCost,cInputCash,cFreeCost,nDayLong,nUnit,nHanged "
                                 "from tCst_CardType where nTypeNo=7")),
              QStringLiteral("储值卡|Y1|16.55|100|20.5|12|0|0"));
    EXPECT_EQ(boxes.size(), 1) << boxes.join(u'|').toStdString();
}

} // namespace

RUN_ON_BOTH_ENGINES(BaseFormKeys);
