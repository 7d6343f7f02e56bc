// The washing centre: its table classes, the washer and step forms, the
// work-flow entry over a scanned sequence of tags, and the washer
// performance over a period.

#include "counter/backoffice/uCenter_Washer.h"
#include "counter/backoffice/uCenter_WorkFlowIn.h"
#include "counter/backoffice/uCenter_WorkFlowSet.h"
#include "counter/backoffice/uEmpWorkStat.h"
#include "counter/core/uDatabase.h"
#include "counter/tables/uSystCenter_Clothes.h"
#include "counter/tables/uSystCenter_Washer.h"
#include "counter/tables/uSystCenter_WorkFlow.h"
#include "platform/db/Connection.h"
#include "tests/counter/core/rights_fixture.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/FaultInjection.h"
#include "tests/support/FakeCardDevice.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

using rightstest::RightsDbTest;

namespace {

// The fixture gives each test two washers, the steps 1, 2, 3 and 9, the garments T1 and T2 still
// at the counter, and T3 already collected. Tests then add work either through TWorkFlowEntry,
// with its checks, or through work(), which writes the row straight into the table.
class WashCentreTest : public RightsDbTest {
protected:
    void SetUp() override
    {
        RightsDbTest::SetUp();
        // The base set-up may have skipped or failed, and the inserts below need its database.
        if (IsSkipped() || HasFatalFailure())
            return;
        IsSuperUser = true;
        // The rows from work() and the entries from entry() both carry S01, so the shop number has
        // to match them.
        dm->ShopNo = QStringLiteral("S01");
        for (const char* w : {"W1,王一", "W2,李二"}) {
            const QStringList f = QString::fromUtf8(w).split(u',');
            db().exec(QStringLiteral("insert into tCenter_Washer(sEmployeeID,sEmployeeName) values(:i,:n)"),
                      {{"i", f[0]}, {"n", f[1]}});
        }
        for (const char* s : {"1,水洗", "2,熨烫", "3,包装", "9,质检"}) {
            const QStringList f = QString::fromUtf8(s).split(u',');
            db().exec(QStringLiteral("insert into tCenter_WorkFlowSet(nFlowNo,sFlowName) values(:n,:s)"),
                      {{"n", f[0].toInt()}, {"s", f[1]}});
        }
        garment("T1");
        garment("T2");
        garment("T3", 1); // collected
    }
    // Each garment gets an open order of its own, numbered with the tag plus D: T1 lies in order
    // T1D. Order, detail line and garment are all written, so the garment looks like one the
    // counter took in.
    void garment(const char* seq, int taken = 0)
    {
        const QString s = QString::fromLatin1(seq);
        db().exec(QStringLiteral("insert into tSal_RecMast(sDocNo,nIsClose) values(:d,0)"), {{"d", s + u'D'}});
        db().exec(QStringLiteral("insert into tSal_RecDetl(sDocNo,sSeqNo) values(:d,:s)"), {{"d", s + u'D'}, {"s", s}});
        db().exec(QStringLiteral("insert into tSal_Clothes(sDocNo,sSeqNo,sClothesNo,sClothesName,sColorName,nTakeFlag) "
                                 "values(:d,:s,'C1','西装','蓝',:t)"),
                  {{"d", s + u'D'}, {"s", s}, {"t", taken}});
    }
    // Writes a finished piece of work without the checks of Enter, so a test can repeat the same
    // washer, tag and step or use a tag the counter does not have. Status 0 is normal work, and
    // the time serves as both start and end.
    void work(const char* washer, const char* seq, int step, const QDateTime& at, int status = 0)
    {
        db().exec(QStringLiteral("insert into tCenter_WorkFlow(sShopNo,sSeqNo,sEmployeeID,nWorkFlow,sClothesNo,"
                                 "dtFlowIn,dtFlowOut,nSts) values('S01',:s,:e,:f,'C1',:t,:t,:n)"),
                  {{"s", QString::fromLatin1(seq)},
                   {"e", QString::fromLatin1(washer)},
                   {"f", step},
                   {"t", at},
                   {"n", status}});
    }
    int count(const QString& sql, const db::Params& p = {}) { return db::Connection::readInt(db().scalar(sql, p)); }
    TWorkFlowEntry entry(const char* washer, const char* name, int step, const char* stepName)
    {
        TWorkFlowEntry e(db(), QStringLiteral("S01"));
        e.WasherID = QString::fromLatin1(washer);
        e.WasherName = QString::fromUtf8(name);
        e.FlowNo = step;
        e.FlowName = QString::fromUtf8(stepName);
        // The list is that of one washer at one step, so it is loaded only after those fields are
        // set.
        e.LoadGarmentList();
        return e;
    }
};

TEST_P(WashCentreTest, TableClassesReadOnlyGarmentsTheCounterStillHas)
{
    counter::TtCenter_WorkFlow wf(db());
    // -1 stands for no record at all, which keeps it apart from 0, the status of normal work read
    // further down.
    EXPECT_EQ(wf.GetStatus(QStringLiteral("T1"), 1), -1);
    const QDateTime t(QDate(2026, 3, 1), QTime(9, 0));
    work("W1", "T1", 1, t);
    work("W1", "T1", 2, t);
    work("W1", "T1", 3, t);
    work("W1", "GONE", 1, t); // its counter row was cleared away
    EXPECT_EQ(wf.GetStatus(QStringLiteral("T1"), 1), 0);
    // The filter is a piece of SQL using the query's alias w, with its values bound separately.
    // Two rows have step 1, T1 and GONE, and only T1 still has its garment row, so one record is
    // loaded.
    wf.LoadRecords({QStringLiteral(" where w.nWorkFlow=:f"), {{"f", 1}}});
    ASSERT_EQ(wf.Count(), 1);
    EXPECT_EQ(wf.Record(0).sEmployeeName, QStringLiteral("王一"));
    EXPECT_EQ(wf.Record(0).sFlowName, QStringLiteral("水洗"));
    EXPECT_EQ(wf.Record(0).sClothesName, QStringLiteral("西装"));
    counter::TtCenter_WorkFlowRec r;
    EXPECT_FALSE(wf.GetRecord(QStringLiteral("GONE"), 1, r));
    // The call names no step, so all three rows of T1, at steps 1, 2 and 3, take the status and
    // the remark.
    ASSERT_TRUE(wf.SetGarmentStatus(QStringLiteral("T1"), 3, QStringLiteral("破损")));
    EXPECT_EQ(count(QStringLiteral("select count(*) from tCenter_WorkFlow where sSeqNo='T1' and nSts=3 and "
                                   "sRemarks='破损'")),
              3);
    ASSERT_TRUE(wf.GetRecord(QStringLiteral("T1"), 2, r));
    EXPECT_EQ(r.sRemarks, QStringLiteral("破损"));

    // The position keeps its status and send date unless the step is 0.
    counter::TtCenter_Clothes pos(db());
    ASSERT_TRUE(pos.SavePosition(QStringLiteral("T1"), QStringLiteral("S01"), 1, QStringLiteral("W1")));
    // Marks the row with a status and date of its own, so the following saves show whether they
    // touch them. Saving step 2 for W2 must change the step and the washer and leave 5 and t
    // alone.
    db().exec(QStringLiteral("update tCenter_Clothes set nSts=5, dtSendDate=:d"), {{"d", t}});
    ASSERT_TRUE(pos.SavePosition(QStringLiteral("T1"), QStringLiteral("S01"), 2, QStringLiteral("W2")));
    counter::TtCenter_ClothesRec c;
    ASSERT_TRUE(pos.GetRecord(QStringLiteral("T1"), QStringLiteral("S01"), c));
    EXPECT_EQ(c.nSts, 5);
    EXPECT_EQ(c.nWorkFlow, 2);
    EXPECT_EQ(c.sEmployeeID, QStringLiteral("W2"));
    EXPECT_EQ(c.dtSendDate, t);
    ASSERT_TRUE(pos.SavePosition(QStringLiteral("T1"), QStringLiteral("S01"), 0, QStringLiteral("W2")));
    ASSERT_TRUE(pos.GetRecord(QStringLiteral("T1"), QStringLiteral("S01"), c));
    // The test cannot know the moment the save used, so it only checks that the date is no longer
    // t.
    EXPECT_NE(c.dtSendDate, t);
}

TEST_P(WashCentreTest, AScannedSequenceOfTagsThroughTheEntry)
{
    struct Scan {
        const char* washer;
        int step;
        const char* tag;
        const char* refusal; // nullptr: entered
        int listed;          // garments in the washer's list afterwards
    };
    // The order matters, because each scan meets the rows left by the earlier ones. T1 is entered
    // by W1 at step 1, so W1 repeating it is told it is already entered, while W2 at the same step
    // is asked about a re-wash and keeps an empty list.
    const Scan scans[] = {
        {"W1", 1, "T1", nullptr, 1},
        {"W1", 1, "T1", "该衣物已经录入", 1},
        {"W1", 1, "T9", "该衣物编号不存在", 1},
        {"W1", 1, "T3", "该衣物已取走", 1},
        {"W1", 1, "", "请输入衣物编号", 1},
        {"W1", 2, "T1", nullptr, 1}, // another step
        {"W2", 1, "T1", "该衣物已经洗过，请确认是否需要返洗", 0},
        {"W2", 1, "T2", nullptr, 1},
    };
    for (const Scan& s : scans) {
        SCOPED_TRACE(std::string(s.washer) + "/" + std::to_string(s.step) + "/" + s.tag);
        // A new entry object for each scan, so nothing is carried over in memory and a repeated
        // tag is recognised from the stored rows.
        TWorkFlowEntry e = entry(s.washer, s.washer, s.step, "步");
        QString message;
        const auto outcome = e.Enter(QString::fromLatin1(s.tag), message);
        if (s.refusal) {
            EXPECT_EQ(outcome, TWorkFlowEntry::Outcome::Refused);
            EXPECT_EQ(message, QString::fromUtf8(s.refusal));
        } else {
            EXPECT_EQ(outcome, TWorkFlowEntry::Outcome::Entered) << message.toStdString();
        }
        EXPECT_EQ(int(e.Garments.size()), s.listed);
        e.LoadGarmentList();
        EXPECT_EQ(int(e.Garments.size()), s.listed); // the list is what the database holds
    }
    // W1 brought T1 to step 2. W2's later scan at step 1 was refused, and a refused scan must not
    // move the garment's position back.
    EXPECT_EQ(count(QStringLiteral("select nWorkFlow from tCenter_Clothes where sSeqNo='T1'")), 2);
    TWorkFlowEntry none = entry("", "", 1, "水洗");
    QString message;
    // T1 has already been through step 1, yet the message asks for a washer, so the missing washer
    // is checked before the garment's history.
    EXPECT_EQ(none.Enter(QStringLiteral("T1"), message), TWorkFlowEntry::Outcome::Refused);
    EXPECT_EQ(message, QStringLiteral("请选择洗衣工"));
}

TEST_P(WashCentreTest, AReWashIsEnteredAgainAllOrNothing)
{
    TWorkFlowEntry first = entry("W1", "王一", 1, "水洗");
    QString message;
    ASSERT_EQ(first.Enter(QStringLiteral("T1"), message), TWorkFlowEntry::Outcome::Entered);
    // The re-wash status is what opens the step for another washer. Without it W2 would be
    // refused, as in the scanned sequence above.
    ASSERT_TRUE(first.UpdateStatus(QStringLiteral("T1"), counter::WorkStatus::ReWash, QStringLiteral("污渍"), message));
    first.LoadGarmentList();
    EXPECT_TRUE(first.Garments.empty()); // no longer normal work

    TWorkFlowEntry again = entry("W2", "李二", 1, "水洗");
    // The helper gets the tables to compare, the action to try and the checks to make after a
    // failed try. The action must report true only for Entered, since that is how a failure is
    // told from a success.
    testsupport::expectAllOrNothing(
        db(), {QStringLiteral("tCenter_WorkFlow"), QStringLiteral("tCenter_Clothes")},
        [&] { return again.Enter(QStringLiteral("T1"), message) == TWorkFlowEntry::Outcome::Entered; },
        [&](int) {
            // After a failure the list in memory must be unchanged too, not only the tables, or
            // the window would show a garment that was not entered.
            EXPECT_TRUE(again.Garments.empty());
            EXPECT_TRUE(message.startsWith(QStringLiteral("录入失败\n原因：")) && message.contains("injected fault"))
                << message.toStdString();
        });
    ASSERT_EQ(again.Garments.size(), 1u);
    // One row for the step, and the next check finds it under W2 with status 0: the new entry
    // takes the place of W1's re-wash row and does not stand beside it.
    EXPECT_EQ(count(QStringLiteral("select count(*) from tCenter_WorkFlow where sSeqNo='T1' and nWorkFlow=1")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from tCenter_WorkFlow where sSeqNo='T1' and sEmployeeID='W2' "
                                   "and nSts=0")),
              1);

