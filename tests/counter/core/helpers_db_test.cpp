// The data module's helpers that read the shop database: password checks,
// the cash drawer guard, lookups, fresh settings and the clock check.

#include "counter/core/uCheckPsw.h"
#include "counter/core/uDatabase.h"
#include "counter/core/uDatabaseHelpers.h"
#include "counter/tables/uSystSys_Employee.h"
#include "platform/drawer/CaptureDrawer.h"
#include "platform/ini/IniFile.h"
#include "platform/secret/Secret.h"
#include "platform/types/Clock.h"
#include "platform/types/Currency.h"
#include "tests/support/DataModuleFixture.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ShopDb.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>

using testsupport::EngineTest;
using testsupport::ScriptedDialogs;

namespace {

const QString kClockRefused = QStringLiteral("电脑时间被修改,请与管理员联系");
// Upper and lower case are mixed so that the lower-cased copy in the maintenance test is a
// different, wrong password.
const QString kSuperPassword = QStringLiteral("Sup3r-Pass");
// Pasted between quotes into a statement, this would make the condition true for every row. Passed
// as a bound value it is just an unknown name, so the lookups must give their defaults and the
// password checks must refuse.
const QString kInjection = QStringLiteral("x' or '1'='1");

// Gives each test a data module on its own shop, a program folder with a prepared install.ini, and
// helpers that write rows directly into the database the module reads.
class HelpersDbTest : public testsupport::ShopDataModuleTest {
protected:
    // The tests get these settings back through dm, so the file has to be written before the
    // module reads it; that is why this is done here and not in SetUp after the base call.
    void prepareFolder() override
    {
        secret::SetMinimalHashCostForTests(true);
        TIniFile install(shop().folder() + QStringLiteral("/install.ini"));
        install.WriteString("Install", "SuperUserName", "admin");
        install.WriteString("Install", "SuperUserPassword", kSuperPassword);
        // The maintenance account and the super-user name differ on purpose of the check: the
        // super-user password counts for 9999 and not for admin.
        install.WriteString("Install", "MaintenanceAccountName", "9999");
        install.WriteString("Install", "M1KeySuffix", "A1B2C3");
    }
    void SetUp() override
    {
        ShopDataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The clock test stores its own business day under POS 3 and a misleading one under POS 4,
        // so this number decides which row CheckClock may look at.
        dm->PosNo = 3;
    }
    void TearDown() override
    {
        // The fixed time is static and would outlive the test. The invalid date-time takes it away
        // again, so later tests do not run on 15 June 2025.
        Clock::setFixedNow(QDateTime());
        ShopDataModuleTest::TearDown();
    }

    // The row is inserted without a password, and SetPassword then stores the hash the way the
    // program does. A failed assertion in here ends only this helper; the calling test carries on.
    void addOperator(const QString& id, const QString& name, const QString& password)
    {
        db().exec(QStringLiteral("insert into tSys_Operator(sEmployeeID,sEmployeeName,nRoleID) values(:id,:name,1)"),
                  {{"id", id}, {"name", name}});
        ASSERT_TRUE(counter::TtSys_Employee(db()).SetPassword(id, password));
    }
    // This adds a row and does not replace one, so a test that sets the day of the same POS again
    // has to empty the table first.
    void setMoneyBoxDay(int pos, const QDateTime& day)
    {
        db().exec(QStringLiteral("insert into tSal_MoneyBox(nPosNo,cBakAmt,cCash,cTicket,dtYmd,nSts) "
                                 "values(:pos,0,0,0,:day,1)"),
                  {{"pos", pos}, {"day", day}});
    }
    // Without a row for the POS the result is an invalid date-time, which the clock test uses to
    // check that no row was created.
    QDateTime storedDay(int pos)
    {
        return db::Connection::readDateTime(
            db().scalar(QStringLiteral("select dtYmd from tSal_MoneyBox where nPosNo=:p"), {{"p", pos}}));
    }

