// Moving hung garments that waited long to another storage place: which
// garments are listed, the move in one transaction (new hooks taken, old
// ones given back, the place's last hook), every failing statement, and the
// window with a typed number that the list would not offer.

#include "counter/sales/uGarmentState.h"
#include "counter/sales/uSal_TakeClothesSave.h"
#include "counter/sales/uSal_TransClothes.h"
#include "counter/sales/uTransClothes.h"
#include "counter/tables/uSystBas_HangPoint.h"
#include "platform/printers/Printers.h"
#include "platform/types/Clock.h"
#include "tests/counter/sales/GarmentFlowShop.h"
#include "platform/ui/Dialogs.h"
#include "tests/support/DataModuleFixture.h"
#include "tests/support/FaultInjection.h"
#include "tests/support/FixedClock.h"
#include "tests/support/ScriptedDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <map>

using namespace garmentflow;

namespace {

// Each test starts from the same small shop: place S1 with three one-garment hooks in use, and
// place S2 with three free hooks of two garments each, under a clock fixed at 31 May 2026. Some
// tests load garment rows and pass them straight to SaveTransfer; others drive the window's lists,
// whose Save must end in the same rows. Results are read back from the garment, hook and store
// tables as short strings. Because the seeded receiving dates are set against the fixed clock,
// changing either one changes which garments count as old enough.
class TransferTest : public testsupport::LoggedInShopTest {
protected:
    void SetUp() override
    {
        LoggedInShopTest::SetUp();
        // A fatal failure or a skip in the base SetUp returns only from that function, so without
        // this check the seeding below would go on with a shop that was not set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        addShop(*dm);
        db::Connection& c = dm->adoCnn;
        addStore(c, QStringLiteral("S1"), QStringLiteral("一号架"), 3, 1);
        addStore(c, QStringLiteral("S2"), QStringLiteral("二号架"), 3, 2);
        // Builds a garment hanging in S1 on the given hook; -1 puts it in S1 without a hook.
        auto hung = [](const char* tag, int hook) {
            Garment g(QString::fromLatin1(tag), QStringLiteral("衬衣"), 1, 1);
            g.stkNo = QStringLiteral("S1");
            g.hookNo = hook;
            return g;
        };
        // Received 30 days before "today" late in the day, 29 days before, and void.
        addOrder(c, Order(QStringLiteral("A030"), 0, {hung("A030-1", 1), hung("A030-2", 2)}));
        addOrder(c, Order(QStringLiteral("A029"), 0, {hung("A029-1", 3)}));
        addOrder(c, Order(QStringLiteral("AVOID"), -1, {hung("AVOID-1", -1)}));
        // A031 covers two exclusions: A031-1 is given no storage place or hook, and A031-2 is
        // already handed out.
        Garment taken = hung("A031-2", -1);
        taken.take = 1;
        addOrder(c, Order(QStringLiteral("A031"), 1, {Garment(QStringLiteral("A031-1"), "大衣", 1), taken}));
        // These two times sit on either side of a day boundary. 30 days before 31 May is 1 May, so
        // 23:30 that day counts although fewer than 30 full days have passed at 09:00, while ten
        // past midnight on 2 May is 29 days.
        setReceived("A030", QDateTime(QDate(2026, 5, 1), QTime(23, 30)));
        setReceived("A029", QDateTime(QDate(2026, 5, 2), QTime(0, 10)));
        setReceived("AVOID", QDateTime(QDate(2026, 4, 1), QTime(9, 0)));
        setReceived("A031", QDateTime(QDate(2026, 4, 1), QTime(9, 0)));
        // The old hooks hold their garments.
        for (int hook = 1; hook <= 3; ++hook)
            c.exec(QStringLiteral("update tBas_HangPoint set nQty=1,nHangFlag=0,sDocNo=:d where sStkNo='S1' and "
                                  "nHookNo=:h"),
                   {{"d", hook == 3 ? QStringLiteral("A029") : QStringLiteral("A030")}, {"h", hook}});
        ASSERT_TRUE(pdfDir.isValid());
        // Anything printed as PDF during a test lands in the temporary folder, which is removed
        // together with the fixture.
        printers::setPdfFolderForTest(pdfDir.path());
    }
    void TearDown() override
    {
        // The folder is reset here because pdfDir is destroyed after TearDown, and later tests
        // must not be left pointing at a deleted path.
        printers::setPdfFolderForTest({});
        LoggedInShopTest::TearDown();
    }
    void setReceived(const char* docNo, const QDateTime& at)
    {
        dm->adoCnn.exec(QStringLiteral("update tSal_RecMast set dtYmd=:t where sDocNo=:d"),
                        {{"t", at}, {"d", QString::fromLatin1(docNo)}});
    }
    // Loads the garments through the condition the transfer code itself builds, counted from the
    // fixed day. The tags are sorted so that the expectations do not depend on the order the
    // database returns rows in.
    QStringList listed(int days)
    {
        counter::TtSal_Clothes g(dm->adoCnn);
        g.LoadRecords(transfer::ListCondition(Clock::today(), days));
        QStringList tags;
        for (int i = 0; i < g.Count(); ++i)
            tags << g.Record(i).sSeqNo;
        tags.sort();
        return tags;
    }
    // Loads garments as they are stored now, in the order of the tags, which is also the order a
    // save meets them in. The rows are copies, so a later change in the database leaves them
    // stale; one test relies on that. EXPECT is used because ASSERT cannot return from a function
    // that has a result.
    std::vector<transfer::TTransferRow> rowsOf(const QStringList& tags, bool autoHook)
    {
        counter::TtSal_Clothes g(dm->adoCnn);
        std::vector<transfer::TTransferRow> rows;
        for (const QString& tag : tags) {
            counter::TtSal_ClothesRec r;
            EXPECT_TRUE(g.GetRecord(tag, r));
            rows.push_back({r, autoHook});
        }
        return rows;
    }
    // Reads a hook as quantity/hang flag/order number. Flag 1 means there is still room and 0
    // means full: a free hook reads "0/1/", and an S2 hook with two garments of A030 reads
    // "2/0/A030". A hook that does not exist gives an empty string.
    QString hook(const char* stk, int no)
    {
        QString out;
        dm->adoCnn.select(QStringLiteral("select nQty,nHangFlag,sDocNo from tBas_HangPoint where sStkNo=:s and "
                                         "nHookNo=:h"),
                          {{"s", QString::fromLatin1(stk)}, {"h", no}}, [&](const QSqlQuery& q) {
                              out = QStringLiteral("%1/%2/%3")
                                        .arg(q.value(0).toInt())
                                        .arg(q.value(1).toInt())
                                        .arg(db::Connection::readText(q.value(2)));
                          });
        return out;
    }
    // Reads a garment's place as place/hook, such as "S2/1"; a garment without a hook ends in -1.
    QString garment(const char* tag)
    {
        return textOf(dm->adoCnn, QStringLiteral("select sStkNo || '/' || nHookNo from tSal_Clothes where sSeqNo=:s"),
                      {{"s", QString::fromLatin1(tag)}});
    }