    // A status update and a delete that fail say why and change nothing.
    const auto rows = [&] { return testsupport::tableRows(db(), {QStringLiteral("tCenter_WorkFlow")}); };
    const QStringList before = rows();
    // Each round lets a later statement fail, the first, then the second, then the third, so a
    // change already made by an earlier statement has to be undone. This needs both calls to send
    // at least three statements; with fewer the fault would not strike and the call would succeed.
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        QString updateError, deleteError;
        // Both start as true, so the false expected below can only come from the calls.
        bool updated = true, deleted = true;
        {
            // The block ends the fault before the next call and before the rows are read for
            // comparison.
            testsupport::FailNthStatement fault(db(), n);
            updated = again.UpdateStatus(QStringLiteral("T1"), counter::WorkStatus::Damaged, {}, updateError);
        }
        {
            testsupport::FailNthStatement fault(db(), n);
            deleted = again.Delete(QStringLiteral("T1"), deleteError);
        }
        EXPECT_FALSE(updated);
        EXPECT_FALSE(deleted);
        EXPECT_TRUE(updateError.contains("injected fault")) << updateError.toStdString();
        EXPECT_TRUE(deleteError.contains("injected fault")) << deleteError.toStdString();
        EXPECT_EQ(rows(), before);
        EXPECT_EQ(again.Garments.size(), 1u);
    }

    // A deleted garment leaves the list with its rows.
    QString error;
    ASSERT_TRUE(again.Delete(QStringLiteral("T1"), error));
    EXPECT_TRUE(again.Garments.empty());
    EXPECT_EQ(count(QStringLiteral("select count(*) from tCenter_WorkFlow where sSeqNo='T1'")), 0);
    // With its rows gone the tag counts as new, so the same washer can enter it again at the same
    // step.
    EXPECT_EQ(again.Enter(QStringLiteral("T1"), message), TWorkFlowEntry::Outcome::Entered);
}