    ScriptedDialogs dialogs;
};

TEST_P(HelpersDbTest, OperatorPasswordIsCheckedAgainstItsHash)
{
    addOperator(QStringLiteral("001"), QStringLiteral("张三"), QStringLiteral("Abc123"));
    // A legacy row still holding a plain password is not accepted.
    db().exec(QStringLiteral("insert into tSys_Operator(sEmployeeID,sEmployeeName,nRoleID,sPsw) "
                             "values('002','李四',1,'plain')"));
    EXPECT_NE(db::Connection::readText(db().scalar(QStringLiteral("select sPsw from tSys_Operator where "
                                                                  "sEmployeeID='001'"))),
              QStringLiteral("Abc123"));

    EXPECT_TRUE(dm->CheckOperatorPassword(QStringLiteral("001"), QStringLiteral("Abc123")));
    // The attempts differ from the right one in a single respect each: the case of one letter, no
    // password, an unknown operator, and then a row whose stored text equals the password typed
    // but is no hash.
    EXPECT_FALSE(dm->CheckOperatorPassword(QStringLiteral("001"), QStringLiteral("abc123")));
    EXPECT_FALSE(dm->CheckOperatorPassword(QStringLiteral("001"), QString()));
    EXPECT_FALSE(dm->CheckOperatorPassword(QStringLiteral("003"), QStringLiteral("Abc123")));
    EXPECT_FALSE(dm->CheckOperatorPassword(QStringLiteral("002"), QStringLiteral("plain")));
    EXPECT_FALSE(dm->CheckOperatorPassword(kInjection, kInjection));
}

// The order matters: the first checks need the maintenance account to have no operator row, and
// the last ones show that adding a row brings a second password without ending the first.
TEST_P(HelpersDbTest, MaintenanceAccountAlsoTakesTheSuperUserPassword)
{
    // No tSys_Operator row for the maintenance account.
    EXPECT_TRUE(dm->CheckOperatorPassword(QStringLiteral("9999"), kSuperPassword));
    EXPECT_FALSE(dm->CheckOperatorPassword(QStringLiteral("9999"), kSuperPassword.toLower()));
    // Only for that account.
    addOperator(QStringLiteral("001"), QStringLiteral("张三"), QStringLiteral("Abc123"));
    EXPECT_FALSE(dm->CheckOperatorPassword(QStringLiteral("001"), kSuperPassword));
    EXPECT_FALSE(dm->CheckOperatorPassword(QStringLiteral("admin"), kSuperPassword));
    // With a row of its own, its own password works too.
    addOperator(QStringLiteral("9999"), QStringLiteral("维护"), QStringLiteral("own"));
    EXPECT_TRUE(dm->CheckOperatorPassword(QStringLiteral("9999"), QStringLiteral("own")));
    EXPECT_TRUE(dm->CheckOperatorPassword(QStringLiteral("9999"), kSuperPassword));
}

TEST_P(HelpersDbTest, CardPasswordIsCheckedAgainstItsHash)
{
    // C001 holds a hash of 123456 and C002 the same digits as plain text, so the same password
    // must pass for the one card and fail for the other.
    db().exec(QStringLiteral("insert into tCst_Card(sCardNo,nCardType,sPsw) values(:a,1,:h),(:b,1,'123456')"),
              {{"a", "C001"}, {"h", secret::HashPassword(QStringLiteral("123456"))}, {"b", "C002"}});
    EXPECT_TRUE(dm->CheckCardPassword(QStringLiteral("C001"), QStringLiteral("123456")));
    EXPECT_FALSE(dm->CheckCardPassword(QStringLiteral("C001"), QStringLiteral("12345")));
    EXPECT_FALSE(dm->CheckCardPassword(QStringLiteral("C003"), QStringLiteral("123456")));
    EXPECT_FALSE(dm->CheckCardPassword(QStringLiteral("C002"), QStringLiteral("123456")));
    EXPECT_FALSE(dm->CheckCardPassword(kInjection, kInjection));
}

TEST_P(HelpersDbTest, LookupsGiveTheValueOrTheirDefault)
{
    addOperator(QStringLiteral("001"), QStringLiteral("张三"), QStringLiteral("x"));
    db().exec(QStringLiteral("insert into tCenter_Washer(sEmployeeID,sEmployeeName) values('W1','王五')"));
    db().exec(QStringLiteral("insert into tCst_CardType(nTypeNo,sTypeName,nDateType) values(3,'金卡',1)"));
    db().exec(QStringLiteral("insert into tCst_CardExchange(sCardNo,sDocNo,cLeftAmt,nFlag) "
                             "values('C1','D1',123.4567,2)"));
    db().exec(QStringLiteral("insert into tSal_Clothes(sDocNo,sSeqNo,nHookNo,nTakeFlag) "
                             "values('D1','T1',7,0),('D1','T2',8,1)"));

    EXPECT_EQ(dm->GetOperatorName(QStringLiteral("001")), QStringLiteral("张三"));
    EXPECT_EQ(dm->GetWasherName(QStringLiteral("W1")), QStringLiteral("王五"));
    EXPECT_EQ(dm->GetCardTypeName(3), QStringLiteral("金卡"));
    EXPECT_EQ(dm->GetCardDateType(3), 1);
    // The raw value counts ten-thousandths: 123.4567 is 1234567. All four decimals must survive
    // the way through the database.
    EXPECT_EQ(dm->GetExchangeBalance(QStringLiteral("D1")), Currency::fromRaw(1234567));
    EXPECT_EQ(dm->GetGarmentHookNo(QStringLiteral("D1"), QStringLiteral("T1")), 7);
    EXPECT_TRUE(dm->IsGarmentUntaken(QStringLiteral("T1")));
    EXPECT_FALSE(dm->IsGarmentUntaken(QStringLiteral("T2")));

    // Defaults; a quote in a value stays a value.
    EXPECT_EQ(dm->GetOperatorName(kInjection), QString());
    // 001 exists, but as an operator, so the washer lookup must not find it.
    EXPECT_EQ(dm->GetWasherName(QStringLiteral("001")), QString());
    EXPECT_EQ(dm->GetCardTypeName(4), QString());
    EXPECT_EQ(dm->GetCardDateType(4), 0);
    EXPECT_EQ(dm->GetExchangeBalance(kInjection), Currency());
    // T1 exists under D1 only, so the receipt number must take part in the search. The answer for
    // no garment is -1, and an unknown garment below counts as not untaken.
    EXPECT_EQ(dm->GetGarmentHookNo(QStringLiteral("D2"), QStringLiteral("T1")), -1);
    EXPECT_FALSE(dm->IsGarmentUntaken(kInjection));
}

TEST_P(HelpersDbTest, FreshGeneralSettingsAndTheirDefaults)
{
    EXPECT_EQ(dm->ReadDisType(), 0);
    EXPECT_TRUE(dm->IsHangStepOn()); // no row: on, as the cached nHang
    dm->LoadGeneralSettings();
    EXPECT_EQ(dm->nHang, 1);

    // From here the row is changed behind the module's back and LoadGeneralSettings is not called
    // again. ReadDisType and IsHangStepOn must follow each change, so they read the database on
    // every call.
    db().exec(QStringLiteral("insert into tSys_GeneralSet(nDisType,nHang) values(2,0)"));
    EXPECT_EQ(dm->ReadDisType(), 2);
    EXPECT_FALSE(dm->IsHangStepOn());
    db().exec(QStringLiteral("update tSys_GeneralSet set nHang=1"));
    EXPECT_TRUE(dm->IsHangStepOn());
}

TEST_P(HelpersDbTest, CardAnswers)
{
    EXPECT_FALSE(dm->IsOneKeyPerCard());
    EXPECT_EQ(dm->GetM1KeySuffix(), QStringLiteral("A1B2C3"));
}

// A business day is accepted from 179 days back up to today; a later day or one 180 days back is
// refused and left as stored. With today at 2025-06-15, 2024-12-18 passes and is moved to today,
// while 2024-12-17 does not. Without a row the check passes and adds none.
TEST_P(HelpersDbTest, CheckClockComparesTheLastBusinessDayWithToday)
{
    const QDate today(2025, 6, 15);
    const auto day = [](QDate d, QTime t = QTime(0, 0)) { return QDateTime(d, t); };
    struct Case {
        const char* name;
        QDateTime stored; // invalid: no row for this POS
        bool expected;
        QDateTime storedAfter;
    } cases[] = {
        {"no row", QDateTime(), true, QDateTime()},
        {"today", day(today), true, day(today)},
        {"today with a time", day(today, QTime(9, 30)), true, day(today, QTime(9, 30))},
        {"tomorrow", day(today.addDays(1)), false, day(today.addDays(1))},
        {"179 days ago", day(today.addDays(-179), QTime(8, 0)), true, day(today)},
        {"180 days ago", day(today.addDays(-180)), false, day(today.addDays(-180))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one shop and one list of messages, so both are emptied each time.
        // Otherwise the refusal of the tomorrow case would still be found in the accepted case of
        // 179 days.
        db().exec(QStringLiteral("delete from tSal_MoneyBox"));
        dialogs.messages.clear();
        // Another POS's row does not count.
        setMoneyBoxDay(4, day(today.addDays(5)));
        if (c.stored.isValid())
            setMoneyBoxDay(3, c.stored);
        // The time of day is not midnight, so the case of 179 days also shows that the stored day
        // becomes 2025-06-15 00:00 and not the present moment.
        Clock::setFixedNow(day(today, QTime(10, 15)));

        EXPECT_EQ(dm->CheckClock(), c.expected);
        EXPECT_EQ(dialogs.shown(kClockRefused), !c.expected);
        EXPECT_EQ(storedDay(3), c.storedAfter);
        EXPECT_EQ(storedDay(4), day(today.addDays(5)));
        EXPECT_FALSE(dm->adoCnn.inTransaction());
    }
}

class HelpersDrawerTest : public HelpersDbTest {
protected:
    void SetUp() override
    {
        HelpersDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        addOperator(QStringLiteral("001"), QStringLiteral("张三"), QStringLiteral("Abc123"));
        dm->OperatorID = QStringLiteral("001");
        dmDatabase = dm.get(); // the password dialog asks the program's data module
        // DrawerPort is a global, so its value is kept for TearDown. LPT2 is only a name here; the
        // Ports section written below maps it to the device path the tests expect.
        savedPort = DrawerPort;
        DrawerPort = QStringLiteral("LPT2");
        TIniFile(shop().folder() + QStringLiteral("/poscfg.ini")).WriteString("Ports", "LPT2", "/dev/usb/lp7");
    }
    void TearDown() override
    {
        DrawerPort = savedPort;
        // The global must not go on pointing at this test's module once the fixture has disposed
        // of it, so it is cleared before the base TearDown.
        dmDatabase = nullptr;
        HelpersDbTest::TearDown();
    }
    // The clerk types this password and presses OK (a wrong one keeps the
    // dialog open, so it ends rejected), or cancels.
    void answer(const QString* password)
    {
        // The lambda keeps the pointer and not the text, so the string must live until the dialog
        // has run; the tests pass named locals for that reason. A null pointer stands for
        // cancelling, and any other kind of dialog is rejected as well.
        dialogs.modalHandlers.push_back([password](QDialog& form) {
            auto* psw = dynamic_cast<TfrmCheckPsw*>(&form);
            if (!psw || !password)
                return int(QDialog::Rejected);
            psw->edtPsw->setText(*password);
            psw->acOK->trigger();
            return psw->result();
        });
    }

    drawer::CaptureDrawer capture;
    QString savedPort;
};

TEST_P(HelpersDrawerTest, RightPasswordKicksTheConfiguredDevice)
{
    const QString right = QStringLiteral("Abc123");
    answer(&right);
    dm->OpenCashDrawer();
    ASSERT_EQ(dialogs.modalForms.size(), 1u);
    EXPECT_EQ(dialogs.modalForms[0], QStringLiteral("TfrmCheckPsw"));
    // Exactly one write is expected, on the path behind LPT2: neither the port name itself nor a
    // second pulse may reach the drawer.
    ASSERT_EQ(capture.writes.size(), 1u);
    EXPECT_EQ(capture.writes[0].device, QStringLiteral("/dev/usb/lp7"));
    EXPECT_EQ(capture.writes[0].bytes, drawer::pulseBytes());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_P(HelpersDrawerTest, WrongPasswordOrCancelOpensNothing)
{
    const QString wrong = QStringLiteral("abc123");
    answer(&wrong);
    dm->OpenCashDrawer();
    EXPECT_TRUE(capture.writes.empty());
    EXPECT_EQ(dialogs.texts(), std::vector<QString>{QStringLiteral("密码错误")});

    // The message about the wrong password would otherwise still be in the list and hide that
    // cancelling shows nothing.
    dialogs.messages.clear();
    answer(nullptr);
    dm->OpenCashDrawer();
    EXPECT_TRUE(capture.writes.empty());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_P(HelpersDrawerTest, FailedPulseIsShownAndGoesNoFurther)
{
    capture.failWith = QStringLiteral("/dev/usb/lp7: No such device");
    const QString right = QStringLiteral("Abc123");
    answer(&right);
    // The device error has to be turned into a message inside OpenCashDrawer; its text appears in
    // the middle of the message, unchanged.
    EXPECT_NO_THROW(dm->OpenCashDrawer());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("数据发送失败！/dev/usb/lp7: No such device\n"
                                                       "打印机可能没有打开电源！"));
    EXPECT_EQ(dialogs.messages[0].icon, ui::Icon::Critical);
}

RUN_ON_BOTH_ENGINES(HelpersDbTest);
// The drawer tests form a suite of their own despite the shared base class, so they need their own
// line to run.
RUN_ON_BOTH_ENGINES(HelpersDrawerTest);

} // namespace