    // As a member it is in force before SetUp runs and until the fixture is gone, so seeding,
    // listing and saving all see the same now.
    testsupport::FixedClock clock{QDateTime(QDate(2026, 5, 31), QTime(9, 0))};
    QTemporaryDir pdfDir;
};

TEST_P(TransferTest, ListsHungUntakenGarmentsOfOrdersOldEnoughAndNotVoid)
{
    EXPECT_EQ(listed(30), QStringList({"A030-1", "A030-2"})) << "30 days ago at any hour, not 29 days ago";
    EXPECT_EQ(listed(29), QStringList({"A029-1", "A030-1", "A030-2"}));
    // 60 days before 31 May is 1 April, the very day A031 and AVOID were received. They are old
    // enough, so only their state keeps them off the list.
    EXPECT_EQ(listed(60), QStringList()) << "void, taken and unhung garments never";
}

TEST_P(TransferTest, AMoveTakesNewHooksGivesTheOldOnesBackAndMovesTheLastHook)
{
    auto rows = rowsOf({"A030-1", "A030-2", "A029-1"}, true);
    ASSERT_EQ(transfer::SaveTransfer(dm->adoCnn, rows, QStringLiteral("S2"), Clock::now()), "");
    // Capacity two: the order's two garments share a hook, the other order takes the next.
    EXPECT_EQ(garment("A030-1"), "S2/1");
    EXPECT_EQ(garment("A030-2"), "S2/1");
    EXPECT_EQ(garment("A029-1"), "S2/2");
    EXPECT_EQ(hook("S2", 1), "2/0/A030");
    EXPECT_EQ(hook("S2", 2), "1/1/A029");
    for (int h = 1; h <= 3; ++h)
        EXPECT_EQ(hook("S1", h), "0/1/") << h;
    EXPECT_EQ(intOf(dm->adoCnn, "select nLastHook from tBas_Store where sStkNo='S2'"), 2);
    // A successful save also writes the new place and hook into the caller's rows, not just into
    // the database.
    EXPECT_EQ(rows[2].garment.sStkNo, "S2");
    EXPECT_EQ(rows[2].garment.nHookNo, 2);
}

TEST_P(TransferTest, WithoutAutomaticHooksGarmentsMoveWithoutAHook)
{
    auto rows = rowsOf({"A029-1"}, false);
    ASSERT_EQ(transfer::SaveTransfer(dm->adoCnn, rows, QStringLiteral("S2"), Clock::now()), "");
    EXPECT_EQ(garment("A029-1"), "S2/-1");
    // The old hook is given back even though no new one is taken.
    EXPECT_EQ(hook("S1", 3), "0/1/");
    EXPECT_EQ(intOf(dm->adoCnn, "select nLastHook from tBas_Store where sStkNo='S2'"), -1);
}

TEST_P(TransferTest, EveryFailingStatementLeavesTheGarmentsAndHooksAsTheyWere)
{
    testsupport::ScriptedDialogs dialogs; // a refused write shows the database's text
    const auto initial = rowsOf({"A030-1", "A029-1"}, true);
    std::vector<transfer::TTransferRow> rows;
    testsupport::expectAllOrNothing(
        dm->adoCnn, {QStringLiteral("tSal_Clothes"), QStringLiteral("tBas_HangPoint"), QStringLiteral("tBas_Store")},
        [&]() -> bool {
            // A save that succeeds changes the rows, so each attempt must start again from the
            // untouched copy.
            rows = initial;
            const auto before = rows;
            const bool ok = transfer::SaveTransfer(dm->adoCnn, rows, QStringLiteral("S2"), Clock::now()).isEmpty();
            if (!ok) {
                // The tables are compared by the helper; this covers the rows in memory, which no
                // rollback would restore.
                EXPECT_EQ(rows[0].garment.sStkNo, before[0].garment.sStkNo) << "the rows keep their old place";
            }
            return ok;
        });
}

// A move to another place and a close of the same order at once, in both
// orders, behind a third connection holding the order: both take the
// order's header before its garments, so neither waits for what the other
// holds. The close hands the order out; the move went first or finds the
// garments handed out. No deadlock, every hook counting what hangs on it.
TEST_P(TransferTest, AMoveAndAClosingOfOneOrderAtOnceNeverDeadlock)
{
    for (const bool moveFirst : {true, false}) {
        SCOPED_TRACE(moveFirst ? "the move first" : "the close first");
        // Each pass uses its own order, because the close in the first pass hands A030 out and
        // leaves nothing to move in the second.
        const char* docNo = moveFirst ? "A030" : "A029";
        const QStringList tags = moveFirst ? QStringList{"A030-1", "A030-2"} : QStringList{"A029-1"};
        auto rows = rowsOf(tags, true);
        // Runs on the connection it is handed, not the fixture's, since two transactions must
        // really compete. It changes rows by reference, so rows has to outlive the call below.
        const garmentflow::GarmentAction move = [&](db::Connection& own) {
            return transfer::SaveTransfer(own, rows, QStringLiteral("S2"), Clock::now());
        };
        const garmentflow::GarmentAction close = [&](db::Connection& own) {
            return takeclothes::CloseOrder(own, QString::fromLatin1(docNo), Clock::now()).text;
        };
        const auto [first, second] = moveFirst ? atOnceBehindOrder(shop(), QString::fromLatin1(docNo), move, close)
                                               : atOnceBehindOrder(shop(), QString::fromLatin1(docNo), close, move);
        // Results come back in the order the actions were passed in, so they are mapped back to
        // move and close here.
        const QString moveText = moveFirst ? first : second;
        // The close must succeed in both passes, whichever action gets the order first.
        EXPECT_EQ(moveFirst ? second : first, QString());
        EXPECT_TRUE(moveText.isEmpty() || moveText == flow::GarmentChangedText(tags.first())) << moveText.toStdString();
    }
    // Counts hooks whose stored quantity differs from the garments hanging there, meaning those
    // not taken and in an open order. Free hooks are checked too: with no garment their quantity
    // must be 0.
    EXPECT_EQ(intOf(dm->adoCnn, QStringLiteral("select count(*) from tBas_HangPoint h where nQty <> (select count(*) "
                                               "from tSal_Clothes g inner join tSal_RecMast m on m.sDocNo=g.sDocNo "
                                               "where g.sStkNo=h.sStkNo and g.nHookNo=h.nHookNo and g.nTakeFlag=0 "
                                               "and m.nIsClose=0)")),
              0);
}

TEST_P(TransferTest, TheWindowMovesAndBringsBackAndTakesOnlyWhatItWouldList)
{
    testsupport::ScriptedDialogs dialogs;
    TfrmSal_TransClothes form(nullptr, 2006, QStringLiteral("衣物转移"));
    form.show();
    form.bbNextClick();
    EXPECT_TRUE(dialogs.shown(QStringLiteral("请选择天数")));
    form.cbDays->setCurrentText(QStringLiteral("30"));
    form.bbNextClick();
    ASSERT_EQ(form.lvWait->rowCount(), 2);
    EXPECT_FALSE(form.MoveToTransfer(0));
    EXPECT_TRUE(dialogs.shown(QStringLiteral("请选择衣物存放处")));
    form.cbStore->setCurrentIndex(1); // S2
    ASSERT_TRUE(form.MoveToTransfer(0));
    // The place is locked once a garment is in the transfer list, because the hooks already dealt
    // belong to that place.
    EXPECT_FALSE(form.cbStore->isEnabled());
    // Column 8 of the transfer list shows the new hook.
    EXPECT_EQ(form.lvTrans->item(0, 8)->text(), "1");
    // Back again: its hook is free once more.
    form.MoveBack(0);
    EXPECT_EQ(form.lvWait->rowCount(), 2);
    // The window deals hooks in its own loaded copy before anything is saved, so the release is
    // looked up there and not in the database.
    const int i = form.Hooks().IndexOfHook(QStringLiteral("S2"), 1);
    ASSERT_GE(i, 0);
    EXPECT_EQ(form.Hooks().Record(i).nQty, 0);
    // A tag the list would not offer (29 days old, taken, void) is not taken.
    for (const char* typed : {"A029-1", "A031-2", "AVOID-1"})
        form.AddByNumber(QString::fromLatin1(typed));
    EXPECT_EQ(form.lvTrans->rowCount(), 0);
    // An order number brings in all the order's garments that qualify, here both of A030.
    form.AddByNumber(QStringLiteral("a030")); // an order number, typed in lower case
    ASSERT_EQ(form.lvTrans->rowCount(), 2);
    ASSERT_TRUE(form.Save());
    // After a save the window is ready for another transfer: the list is empty, and the place is
    // open for choice again with none selected.
    EXPECT_EQ(form.lvTrans->rowCount(), 0);
    EXPECT_TRUE(form.cbStore->isEnabled());
    EXPECT_EQ(form.cbStore->currentIndex(), -1);
    EXPECT_EQ(garment("A030-1"), "S2/1");
    EXPECT_EQ(hook("S1", 1), "0/1/");
}

TEST_P(TransferTest, TheSaveGivesTheNewHooksTheListShowed)
{
    // A garment moved back frees its hook for the next one, so the list
    // holds its garments in another order than the hooks were dealt in.
    testsupport::ScriptedDialogs dialogs;
    TfrmSal_TransClothes form(nullptr, 2006, QStringLiteral("衣物转移"));
    form.show();
    // With 20 days all three hung garments qualify, so two orders compete for the hooks of S2.
    form.cbDays->setCurrentText(QStringLiteral("20"));
    form.bbNextClick();
    // Maps each tag to its row in the waiting list. The numbers are read once and used again after
    // other garments have moved, so the test depends on waiting rows keeping their positions.
    std::map<QString, int> key;
    for (int r = 0; r < form.lvWait->rowCount(); ++r)
        key[form.lvWait->item(r, 1)->text()] = r;
    ASSERT_EQ(key.size(), 3u);
    form.cbStore->setCurrentIndex(1); // S2, hooks of two
    ASSERT_TRUE(form.MoveToTransfer(key["A030-1"]));
    ASSERT_TRUE(form.MoveToTransfer(key["A029-1"]));
    // A030-1 got hook 1 and A029-1, of another order, got hook 2. Taking A030-1 back empties hook
    // 1, which A030-2 then receives, although it stands second in the list.
    form.MoveBack(0);
    ASSERT_TRUE(form.MoveToTransfer(key["A030-2"]));
    QStringList shown;
    for (int r = 0; r < form.lvTrans->rowCount(); ++r)
        shown << form.lvTrans->item(r, 1)->text() + "/" + form.lvTrans->item(r, 8)->text();
    ASSERT_EQ(shown, QStringList({"A029-1/2", "A030-2/1"}));
    // Dealing afresh in list order would give A029-1 hook 1 and A030-2 hook 2, the reverse of what
    // the user saw and may have written down.
    ASSERT_TRUE(form.Save());
    EXPECT_EQ(garment("A029-1"), "S2/2");
    EXPECT_EQ(garment("A030-2"), "S2/1");
    EXPECT_EQ(garment("A030-1"), "S1/1") << "moved back, so not moved";
    EXPECT_EQ(hook("S2", 1), "1/1/A030");
    EXPECT_EQ(hook("S2", 2), "1/1/A029");
}

TEST_P(TransferTest, AGarmentAnotherCounterChangedMeanwhileIsNotMoved)
{
    struct Case {
        const char* what;
        const char* meanwhile;
        const char* refused; // the first garment of the list that changed
    } cases[] = {
        {"handed out", "update tSal_Clothes set nTakeFlag=1 where sSeqNo='A030-2'", "A030-2"},
        {"moved to another hook", "update tSal_Clothes set nHookNo=3 where sSeqNo='A030-2'", "A030-2"},
        {"its order voided", "update tSal_RecMast set nIsClose=-1 where sDocNo='A030'", "A030-1"},
    };
    // In the first two cases the second garment changed, so the refusal must name it and still
    // leave the first one unmoved. Voiding the order affects both garments, so the first is named.
    for (const Case& c : cases) {
        auto rows = rowsOf({"A030-1", "A030-2"}, true);
        // Runs after the rows were loaded, so they still hold the state from before the change.
        dm->adoCnn.exec(QString::fromUtf8(c.meanwhile));
        const QStringList tables = {QStringLiteral("tSal_Clothes"), QStringLiteral("tBas_HangPoint"),
                                    QStringLiteral("tBas_Store")};
        // Taken after the other counter's change, so any difference found later was written by the
        // refused save.
        const QStringList before = testsupport::tableRows(dm->adoCnn, tables);
        EXPECT_EQ(transfer::SaveTransfer(dm->adoCnn, rows, QStringLiteral("S2"), Clock::now()),
                  "衣物状态已改变，请重新查询：" + QString::fromLatin1(c.refused))
            << c.what;
        EXPECT_EQ(testsupport::tableRows(dm->adoCnn, tables), before) << c.what;
        EXPECT_EQ(rows[0].garment.sStkNo, "S1") << c.what;
        // Undoes whichever change the case made, so the next one starts again with A030-2 untaken
        // on hook 2 and the order open.
        dm->adoCnn.exec(QStringLiteral("update tSal_Clothes set nTakeFlag=0, nHookNo=2 where sSeqNo='A030-2'"));
        dm->adoCnn.exec(QStringLiteral("update tSal_RecMast set nIsClose=0 where sDocNo='A030'"));
    }
}

TEST_P(TransferTest, RunsWithRealDialogs)
{
    TfrmSal_TransClothes form(nullptr, 2006, QStringLiteral("衣物转移"));
    BoxAnswerer boxes;
    // execModal does not return until the window closes, so the clicks are queued to run inside
    // its event loop. The first query has no days chosen and the first move has no place chosen,
    // which brings up the two prompts.
    QTimer::singleShot(0, &form, [&] {
        form.btnQuery->click();
        form.cbDays->setCurrentText(QStringLiteral("30"));
        form.btnQuery->click();
        form.btnAll->click();
        form.cbStore->setCurrentIndex(1);
        form.btnAll->click();
        form.btnSave->click();
        form.btnClose->click();
    });
    // Leaving by the close button counts as Rejected even after a save.
    EXPECT_EQ(ui::execModal(form), int(QDialog::Rejected));
    EXPECT_EQ(boxes.texts, QStringList({"请选择天数", "请选择衣物存放处", "衣物转移失败"}));
    EXPECT_EQ(garment("A030-1"), "S2/1");
    EXPECT_EQ(garment("A030-2"), "S2/1");
}

TEST_P(TransferTest, EveryColumnOfBothListsIsInViewAtTheCounterScreenSize)
{
    TfrmSal_TransClothes form(nullptr, 2006, QStringLiteral("衣物转移"));
    form.resize(1100, 640);
    form.show();
    // Lets pending layout work finish, so the widths measured below are the final ones.
    QCoreApplication::processEvents();
    for (QTableWidget* grid : {form.lvWait, form.lvTrans}) {
        const int last = grid->columnCount() - 1;
        // Columns lie side by side from the left, so if the right edge of the last one is inside
        // the viewport, the others are as well.
        EXPECT_LE(grid->columnViewportPosition(last) + grid->columnWidth(last), grid->viewport()->width())
            << grid->horizontalHeaderItem(last)->text().toStdString();
    }
}

// TEST_P only defines test patterns; they run once this line supplies their parameters.
RUN_ON_BOTH_ENGINES(TransferTest);

} // namespace