// The rows are built so that each limit of the count shows in a figure: the last minute of the
// period, the midnight after it, the minute before it, a step without a column and work that is
// not normal.
TEST_P(WashCentreTest, PerformanceCountsTheWholeLastDayAndAnyNumberOfSteps)
{
    const QDate start(2026, 3, 1), end(2026, 3, 31);
    const QDateTime in(QDate(2026, 3, 10), QTime(8, 0));
    for (int i = 0; i < 5; ++i)
        work("W1", "T1", 1, in);
    for (int i = 0; i < 3; ++i)
        work("W1", "T1", 2, in);
    work("W1", "T2", 2, QDateTime(end, QTime(23, 59)));          // the last day counts
    work("W1", "T2", 2, QDateTime(end.addDays(1), QTime(0, 0))); // the next does not
    work("W1", "T2", 9, in);                                     // counts in the total only
    // Status 3 is counted as damaged, so W2 gets a row that is not normal work, with damaged at 2
    // and no re-wash figure.
    work("W2", "T2", 1, in, 3);
    work("W2", "T2", 2, in, 3);
    // This is W3's only work and it lies before the period, so W3 gets no row and the count for
    // all washers stays at 2.
    work("W3", "T2", 1, QDateTime(start.addDays(-1), QTime(23, 59))); // before the period
    // The star shows that the name in a row comes from this function and not from the washer
    // table.
    const auto name = [](const QString& id) { return id + u'*'; };

    struct Case {
        const char* name;
        const char* washer;
        int rows;
    };
    // An empty washer number means all washers. W2 is the last row in both cases, so the same
    // checks fit both.
    for (const Case& c : {Case{"all washers", "", 2}, Case{"one washer", "W2", 1}}) {
        SCOPED_TRACE(c.name);
        const auto rows = CountWasherWork(db(), {1, 2, 3}, start, end, QString::fromLatin1(c.washer), name);
        ASSERT_EQ(int(rows.size()), c.rows);
        const TWasherStatRow& w2 = rows.back();
        EXPECT_EQ(w2.sEmployeeNo, QStringLiteral("W2"));
        EXPECT_FALSE(w2.normal);
        EXPECT_EQ(w2.damaged.value_or(-1), 2);
        EXPECT_FALSE(w2.rewash.has_value());
    }
    const auto rows = CountWasherWork(db(), {1, 2, 3}, start, end, QString(), name);
    const TWasherStatRow& w1 = rows.front();
    EXPECT_EQ(w1.sEmployeeName, QStringLiteral("W1*"));
    // Step 1 has 5; step 2 has 3 plus the one at 23:59 on the last day, which makes 4; step 3 has
    // none. The total of 10 is 5 + 4 plus the one piece at step 9, which has no place in steps.
    EXPECT_EQ(w1.steps, (std::vector<int>{5, 4, 0}));
    EXPECT_EQ(w1.total, 10);

    // Seventeen steps besides 9 and 10 each get their column.
    std::vector<int> many;
    for (int s = 1; s <= 19; ++s)
        if (s != 9 && s != 10)
            many.push_back(s);
    for (int s = 11; s <= 21; ++s)
        many.push_back(s);
    work("W1", "T1", 21, in);
    const auto wide = CountWasherWork(db(), many, start, end, QString(), name);
    EXPECT_EQ(wide.front().steps.size(), many.size());
    // The new piece of work is at step 21, the last one asked for, so it must land in the last
    // place and raise the total from 10 to 11.
    EXPECT_EQ(wide.front().steps.back(), 1);
    EXPECT_EQ(wide.front().total, 11);
}

