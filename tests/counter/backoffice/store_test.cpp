// Storage places: the hooks follow the place's range, a hook with garments is
// never dropped by a save, and the repair counts the garments really hanging.

#include "counter/backoffice/uBas_Store.h"
#include "platform/db/Connection.h"
#include "tests/counter/core/rights_fixture.h"

#include <QAction>
#include <QLineEdit>
#include <QSqlQuery>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using rightstest::RightsDbTest;

namespace {

class StoreTest : public RightsDbTest {
protected:
    int count(const QString& sql, const db::Params& p = {}) { return db::Connection::readInt(db().scalar(sql, p)); }
    QString hooks(const char* place)
    {
        QStringList out;
        db().select(QStringLiteral("select nHookNo,nQty,nHangFlag,sDocNo from tBas_HangPoint where sStkNo=:s "
                                   "order by nHookNo"),
                    {{"s", QString::fromLatin1(place)}}, [&](const QSqlQuery& q) {
                        out << QStringLiteral("%1:%2/%3%4")
                                   .arg(q.value(0).toInt())
                                   .arg(q.value(1).toInt())
                                   .arg(q.value(2).toInt())
                                   .arg(db::Connection::readText(q.value(3)));
                    });
        return out.join(u' ');
    }
    void garment(const char* doc, const char* seq, int hook, int taken = 0, int closed = 0)
    {
        db().exec(QStringLiteral("insert into tSal_RecMast(sDocNo,nIsClose) values(:d,:c)"),
                  {{"d", QString::fromLatin1(doc)}, {"c", closed}});
        db().exec(QStringLiteral("insert into tSal_Clothes(sDocNo,sSeqNo,sStkNo,nHookNo,nTakeFlag) "
                                 "values(:d,:s,'A',:h,:t)"),
                  {{"d", QString::fromLatin1(doc)}, {"s", QString::fromLatin1(seq)}, {"h", hook}, {"t", taken}});
    }
    // Another counter hangs garment D1-1 on the hook of place A, as the hang
    // window's save does (the place's hook rows under lock, the garment, the hook); its
    // transaction is still open while action runs here.
    void whileD1IsHung(int hook, const std::function<void()>& action)
    {
        std::atomic<bool> hanging{false};
        std::thread counter([&] {
            auto c = shop().openAnother();
            db::Transaction tx(*c);
            c->selectForUpdate(QStringLiteral("select nHookNo from tBas_HangPoint where sStkNo='A' order by nHookNo"), {},
                               [](const QSqlQuery&) {});
            c->exec(QStringLiteral("update tSal_Clothes set nHookNo=:h,nHangFlag=1 where sSeqNo='D1-1'"), {{"h", hook}});
            c->exec(QStringLiteral("update tBas_HangPoint set nQty=1,sDocNo='D1' where sStkNo='A' and nHookNo=:h"),
                    {{"h", hook}});
            hanging = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the action starts meanwhile
            EXPECT_TRUE(tx.commit());
        });
        while (!hanging)
            std::this_thread::yield();
        action();
        counter.join();
    }
    static void type(TfrmBas_Store& f, const char* field, const QString& text)
    {
        auto* e = qobject_cast<QLineEdit*>(f.Box(QString::fromLatin1(field)));
        ASSERT_NE(e, nullptr) << field;
        e->setText(text);
        emit e->editingFinished();
    }
    // A new place A, hooks 1 to 3 holding two garments each, typed in and not yet saved.
    static void typeNewPlace(TfrmBas_Store& f)
    {
        f.acNew->trigger();
        type(f, "sStkNo", QStringLiteral("A"));
        type(f, "sStkName", QStringLiteral("一号架"));
        type(f, "nStartPoint", QStringLiteral("1"));
        type(f, "nEndPoint", QStringLiteral("3"));
        type(f, "nCanHangQty", QStringLiteral("2"));
    }
};

TEST_P(StoreTest, HooksFollowTheRangeAndOccupiedHooksAreNeverDropped)
{
    IsSuperUser = true;
    TfrmBas_Store frm(nullptr, 1008, QStringLiteral("存放设置"));
    typeNewPlace(frm);
    EXPECT_EQ(frm.edtPointQty->text(), QStringLiteral("3"));
    frm.acSave->trigger();
    ASSERT_EQ(frm.QBaseInfo.State(), TDataState::Browse);
    EXPECT_EQ(hooks("A"), QStringLiteral("1:0/1 2:0/1 3:0/1"));
    {
        TfrmBas_Store again(nullptr, 1008, QStringLiteral("存放设置"));
        EXPECT_EQ(again.edtPointQty->text(), QStringLiteral("3")); // shown as the form opens
    }

    // A garment hangs on hook 3 (two on it: the hook is full).
    garment("D1", "D1-1", 3);
    garment("D1b", "D1b-1", 3);
    db().exec(QStringLiteral("update tBas_HangPoint set nQty=2,nHangFlag=0,sDocNo='D1b' where nHookNo=3"));

    struct Case {
        const char* name;
        const char* start;
        const char* end;
        const char* refusal; // nullptr: saved
        const char* after;
    };
    const Case cases[] = {
        {"a new name keeps the hooks as they are", "1", "3", nullptr, "1:0/1 2:0/1 3:2/0D1b"},
        {"dropping the occupied hook is refused", "1", "2", "以下挂衣号上还有衣物，不能删除：3",
         "1:0/1 2:0/1 3:2/0D1b"},
        {"an empty range is refused while hook 3 holds garments", "101", "100", "以下挂衣号上还有衣物，不能删除：3",
         "1:0/1 2:0/1 3:2/0D1b"},
        {"a wider range adds empty hooks and keeps the occupied one", "2", "4", nullptr, "2:0/1 3:2/0D1b 4:0/1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.messages.clear();
        frm.acModify->trigger();
        type(frm, "sStkName", QStringLiteral("新名"));
        type(frm, "nStartPoint", QString::fromLatin1(c.start));
        type(frm, "nEndPoint", QString::fromLatin1(c.end));
        frm.acSave->trigger();
        if (c.refusal) {
            EXPECT_TRUE(dialogs.shown(QString::fromUtf8(c.refusal)));
            EXPECT_EQ(frm.QBaseInfo.State(), TDataState::Edit);
            dialogs.answers = {ui::Answer::Ok};
            frm.acCancel->trigger();
        } else {
            EXPECT_EQ(frm.QBaseInfo.State(), TDataState::Browse);
        }
        EXPECT_EQ(hooks("A"), QString::fromUtf8(c.after));
    }

    // Once the garments are taken the range may shrink past the hook.
    db().exec(QStringLiteral("update tSal_Clothes set nTakeFlag=1"));
    frm.acModify->trigger();
    type(frm, "nStartPoint", QStringLiteral("101"));
    type(frm, "nEndPoint", QStringLiteral("100"));
    frm.acSave->trigger();
    EXPECT_EQ(frm.QBaseInfo.State(), TDataState::Browse);
    EXPECT_EQ(count(QStringLiteral("select count(*) from tBas_HangPoint where sStkNo='A'")), 0);
}

TEST_P(StoreTest, AHookTheDatabaseRefusesIsToldOnceWithItsReason)
{
    IsSuperUser = true;
    TfrmBas_Store frm(nullptr, 1008, QStringLiteral("存放设置"));
    typeNewPlace(frm);
    dialogs.messages.clear();
    dm->adoCnn.setStatementHook([](const QString& sql) {
        return sql.contains(QStringLiteral("insert into tBas_HangPoint"), Qt::CaseInsensitive)
                   ? QStringLiteral("database or disk is full")
                   : QString();
    });
    frm.acSave->trigger();
    dm->adoCnn.setStatementHook({});
    ASSERT_EQ(dialogs.messages.size(), 1u) << dialogs.joined();
    EXPECT_TRUE(dialogs.messages[0].text.startsWith(QStringLiteral("生成挂衣点失败！\n原因：磁盘空间已满")))
        << dialogs.joined();
    EXPECT_EQ(frm.QBaseInfo.State(), TDataState::Insert);
    EXPECT_EQ(count(QStringLiteral("select count(*) from tBas_Store")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from tBas_HangPoint")), 0);
}

// A place's new number takes its hooks along, and is refused while garments
// hang on them (the garments name the place by its number).
TEST_P(StoreTest, ANewNumberMovesTheHooksAndKindsOrIsRefusedWhileTheyHoldGarments)
{
    IsSuperUser = true;
    db().exec(QStringLiteral("insert into tBas_Store(sStkNo,sStkName,nStartPoint,nEndPoint,nCanHangQty) "
                             "values('A','一号架',1,3,2)"));
    ASSERT_TRUE(GenerateHooks(db(), QStringLiteral("A"), 1, 3));
    garment("D1", "D1-1", 2);
    db().exec(QStringLiteral("update tBas_HangPoint set nQty=1,sDocNo='D1' where nHookNo=2"));
    // Garment kinds hung on A by default, and one on another place.
    db().exec(QStringLiteral("insert into tBas_ClothesType(sTypeNo,sTypeName,sStkNo) values('01','上衣','A'),"
                             "('02','裤子','A'),('03','鞋','B')"));
    const auto kindsOn = [&](const char* place) {
        return count(QStringLiteral("select count(*) from tBas_ClothesType where sStkNo=:s"),
                     {{"s", QString::fromLatin1(place)}});
    };
    TfrmBas_Store frm(nullptr, 1008, QStringLiteral("存放设置"));
    ASSERT_TRUE(frm.QBaseInfo.Locate(QStringLiteral("sStkNo"), QStringLiteral("A")));

    frm.acModify->trigger();
    type(frm, "sStkNo", QStringLiteral("5"));
    frm.acSave->trigger();
    EXPECT_TRUE(dialogs.shown(QStringLiteral("以下挂衣号上还有衣物，不能修改编号：2")));
    EXPECT_EQ(frm.QBaseInfo.State(), TDataState::Edit);
    dialogs.answers = {ui::Answer::Ok};
    frm.acCancel->trigger();
    EXPECT_EQ(count(QStringLiteral("select count(*) from tBas_Store where sStkNo='A'")), 1);
    EXPECT_EQ(hooks("A"), QStringLiteral("1:0/1 2:1/1D1 3:0/1"));
    EXPECT_EQ(kindsOn("A"), 2);

    db().exec(QStringLiteral("update tSal_Clothes set nTakeFlag=1"));
    frm.acModify->trigger();
    type(frm, "sStkNo", QStringLiteral("5"));
    frm.acSave->trigger();
    EXPECT_EQ(frm.QBaseInfo.State(), TDataState::Browse);
    EXPECT_EQ(hooks("A"), QString());
    EXPECT_EQ(hooks("5"), QStringLiteral("1:0/1 2:1/1D1 3:0/1"));
    EXPECT_EQ(kindsOn("A"), 0);
    EXPECT_EQ(kindsOn("5"), 2);
    EXPECT_EQ(kindsOn("B"), 1);
}

// Another counter hangs a garment on a hook of the place while the place's
// new number is saved: its hanging is still under way when the save counts
// the hooks' garments. The save waits for it and refuses, so the garment never
// names a place that is gone.
TEST_P(StoreTest, ANewNumberWaitsForAGarmentBeingHungOnThePlace)
{
    IsSuperUser = true;
    db().exec(QStringLiteral("insert into tBas_Store(sStkNo,sStkName,nStartPoint,nEndPoint,nCanHangQty) "
                             "values('A','一号架',1,3,2)"));
    ASSERT_TRUE(GenerateHooks(db(), QStringLiteral("A"), 1, 3));
    garment("D1", "D1-1", -1);
    TfrmBas_Store frm(nullptr, 1008, QStringLiteral("存放设置"));
    ASSERT_TRUE(frm.QBaseInfo.Locate(QStringLiteral("sStkNo"), QStringLiteral("A")));
    frm.acModify->trigger();
    type(frm, "sStkNo", QStringLiteral("5"));

    whileD1IsHung(2, [&] { frm.acSave->trigger(); });
    EXPECT_TRUE(dialogs.shown(QStringLiteral("以下挂衣号上还有衣物，不能修改编号：2")));
    EXPECT_EQ(hooks("A"), QStringLiteral("1:0/1 2:1/1D1 3:0/1"));
    EXPECT_EQ(hooks("5"), QString());
}

TEST_P(StoreTest, RepairCountsTheGarmentsOfOpenOrdersOnEachHook)
{
    db().exec(QStringLiteral("insert into tBas_Store(sStkNo,sStkName,nStartPoint,nEndPoint,nCanHangQty) "
                             "values('A','一号架',1,4,2)"));
    ASSERT_TRUE(GenerateHooks(db(), QStringLiteral("A"), 1, 4));
    garment("D1", "D1-1", 1);
    db().exec(QStringLiteral("insert into tSal_Clothes(sDocNo,sSeqNo,sStkNo,nHookNo,nTakeFlag) "
                             "values('D1','D1-2','A',1,0)"));
    garment("D2", "D2-1", 2);       // one of two: still usable
    garment("D3", "D3-1", 3, 1);    // taken
    garment("D4", "D4-1", 4, 0, 1); // the order is closed
    db().exec(QStringLiteral("update tBas_HangPoint set nQty=5,nHangFlag=0,sDocNo='X' where nHookNo in (3,4)"));
    QString error;
    int last = 0;
    ASSERT_TRUE(RepairHooks(
        db(), [&](int done, int) { last = done; }, error))
        << error.toStdString();
    EXPECT_EQ(last, 4);
    EXPECT_EQ(hooks("A"), QStringLiteral("1:2/0D1 2:1/1D2 3:0/1 4:0/1"));
}

// Another counter hangs a garment on the first hook while "修正" runs: its
// hanging is still under way (the hook table's lock held, the hook counted)
// when the repair starts. The repair counts each hook only under the hooks'
// lock, so it waits and counts the garment; it never writes back a count it
// took before the hanging was saved.
TEST_P(StoreTest, RepairWaitsForAGarmentBeingHungAndCountsIt)
{
    db().exec(QStringLiteral("insert into tBas_Store(sStkNo,sStkName,nStartPoint,nEndPoint,nCanHangQty) "
                             "values('A','一号架',1,3,2)"));
    ASSERT_TRUE(GenerateHooks(db(), QStringLiteral("A"), 1, 3));
    garment("D1", "D1-1", -1);
    QString error;
    bool repaired = false;
    whileD1IsHung(1, [&] { repaired = RepairHooks(db(), {}, error); });
    ASSERT_TRUE(repaired) << error.toStdString();
    EXPECT_EQ(hooks("A"), QStringLiteral("1:1/1D1 2:0/1 3:0/1"));
}

} // namespace

RUN_ON_BOTH_ENGINES(StoreTest);
