// Hanging garments on hooks: the automatic hook choice over a place's hooks,
// hooks typed by hand and given back, the waiting list with and without the
// sending step, the save in one transaction, and two counters hanging at
// once on the same hooks.

#include "counter/core/uIniKeys.h"
#include "counter/sales/uGarmentFlowView.h"
#include "counter/sales/uGarmentState.h"
#include "counter/sales/uHangHooks.h"
#include "counter/sales/uSal_HangClothes.h"
#include "counter/sales/uSal_TakeClothesSave.h"
#include "counter/sales/uTransClothes.h"
#include "platform/printers/Printers.h"
#include "tests/counter/sales/GarmentFlowShop.h"
#include "tests/counter/sales/PayShop.h"
#include "tests/support/DataModuleFixture.h"
#include "tests/support/FaultInjection.h"
#include "tests/support/FixedClock.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <QThread>

#include <atomic>
#include <chrono>
#include <latch>
#include <thread>

using namespace garmentflow;
using counter::TtBas_HangPoint;
using counter::TtBas_HangPointRec;
using counter::TtBas_StoreRec;

namespace {

// --- the hook choice in memory ---------------------------------------------

struct HookState {
    int qty;
    int flag;
    const char* docNo;
};

// Each case deals garments of order A one after another over hooks held in memory. Taken together
// the cases fix the rule: a hook qualifies if it has room and is free or already A's; the search
// begins at the last hook, or at the first one when the last hook is the highest or unknown, and
// wraps round. No hook left gives -1.
TEST(HangHooks, AutomaticChoiceFollowsTheOrderThenTheLastHook)
{
    const HookState empty{0, 1, ""};
    const HookState other{1, 1, "B"};
    const HookState full{2, 0, "B"};
    struct Case {
        const char* name;
        int capacity;
        int lastHook;
        std::vector<HookState> hooks; // hooks 1..n
        int garments;                 // of order "A"
        // The hook for each garment in turn. In the first case hook 3 takes two garments at
        // capacity 2 and the third goes on to hook 4. In the last case hooks 1 and 3 still have
        // room for one more but belong to B, so A gets nothing.
        std::vector<int> want;
    } cases[] = {
        {"joins its order's hook until full", 2, 3, {empty, empty, empty, empty, empty}, 3, {3, 3, 4}},
        {"last hook the highest: from the first", 1, 5, {empty, empty, empty, empty, empty}, 2, {1, 2}},
        {"last hook unknown: from the first", 1, 9, {other, empty, empty}, 1, {2}},
        {"wraps round to the first hooks", 1, 2, {empty, other, full}, 2, {1, -1}},
        {"every hook full or another order's", 2, 1, {other, full, other}, 1, {-1}},
    };
    db::Connection none;
    for (const Case& c : cases) {
        TtBas_HangPoint hooks(none);
        for (size_t i = 0; i < c.hooks.size(); ++i) {
            auto r = std::make_unique<TtBas_HangPointRec>();
            r->sStkNo = QStringLiteral("S1");
            r->nHookNo = int(i) + 1;
            r->nQty = c.hooks[i].qty;
            r->nHangFlag = c.hooks[i].flag;
            r->sDocNo = QString::fromUtf8(c.hooks[i].docNo);
            hooks.Records.push_back(std::move(r));
        }
        TtBas_StoreRec store;
        store.sStkNo = QStringLiteral("S1");
        store.nCanHangQty = c.capacity;
        store.nLastHook = c.lastHook;
        std::vector<int> got;
        // Each call must leave its garment counted in hooks, or the next one would be dealt the
        // same place: with capacity 1 the second case would give 1 and 1 instead of 1 and 2.
        for (int g = 0; g < c.garments; ++g)
            got.push_back(hanging::AllocateHook(hooks, store, QStringLiteral("A")));
        EXPECT_EQ(got, c.want) << c.name;
    }
}

// A typed hook is looked up by place and number only, so a garment may join another order's hook,
// which keeps that order. The count goes 1, 2, 1, 0 here; the flag falls to 0 at capacity 2 and
// returns with the first garment given back, while the order is cleared only at 0.
TEST(HangHooks, TypedHooksCountUpAndGiveBack)
{
    db::Connection none;
    TtBas_HangPoint hooks(none);
    auto r = std::make_unique<TtBas_HangPointRec>();
    r->sStkNo = QStringLiteral("S1");
    r->nHookNo = 7;
    r->sDocNo = QStringLiteral("B");
    r->nQty = 1;
    hooks.Records.push_back(std::move(r));
    TtBas_StoreRec store;
    store.sStkNo = QStringLiteral("S1");
    store.nCanHangQty = 2;
    EXPECT_FALSE(hanging::TakeTypedHook(hooks, store, 8));
    ASSERT_TRUE(hanging::TakeTypedHook(hooks, store, 7));
    const TtBas_HangPointRec& h = hooks.Record(0);
    EXPECT_EQ(h.nQty, 2);
    EXPECT_EQ(h.nHangFlag, 0) << "full at the place's capacity";
    EXPECT_EQ(h.sDocNo, "B") << "a typed hook keeps its order";
    EXPECT_EQ(h.nChanged, 1);
    hanging::GiveBackHook(hooks, QStringLiteral("S1"), 7);
    EXPECT_EQ(h.nQty, 1);
    EXPECT_EQ(h.nHangFlag, 1);
    EXPECT_EQ(h.sDocNo, "B");
    hanging::GiveBackHook(hooks, QStringLiteral("S1"), 7);
    EXPECT_EQ(h.nQty, 0);
    EXPECT_TRUE(h.sDocNo.isEmpty()) << "an empty hook is free of its order";
}

// --- the window -----------------------------------------------------------

class HangWindow : public testsupport::LoggedInShopTest {
protected:
    // A001 has three garments waiting. A002 holds one not yet sent, one already hung and one
    // already taken, and A003 is void, so only A002-1 may ever join A001's in the waiting list. A
    // skip or failure in the base does not end this method, hence the check before the shop is
    // filled.
    void SetUp() override
    {
        LoggedInShopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        addShop(*dm);
        db::Connection& c = dm->adoCnn;
        // Five hooks for two garments each, with hook 3 as the last one; S2 below has two hooks
        // for a single garment. Several expected numbers follow from this: an order of three lands
        // on hooks 3, 3 and 4 of S1.
        addStore(c, QStringLiteral("S1"), QStringLiteral("一号架"), 5, 2, 3);
        addStore(c, QStringLiteral("S2"), QStringLiteral("二号架"), 2, 1);
        addOrder(c, Order(QStringLiteral("A001"), 0,
                          {Garment(QStringLiteral("A001-1"), QStringLiteral("衬衣"), 1),
                           Garment(QStringLiteral("A001-2"), QStringLiteral("大衣"), 1),
                           Garment(QStringLiteral("A001-3"), QStringLiteral("裤子"), 1)}));
        addOrder(c, Order(QStringLiteral("A002"), 0,
                          {Garment(QStringLiteral("A002-1")), Garment(QStringLiteral("A002-2"), "衬衣", 1, 1),
                           Garment(QStringLiteral("A002-3"), "衬衣", 1, 0, 1)}));
        addOrder(c, Order(QStringLiteral("A003"), -1, {Garment(QStringLiteral("A003-1"), "衬衣", 1)}));
        ASSERT_TRUE(pdfDir.isValid());
        // The PDF folder is set outside the fixture, so TearDown takes the setting back before
        // pdfDir and its folder go.
        printers::setPdfFolderForTest(pdfDir.path());
    }
    void TearDown() override
    {
        printers::setPdfFolderForTest({});
        LoggedInShopTest::TearDown();
    }
    static QStringList column(const QTableWidget& grid, int c)
    {
        QStringList out;
        for (int r = 0; r < grid.rowCount(); ++r)
            out << grid.item(r, c)->text();
        return out;
    }
    // A hook of S1 as the database has it, written count/flag/order: "2/0/A001" is a full hook
    // with two garments of A001, "0/1/" a free one with room. A number without a row gives an
    // empty string.
    QString hookRow(int stkHook)
    {
        db::Connection& c = dm->adoCnn;
        QString out;
        c.select(QStringLiteral("select nQty, nHangFlag, sDocNo from tBas_HangPoint where sStkNo='S1' and "
                                "nHookNo=:h"),
                 {{"h", stkHook}}, [&](const QSqlQuery& q) {
                     out = QStringLiteral("%1/%2/%3")
                               .arg(db::Connection::readInt(tables::rowValue(q, 0)))
                               .arg(db::Connection::readInt(tables::rowValue(q, 1)))
                               .arg(db::Connection::readText(tables::rowValue(q, 2)));
                 });
        return out;
    }
    // Writes the setting to the program folder, so call it before the window is built. The ASSERT
    // ends only this helper, not the test that called it.
    void setAuto(bool on) { ASSERT_TRUE(inikeys::writeInt(dm->ProgramFolder(), inikeys::AutoHang, on ? 1 : 0)); }
    int pdfCount() const { return int(QDir(pdfDir.path()).entryList({QStringLiteral("*.pdf")}).size()); }

