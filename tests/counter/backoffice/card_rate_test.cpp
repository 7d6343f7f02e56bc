// Card rates: every service shows 100 until a rate is stored, a ticked row
// takes the typed rate, a bad number changes nothing.

#include "counter/backoffice/uBas_CardRate.h"
#include "platform/db/Connection.h"
#include "tests/counter/core/rights_fixture.h"
#include "tests/support/ModalRobot.h"

#include <QApplication>
#include <QLineEdit>
#include <QKeyEvent>
#include <QTableWidget>

using rightstest::RightsDbTest;

namespace {

// Runs the card rate form against a database seeded with one card type and two services. One test
// follows a typed rate through the ticked row into tCst_CardRate and back into the filtered list;
// the other sends Esc with and without a preceding update. Both call ShowType(1) before touching
// rows, since that fills the grid.
class CardRateFormTest : public RightsDbTest {
protected:
    void SetUp() override
    {
        RightsDbTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it is
        // checked here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        db().exec(QStringLiteral("insert into tCst_CardType(nTypeNo,sTypeName) values(1,'金卡')"));
        db().exec(QStringLiteral("insert into tBas_Service(sServiceNo,sServiceName) values('S1','干洗')"));
        db().exec(QStringLiteral("insert into tBas_Service(sServiceNo,sServiceName) values('S2','水洗')"));
    }
    int count(const char* sql) { return db::Connection::readInt(db().scalar(QString::fromLatin1(sql))); }
};

TEST_P(CardRateFormTest, TickedRowsTakeTheTypedRate)
{
    TfrmBas_CardRate frm(nullptr, 1011, QStringLiteral("卡折扣设置"));
    frm.ShowType(1);
    ASSERT_EQ(frm.lvRate->rowCount(), 2);
    EXPECT_EQ(frm.lvRate->item(0, 2)->text(), QStringLiteral("100.00"));
    for (int r = 0; r < 2; ++r) // no rate stored yet, still the chosen type's rows
        EXPECT_EQ(frm.lvRate->item(r, 0)->text(), QStringLiteral("金卡"));

    struct Case {
        const char* typed;
        bool ok;
        int rowsAt90; // stored rows with rate 90 afterwards
    };
    // The first entry ends in the letter O, not a zero, so it must be refused. Repeating 90 must
    // still leave one row, not add a second.
    const Case cases[] = {{"8O", false, 0}, {"90", true, 1}, {"90", true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Without this, the error shown for "8O" would still be found when 90 is checked.
        dialogs.messages.clear();
        frm.lvRate->item(0, 0)->setCheckState(Qt::Checked);
        frm.edtRate->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(frm.UpdateRates(), c.ok);
        EXPECT_EQ(dialogs.shown(QStringLiteral("折扣输入错误")), !c.ok);
        EXPECT_EQ(count("select count(*) from tCst_CardRate where nCardType=1 and fRate=90"), c.rowsAt90);
    }
    EXPECT_EQ(count("select count(*) from tCst_CardRate"), 1); // the unticked service has no row
    frm.ShowDiscounted();
    EXPECT_EQ(frm.lvRate->rowCount(), 1);
}

TEST_P(CardRateFormTest, EscAsksOnlyAboutARateNotYetUpdated)
{
    const QString question = QStringLiteral("放弃已输入的内容?");
    for (const bool updated : {false, true}) {
        SCOPED_TRACE(updated ? "updated" : "typed only");
        dialogs.messages.clear();
        TfrmBas_CardRate frm(nullptr, 1011, QStringLiteral("卡折扣设置"));
        frm.show();
        QApplication::processEvents();
        frm.ShowType(1);
        frm.lvRate->item(0, 0)->setCheckState(Qt::Checked);
        frm.edtRate->setFocus();
        // With the old text selected, the typed 90 replaces it instead of being added to it.
        frm.edtRate->selectAll();
        testsupport::typeInto(frm.edtRate, QStringLiteral("90"));
        if (updated) {
            ASSERT_TRUE(frm.UpdateRates());
        }
        // Answering No keeps the form open, so visibility shows which path Esc took: asked and
        // still open, or not asked and closed.
        dialogs.answers = {ui::Answer::No};
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(frm.edtRate, &esc);
        EXPECT_EQ(dialogs.shown(question), !updated);
        EXPECT_EQ(frm.isVisible(), !updated);
    }
}

} // namespace

RUN_ON_BOTH_ENGINES(CardRateFormTest);