TEST_P(WashCentreTest, PerformanceWindowShowsItsColumnsAndFooter)
{
    // The set-up has step 9 but not 10. Adding 10 lets the column count show that neither of them
    // gets a column.
    db().exec(QStringLiteral("insert into tCenter_WorkFlowSet(nFlowNo,sFlowName) values(10,'发送')"));
    // One minute past midnight today lies inside the current month, which is the period the window
    // opens with.
    work("W1", "T1", 1, QDateTime(QDate::currentDate(), QTime(0, 1)));
    TfrmEmpWorkStat frm(nullptr, 6004, QStringLiteral("洗衣工业绩"));
    EXPECT_EQ(frm.dtpStart->date().day(), 1);
    // The day after the end date must be the first of a month, which tests for the last day
    // without knowing the month's length.
    EXPECT_EQ(frm.dtpEnd->date().addDays(1).day(), 1); // the month's last day
    ASSERT_EQ(frm.grdStat->columnCount(), 2 + 3 + 3);  // steps 9 and 10 have none
    EXPECT_EQ(frm.grdStat->horizontalHeaderItem(2)->text(), QStringLiteral("水洗"));
    frm.sbQuery->click();
    // One row for W1 and one for the footer; W2 has no work and so no row.
    ASSERT_EQ(frm.grdStat->rowCount(), 2);
    EXPECT_EQ(frm.grdStat->item(0, 1)->text(), QStringLiteral("王一"));
    // Two columns come before the steps and three steps follow, in columns 2 to 4, so column 5 is
    // the first one after them and holds the total.
    EXPECT_EQ(frm.grdStat->item(0, 5)->text(), QStringLiteral("1"));
    EXPECT_EQ(frm.grdStat->item(1, 0)->text(), QStringLiteral("合计:"));
}

