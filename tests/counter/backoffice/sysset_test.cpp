// The settings dialog: the first save of a database, the number checks in
// their order, counters and tag ranges that other counters advanced, the
// peripheral rules, and the ranges dialog driven with the real dialogs.

#include "counter/backoffice/uSysSet.h"
#include "counter/core/uDatabase.h"
#include "counter/core/uSysConfig.h"
#include "platform/db/Connection.h"
#include "platform/serial/SerialPort.h"
#include "tests/counter/core/rights_fixture.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/ModalRobot.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

using rightstest::RightsDbTest;

namespace {

// The fixture works on the settings tables directly: a test sets rows up by SQL, drives the form,
// and reads the rows back by SQL, so it sees what was stored and not what the form still holds.
// Messages go to the recorder in dialogs, except in the two tests that install the real dialogs.
class SysSetTest : public RightsDbTest {
protected:
    void SetUp() override
    {
        RightsDbTest::SetUp();
        // A skip or a fatal failure in the base set-up only returns from that function, so it has
        // to be checked again here. Without it the lines below would run on a set-up that did not
        // finish.
        if (IsSkipped() || HasFatalFailure())
            return;
        IsSuperUser = true;
        // The tests' own rows and queries name nPosNo=1, so the counter they play must be number
        // 1.
        dm->PosNo = 1;
    }
    int count(const QString& sql) { return db::Connection::readInt(db().scalar(sql)); }
    QString text(const QString& sql) { return db::Connection::readText(db().scalar(sql)); }
    // With these five tables empty a save cannot lean on rows already there. The table name is put
    // into the text because a bound parameter cannot stand for it.
    void clearSettings()
    {
        for (const char* t : {"tSys_GeneralSet", "tSys_PrintSet", "tSys_DocSet", "tSys_IOSet", "tBas_BarcodeSet"})
            db().exec(QStringLiteral("delete from %1").arg(QLatin1String(t)));
    }
};

TEST_P(SysSetTest, FirstSaveWritesTheInitialValuesOfEveryRow)
{
    clearSettings();
    TfrmSysSet frm(nullptr, 5001, QStringLiteral("系统设置"));
    // The handler is called directly instead of through a click, because its result tells whether
    // the save went through.
    EXPECT_TRUE(frm.btnSaveClick());
    EXPECT_TRUE(dialogs.shown(QStringLiteral("保存成功")));
    // All the values stand in the where clause, so a count of 1 checks them together; one
    // differing value makes it 0.
    EXPECT_EQ(count(QStringLiteral("select count(*) from tSys_GeneralSet where nSend=1 and nCheck=1 and nHang=1 "
                                   "and nDayLimit=1")),
              1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from tSys_DocSet where sEXPrefix='AA' and nSuffixLong=5 and "
                                   "nSuffixStart=1 and sRefundPrefix='RF' and nRefundSuff=5 and nRefundStart=1 and "
                                   "nClotherType=0 and nClothesSuff=0")),
              1);
    EXPECT_EQ(count(QStringLiteral("select nPrintor from tSys_PrintSet")), -1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from tSys_IOSet where nPosNo=1 and nDisplayMk=0 and "
                                   "nDisplayRate=0 and nICRate=300")),
              1);
}