    // Time stands still, so a saved dtHangDate can be compared for equality with Clock::now()
    // later in the test.
    testsupport::FixedClock clock{QDateTime(QDate(2026, 5, 10), QTime(9, 30))};
    QTemporaryDir pdfDir;
};

// With the sending step on, only garments already sent wait to be hung. With it off, A002-1 joins
// them without having been sent.
TEST_P(HangWindow, WaitingGarmentsDependOnTheSendingStep)
{
    struct Case {
        int nSend;
        QStringList want;
    } cases[] = {
        {1, {"A001-1", "A001-2", "A001-3"}},
        {0, {"A001-1", "A001-2", "A001-3", "A002-1"}},
    };
    for (const Case& c : cases) {
        dm->nSend = c.nSend;
        TfrmSal_HangClothes form(nullptr, 2003, QStringLiteral("上挂"));
        form.show();
        QStringList got = column(*form.lvWait, 1);
        got.sort();
        EXPECT_EQ(got, c.want) << "nSend " << c.nSend;
    }
}

TEST_P(HangWindow, AutomaticHooksAreSavedWithTheGarments)
{
    testsupport::ScriptedDialogs dialogs;
    setAuto(true);
    ASSERT_TRUE(inikeys::writeInt(dm->ProgramFolder(), inikeys::HangPrint, 1));
    TfrmSal_HangClothes form(nullptr, 2003, QStringLiteral("上挂"));
    form.show();
    EXPECT_TRUE(form.chkAuto->isChecked());
    EXPECT_TRUE(form.tvHooks->isHidden());
    // Without a chosen place there are no hooks to deal from, so the move is refused with a
    // message and the garment goes on waiting.
    EXPECT_FALSE(form.MoveToHang(0));
    EXPECT_EQ(dialogs.texts(), std::vector<QString>({"请选择存放处"}));
    form.cbStore->setCurrentIndex(0);
    form.AddByNumber(QStringLiteral("a001"));
    EXPECT_EQ(column(*form.lvHang, 3), QStringList({"3", "3", "4"})) << "capacity 2 from the last hook 3";
    // The hooks in the list belong to this place and were chosen automatically, so both choices
    // are locked while garments are listed. The save empties the list and frees the place again.
    EXPECT_FALSE(form.cbStore->isEnabled());
    EXPECT_FALSE(form.chkAuto->isEnabled());
    ASSERT_TRUE(form.Save());

    db::Connection& c = dm->adoCnn;
    EXPECT_EQ(intOf(c,
                    QStringLiteral("select count(*) from tSal_Clothes where nHangFlag=1 and sStkNo='S1' and "
                                   "nUpLoad=0 and dtHangDate=:d"),
                    {{"d", Clock::now()}}),
              3);
    EXPECT_EQ(intOf(c, QStringLiteral("select nHookNo from tSal_Clothes where sSeqNo='A001-3'")), 4);
    EXPECT_EQ(hookRow(3), "2/0/A001");
    EXPECT_EQ(hookRow(4), "1/1/A001");
    EXPECT_EQ(hookRow(5), "0/1/");
    EXPECT_EQ(intOf(c, QStringLiteral("select nLastHook from tBas_Store where sStkNo='S1'")), 3)
        << "hanging never moves the last hook";
    EXPECT_EQ(pdfCount(), 1);
    EXPECT_EQ(form.lvHang->rowCount(), 0);
    EXPECT_TRUE(form.cbStore->isEnabled());
}

TEST_P(HangWindow, TypedHooksMustExistAndMovingBackGivesThePlaceBack)
{
    testsupport::ScriptedDialogs dialogs;
    setAuto(false);
    // Hook 2 already holds a garment of another order, X9, as a bare count with no garment row
    // behind it. That is why the last query finds one garment while the hook counts two.
    dm->adoCnn.exec(QStringLiteral("update tBas_HangPoint set nQty=1, sDocNo='X9' where sStkNo='S1' and nHookNo=2"));
    TfrmSal_HangClothes form(nullptr, 2003, QStringLiteral("上挂"));
    form.show();
    ASSERT_FALSE(form.tvHooks->isHidden());
    ASSERT_EQ(form.tvHooks->topLevelItemCount(), 2);
    QTreeWidgetItem* hook2 = form.tvHooks->topLevelItem(0)->child(1);
    EXPECT_EQ(hook2->foreground(0).color(), QColor(Qt::red)) << "a hook holding garments is drawn red";
    emit form.tvHooks->itemClicked(hook2, 0);
    EXPECT_EQ(form.cbStore->currentIndex(), 0);
    EXPECT_EQ(form.edtHook->text(), "2");

    form.edtHook->setText(QStringLiteral("9"));
    EXPECT_FALSE(form.MoveToHang(0));
    form.edtHook->setText(QStringLiteral("2"));
    ASSERT_TRUE(form.MoveToHang(0));
    // Row 0 again is the next garment, because the first has left the waiting list. Hook 2 goes
    // from 1 to 3, above the capacity of 2: typing a hook does not stop at the capacity as the
    // automatic choice does.
    ASSERT_TRUE(form.MoveToHang(0));
    EXPECT_EQ(dialogs.texts(), std::vector<QString>({"该挂衣点号不存在"}));
    EXPECT_EQ(form.Hooks().Record(form.Hooks().IndexOfHook("S1", 2)).nQty, 3);
    // Moving back takes the garment off the hook in memory at once, 3 to 2. That still fills the
    // capacity of 2, so the flag is saved as 0, and X9 stays on the hook because the count has not
    // reached 0.
    form.MoveBack(1);
    EXPECT_EQ(form.Hooks().Record(form.Hooks().IndexOfHook("S1", 2)).nQty, 2);
    EXPECT_EQ(form.lvWait->rowCount(), 2);
    ASSERT_TRUE(form.Save());
    EXPECT_EQ(hookRow(2), "2/0/X9") << "the hook written with its count after the move back";
    EXPECT_EQ(intOf(dm->adoCnn, QStringLiteral("select count(*) from tSal_Clothes where nHangFlag=1 and sStkNo='S1'")),
              1);
}

TEST_P(HangWindow, AFailingSaveLeavesGarmentsAndHooksAsTheyWere)
{
    testsupport::ScriptedDialogs dialogs;
    setAuto(true);
    TfrmSal_HangClothes form(nullptr, 2003, QStringLiteral("上挂"));
    form.show();
    form.cbStore->setCurrentIndex(0);
    form.btnAll->click();
    const QStringList chosen = column(*form.lvHang, 3);
    ASSERT_EQ(chosen, QStringList({"3", "3", "4"}));
    // The save is run with faults injected, and the two tables named here must come out unchanged
    // from a failed try. After a failure the window must still hold the same hooks and the locked
    // place, so the user can save again without listing the garments anew.
    testsupport::expectAllOrNothing(
        dm->adoCnn, {QStringLiteral("tSal_Clothes"), QStringLiteral("tBas_HangPoint")}, [&] { return form.Save(); },
        [&](int) {
            EXPECT_EQ(column(*form.lvHang, 3), chosen) << "the list to hang stays for another try";
            EXPECT_FALSE(form.cbStore->isEnabled());
        });
    EXPECT_TRUE(dialogs.shown(QStringLiteral("上挂失败:injected fault")));
    EXPECT_EQ(hookRow(3), "2/0/A001");
}

TEST_P(HangWindow, TheSaveGivesTheHooksTheListShowed)
{
    // The list to hang sorts by order number, so its rows stand in another
    // order than the one the hooks were dealt in.
    testsupport::ScriptedDialogs dialogs;
    setAuto(true);
    addOrder(dm->adoCnn, Order(QStringLiteral("A000"), 0, {Garment(QStringLiteral("A000-1"), "衬衣", 1)}));
    TfrmSal_HangClothes form(nullptr, 2003, QStringLiteral("上挂"));
    form.show();
    form.cbStore->setCurrentIndex(0);
    // A000 sorts before A001 but is added last. By then hook 3 is full with A001's two garments,
    // so A000-1 gets hook 4, and the list shows 4, 3, 3 although the hooks were dealt as 3, 3, 4.
    // A save dealing afresh from the top of the list would give A000-1 hook 3.
    for (const char* tag : {"A001-1", "A001-2", "A000-1"})
        form.AddByNumber(QString::fromLatin1(tag));
    ASSERT_EQ(column(*form.lvHang, 1), QStringList({"A000-1", "A001-1", "A001-2"}));
    const QStringList shown = column(*form.lvHang, 3);
    EXPECT_EQ(shown, QStringList({"4", "3", "3"}));
    ASSERT_TRUE(form.Save());
    QStringList saved;
    for (const char* tag : {"A000-1", "A001-1", "A001-2"})
        saved << QString::number(intOf(dm->adoCnn, QStringLiteral("select nHookNo from tSal_Clothes where sSeqNo=:s"),
                                       {{"s", QString::fromLatin1(tag)}}));
    EXPECT_EQ(saved, shown);
    EXPECT_EQ(hookRow(3), "2/0/A001");
    EXPECT_EQ(hookRow(4), "1/1/A000");
}

// Hooks shown in the window are only a proposal held in memory. The save has to look at the hooks
// as they then are, deal again where one has gone and, if a garment gets none, save nothing.
TEST_P(HangWindow, TwoCountersChoosingTheSameHooksGetDifferentOnesOnSave)
{
    testsupport::ScriptedDialogs dialogs;
    setAuto(true);
    addOrder(dm->adoCnn, Order(QStringLiteral("B001"), 0, {Garment(QStringLiteral("B001-1"), "衬衣", 1)}));
    TdmDatabase other(shop().folder());
    ASSERT_TRUE(other.adoCnn.open(shop().settings()));
    other.nSend = 1;
    TfrmSal_HangClothes first(nullptr, 2003, QStringLiteral("上挂"));
    first.show();
    first.cbStore->setCurrentIndex(1); // S2: two hooks of one garment each
    first.AddByNumber(QStringLiteral("A001-1"));
    first.AddByNumber(QStringLiteral("B001-1"));
    EXPECT_EQ(column(*first.lvHang, 3), QStringList({"1", "2"}));

    // The second counter deals the same hooks out before the first saves.
    testsupport::CurrentDataModule second(other);
    // Built while other is the current data module, so this window works on the second connection.
    // It is dealt hook 1 too, as first has not saved anything yet.
    TfrmSal_HangClothes later(nullptr, 2003, QStringLiteral("上挂"));
    later.show();
    later.cbStore->setCurrentIndex(1);
    later.AddByNumber(QStringLiteral("A001-2"));
    EXPECT_EQ(column(*later.lvHang, 3), QStringList({"1"}));
    ASSERT_TRUE(later.Save());

    // The object named second is still in scope, so the first counter's module is made current by
    // hand before its window saves.
    dmDatabase = dm.get();
    // Hook 1 went to A001-2, which leaves only hook 2 for two garments at capacity 1. The save
    // fails as a whole, so A001-1 is not hung either; once B001-1 is moved back, A001-1 is saved
    // on hook 2 although the list had shown hook 1.
    EXPECT_FALSE(first.Save()) << "the second place has no hook left for one of them";
    EXPECT_EQ(dialogs.texts().back(), "上挂失败:挂衣号已经满，请重新设置");
    first.MoveBack(1);
    ASSERT_TRUE(first.Save());
    db::Connection& c = dm->adoCnn;
    EXPECT_EQ(intOf(c, QStringLiteral("select nHookNo from tSal_Clothes where sSeqNo='A001-2'")), 1);
    EXPECT_EQ(intOf(c, QStringLiteral("select nHookNo from tSal_Clothes where sSeqNo='A001-1'")), 2);
    EXPECT_EQ(intOf(c, QStringLiteral("select max(nQty) from tBas_HangPoint where sStkNo='S2'")), 1);
}

// Both windows list A001-1 as waiting, one for S1 and the other for S2. The one that saves second
// must notice the garment's new state and refuse, or the garment would be counted on two hooks.
TEST_P(HangWindow, AGarmentAnotherCounterHungMeanwhileIsNotHungTwice)
{
    testsupport::ScriptedDialogs dialogs;
    setAuto(true);
    TdmDatabase other(shop().folder());
    ASSERT_TRUE(other.adoCnn.open(shop().settings()));
    other.nSend = dm->nSend;
    TfrmSal_HangClothes first(nullptr, 2003, QStringLiteral("上挂"));
    first.show();
    first.cbStore->setCurrentIndex(0);
    first.AddByNumber(QStringLiteral("A001-1"));
    ASSERT_EQ(first.lvHang->rowCount(), 1);
    {
        testsupport::CurrentDataModule second(other);
        TfrmSal_HangClothes later(nullptr, 2003, QStringLiteral("上挂"));
        later.show();
        later.cbStore->setCurrentIndex(1);
        later.AddByNumber(QStringLiteral("A001-1"));
        ASSERT_TRUE(later.Save());
    }
    dmDatabase = dm.get();
    EXPECT_FALSE(first.Save());
    EXPECT_EQ(dialogs.texts().back(), "上挂失败:衣物状态已改变，请重新查询：A001-1");
    db::Connection& c = dm->adoCnn;
    EXPECT_EQ(textOf(c, QStringLiteral("select sStkNo from tSal_Clothes where sSeqNo='A001-1'")), "S2");
    EXPECT_EQ(intOf(c, QStringLiteral("select sum(nQty) from tBas_HangPoint")), 1) << "one garment, counted once";
}

// One counter hands an order out while another hangs one of its garments:
// the hand-out holds the order and is about to recount its hooks when the
// hanging starts. The hanging waits for the order before it takes the hooks,
// so the two never wait for each other; it then finds the garment gone.
TEST_P(HangWindow, AHangingWaitsForAHandOutOfItsOrder)
{
    db::Connection& c = dm->adoCnn;
    // A hook of this order must be in use for the hand-out to have something to recount; its read
    // of tBas_HangPoint is the moment the hanging is started.
    c.exec(QStringLiteral("update tSal_Clothes set sStkNo='S1',nHookNo=2,nHangFlag=1 where sSeqNo='A001-2'"));
    c.exec(QStringLiteral("update tBas_HangPoint set nQty=1,sDocNo='A001' where sStkNo='S1' and nHookNo=2"));
    counter::TtSal_Clothes listed(c);
    // Loaded before the hand-out begins, so the hanging works from a row that is out of date by
    // the time it gets the order.
    listed.LoadRecords({QStringLiteral(" where c.sSeqNo='A001-1'"), {}});
    ASSERT_EQ(listed.Count(), 1);
    std::vector<hanging::THangRow> rows{{listed.Record(0), true}};
    rows[0].garment.sStkNo = QStringLiteral("S1");

    auto handOut = shop().openAnother();
    auto hanger = shop().openAnother();
    // On PostgreSQL a lock wait ends with an error after 20 seconds, so a wait that would not end
    // by itself fails the test instead of stopping it.
    for (db::Connection* own : {handOut.get(), hanger.get()})
        if (own->engine() == db::Engine::PostgreSQL)
            own->exec(QStringLiteral("set lock_timeout = '20s'"));
    QString hangError;
    std::thread hanging;
    // Called for the statements of the hand-out. The thread starts at the first read of the hooks
    // only, since joinable stays true from then on, and the pause keeps the hand-out's transaction
    // open while the hanging runs into the order's lock.
    handOut->setStatementHook([&](const QString& sql) {
        if (!hanging.joinable() && sql.contains(QLatin1String("from tBas_HangPoint"))) {
            hanging = std::thread([&] { hangError = hanging::SaveHanging(*hanger, rows, Clock::now()); });
            std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the hanging reaches its locks
        }
        return QString();
    });
    const takeclothes::Outcome closed =
        takeclothes::CloseOrder(*handOut, QStringLiteral("A001"), Clock::now());
    handOut->setStatementHook({});
    // Shows that the hand-out did read the hooks; joining a thread that was not started would
    // throw.
    ASSERT_TRUE(hanging.joinable());
    hanging.join();
    EXPECT_TRUE(closed.ok()) << closed.text.toStdString();
    EXPECT_EQ(hangError, QStringLiteral("衣物状态已改变，请重新查询：A001-1"));
    EXPECT_EQ(hookRow(2), "0/1/");
    EXPECT_EQ(intOf(c, QStringLiteral("select sum(nQty) from tBas_HangPoint")), 0);
}

TEST_P(HangWindow, CountersHangingAtOnceNeverOverfillAHook)
{
    // Eight orders of three garments each (two hooks each), hung by two
    // counters at the same moment on a place of sixteen hooks of two.
    db::Connection& c = dm->adoCnn;
    addStore(c, QStringLiteral("S3"), QStringLiteral("三号架"), 16, 2);
    // An order of three fills one hook and half of another, and the automatic choice does not mix
    // orders on a hook, so eight orders need all sixteen hooks. One garment on a wrong hook would
    // leave a later order without a place.
    for (int o = 1; o <= 8; ++o) {
        const QString doc = QStringLiteral("C%1").arg(o, 3, 10, QLatin1Char('0'));
        addOrder(
            c, Order(doc, 0,
                     {Garment(doc + "-1", "衬衣", 1), Garment(doc + "-2", "衬衣", 1), Garment(doc + "-3", "衬衣", 1)}));
    }
    counter::TtSal_Clothes all(c);
    all.LoadRecords({QStringLiteral(" where c.sDocNo like 'C%' order by c.sSeqNo"), {}});
    ASSERT_EQ(all.Count(), 24);
    std::vector<hanging::THangRow> halves[2];
    for (int i = 0; i < all.Count(); ++i) {
        hanging::THangRow r{all.Record(i), true};
        r.garment.sStkNo = QStringLiteral("S3");
        // i / 3 is the order's index: rows 0 to 2 go to the first counter, 3 to 5 to the second, 6
        // to 8 to the first again. This relies on the sort by tag and on three garments to an
        // order.
        halves[(i / 3) % 2].push_back(r); // whole orders to each counter
    }
    QString errors[2];
    std::latch start(2);
    std::vector<std::thread> counters;
    for (int t = 0; t < 2; ++t)
        counters.emplace_back([&, t] {
            db::Connection own;
            if (!own.open(shop().settings())) {
                errors[t] = own.lastError();
                // The other counter waits for two arrivals, so a thread that gives up has to count
                // itself down or the test would not end.
                start.count_down();
                return;
            }
            // Each write waits a little, so the other counter reads the hooks
            // in between unless the lock keeps it out.
            own.setStatementHook([](const QString& sql) {
                if (sql.startsWith(QStringLiteral("update"), Qt::CaseInsensitive))
                    QThread::msleep(5);
                return QString();
            });
            start.arrive_and_wait();
            // One save for each order, four for each counter, so the two compete for the hooks
            // again and again rather than once in a single large transaction.
            for (size_t i = 0; i < halves[t].size(); i += 3) {
                std::vector<hanging::THangRow> order(halves[t].begin() + long(i), halves[t].begin() + long(i) + 3);
                const QString e = hanging::SaveHanging(own, order, QDateTime(QDate(2026, 5, 10), QTime(9, 30)));
                if (!e.isEmpty())
                    errors[t] = e;
            }
        });
    for (std::thread& t : counters)
        t.join();
    EXPECT_EQ(errors[0], QString());
    EXPECT_EQ(errors[1], QString());
    EXPECT_EQ(intOf(c, QStringLiteral("select count(*) from tSal_Clothes where sStkNo='S3' and nHangFlag=1")), 24);
    EXPECT_EQ(intOf(c, QStringLiteral("select max(nQty) from tBas_HangPoint where sStkNo='S3'")), 2);
    EXPECT_EQ(intOf(c, QStringLiteral("select sum(nQty) from tBas_HangPoint where sStkNo='S3'")), 24);
    // Each hook's count is the number of garments on it.
    EXPECT_EQ(intOf(c, QStringLiteral("select count(*) from tBas_HangPoint h where sStkNo='S3' and nQty <> "
                                      "(select count(*) from tSal_Clothes g where g.sStkNo='S3' and "
                                      "g.nHookNo=h.nHookNo)")),
              0);
}

// A hanging and a close of the same order at once, in both orders, behind a
// third connection holding the order. Both take the order's header before
// its garments, so neither holds what the other waits for: the close hands
// the order out, and the hanging either hung the garment first or finds it
// handed out. No deadlock, hooks counting what hangs on them.
TEST_P(HangWindow, HangingAndClosingOneOrderAtOnceNeverDeadlock)
{
    db::Connection& c = dm->adoCnn;
    int round = 0;
    for (const bool hangFirst : {true, false}) {
        SCOPED_TRACE(hangFirst ? "the hanging first" : "the close first");
        const QString docNo = QStringLiteral("D00%1").arg(++round);
        addOrder(c, Order(docNo, 0, {Garment(docNo + QStringLiteral("-1"), QStringLiteral("衬衣"), 1)}));
        counter::TtSal_Clothes listed(c);
        listed.LoadRecords({QStringLiteral(" where c.sDocNo=:d"), {{"d", docNo}}});
        ASSERT_EQ(listed.Count(), 1);
        std::vector<hanging::THangRow> rows{{listed.Record(0), true}};
        rows[0].garment.sStkNo = QStringLiteral("S1");
        const GarmentAction hang = [&](db::Connection& own) {
            return hanging::SaveHanging(own, rows, Clock::now());
        };
        const GarmentAction close = [&](db::Connection& own) {
            return takeclothes::CloseOrder(own, docNo, Clock::now()).text;
        };
        // The results come back in the order the actions were passed, so they are sorted back into
        // hanging and close before the checks.
        const auto [first, second] = hangFirst ? atOnceBehindOrder(shop(), docNo, hang, close)
                                               : atOnceBehindOrder(shop(), docNo, close, hang);
        const QString hangText = hangFirst ? first : second;
        const QString closeText = hangFirst ? second : first;
        EXPECT_EQ(closeText, QString());
        EXPECT_TRUE(hangText.isEmpty() || hangText == flow::GarmentChangedText(docNo + QStringLiteral("-1")))
            << hangText.toStdString();
        EXPECT_EQ(intOf(c, QStringLiteral("select nTakeFlag from tSal_Clothes where sDocNo=:d"), {{"d", docNo}}), 1);
    }
    // Counts the hooks that disagree with the garments hanging on them. Garments handed out or in
    // an order no longer open do not count, so a hanging that came first must have been taken off
    // its hook again by the close.
    EXPECT_EQ(intOf(c, QStringLiteral("select count(*) from tBas_HangPoint h where nQty <> (select count(*) from "
                                      "tSal_Clothes g inner join tSal_RecMast m on m.sDocNo=g.sDocNo where "
                                      "g.sStkNo=h.sStkNo and g.nHookNo=h.nHookNo and g.nTakeFlag=0 and "
                                      "m.nIsClose=0)")),
              0);
}

// --- hanging and moving beside other counters ---------------------------

// Places S2 and S3 of three hooks of one garment beside the pay shop's S1
// (where a new order's garments go): H001-1 and H002-1 wait to be hung,
// M001-1 hangs on S3 hook 1 and M002-1 on S2 hook 1.
class HookSavesTwoCounters : public testsupport::PayShopTest {
protected:
    void SetUp() override
    {
        PayShopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (db().engine() != db::Engine::PostgreSQL)
            GTEST_SKIP() << "the file is the lock on SQLite: one writer at a time";
        addShop(*dm);
    }
    // Fresh places and garments for each case.
    void addPlacesAndGarments()
    {
        // S1 and its hooks stay, because new orders are hung there; the rest is removed and set up
        // again, so no case sees what the one before has hung.
        db::Connection& c = db();
        for (const char* t : {"tSal_Clothes", "tSal_RecDetl", "tSal_RecMast"})
            c.exec(QStringLiteral("delete from %1 where sDocNo like 'H%' or sDocNo like 'M%'").arg(QLatin1String(t)));
        c.exec(QStringLiteral("delete from tBas_HangPoint where sStkNo <> 'S1'"));
        c.exec(QStringLiteral("delete from tBas_Store where sStkNo <> 'S1'"));
        addStore(c, QStringLiteral("S2"), QStringLiteral("二号架"), 3, 1);
        addStore(c, QStringLiteral("S3"), QStringLiteral("三号架"), 3, 1);
        // A garment sent and hung on hook 1 of the place. It does not touch the hook's count,
        // which the two updates at the end set to match: one garment, full at capacity 1.
        auto hungOn = [](const char* tag, const char* stkNo) {
            Garment g(QString::fromLatin1(tag), QStringLiteral("衬衣"), 1, 1);
            g.stkNo = QString::fromLatin1(stkNo);
            g.hookNo = 1;
            return g;
        };
        addOrder(c, Order(QStringLiteral("H001"), 0, {Garment(QStringLiteral("H001-1"), QStringLiteral("衬衣"), 1)}));
        addOrder(c, Order(QStringLiteral("H002"), 0, {Garment(QStringLiteral("H002-1"), QStringLiteral("衬衣"), 1)}));
        addOrder(c, Order(QStringLiteral("M001"), 0, {hungOn("M001-1", "S3")}));
        addOrder(c, Order(QStringLiteral("M002"), 0, {hungOn("M002-1", "S2")}));
        c.exec(QStringLiteral("update tBas_HangPoint set nQty=1,nHangFlag=0,sDocNo='M001' where sStkNo='S3' and nHookNo=1"));
        c.exec(QStringLiteral("update tBas_HangPoint set nQty=1,nHangFlag=0,sDocNo='M002' where sStkNo='S2' and nHookNo=1"));
    }

