// Named discounts: a new name with its first service and groups, the same
// service refused twice under one name, and groups unticked leaving none.

#include "counter/backoffice/uBas_ServiceRate.h"
#include "platform/db/Connection.h"
#include "tests/counter/core/rights_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

using rightstest::RightsDbTest;

namespace {

// Drives the discount form through its own actions and widgets, then counts by SQL what was
// stored. SetUp seeds two groups and two services as superuser, and one form then runs the cases
// in turn, so each case builds on the rows saved before it. The static helpers emit by hand the
// signals that setText and setCurrentIndex do not send themselves.
class DiscountFormTest : public RightsDbTest {
protected:
    void SetUp() override
    {
        RightsDbTest::SetUp();
        // A return inside the base SetUp ends only that function, so its skip or fatal failure
        // must be tested before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        IsSuperUser = true;
        addGroup(1);
        addGroup(2);
        db().exec(QStringLiteral("insert into tBas_Service(sServiceNo,sServiceName) values('S1','干洗')"));
        db().exec(QStringLiteral("insert into tBas_Service(sServiceNo,sServiceName) values('S2','水洗')"));
    }
    int count(const QString& sql, const db::Params& p = {}) { return db::Connection::readInt(db().scalar(sql, p)); }
    static void type(QLineEdit* e, const QString& text)
    {
        e->setText(text);
        emit e->editingFinished();
    }
    static void choose(QComboBox* box, const char* value)
    {
        box->setCurrentIndex(box->findData(QString::fromLatin1(value)));
        emit box->activated(box->currentIndex());
    }
};

TEST_P(DiscountFormTest, RatesPerServiceAndTheGroupsThatGrantThem)
{
    TfrmBas_ServiceRate frm(nullptr, 1007, QStringLiteral("折扣设置"));
    struct Case {
        const char* name;
        const char* service;
        const char* discount;
        bool tickFirstGroup;
        bool saved;
        int groupRows; // tBas_DiscountRight rows of the name afterwards
    };
    // Order matters. The first case stores one group row; the refused second leaves it alone; the
    // third saves S2 under the same name with nothing ticked, and the count for the whole name
    // falls to 0, because the groups belong to the name and not to a single service.
    const Case cases[] = {
        {"a new name", "S1", "会员八折", true, true, 1},
        {"the same service again", "S1", "会员八折", true, false, 1},
        {"another service, no group ticked", "S2", "会员八折", false, true, 0},
        {"the same service under another name", "S1", "员工价", false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.messages.clear();
        frm.acNew->trigger();
        type(frm.edtName, QString::fromUtf8(c.discount));
        choose(frm.cbService, c.service);
        type(frm.edtRate, QStringLiteral("80"));
        for (int i = 0; i < frm.lstRoles->count(); ++i)
            frm.lstRoles->item(i)->setCheckState(i == 0 && c.tickFirstGroup ? Qt::Checked : Qt::Unchecked);
        frm.acSave->trigger();
        EXPECT_EQ(dialogs.shown(QStringLiteral("服务编号重复，请重新输入")), !c.saved);
        // A refused save leaves the new record pending, so it is cancelled, with the confirmation
        // answered in advance, before the next case starts.
        if (!c.saved) {
            dialogs.answers = {ui::Answer::Ok};
            frm.acCancel->trigger();
        }
        EXPECT_EQ(count(QStringLiteral("select count(*) from tBas_DiscountRight where sDiscountName=:n"),
                        {{"n", QString::fromUtf8(c.discount)}}),
                  c.groupRows);
    }
    // Three of the four cases saved a rate, under two different names.
    EXPECT_EQ(count(QStringLiteral("select count(*) from tBas_ServiceRate where fRate=80")), 3);
    EXPECT_EQ(frm.lstNames->count(), 2);
}

} // namespace

RUN_ON_BOTH_ENGINES(DiscountFormTest);
