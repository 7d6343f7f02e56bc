// The upload program against the real centre: its settings file, the timed
// cycle with its log (also on a refused centre, a missing shop file or an
// empty shop number), the settings dialog, the manual base-data download and
// upload, the autostart entry, a counter saving orders in another process
// while the cycles run, and the windows with the program's own boxes.

#include "tests/support/NotAShopFiles.h"
#include "tests/upload/ostrine_fixture.h"
#include "upload/uAutostart.h"
#include "upload/uDatabase.h"
#include "upload/uOtherDataProc.h"
#include "upload/uRunLog.h"
#include "upload/uServerTest.h"
#include "upload/uSingleInstance.h"
#include "upload/uUpload.h"

#include "exchange/uSystCst_CardExchange1.h"
#include "exchange/uSystSal_Clothes1.h"
#include "exchange/uSystSal_RecMast1.h"
#include "platform/ini/IniFile.h"
#include "platform/secret/Secret.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>

using namespace ostrine;
using ostrinetest::OstrineFolderTest;

namespace {

// Gives an empty string when the file cannot be opened, so a missing file shows up as text that is
// not found.
QString readAll(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(OstrineConfig, KeepsOtherKeysProtectsThePasswordAndReadsDefaults)
{
    QTemporaryDir dir;
    TConfig config(dir.path());
    TConfigRec empty;
    // Nothing has been written to the folder yet, so these values are the built-in defaults.
    config.ReadConfig(empty);
    EXPECT_EQ(config.ReadInterval(), 10);
    EXPECT_EQ(empty.LabelH, 30);
    EXPECT_EQ(empty.LabelE, 260);

    TIniFile ini(config.FileName());
    // These keys are written past TConfig, as someone editing the file by hand would do, to see
    // what a later read and write make of them.
    ini.WriteString("Pos", "URL", "http://shop");
    ini.WriteString("Pos", "ShopNo", "0007");
    ini.WriteString("CENTER", "Password", "plain-by-hand");
    TConfigRec rec;
    config.ReadConfig(rec);
    EXPECT_EQ(rec.CenterPassword, QStringLiteral("plain-by-hand"));
    // A password written by hand is stored protected once read, owner only.
    EXPECT_FALSE(readAll(config.FileName()).contains(QStringLiteral("plain-by-hand")));
    const QFile::Permissions mode = QFile::permissions(config.FileName());
    EXPECT_TRUE(mode.testFlag(QFile::ReadOwner));
    EXPECT_FALSE(mode & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
    rec.CenterPassword = QStringLiteral("S3cret-centre");
    rec.ShopNo = QStringLiteral("9999");
    ASSERT_TRUE(config.WriteConfig(rec));
    // Zero is a value of its own: the last expectation reads back 0, not the default of 10.
    ASSERT_TRUE(config.WriteInterval(0));

    const QString text = readAll(config.FileName());
    // The record now holds shop number 9999 and label sizes, yet the file must keep 0007 and gain
    // no label keys. Only what WriteConfig() is meant to store may change.
    EXPECT_FALSE(text.contains(QStringLiteral("S3cret-centre")));
    EXPECT_TRUE(text.contains(QStringLiteral("URL=http://shop")));
    EXPECT_TRUE(text.contains(QStringLiteral("ShopNo=0007"))) << "never written";
    EXPECT_FALSE(text.contains(QStringLiteral("LabelH"))) << "read, not written";
    TConfigRec back;
    config.ReadConfig(back);
    EXPECT_EQ(back.CenterPassword, QStringLiteral("S3cret-centre"));
    EXPECT_EQ(config.ReadInterval(), 0);
}

// A start that stops at its first box (here: no shop file) has already
// stored a centre password written by hand protected, owner only.
TEST(OstrineConfig, AHandWrittenPasswordIsProtectedBeforeTheStartCanStop)
{
    // Stands in for the real dialogs and takes a snapshot of the settings file at the moment the
    // first box appears. Looking at the file afterwards would not show whether the password was
    // protected before the box or after it.
    struct FirstBox final : ui::DialogSeam {
        QString config, text, content; // the file, and the first box's text and the file as it was then
        QFile::Permissions mode;
        ui::Answer message(QWidget*, const QString&, const QString& shown, ui::Buttons, ui::Icon) override
        {
            // The empty text doubles as the mark that no box has been seen, so later boxes are
            // answered but do not overwrite the snapshot.
            if (text.isEmpty()) {
                text = shown;
                mode = QFile::permissions(config);
                content = readAll(config);
            }
            return ui::Answer::Ok;
        }
        int execModal(QDialog&) override { return QDialog::Rejected; }
        QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
        QString openFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    } box;
    QTemporaryDir dir, autostart;
    // Created before the password is written, so the protection seen in the snapshot must come
    // from what happens after this, when the window is built.
    TdmDatabase dm(dir.path());
    box.config = TConfig(dir.path()).FileName();
    TIniFile(box.config).WriteString("CENTER", "Password", "plain-by-hand");
    // Read permission for others is added on purpose; the check on the recorded mode then shows
    // that the program took it away.
    ASSERT_TRUE(QFile::setPermissions(box.config, QFile::permissions(box.config) | QFile::ReadOther));
    ui::installDialogs(&box);
    {
        // The window lives in a block of its own, so it is gone before the dialog seam it uses is
        // taken out.
        TfrmUpload window(dm, autostart.path());
    }
    ui::installDialogs(nullptr);
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("找不到门店数据库"))) << box.text.toStdString();
    EXPECT_FALSE(box.content.contains(QStringLiteral("plain-by-hand"))) << box.content.toStdString();
    EXPECT_FALSE(box.mode & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
    TConfigRec rec;
    TConfig(dir.path()).ReadConfig(rec);
    EXPECT_EQ(rec.CenterPassword, QStringLiteral("plain-by-hand"));
}

TEST(OstrineAutostart, WrittenOnceKeptAsItIsAndTurnedOffForGood)
{
    QTemporaryDir dir;
    TAutostart a(dir.path());
    EXPECT_FALSE(a.IsOn());
    ASSERT_TRUE(a.EnsureEntry("/opt/shop/ostrine", "/srv/shop \"one\""));
    EXPECT_TRUE(a.IsOn());
    // Quotes in the folder name are escaped twice, once for the quoted Exec argument and once for
    // the desktop file's string value. In the file each inner quote is therefore preceded by two
    // backslashes.
    EXPECT_TRUE(readAll(a.FileName())
                    .contains(QStringLiteral("Exec=\"/opt/shop/ostrine\" --folder \"/srv/shop \\\\\"one\\\\\"\"")))
        << readAll(a.FileName()).toStdString();
    ASSERT_TRUE(a.EnsureEntry("/elsewhere/ostrine", "/x"));
    EXPECT_TRUE(readAll(a.FileName()).contains(QStringLiteral("/opt/shop/ostrine"))) << "an entry that is there stays";
    // SetOn() rewrites an entry that is there, unlike EnsureEntry(). A percent sign starts a field
    // code in an Exec line, so 100%f has to be stored as 100%%f.
    ASSERT_TRUE(a.SetOn(true, "/opt/shop/ostrine", "/srv/shop 100%f"));
    EXPECT_TRUE(readAll(a.FileName()).contains(QStringLiteral("--folder \"/srv/shop 100%%f\"")))
        << readAll(a.FileName()).toStdString();
    // Turning the entry off must leave a trace: the EnsureEntry() that follows succeeds but does
    // not turn it on again.
    ASSERT_TRUE(a.SetOn(false, "/opt/shop/ostrine", "/srv/shop"));
    ASSERT_TRUE(a.EnsureEntry("/opt/shop/ostrine", "/srv/shop"));
    EXPECT_FALSE(a.IsOn());
}

// Adds the program's data module and main window to the prepared folder. SetUp() creates only the
// data module, so a test can change the shop or the settings before open() builds the window.
class Ostrine : public OstrineFolderTest {
protected:
    void SetUp() override
    {
        OstrineFolderTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        dm = std::make_unique<TdmDatabase>(folder);
    }
    void TearDown() override
    {
        // The window holds on to the data module and has to go first.
        window.reset();
        dm.reset();
    }
    TfrmUpload& open()
    {
        // The window is given an autostart folder of its own, so a test does not touch the user's
        // real autostart entries.
        window = std::make_unique<TfrmUpload>(*dm, autostartDir.path());
        window->show();
        return *window;
    }
    // Unsent orders of the shop, each with a garment.
    void sell(int orders, int seed = 20)
    {
        // Uses the seeds from seed to seed + orders - 1. A test that sells twice passes another
        // seed the second time, as in 20 to 23 and then 40, to keep the new rows apart from the
        // old ones.
        auto c = openShop();
        for (int i = 0; i < orders; ++i) {
            auto m = exchangetest::filled(exchange::TtSal_RecMast::Definition(), seed + i);
            m.nUpLoad = 0;
            exchangetest::insertShopRow(*c, exchange::TtSal_RecMast::Definition(), m);
            auto g = exchangetest::filled(exchange::TtSal_Clothes::Definition(), seed + i);
            // The garment takes the order's number, which ties the two rows together; both are set
            // to unsent so that a cycle picks them up.
            g.sDocNo = m.sDocNo;
            g.nUpLoad = 0;
            exchangetest::insertShopRow(*c, exchange::TtSal_Clothes::Definition(), g);
        }
    }
    int atCentre(const char* table)
    {
        // Counts the rows of the whole table at the centre, without filtering by shop.
        return centre->admin().scalar(QStringLiteral("select count(*) from ") + QLatin1String(table)).toInt();
    }
    // Like logFile(), this needs the window, so open() must have been called before.
    QString memo() const { return window->Memo1->toPlainText(); }
    QString logFile() const { return readAll(window->RunLog().FileName()); }

    std::unique_ptr<TdmDatabase> dm;
    std::unique_ptr<TfrmUpload> window;
};

TEST_F(Ostrine, StartRunsACycleThatUploadsRefreshesTheBlacklistAndLogs)
{
    sell(4);
    // One card is on the centre's blacklist and the other on its list of released cards. The shop
    // starts with the opposite state for both, valid 1 and 0, so each must flip during the cycle.
    centre->admin().exec("insert into tCst_CardHanged(sCardNo,sShopNo,nType,nUpLoad) values('HC1','',0,1)");
    centre->admin().exec("insert into tUnHanged(nID,sCardNo) values(1,'UC1')");
    {
        auto c = openShop();
        c->exec("insert into tCst_Card(sCardNo,nValid,nUpLoad) values('HC1',1,1),('UC1',0,1)");
    }
    TfrmUpload& w = open();
    EXPECT_EQ(w.StatusPanel0->text(), QStringLiteral("店号:0001"));
    EXPECT_FALSE(w.Timer1->isActive());
    // The first cycle runs inside the click, which is why the results can be checked right after
    // it without waiting.
    w.sbStart->click();
    EXPECT_TRUE(w.Timer1->isActive());
    // The period in the settings is in minutes and the timer counts milliseconds: 10 minutes make
    // 600000.
    EXPECT_EQ(w.Timer1->interval(), 10 * 60000);
    EXPECT_TRUE(w.sbStart->isChecked());
    EXPECT_FALSE(w.Busy());
    EXPECT_EQ(atCentre("tSal_RecMast"), 4);
    EXPECT_EQ(atCentre("tSal_Clothes"), 4);
    EXPECT_TRUE(memo().contains(QStringLiteral("上传完毕"))) << memo().toStdString();
    // The rows sent, per table.
    EXPECT_TRUE(memo().contains(QStringLiteral("上传单据主档：4 条"))) << memo().toStdString();
    EXPECT_TRUE(memo().contains(QStringLiteral("上传收衣记录：4 条")));
    EXPECT_TRUE(memo().contains(QStringLiteral("下载黑名单...")));
    EXPECT_FALSE(memo().contains(QStringLiteral("上传附加服务..."))) << "extras are not sent by this program";
    EXPECT_TRUE(logFile().contains(QStringLiteral("开始上传")));
    EXPECT_TRUE(logFile().contains(QStringLiteral("上传完毕")));
    auto c = openShop();
    EXPECT_EQ(c->scalar("select nValid from tCst_Card where sCardNo='HC1'").toInt(), 0);
    EXPECT_EQ(c->scalar("select nValid from tCst_Card where sCardNo='UC1'").toInt(), 1);
    EXPECT_TRUE(dialogs().messages.empty()) << dialogs().texts().size();

    // Stopped: a timer event does nothing.
    w.sbStop->click();
    // A fifth order is waiting, so a count that stays at 4 shows that the stopped program really
    // sent nothing.
    sell(1, 40);
    w.Timer1Timer();
    EXPECT_EQ(atCentre("tSal_RecMast"), 4);
}

// A row the centre refuses stays unsent for the next cycle, and the cycle
// says in the window and in the run log how many rows the centre refused and
// why; the other rows go in.
TEST_F(Ostrine, RowsTheCentreRefusesAreCountedWithTheirReasons)
{
    sell(2);
    {
        const auto& d = exchange::TtCst_CardExchange::Definition();
        auto x = exchangetest::filled(d, 5);
        x.sExchID = QStringLiteral("X77");
        // This card transaction type is the one the centre turns down; the expected message names
        // both the row and the value.
        x.nFlag = 77;
        x.nUpLoad = 0;
        // The temporary connection is closed at the end of this statement, before the window opens
        // the same shop.
        exchangetest::insertShopRow(*openShop(), d, x);
    }
    TfrmUpload& w = open();
    w.sbStart->click();
    const QString told = QStringLiteral("本次中心拒收1行：会员卡交易记录X77：卡交易类型77不是门店记的卡交易类型");
    EXPECT_TRUE(memo().contains(told)) << memo().toStdString();
    EXPECT_TRUE(logFile().contains(told)) << logFile().toStdString();
    EXPECT_TRUE(memo().contains(QStringLiteral("上传完毕")));
    EXPECT_EQ(atCentre("tSal_RecMast"), 2);
    // The refused row keeps its unsent mark, so the next cycle will offer it again.
    EXPECT_EQ(openShop()->scalar("select nUpLoad from tCst_CardExchange where sExchID = 'X77'").toInt(), 0);
    EXPECT_TRUE(dialogs().messages.empty());
}

// Unattended failures go into the log (never into a box), and the next
// timer event tries again.
TEST_F(Ostrine, RefusedCentreMissingShopFileAndEmptyShopNumberAreLogged)
{
    sell(1);
    // Written after SetUp() built the data module, so the password must be read from the file
    // later than that for the refusal to appear.
    writeCentreSettings(QStringLiteral("Wr0ng-Pass-31"));
    TfrmUpload& w = open();
    w.sbStart->click();
    EXPECT_TRUE(memo().endsWith(QStringLiteral("连接失败"))) << memo().toStdString();
    EXPECT_TRUE(logFile().contains(QStringLiteral("中心用户名或密码错误"))) << logFile().toStdString();
    // The reason for the refusal is logged, but the password that was tried must not be.
    EXPECT_FALSE(logFile().contains(QStringLiteral("Wr0ng-Pass-31")));
    EXPECT_TRUE(w.sbOther->isEnabled());
    EXPECT_FALSE(w.Busy());
    EXPECT_TRUE(dialogs().messages.empty());

    writeCentreSettings(env.shops[0].password);
    openShop()->exec("delete from tBas_Corporation");
    // The number is also held in memory, so deleting the row alone would leave the program with
    // its old shop number.
    dm->ShopNo.clear();
    w.Timer1Timer();
    EXPECT_TRUE(memo().contains(QStringLiteral("店号为空"))) << memo().toStdString();
    EXPECT_EQ(atCentre("tSal_RecMast"), 0);

    // Closed before the rename, so the next cycle has to look for the file by its path and finds
    // it missing.
    dm->adoCnn.close();
    QFile::rename(folder + "data.db", folder + "moved.db");
    w.Timer1Timer();
    EXPECT_TRUE(logFile().contains(QStringLiteral("找不到门店数据库"))) << logFile().toStdString();
    EXPECT_TRUE(dialogs().messages.empty());
    // None of the three failures may stop the timer, or an unattended program would not recover.
    EXPECT_TRUE(w.Timer1->isActive());
}

// Another program's file, or none of this system, in the place of the shop
// file: the start says why, in the counter's words, and so does the log; the
// file is left as it was (not switched to WAL, nothing made beside it).
TEST(OstrineShopCheck, AFileThatIsNotAShopIsRefusedAndLeftAsItWas)
{
    testsupport::expectEachRefusedAndLeftAsItWas([](const testsupport::NotAShopFile& c, const QString& folder) {
        QTemporaryDir autostart;
        testsupport::ScriptedDialogs dialogs;
        TdmDatabase dm(folder);
        TfrmUpload w(dm, autostart.path());
        // Exactly one box is expected from building the window. A failed assertion here leaves
        // only this lambda, that is, the current case.
        ASSERT_EQ(dialogs.messages.size(), 1u) << dialogs.joined();
        const QString said = QString::fromUtf8(c.said);
        EXPECT_TRUE(dialogs.messages[0].text.contains(said)) << dialogs.messages[0].text.toStdString();
        EXPECT_TRUE(readAll(w.RunLog().FileName()).contains(said));
        EXPECT_FALSE(dm.adoCnn.isOpen());
        w.Timer1Timer(); // a cycle tries again, and refuses again
        EXPECT_FALSE(dm.adoCnn.isOpen());
    });
}

// A settings save keeps a started program started, with the new period.
TEST_F(Ostrine, SettingsSaveKeepsTheTimerOfAStartedProgram)
{
    TfrmUpload& w = open();
    w.sbStart->click();
    // The handler takes the place of the dialog's modal loop: it works the controls as a user
    // would and returns the dialog's result. It is queued before the settings are opened.
    dialogs().modalHandlers.push_back([](QDialog& d) {
        auto& f = static_cast<TfrmServerTest&>(d);
        EXPECT_TRUE(f.edtPsw2->text().isEmpty()) << "the password is never shown";
        f.edtPsw2->setText(QStringLiteral("Wr0ng-Pass-31"));
        f.BitBtn1->click(); // 测试连接: the reason in Chinese
        // The wrong password is used for the connection test only. The box is emptied before
        // saving, which must leave the stored password alone.
        f.edtPsw2->clear();
        f.edtMinute->setText(QStringLiteral("x"));
        // This save is refused because of the letter in the period, and the dialog stays usable
        // for the second attempt.
        f.BitBtn2->click();
        f.edtMinute->setText(QStringLiteral("3"));
        f.BitBtn2->click();
        return f.result();
    });
    w.sbSetClick();
    // Two boxes are expected, one for the failed connection test and one for the bad period; the
    // save that works shows none.
    ASSERT_EQ(dialogs().texts().size(), 2u);
    EXPECT_TRUE(dialogs().texts()[0].startsWith(QStringLiteral("中心数据库连接失败\n原因：中心用户名或密码错误。")))
        << dialogs().texts()[0].toStdString();
    EXPECT_FALSE(dialogs().texts()[0].contains(QStringLiteral("Wr0ng-Pass-31")));
    EXPECT_EQ(dialogs().texts()[1], QStringLiteral("上传周期输入错误"));
    EXPECT_TRUE(w.Timer1->isActive());
    EXPECT_EQ(w.Timer1->interval(), 3 * 60000);
    TConfigRec rec;
    TConfig(folder).ReadConfig(rec);
    EXPECT_EQ(rec.CenterPassword, env.shops[0].password) << "an empty box keeps the saved password";
}

TEST_F(Ostrine, ManualBaseDataDownloadReplacesBaseDataOperatorsAndRightsButNeverWithNothing)
{
    centre->admin().exec("insert into tBas_Service(sServiceNo,sServiceName) values('99','中心服务')");
    // The second employee belongs to shop 0002 and must not arrive here, so a single operator is
    // expected below.
    centre->admin().exec("insert into tShop_Employee(sEmployeeID,sEmployeeName,nRoleID,sPsw,sShopNo) "
                         "values('201','本店员工',1,'pw201','0001'),('301','别店员工',1,'x','0002')");
    centre->admin().exec("insert into tGroupRight1(fGroupID,fFunctionID,fRun) values(1,5011,1)");
    centre->admin().exec("insert into tCst_CardType(nTypeNo,sTypeName,nType,nDateType) values(7,'金卡',2,1)");
    TfrmUpload& w = open();
    dialogs().modalHandlers.push_back([](QDialog& d) {
        static_cast<TfrmOtherDataProc&>(d).Button1->click();
        return d.result();
    });
    w.sbOther->click();
    auto c = openShop();
    EXPECT_EQ(c->scalar("select count(*) from tBas_Service").toInt(), 1);
    EXPECT_EQ(c->scalar("select count(*) from tSys_Operator").toInt(), 1);
    const QString psw = c->scalar("select sPsw from tSys_Operator where sEmployeeID='201'").toString();
    // The centre holds the password as plain text, so the shop's copy is checked against it with
    // VerifyPassword() and not by comparing strings.
    EXPECT_TRUE(secret::VerifyPassword(psw, QStringLiteral("pw201"))) << "stored as its hash";
    EXPECT_EQ(c->scalar("select count(*) from tGroupRight").toInt(), 1);
    EXPECT_EQ(c->scalar("select nType || '/' || nDateType from tCst_CardType where nTypeNo = 7").toString(),
              QStringLiteral("2/1"))
        << "the card types come with their medium and date type";
    EXPECT_TRUE(logFile().contains(QStringLiteral("下载完毕")));
    EXPECT_TRUE(w.Started()) << "the manual run ends started";

    // The centre without operators or rights leaves the shop's.
    centre->admin().exec("delete from tShop_Employee");
    centre->admin().exec("delete from tGroupRight1");
    dialogs().modalHandlers.push_back([](QDialog& d) {
        static_cast<TfrmOtherDataProc&>(d).Button1->click();
        return d.result();
    });
    w.sbOther->click();
    EXPECT_EQ(c->scalar("select count(*) from tSys_Operator").toInt(), 1);
    EXPECT_EQ(c->scalar("select count(*) from tGroupRight").toInt(), 1);
}

TEST_F(Ostrine, ManualDateRangeUploadIsForThatRunOnly)
{
    sell(2);
    TfrmUpload& w = open();
    dialogs().modalHandlers.push_back([](QDialog& d) {
        auto& f = static_cast<TfrmOtherDataProc&>(d);
        f.rb3->setChecked(true);
        EXPECT_TRUE(f.dtpStart->isEnabled());
        // A range long past, used to see that the choice ends with this run.
        f.dtpStart->setDate(QDate(2000, 1, 1));
        f.dtpEnd->setDate(QDate(2000, 1, 2));
        f.btnSave->click();
        return f.result();
    });
    w.sbOther->click();
    // The mode is back to unsent rows after the manual run, so later cycles are not held to the
    // two days chosen in the dialog.
    EXPECT_EQ(w.UploadMode.mode, exchange::UploadMode::Unsent);
    EXPECT_EQ(atCentre("tSal_RecMast"), 2) << "the cycle after the manual run sent the unsent rows";
    // A QProgressBar whose minimum and maximum are both 0 shows a moving busy bar, so the maximum
    // must not be left at 0 once the work is over.
    EXPECT_GT(w.pb1->maximum(), 0) << "the centre took no card off the blacklist: the idle window shows no busy bar";
}

// "设置" clicked while a cycle runs opens the settings once the cycle is over.
TEST_F(Ostrine, SettingsClickedDuringACycleOpenAfterIt)
{
    sell(2);
    TfrmUpload& w = open();
    w.sbStart->click();
    // Two more orders give the next cycle something to send: 2 from the first cycle and 2 from
    // this one make the 4 that the handler checks.
    sell(2, 40);
    int opened = 0;
    bool cycleDone = false;
    dialogs().modalHandlers.push_back([&](QDialog& d) {
        ++opened;
        // Evaluated when the dialog opens, so it records whether the cycle was over by then.
        cycleDone = !w.Busy() && atCentre("tSal_RecMast") == 4;
        d.reject();
        return d.result();
    });
    QTimer::singleShot(0, w.sbSet, &QToolButton::click); // taken by the cycle's event pump
    w.Timer1Timer();
    // The cycle has returned but the dialog has not opened yet; opening it is left to the event
    // loop, which runs in the next line.
    EXPECT_EQ(opened, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(cycleDone);
}

// One upload program per folder: a second start asks the first one to show
// its window; another folder has its own.
TEST(OstrineSingleInstance, SecondStartOnAFolderBringsTheFirstForward)
{
    QTemporaryDir locks;
    TSingleInstance first(QStringLiteral("/srv/shop"), locks.path());
    ASSERT_TRUE(first.Claim());
    int asked = 0;
    QObject::connect(&first, &TSingleInstance::ShowAsked, [&] { ++asked; });
    {
        // The trailing slash is the point here: both spellings mean the same folder and must lead
        // to the same claim.
        TSingleInstance second(QStringLiteral("/srv/shop/"), locks.path());
        EXPECT_FALSE(second.Claim());
    }
    // The request reaches the first instance through the event loop, so events are processed in
    // steps of 10 ms, for about a second at the longest.
    for (int i = 0; i < 100 && asked == 0; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    EXPECT_EQ(asked, 1);
    TSingleInstance other(QStringLiteral("/srv/other"), locks.path());
    EXPECT_TRUE(other.Claim());
}

// The counter (another process) saves orders and changes earlier ones in the
// shop file while cycles run: in the end every order is at the centre once,
// in its last version, and marked sent.
TEST_F(Ostrine, CounterWritingInAnotherProcessLosesNothing)
{
    TfrmUpload& w = open();
    QProcess counter;
    // The process saves orders 1 to 150 with a pause of 15 ms after each, which stretches the
    // writing over more than two seconds and lets several cycles fall in between.
    counter.start(QStringLiteral(COUNTER_WRITER), {folder + "data.db", "1", "150"});
    ASSERT_TRUE(counter.waitForStarted());
    w.sbStart->click();
    int cycles = 1;
    while (counter.state() != QProcess::NotRunning) {
        w.Timer1Timer();
        ++cycles;
        // Waits up to 50 ms between cycles and also lets QProcess notice the exit; the loop ends
        // on that state.
        counter.waitForFinished(50);
    }
    ASSERT_EQ(counter.exitCode(), 0) << counter.readAllStandardError().toStdString();
    // One more cycle after the process has ended, for what it saved after the last cycle in the
    // loop had read its rows.
    w.Timer1Timer();
    EXPECT_GE(cycles, 2);

    auto c = openShop();
    // An order changed after it was read for sending must not be marked as sent on the strength of
    // the older version. If it were, this count could still be 0, but the v2 count below would
    // fall short.
    EXPECT_EQ(c->scalar("select count(*) from tSal_RecMast where nUpLoad <> 1").toInt(), 0);
    EXPECT_EQ(c->scalar("select count(*) from tSal_Clothes where nUpLoad <> 1").toInt(), 0);
    EXPECT_EQ(atCentre("tSal_RecMast"), 150);
    EXPECT_EQ(atCentre("tSal_Clothes"), 150);
    // Each order is changed when the next one is saved, so 149 of the 150 end as v2 and the last
    // one stays v1.
    EXPECT_EQ(centre->admin().scalar("select count(*) from tSal_RecMast where sMemo = 'v2'").toInt(), 149);
}

class OstrineReal : public Ostrine {
protected:
    void SetUp() override
    {
        Ostrine::SetUp();
        // From here on dialogs() must not be called, because it dereferences the scripted object
        // that has just been removed.
        scripted.reset(); // the program's own boxes
    }
};

// With the program's own boxes: the quit question answered No keeps the
// program, the settings dialog's complaint and the base-data question leave
// their dialogs open.
TEST_F(OstrineReal, BoxesLeaveTheirWindowsOpen)
{
    TfrmUpload& w = open();
    QStringList shown;
    QMessageBox::StandardButton answer = QMessageBox::No;
    // A message box blocks its caller but runs an event loop of its own, in which this timer still
    // fires. That is how a box can be answered from the same thread.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown << box->text();
            // A box that offers No gets that answer; one without it, such as a plain complaint, is
            // simply accepted.
            if (box->button(answer))
                box->button(answer)->click();
            else
                box->accept();
        }
    });
    closer.start(20);
    w.NCloseClick();
    EXPECT_TRUE(w.isVisible());

    TfrmServerTest settings(*dm, autostartDir.path(), &w);
    // Shown without a modal loop, so the test goes on and the active modal widget the timer finds
    // is the message box.
    settings.show();
    settings.edtMinute->setText(QStringLiteral("十"));
    settings.BitBtn2->click();
    EXPECT_TRUE(settings.isVisible());

    TfrmOtherDataProc other(&w);
    other.show();
    other.Button1->click();
    EXPECT_TRUE(other.isVisible());
    // Answering No must leave no action chosen, or the caller would start the download anyway.
    EXPECT_EQ(other.Action, 0);
    closer.stop();
    // Comparing the whole list checks the order of the boxes as well, and that each was shown
    // once.
    EXPECT_EQ(shown, QStringList({"请确认是否退出!", "上传周期输入错误", "是否覆盖基础资料"}));
}

} // namespace