    // A garment hung on a place (the hanging window's save) or moved there
    // (the transfer window's), as its list showed it.
    struct Step {
        const char* tag;
        const char* to;
        bool move;
    };
    // Reads the garment by its tag on the given connection and saves it there, returning the error
    // text or an empty string. It runs on two threads at once, so it keeps to the connection it
    // was handed and to its own locals.
    QString save(db::Connection& c, const Step& step)
    {
        counter::TtSal_Clothes listed(c);
        listed.LoadRecords({QStringLiteral(" where c.sSeqNo=:s"), {{"s", QString::fromLatin1(step.tag)}}});
        if (listed.Count() != 1)
            return QStringLiteral("no garment ") + QString::fromLatin1(step.tag);
        const QString to = QString::fromLatin1(step.to);
        const QDateTime now(QDate(2026, 5, 10), QTime(9, 30));
        if (step.move) {
            std::vector<transfer::TTransferRow> rows{{listed.Record(0), true}};
            return transfer::SaveTransfer(c, rows, to, now);
        }
        std::vector<hanging::THangRow> rows{{listed.Record(0), true}};
        rows[0].garment.sStkNo = to;
        return hanging::SaveHanging(c, rows, now);
    }

    // Runs first's save on a counter of its own; once it has its locks and
    // is about to write the garment, starts other on another thread and
    // holds the save open until other is through or waits for a lock the
    // save holds. Whether other was through meanwhile.
    bool throughWhileHeldOpen(const Step& first, QString& firstText, const std::function<void()>& other)
    {
        auto counter = shop().openAnother();
        const int pid = db::Connection::readInt(counter->scalar(QStringLiteral("select pg_backend_pid()")));
        // Written by the other thread and polled by the saving one, hence atomic; held and through
        // are used by the saving thread alone.
        std::atomic<bool> otherDone{false};
        bool held = false, through = false;
        std::thread meanwhile;
        counter->setStatementHook([&](const QString& sql) {
            // Only the first garment update starts the other thread, and the save's transaction
            // stays open until this hook returns.
            if (!held && sql.startsWith(QStringLiteral("update tSal_Clothes"), Qt::CaseInsensitive)) {
                held = true;
                meanwhile = std::thread([&] {
                    other();
                    otherDone = true;
                });
                // Ends in one of two ways: the other action has finished beside the open save, or
                // it is blocked by it. In the second case the save goes on, its end lets the other
                // through, and the result is false.
                while (!otherDone && !waitsFor(pid))
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                through = otherDone;
            }
            return QString();
        });
        firstText = save(*counter, first);
        counter->setStatementHook({});
        // A blocked action gets its locks only after the save has ended, so it is joined here and
        // not in the hook, where both would wait for each other.
        if (meanwhile.joinable())
            meanwhile.join();
        EXPECT_TRUE(held) << "the save never wrote its garment";
        return through;
    }
    // Another backend waits for a lock the backend pid holds.
    bool waitsFor(int pid)
    {
        // Asked on the fixture's own connection, since the saving one is in the middle of its
        // transaction. pg_blocking_pids names the server processes that a backend is waiting for.
        return intOf(db(), QStringLiteral("select count(*) from pg_stat_activity where :p = any(pg_blocking_pids(pid))"),
                     {{"p", pid}}) > 0;
    }
    // Every hook counts exactly the garments of open orders on it.
    int hooksMiscounted()
    {
        return intOf(db(), QStringLiteral("select count(*) from tBas_HangPoint h where nQty <> (select count(*) from "
                                          "tSal_Clothes g inner join tSal_RecMast m on m.sDocNo=g.sDocNo where "
                                          "g.sStkNo=h.sStkNo and g.nHookNo=h.nHookNo and g.nTakeFlag=0 and "
                                          "m.nIsClose=0)"));
    }