TEST_P(WashCentreTest, StepsKeepTheReservedNumbersAndWashersTheirPasswordHash)
{
    TfrmCenter_WorkFlowSet steps(nullptr, 6002, QStringLiteral("洗衣工序设置"));
    const auto type = [](QWidget* w, const QString& text) {
        auto* e = qobject_cast<QLineEdit*>(w);
        ASSERT_NE(e, nullptr);
        e->setText(text);
        // setText does not send editingFinished, which Qt emits only when the user leaves the box
        // or presses Enter, so it is sent by hand for the form to take the value over.
        emit e->editingFinished();
    };
    struct Case {
        const char* number;
        const char* name;
        const char* refusal;
    };
    // The order matters for number 4: its first try has no name and is refused, so it must not use
    // the number up, and the second try is saved without a complaint about a duplicate.
    const Case cases[] = {{"10", "x", "非法的编号(为能为0/9/10)"},
                          {"1", "x", "类型编号重复，请重新输入"},
                          {"4", "", "类型名称不能为空，请重新输入！"},
                          {"4", "晾干", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        dialogs.messages.clear();
        steps.acNew->trigger();
        type(steps.Box(QStringLiteral("nFlowNo")), QString::fromLatin1(c.number));
        type(steps.Box(QStringLiteral("sFlowName")), QString::fromUtf8(c.name));
        steps.acSave->trigger();
        if (c.refusal) {
            EXPECT_TRUE(dialogs.shown(QString::fromUtf8(c.refusal)));
            // Cancelling a new record asks first. The answer has to be queued before the action
            // runs, and Ok lets the form drop the record so the next case can start a new one.
            dialogs.answers = {ui::Answer::Ok};
            steps.acCancel->trigger();
        }
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from tCenter_WorkFlowSet where nFlowNo=4 and sFlowName='晾干'")),
              1);
    ASSERT_TRUE(steps.QBaseInfo.Locate(QStringLiteral("nFlowNo"), 9));
    steps.acDelete->trigger();
    EXPECT_TRUE(dialogs.shown(QStringLiteral("质检和发送工序不能删除")));
    EXPECT_EQ(count(QStringLiteral("select count(*) from tCenter_WorkFlowSet where nFlowNo=9")), 1);

    TfrmCenter_Washer washers(nullptr, 6001, QStringLiteral("洗衣工设置"));
    ASSERT_TRUE(washers.QBaseInfo.Locate(QStringLiteral("sEmployeeID"), QStringLiteral("W1")));
    washers.acModify->trigger();
    washers.edtPsw->setText(QStringLiteral("abc"));
    washers.edtConfirm->setText(QStringLiteral("abc"));
    washers.acSave->trigger();
    ASSERT_EQ(washers.QBaseInfo.State(), TDataState::Browse);
    // The password is checked through the table class against the stored row, not against what is
    // left in the form's boxes.
    counter::TtCenter_Washer table(db());
    EXPECT_TRUE(table.CheckPassword(QStringLiteral("W1"), QStringLiteral("abc")));
    // Saving again without typing keeps the hash (never a hash of the hash).
    washers.acModify->trigger();
    washers.acSave->trigger();
    EXPECT_TRUE(table.CheckPassword(QStringLiteral("W1"), QStringLiteral("abc")));
}

TEST_P(WashCentreTest, TheEntryWindowTakesTypedTagsWithRealDialogs)
{
    ui::installDialogs(nullptr);
    TfrmCenter_WorkFlowIn frm(nullptr, 6003, QStringLiteral("洗衣操作"));
    QString refusal;
    // exec blocks until the window closes, so the whole session is queued before it starts.
    testsupport::whenModalShown([&](QWidget* w) {
        ASSERT_EQ(w, &frm);
        frm.lkcbEmployee->setCurrentIndex(frm.lkcbEmployee->findData(QStringLiteral("W1")));
        // Qt sends activated only when a user picks an item, not on setCurrentIndex, so it is sent
        // by hand to run the window's handlers.
        emit frm.lkcbEmployee->activated(frm.lkcbEmployee->currentIndex());
        frm.lkcbWorkFlow->setCurrentIndex(frm.lkcbWorkFlow->findData(1));
        emit frm.lkcbWorkFlow->activated(frm.lkcbWorkFlow->currentIndex());
        for (const char* tag : {"T1", "T2"}) {
            frm.edtClothesNo->setText(QString::fromLatin1(tag));
            testsupport::pressKey(frm.edtClothesNo, Qt::Key_Return);
        }
        // The refusal box blocks the key press that opens it, so its handler must be in place
        // before the third tag is sent. It keeps the text for later, closes the box and then
        // cancels the window, which lets exec return.
        testsupport::whenModalShown([&](QWidget* box) {
            auto* m = qobject_cast<QMessageBox*>(box);
            ASSERT_NE(m, nullptr);
            refusal = m->text();
            m->button(QMessageBox::Ok)->click();
            frm.btnCancel->click();
        });
        frm.edtClothesNo->setText(QStringLiteral("T1"));
        testsupport::pressKey(frm.edtClothesNo, Qt::Key_Return);
    });
    frm.exec();
    ui::installDialogs(&dialogs);
    EXPECT_EQ(refusal, QStringLiteral("该衣物已经录入"));
    // Two rows, because the repeated T1 was refused and added nothing.
    EXPECT_EQ(frm.grdClothes->rowCount(), 2);
    EXPECT_EQ(frm.lblColor->text(), QStringLiteral("蓝"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from tCenter_WorkFlow where sEmployeeID='W1' and nWorkFlow=1")), 2);
}

// Automatic reading runs on the window's own thread: each read is one step
// of the table below, as the reader's timer would run it.
TEST_P(WashCentreTest, TagsLeftOnTheReaderAreEnteredOnce)
{
    testsupport::FakeCardDevice reader;
    // An existing card object is left in place; one is made only when the set-up gave none.
    if (!dm->Card)
        dm->Card = std::make_unique<counter::TtCst_Card>(db());
    TfrmCenter_WorkFlowIn frm(nullptr, 6003, QStringLiteral("洗衣操作"));
    frm.chkAutoRead->setChecked(true);
    EXPECT_TRUE(frm.Reader->Running());
    reader.garmentTagOnReader = QStringLiteral("T1");
    frm.ReadTagOnce(); // no washer chosen: nothing is read
    // The fake device counts the reads asked of it, so 0 with T1 lying there proves the device was
    // not asked at all.
    EXPECT_EQ(reader.garmentTagReads, 0);

    frm.lkcbEmployee->setCurrentIndex(frm.lkcbEmployee->findData(QStringLiteral("W1")));
    frm.lkcbWorkFlow->setCurrentIndex(frm.lkcbWorkFlow->findData(1));
    struct Read {
        const char* name;
        const char* tag; // nullptr: no tag on the reader
        int listed;
        const char* message;
    };
    // The rows depend on one another. T1 left lying is passed over in silence, but the empty read
    // in between makes the window forget it, so T1 shown again is a new scan and gets the refusal.
    const Read reads[] = {
        {"a new tag is entered", "T1", 1, nullptr},  {"the same tag left there is not entered again", "T1", 1, nullptr},
        {"the tag taken away", nullptr, 1, nullptr}, {"the same tag shown again is refused", "T1", 1, "该衣物已经录入"},
        {"another tag", "T2", 2, nullptr},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.name);
        // Cleared for each read, so a message can only belong to this one and a silent read can be
        // told from a refused one.
        dialogs.messages.clear();
        reader.garmentTagOnReader =
            r.tag ? std::optional<QString>(QString::fromLatin1(r.tag)) : std::optional<QString>();
        frm.ReadTagOnce();
        EXPECT_EQ(frm.grdClothes->rowCount(), r.listed);
        if (r.message)
            EXPECT_TRUE(dialogs.shown(QString::fromUtf8(r.message)));
        else
            EXPECT_TRUE(dialogs.messages.empty());
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from tCenter_WorkFlow where sEmployeeID='W1'")), 2);
    frm.reject(); // closing unticks the box: the reader reads no more
    EXPECT_FALSE(frm.chkAutoRead->isChecked());
    // The count runs on through the whole test, so it is noted here. T2 still lies on the reader,
    // and a direct call after closing must leave the count unchanged.
    const int before = reader.garmentTagReads;
    frm.ReadTagOnce();
    EXPECT_EQ(reader.garmentTagReads, before);
}

} // namespace

// Runs each TEST_P above on both database engines; without it they would have no parameter to run
// with.
RUN_ON_BOTH_ENGINES(WashCentreTest);