// Each case spoils one box of a fresh form and expects one message, a false result and an
// unchanged row.
TEST_P(SysSetTest, ABadNumberStopsTheSaveWithItsMessageAndWritesNothing)
{
    // A plain save first, so that a settings row exists and the value kept in before is a stored
    // one, not the null of an empty table.
    TfrmSysSet probe(nullptr, 5001, QStringLiteral("系统设置"));
    ASSERT_TRUE(probe.btnSaveClick());
    const QString before = text(QStringLiteral("select nFreeDays from tSys_GeneralSet"));
    struct Case {
        // A pointer to member lets the table name a box before any form exists; each turn of the
        // loop applies it to its own form.
        QLineEdit* TfrmSysSet::*box;
        const char* message;
        bool barcodeMode;
    };
    const Case cases[] = {
        {&TfrmSysSet::edtFreeDays, "免费保管天数错误", false},
        {&TfrmSysSet::edtPricePerDay, "保管费输入错误", false},
        {&TfrmSysSet::edtTicketRate, "洗衣券比率输入错误", false},
        {&TfrmSysSet::edtReissues, "被卡打印输入错误", false},
        {&TfrmSysSet::edtReturnPrints, "退陪打印输入错误", false},
        {&TfrmSysSet::edtRefundStart, "退赔单号后缀起始号输入错误", false},
        {&TfrmSysSet::edtClothesSuff, "条码后缀长度输入错误", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        dialogs.messages.clear();
        TfrmSysSet frm(nullptr, 5001, QStringLiteral("系统设置"));
        // A valid change goes along with the bad one, so a save that wrote the free days before
        // reaching the failing check would show in the row. In the first case the same box is then
        // overwritten with the bad text.
        frm.edtFreeDays->setText(QStringLiteral("9"));
        frm.rbBarcode->setChecked(c.barcodeMode);
        (frm.*c.box)->setText(QStringLiteral("x"));
        EXPECT_FALSE(frm.btnSaveClick());
        // Exactly one message means the save stopped at the bad number and did not go on to
        // another complaint or to its success message.
        ASSERT_EQ(dialogs.texts().size(), 1u);
        EXPECT_EQ(dialogs.texts().front(), QString::fromUtf8(c.message));
        EXPECT_EQ(text(QStringLiteral("select nFreeDays from tSys_GeneralSet")), before);
    }
    // Outside the barcode mode its length is not read at all.
    TfrmSysSet frm(nullptr, 5001, QStringLiteral("系统设置"));
    frm.rbByDoc->setChecked(true);
    frm.edtClothesSuff->setText(QStringLiteral("x"));
    EXPECT_TRUE(frm.btnSaveClick());
}

// The form is opened first and the tables move on behind it, so what it loaded is out of date when
// it saves. The save must keep the suffix starts 40 and 7 and the range start 130.
TEST_P(SysSetTest, CountersAndTagRangesOthersAdvancedAreNeverMovedBack)
{
    clearSettings();
    db().exec(QStringLiteral("insert into tBas_BarcodeSet(nPosNo,nSeqNo,nStartNo,nEndNo) values(1,1,100,199)"));
    db().exec(QStringLiteral("insert into tBas_BarcodeSet(nPosNo,nSeqNo,nStartNo,nEndNo) values(2,1,500,599)"));
    TfrmSysSet frm(nullptr, 5001, QStringLiteral("系统设置"));
    // Two ranges are stored, but the form loads only the one of position 1.
    ASSERT_EQ(frm.Ranges.size(), 1u);
    // While the form is open, the counter takes numbers and tags.
    db().exec(QStringLiteral("insert into tSys_DocSet(sEXPrefix,nSuffixLong,nSuffixStart,nRefundSuff,nRefundStart) "
                             "values('AA',5,40,5,7)"));
    // The form still holds 100 from its opening. Writing that back would offer the tags 100 to 129
    // a second time.
    db().exec(QStringLiteral("update tBas_BarcodeSet set nStartNo=130 where nPosNo=1"));
    frm.chkDisplay->setChecked(false);
    // A display port is picked although the display is switched off, to show that the choice is
    // not stored.
    frm.cbDisplayCom->setCurrentIndex(3);
    frm.rbBarcode->setChecked(true);
    frm.rbType1->setChecked(true);
    // Typed in small letters and expected as TG in the row, so the save turns the prefix into
    // capitals.
    frm.edtClothesPrefix->setText(QStringLiteral("tg"));
    frm.edtClothesSuff->setText(QStringLiteral("6"));
    ASSERT_TRUE(frm.btnSaveClick());
    EXPECT_EQ(count(QStringLiteral("select nSuffixStart from tSys_DocSet")), 40);
    EXPECT_EQ(count(QStringLiteral("select nRefundStart from tSys_DocSet")), 7);
    EXPECT_EQ(count(QStringLiteral("select nStartNo from tBas_BarcodeSet where nPosNo=1")), 130);
    EXPECT_EQ(count(QStringLiteral("select nStartNo from tBas_BarcodeSet where nPosNo=2")), 500);
    EXPECT_EQ(count(QStringLiteral("select count(*) from tSys_DocSet where nClotherType=1 and nType1=0 and "
                                   "sClothesPrefix='TG' and nClothesSuff=6")),
              1);
    // The three columns are added up so that one query covers them: 0 means each is 0, as long as
    // none is negative.
    EXPECT_EQ(count(QStringLiteral("select nDisplayCom+nDisplayRate+nStandard from tSys_IOSet where nPosNo=1")), 0);
}

TEST_P(SysSetTest, ResetOfTheCashierDateNeedsItsRight)
{
    // The old rows go first, so the select at the end, which has no where clause, can only read
    // the row added here.
    db().exec(QStringLiteral("delete from tSal_MoneyBox"));
    db().exec(QStringLiteral("insert into tSal_MoneyBox(nPosNo,dtYmd,cCash,cTicket) values(1,:d,0,0)"),
              {{"d", QDateTime(QDate(2001, 1, 1), QTime(0, 0))}});
    // The button's visibility is checked on a newly built form for each value of the right, so the
    // flag has to be set before the constructor runs.
    IsSuperUser = false;
    {
        TfrmSysSet frm(nullptr, 5001, QStringLiteral("系统设置"));
        // The form is not shown in this test, so isVisible would be false in both cases. isHidden
        // tells whether the button itself was hidden.
        EXPECT_TRUE(frm.sbInit->isHidden());
    }
    IsSuperUser = true;
    TfrmSysSet frm(nullptr, 5001, QStringLiteral("系统设置"));
    EXPECT_FALSE(frm.sbInit->isHidden());
    frm.sbInitClick();
    EXPECT_TRUE(dialogs.shown(QStringLiteral("更新成功")));
    EXPECT_EQ(db::Connection::readDateTime(db().scalar(QStringLiteral("select dtYmd from tSal_MoneyBox"))).date(),
              QDate::currentDate());
}

TEST_P(SysSetTest, TheDrawerPortIsChosenAmongThePortsTheMachineHas)
{
    // A temporary folder plays the machine's list of ports: a file named COM3 in it counts as a
    // port, and COM9 is missing because no such file exists.
    QTemporaryDir ports;
    ASSERT_TRUE(ports.isValid());
    QFile(ports.filePath(QStringLiteral("COM3"))).open(QIODevice::WriteOnly);
    serial::setPortFolder(ports.path());
    EXPECT_TRUE(DrawerPortChoices(QString()).contains(QStringLiteral("COM3")));
    EXPECT_FALSE(DrawerPortChoices(QString()).contains(QStringLiteral("COM9")));
    // A stored port the machine lacks stays offered, so a save keeps it.
    EXPECT_EQ(DrawerPortChoices(QStringLiteral("COM7")).first(), QStringLiteral("COM7"));
    TfrmSysSet frm(nullptr, 5001, QStringLiteral("系统设置"));
    EXPECT_FALSE(frm.cbDrawerPort->isEditable());
    frm.cbDrawerPort->setCurrentIndex(frm.cbDrawerPort->findText(QStringLiteral("COM3")));
    ASSERT_TRUE(frm.btnSaveClick());
    // The save also has to set the global DrawerPort, not only the stored setting.
    EXPECT_EQ(DrawerPort, QStringLiteral("COM3"));
    // The port folder outlives the form and this test, while the temporary folder is removed at
    // its end, so the default is put back.
    serial::setPortFolder(QString());
}

TEST_P(SysSetTest, StoredPrintersTheMachineDoesNotListAreKeptBySaving)
{
    {
        TConfig config(dm->ProgramFolder());
        ASSERT_TRUE(config.WritePosPrinter(QStringLiteral("pdf:printouts")));
        ASSERT_TRUE(config.WriteReportPrinter(QStringLiteral("收据打印机")));
        TConfigRec label;
        // The label settings are written as one record. Reading them first and changing only the
        // printer name keeps the other values.
        config.ReadLabelSettings(label);
        label.LabelPrintName = QStringLiteral("标签打印机");
        ASSERT_TRUE(config.WriteLabelSettings(label));
    }
    TfrmSysSet frm(nullptr, 5001, QStringLiteral("系统设置"));
    EXPECT_EQ(frm.cbPosPrinter->currentText(), QStringLiteral("pdf:printouts"));
    ASSERT_TRUE(frm.btnSaveClick());
    // A new TConfig on the same folder reads the names back, so the check does not depend on what
    // the form shows.
    TConfig config(dm->ProgramFolder());
    EXPECT_EQ(config.ReadPosPrinter(), QStringLiteral("pdf:printouts"));
    EXPECT_EQ(config.ReadReportPrinter(), QStringLiteral("收据打印机"));
    TConfigRec label;
    config.ReadLabelSettings(label);
    EXPECT_EQ(label.LabelPrintName, QStringLiteral("标签打印机"));
}

// Esc and 取消 drop a changed setting only after "放弃修改?", whose Enter
// keeps it; a choice in a list is a change as much as a typed figure, and
// settings left as they were close at once.
TEST_P(SysSetTest, EscAndCancelAskBeforeAChangedSettingIsDropped)
{
    using testsupport::keyAtFocus;
    // Without the recorder the real message boxes open, and the robot answers them with keys.
    ui::installDialogs(nullptr);
    const QString before = text(QStringLiteral("select nDisType from tSys_GeneralSet"));
    testsupport::Robot robot;
    robot.act = [](QWidget* w) { return testsupport::answerByKey(w, Qt::Key_Return); };
    robot.start();

    TfrmSysSet frm(nullptr, 5001, QStringLiteral("系统设置"));
    // A fixed start at index 0 makes the result of the Down key certain: it must move to 1.
    frm.cbDisType->setCurrentIndex(0);
    testsupport::showActive(frm);
    frm.cbDisType->setFocus();
    keyAtFocus(Qt::Key_Down);
    ASSERT_EQ(frm.cbDisType->currentIndex(), 1);
    keyAtFocus(Qt::Key_Escape);
    EXPECT_EQ(robot.seen, QStringList{"放弃修改?"});
    EXPECT_TRUE(frm.isVisible()) << "Enter keeps the change";
    testsupport::showActive(frm);
    frm.btnClose->click();
    // The list of seen boxes grows through the test, so its length also proves that each attempt
    // to close asked exactly once.
    EXPECT_EQ(robot.seen, QStringList({"放弃修改?", "放弃修改?"}));
    EXPECT_TRUE(frm.isVisible()) << "取消 asks as Esc does";

    robot.act = [](QWidget* w) { return testsupport::answerYes(w); };
    testsupport::showActive(frm);
    keyAtFocus(Qt::Key_Escape);
    EXPECT_EQ(robot.seen, QStringList({"放弃修改?", "放弃修改?", "放弃修改?"}));
    EXPECT_FALSE(frm.isVisible());
    EXPECT_EQ(text(QStringLiteral("select nDisType from tSys_GeneralSet")), before) << "nothing saved";

    robot.seen.clear();
    TfrmSysSet again(nullptr, 5001, QStringLiteral("系统设置"));
    testsupport::showActive(again);
    keyAtFocus(Qt::Key_Escape);
    EXPECT_TRUE(robot.seen.isEmpty());
    EXPECT_FALSE(again.isVisible());
    ui::installDialogs(&dialogs);
}

TEST_P(SysSetTest, RangesAreAddedInTheirDialogAndSavedWithTheSettings)
{
    ui::installDialogs(nullptr);
    db().exec(QStringLiteral("delete from tBas_BarcodeSet"));
    TfrmSysSet frm(nullptr, 5001, QStringLiteral("系统设置"));
    bool saved = false;
    // exec does not return until the window closes, so the steps to run inside it are queued
    // beforehand. The same holds for the nested windows: each handler is set before the click that
    // opens its window.
    testsupport::whenModalShown([&](QWidget* settings) {
        ASSERT_EQ(settings, &frm);
        testsupport::whenModalShown([&](QWidget* w) {
            auto* ranges = qobject_cast<TfrmBarcodeSet*>(w);
            ASSERT_NE(ranges, nullptr);
            for (const char* r : {"1,99", "200,299"}) {
                const QStringList n = QString::fromLatin1(r).split(u',');
                ranges->edtStart->setText(n[0]);
                ranges->edtEnd->setText(n[1]);
                ranges->btnAdd->click();
            }
            ranges->btnSave->click();
        });
        frm.SpeedButton1->click();
        EXPECT_EQ(frm.Ranges.size(), 2u);
        // The save reads the printer list again with the window live.
        testsupport::whenModalShown(
            [&](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                ASSERT_NE(box, nullptr);
                // The result is only noted here and checked after exec has returned and the
                // recorder is back.
                saved = box->text() == QStringLiteral("保存成功");
                box->button(QMessageBox::Ok)->click();
            },
            &frm);
        frm.btnSave->click();
    });
    frm.exec();
    ui::installDialogs(&dialogs);
    EXPECT_TRUE(saved);
    EXPECT_EQ(count(QStringLiteral("select count(*) from tBas_BarcodeSet where nPosNo=1")), 2);
    // The numbers follow the order of adding: 1 to 99 came first, so the range starting at 200
    // carries nSeqNo 2.
    EXPECT_EQ(count(QStringLiteral("select nStartNo from tBas_BarcodeSet where nSeqNo=2")), 200);
}

} // namespace

// The TEST_P bodies above run only through this instantiation, once for each database engine.
RUN_ON_BOTH_ENGINES(SysSetTest);