    testsupport::FixedClock clock{QDateTime(QDate(2026, 5, 10), QTime(9, 30))};
    testsupport::ScriptedDialogs dialogs;
};

// A counter hanging or moving a garment onto S2 holds its save open; a new
// order at another counter, its garment hung on S1, goes through meanwhile:
// the save holds the rows of its places and hooks, not the hook table.
TEST_P(HookSavesTwoCounters, AnOpenSaveHoldsUpNoNewOrderOnAnotherPlace)
{
    // The hanging takes a hook of S2 alone, while the move also gives back hook 1 of S3. Neither
    // has any business on S1, where the new order goes.
    for (const Step& first : {Step{"H001-1", "S2", false}, Step{"M001-1", "S2", true}}) {
        SCOPED_TRACE(first.tag);
        addPlacesAndGarments();
        const int s1Before = intOf(db(), QStringLiteral("select sum(nQty) from tBas_HangPoint where sStkNo='S1'"));
        QString firstText, orderText = QStringLiteral("did not run");
        const bool through = throughWhileHeldOpen(first, firstText, [&] {
            // Built inside the thread with a connection of its own, so nothing of the order runs
            // on the fixture's connection. PosNo, ShopNo and OperatorID are copied from the
            // fixture's module for the new order.
            TdmDatabase other(shop().folder());
            if (!other.adoCnn.open(shop().settings())) {
                orderText = other.adoCnn.lastError();
                return;
            }
            other.PosNo = dm->PosNo;
            other.ShopNo = dm->ShopNo;
            other.OperatorID = dm->OperatorID;
            TSalPaySave order(other);
            testsupport::preparePay(order, testsupport::payOrder(1));
            order.amounts.cash = Currency::fromInt(20);
            orderText = order.SaveNewOrder() ? QString() : QStringLiteral("its save failed");
        });
        EXPECT_TRUE(through) << "the new order waited for the open save";
        EXPECT_EQ(firstText, QString());
        EXPECT_EQ(orderText, QString());
        EXPECT_EQ(intOf(db(), QStringLiteral("select sum(nQty) from tBas_HangPoint where sStkNo='S1'")), s1Before + 1);
        EXPECT_EQ(textOf(db(), QStringLiteral("select sStkNo from tSal_Clothes where sSeqNo=:s"),
                         {{"s", QString::fromLatin1(first.tag)}}),
                  "S2");
    }
}

// Two counters on hooks they share: the second queues on the rows the first
// holds and both end saved, the hooks counting exactly their garments. Two
// moves in opposite directions each give back a hook of the place the other
// fills; the hooks are locked in one order, so neither waits on the other
// in a circle.
TEST_P(HookSavesTwoCounters, TwoCountersOnSharedHooksBothSave)
{
    const struct Case {
        const char* name;
        // S2 and S3 start with hook 1 taken and two hooks free, so both saves of each case find
        // room. In the last case M001-1 leaves S3 for S2 while M002-1 leaves S2 for S3: if each
        // save locked the hook it gives back first, each would hold what the other needs.
        Step first, second;
    } cases[] = {
        {"two hangings on one place", {"H001-1", "S2", false}, {"H002-1", "S2", false}},
        {"a hanging and a move onto one place", {"H001-1", "S3", false}, {"M002-1", "S3", true}},
        {"moves in opposite directions", {"M001-1", "S2", true}, {"M002-1", "S3", true}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        addPlacesAndGarments();
        QString firstText, secondText = QStringLiteral("did not run");
        // The result is not checked: whether the second save waited or passed is left open, only
        // the outcome counts.
        throughWhileHeldOpen(k.first, firstText, [&] {
            db::Connection own;
            secondText = own.open(shop().settings()) ? save(own, k.second) : own.lastError();
        });
        EXPECT_EQ(firstText, QString());
        EXPECT_EQ(secondText, QString());
        for (const Step& s : {k.first, k.second})
            EXPECT_EQ(textOf(db(), QStringLiteral("select sStkNo from tSal_Clothes where sSeqNo=:s and nHookNo > 0"),
                             {{"s", QString::fromLatin1(s.tag)}}),
                      QString::fromLatin1(s.to))
                << s.tag;
        EXPECT_EQ(hooksMiscounted(), 0);
    }
}

TEST_P(HangWindow, RunsWithRealDialogs)
{
    setAuto(true);
    TfrmSal_HangClothes form(nullptr, 2003, QStringLiteral("上挂"));
    BoxAnswerer boxes;
    // Queued so that it runs inside execModal's event loop; the last click closes the form and
    // ends that loop.
    QTimer::singleShot(0, &form, [&] {
        // No place is chosen yet, so this brings up the one message box and moves nothing; the
        // second click on the button moves all three garments.
        form.btnAll->click();
        form.cbStore->setCurrentIndex(0);
        form.btnAll->click();
        form.btnSave->click();
        form.btnClose->click();
    });
    EXPECT_EQ(ui::execModal(form), int(QDialog::Rejected));
    EXPECT_EQ(boxes.texts, QStringList({"请选择存放处"}));
    EXPECT_EQ(intOf(dm->adoCnn, QStringLiteral("select count(*) from tSal_Clothes where nHangFlag=1 and "
                                               "sStkNo='S1'")),
              3);
}

RUN_ON_BOTH_ENGINES(HangWindow);
// Instantiated for both engines like the others, but its SetUp skips the cases on SQLite.
RUN_ON_BOTH_ENGINES(HookSavesTwoCounters);

} // namespace
