// SMS: the two web services against a loopback double (bodies byte-exact for
// a Chinese text, their answers, errors, empty and slow answers), the SMS
// library through a double library, the notice switches and the channel
// choice, the kept password, the bulk window's counts, and the daily
// reminder lists on 28 December.

#include "tests/counter/sms/HttpServerDouble.h"
#include "tests/support/EventsUntil.h"
#include "tests/support/DataModuleFixture.h"
#include "tests/support/HandledWhileRunning.h"
#include "tests/support/FixedClock.h"
#include "tests/support/MessageBoxCloser.h"
#include "tests/support/ScriptedDialogs.h"

#include "counter/core/uBirthdayFill.h"
#include "counter/core/uFormRegistry.h"
#include "counter/core/uInstallSettings.h"
#include "counter/core/uSysConfig.h"
#include "counter/sms/uCostSend.h"
#include "counter/sms/uDayRemind.h"
#include "counter/sms/uSmsForms.h"
#include "counter/sms/uSmsGateway.h"
#include "counter/sms/uSmsSend.h"
#include "counter/sms/usmsSet.h"
#include "platform/ini/IniFile.h"
#include "platform/text/Gbk.h"

#include <QCoreApplication>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLibrary>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTableView>
#include <QTimer>

using testsupport::HttpServerDouble;

namespace {

const QString kText = QStringLiteral("余额20.00元 谢谢");
// Both bodies put a greeting before the text and the 【洁净】 of MsgLast behind it, so the test sees
// what the sender adds. Here the characters are escaped as GBK bytes, 余 being %D3%E0, and pwd
// holds 32 hexadecimal digits instead of the password.
const QByteArray kSecondBody =
    "sn=shop01&pwd=D13F0DF7CD0F9FB1CA8B920B446D32D4&mobile=13800000000&content=%D7%F0%BE%B4%B5%C4%BF%CD%BB%A7%3A%D3%"
    "E0%B6%EE20%2E00%D4%AA+%D0%BB%D0%BB%A1%BE%BD%E0%BE%BB%A1%BF&ext=&stime=&rrid=";
// The same content escaped as UTF-8 bytes, 余 being %E4%BD%99. This service gets the password
// itself, form-encoded: pw 9 becomes pw+9.
const QByteArray kFirstBody =
    "sname=shop01&spwd=pw+9&scorpid=&sprdid=1012812&sdst=13800000000&smsg=%E5%B0%8A%E6%95%AC%E7%9A%84%E5%AE%A2%E6%"
    "88%B7%3A%E4%BD%99%E9%A2%9D20%2E00%E5%85%83+%E8%B0%A2%E8%B0%A2%E3%80%90%E6%B4%81%E5%87%80%E3%80%91";

// Puts the value on the second line, after the XML declaration and a line break. The layout
// matters: the cases below expect the single line OK to be refused as an invalid answer.
QByteArray secondAnswer(const char* value)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<string xmlns=\"http://tempuri.org/\">") + value +
           "</string>";
}

// Settings for one channel: 0 is the library, 1 the service at /webservice.asmx, 2 the one at
// /submitdata. Both service addresses get the same url, so the path of a request shows which
// channel was taken.
TSmsSettings settings(int channel, const QString& url)
{
    TSmsSettings s;
    s.MsgIndex = channel;
    s.MsgUser = QStringLiteral("shop01");
    s.Password = QStringLiteral("pw 9");
    s.MsgLast = QStringLiteral("【洁净】");
    s.WebService1 = s.WebService2 = url;
    s.MsgHost = QStringLiteral("sms.example");
    s.MsgSrvID = 42;
    s.Library = QStringLiteral(SMSSDK_DOUBLE_FILE);
    s.TimeoutMs = 2000;
    return s;
}

// The double library's own controls.
struct SmsLibraryDouble {
    // The same file as in the Library setting, so the test and the sender share one loaded copy
    // and the test can steer and read the sender's calls.
    QLibrary lib{QStringLiteral(SMSSDK_DOUBLE_FILE)};
    // SmsDouble_Set also empties the record of calls, so what calls() returns later began here.
    // resolve() loads the library if that has not happened yet.
    void set(int connect, int send, int left)
    {
        reinterpret_cast<void (*)(int, int, int)>(lib.resolve("SmsDouble_Set"))(connect, send, left);
    }
    QString calls()
    {
        return QString::fromLatin1(reinterpret_cast<const char* (*)()>(lib.resolve("SmsDouble_Calls"))());
    }
};

QString gbkHex(const QString& text) { return QString::fromLatin1(gbk::fromUnicode(text).toHex().toUpper()); }

// Runs each case against a server of its own with one scripted answer. The expected request does
// not depend on the answer, so the refused cases check the bytes sent as well.
TEST(SmsGateway, BodiesAreByteExactAndEachAnswerIsJudged)
{
    struct Case {
        const char* name;
        int channel;
        HttpServerDouble::Answer answer;
        TSmsResult::Kind kind;
        QString message;
    };
    // A code without a known text, such as -12, leaves nothing after the colon of the message.
    // Status 500 is refused although its body, the value 1, counts as sent when it comes with
    // status 200.
    const std::vector<Case> cases = {
        {"second: a message id", 1, {200, secondAnswer("2011070512345")}, TSmsResult::Sent, {}},
        {"second: -4", 1, {200, secondAnswer("-4")}, TSmsResult::Refused, QStringLiteral("发送失败:余额不足")},
        {"second: an unknown code", 1, {200, secondAnswer("-12")}, TSmsResult::Refused, QStringLiteral("发送失败:")},
        {"second: empty body", 1, {200, ""}, TSmsResult::Refused, QStringLiteral("发送失败:")},
        {"second: one line", 1, {200, "OK"}, TSmsResult::Refused, QStringLiteral("发送失败:短信服务应答无效")},
        {"second: a page that is no answer",
         1,
         {200, "<html>\r\n<body>busy</body></html>"},
         TSmsResult::Refused,
         QStringLiteral("发送失败:短信服务应答无效")},
        {"second: server error",
         1,
         {500, secondAnswer("1")},
         TSmsResult::Refused,
         QStringLiteral("发送失败:短信服务应答无效")},
        {"first: state 0", 2, {200, "<Result><State>0</State></Result>"}, TSmsResult::Sent, {}},
        {"first: state 2",
         2,
         {200, "<Result><State>2</State></Result>"},
         TSmsResult::Refused,
         QStringLiteral("发送失败:")},
        {"first: empty body", 2, {200, ""}, TSmsResult::Refused, QStringLiteral("发送失败:")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpServerDouble server;
        server.script.push_back(c.answer);
        TSmsSender sender(settings(c.channel, server.url()));
        const TSmsResult r = sender.Send(QStringLiteral("13800000000"), kText);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.message, c.message);
        ASSERT_EQ(server.requests.size(), 1u);
        const auto& q = server.requests[0];
        EXPECT_EQ(q.method, "POST");
        EXPECT_EQ(q.contentType, "application/x-www-form-urlencoded");
        EXPECT_EQ(q.path, c.channel == 1 ? "/webservice.asmx/mt" : "/submitdata/service.asmx/g_Submit");
        EXPECT_EQ(q.body, c.channel == 1 ? kSecondBody : kFirstBody);
    }
}

TEST(SmsGateway, SilentOrMissingServiceIsNeverSent)
{
    HttpServerDouble slow;
    // The answer is due after 1500 ms but the sender gives up at 300, so a good answer that comes
    // too late does not count as sent.
    slow.script.push_back({200, secondAnswer("1"), 1500});
    TSmsSettings s = settings(1, slow.url());
    s.TimeoutMs = 300;
    EXPECT_EQ(TSmsSender(s).Send(QStringLiteral("13800000000"), kText).kind, TSmsResult::Unreachable);

    HttpServerDouble hangsUp;
    hangsUp.script.push_back({200, {}, 0, true});
    EXPECT_FALSE(TSmsSender(settings(2, hangsUp.url())).Send(QStringLiteral("1"), kText).sent());

    // The double is destroyed at the end of the block, which closes its port; the address kept
    // from it then has no server behind it.
    QString closedPort;
    {
        HttpServerDouble gone;
        closedPort = gone.url();
    }
    for (int channel : {1, 2})
        EXPECT_EQ(TSmsSender(settings(channel, closedPort)).Send(QStringLiteral("1"), kText).kind,
                  TSmsResult::Unreachable)
            << channel;
    const TSmsResult unset = TSmsSender(settings(1, QString())).Send(QStringLiteral("1"), kText);
    EXPECT_EQ(unset.message, QStringLiteral("发送失败:未设置短信服务地址"));
}

// This channel adds neither greeting nor signature: the bytes recorded must be exactly the GBK
// form of kText.
TEST(SmsGateway, LibraryChannelSendsTheTextUnchanged)
{
    SmsLibraryDouble lib;
    ASSERT_TRUE(lib.lib.load());
    lib.set(7, 0, 321);
    {
        // The sender has to be gone before the calls are compared, since the expected record ends
        // with its disconnect. One connect serves both calls, and the 7 it returned comes back as
        // the handle in "left 7".
        TSmsSender sender(settings(0, QString()));
        EXPECT_TRUE(sender.Send(QStringLiteral("13800000000"), kText).sent());
        int left = 0;
        QString error;
        ASSERT_TRUE(sender.MessagesLeft(&left, &error));
        EXPECT_EQ(left, 321);
    }
    EXPECT_EQ(lib.calls(), QStringLiteral("connect sms.example 42 shop01 pw 9 100 0\nsend 13800000000 ") +
                               gbkHex(kText) + QStringLiteral("\nleft 7\ndisconnect\n"));

    // A connect result of -1 ends the attempt: the record, emptied by set(), holds no send.
    lib.set(-1, 0, 0);
    const TSmsResult refused = TSmsSender(settings(0, QString())).Send(QStringLiteral("1"), kText);
    EXPECT_EQ(refused.message, QStringLiteral("连接短信服务器失败！"));
    EXPECT_FALSE(lib.calls().contains(QStringLiteral("send")));

    lib.set(7, -3, 0);
    EXPECT_EQ(TSmsSender(settings(0, QString())).Send(QStringLiteral("1"), kText).kind, TSmsResult::Refused);

    TSmsSettings missing = settings(0, QString());
    missing.Library = QStringLiteral("/nonexistent/libsms.so");
    EXPECT_TRUE(
        TSmsSender(missing).Send(QStringLiteral("1"), kText).message.startsWith(QStringLiteral("找不到短信库")));
}

// A code without a text gives an empty string, which is why the unknown codes above end right
// after the colon. The digest is the well-known MD5 value of abc, in upper case.
TEST(SmsGateway, ErrorTextsAndDigest)
{
    EXPECT_EQ(TSmsSender::SmsErrorText(QStringLiteral("-9")), QStringLiteral("序列号状态错误"));
    EXPECT_EQ(TSmsSender::SmsErrorText(QStringLiteral("-1")), QString());
    EXPECT_EQ(TSmsSender::Md5Hex(QStringLiteral("abc")), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
}

TEST(SmsSettings, PasswordIsKeptProtectedAndAnOlderScrambledOneIsRead)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    TSmsSettings s = settings(1, QString());
    ASSERT_TRUE(WriteSmsSettings(folder, s));
    // Read straight from the file, past ReadSmsSettings, to see what is really stored: a value
    // marked enc1: in which the password does not appear as typed.
    const QString stored = TIniFile(folder + QStringLiteral("config.ini"))
                               .ReadString(QStringLiteral("Sms"), QStringLiteral("MsgPsw"), QString());
    EXPECT_TRUE(stored.startsWith(QStringLiteral("enc1:"))) << stored.toStdString();
    EXPECT_FALSE(stored.contains(QStringLiteral("pw 9")));
    EXPECT_EQ(ReadSmsSettings(folder).Password, QStringLiteral("pw 9"));

    TIniFile config(folder + QStringLiteral("config.ini"));
    config.WriteString(QStringLiteral("Sms"), QStringLiteral("MsgPsw"),
                       TdmDatabase::ScrambleText(QStringLiteral("old pw"), QStringLiteral("QK")));
    EXPECT_EQ(ReadSmsSettings(folder).Password, QStringLiteral("old pw"));
    // zz can be read as neither form: the password comes back empty and the flag reports it to the
    // caller.
    bool bad = false;
    config.WriteString(QStringLiteral("Sms"), QStringLiteral("MsgPsw"), QStringLiteral("zz"));
    EXPECT_EQ(ReadSmsSettings(folder, &bad).Password, QString());
    EXPECT_TRUE(bad);
}

// The shop side: notices, the windows and the reminder lists.
class SmsShop : public testsupport::LoggedInShopTest {
protected:
    // Points both services at the loopback server and the library at the double through the
    // install settings file, so the code under test finds them by its usual way of reading
    // settings.
    void SetUp() override
    {
        LoggedInShopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        IsSuperUser = true;
        folder = dm->ProgramFolder();
        TIniFile install(folder + QString::fromLatin1(TInstallSettings::kFileName));
        install.WriteString(QStringLiteral("Sms"), QStringLiteral("WebService1"), server.url());
        install.WriteString(QStringLiteral("Sms"), QStringLiteral("WebService2"), server.url());
        install.WriteString(QStringLiteral("Sms"), QStringLiteral("Library"), QStringLiteral(SMSSDK_DOUBLE_FILE));
        // A service that stays silent fails after 800 ms. The delays scripted below are chosen
        // against this: 600 still gets through, 2000 and 5000 do not.
        install.WriteString(QStringLiteral("Sms"), QStringLiteral("TimeoutMs"), QStringLiteral("800"));
        // A test that scripts nothing gets a sent answer in the form of channel 1; the notice
        // dialog test, on channel 2, replaces it.
        server.defaultAnswer = {200, secondAnswer("1")};
        ASSERT_TRUE(library.lib.load());
        library.set(7, 0, 0);
    }
    // Saves the channel and the notice switches. By default a spending notice is sent without
    // being shown (CostShow 0, CostSend 1), and the top-up switches are fixed the same way. The
    // settings are read first so that the fields not set here are written back as they were read.
    void channel(int index, int costShow = 0, int costSend = 1)
    {
        TSmsSettings s = ReadSmsSettings(folder);
        s.MsgIndex = index;
        s.MsgUser = QStringLiteral("shop01");
        s.Password = QStringLiteral("pw 9");
        s.MsgLast = QStringLiteral("【洁净】");
        s.CostShow = costShow;
        s.CostSend = costSend;
        s.InputShow = 0;
        s.InputSend = 1;
        ASSERT_TRUE(WriteSmsSettings(folder, s));
    }
    // Adds a customer and a card for it, tied by the letter N plus the card number: card C1
    // belongs to customer NC1. The birthday is stored with the time 00:00.
    void addMember(const QString& card, const QString& name, const QString& tel, const QDate& birthday, int valid)
    {
        db().exec("insert into tCst_Customer(sNo,sName,sTel1,dtBirthDay) values(:n,:m,:t,:b)",
                  {{"n", QStringLiteral("N") + card}, {"m", name}, {"t", tel}, {"b", QDateTime(birthday, QTime())}});
        db().exec("insert into tCst_Card(sCardNo,nCardType,sCstNo,sCstName,sTel,nValid) values(:c,1,:n,:m,:t,:v)",
                  {{"c", card}, {"n", QStringLiteral("N") + card}, {"m", name}, {"t", tel}, {"v", valid}});
    }
    static QStringList column(QStandardItemModel* m, int col)
    {
        QStringList out;
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->item(r, col)->text();
        return out;
    }

    QString folder;
    HttpServerDouble server;
    SmsLibraryDouble library;
    testsupport::ScriptedDialogs dialogs;
};

TEST_P(SmsShop, NoticeSwitchesAndTheChannelOfMsgIndex)
{
    channel(1, 1, 1); // shown: the dialog, nothing sent by itself
    NotifyBySmsNow(kText, QStringLiteral("13800000000"), 1);
    EXPECT_EQ(dialogs.modalForms, std::vector<QString>{QStringLiteral("TfrmCostSend")});
    EXPECT_TRUE(server.requests.empty());

    channel(1); // sent through the service of channel 1, the caller not waiting for it
    // The notifier is a process-wide hook through which the data module reaches the SMS code. It
    // is taken off right after the call; the send already started goes on from the event loop,
    // which eventsUntil runs.
    TdmDatabase::SetSmsNotifier(NotifyBySmsNow);
    dm->NotifyBySms(kText, QStringLiteral("13800000000"), 1);
    TdmDatabase::SetSmsNotifier({});
    ASSERT_TRUE(testsupport::eventsUntil([&] { return server.requests.size() == 1u; }));
    EXPECT_EQ(server.requests[0].body, kSecondBody);

    channel(0); // a top-up notice through the library, the text unchanged
    NotifyBySmsNow(kText, QStringLiteral("13800000000"), 0);
    EXPECT_TRUE(testsupport::eventsUntil(
        [&] { return library.calls().contains(QStringLiteral("send 13800000000 ") + gbkHex(kText)); }));
    EXPECT_EQ(server.requests.size(), 1u);

    channel(1, 0, 0); // neither switch: nothing
    NotifyBySmsNow(kText, QStringLiteral("13800000000"), 1);
    EXPECT_EQ(server.requests.size(), 1u);

    channel(1);
    // The caller has already gone on, so the refusal reaches the user later as a box. The notice
    // puts its own words before the sender's message, hence 发送失败 twice in the text.
    server.script.push_back({200, secondAnswer("-2")});
    NotifyBySmsNow(kText, QStringLiteral("13800000000"), 1);
    EXPECT_TRUE(testsupport::eventsUntil([&] { return !dialogs.messages.empty(); }));
    EXPECT_EQ(dialogs.texts(), std::vector<QString>{QStringLiteral("短信发送失败：发送失败:帐号/密码不正确")});
}

// A service that never answers: the sale's notice is started and the caller
// goes on at once; the window's event loop is never held while it waits, and
// the failure is told once, after.
TEST_P(SmsShop, SilentServiceNeverHoldsTheSale)
{
    channel(1);
    // The answer would come after 5 s, but the fixture's limit of 800 ms ends the wait first, so
    // the failure is told well before that.
    server.script.push_back({200, secondAnswer("1"), 5000});
    NotifyBySmsNow(kText, QStringLiteral("13800000000"), 1);
    EXPECT_TRUE(dialogs.messages.empty()) << "the sale waited for the service";
    // An event posted while the notice waits is handled before its failure is told.
    testsupport::HandledWhileRunning probe([&] { return dialogs.messages.empty(); });
    EXPECT_TRUE(testsupport::eventsUntil([&] { return !dialogs.messages.empty(); }));
    EXPECT_TRUE(probe.handledWhileRunning()) << "the event loop was held";
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith(QStringLiteral("短信发送失败："))) << dialogs.texts()[0].toStdString();
}

TEST_P(SmsShop, NoticeDialogChecksItsBoxesAndSendsEveryLine)
{
    channel(2, 1, 1);
    // Three lines with a blank one in the middle: the blank line is skipped, so two messages go
    // out.
    TfrmCostSend form(nullptr, 1, QString(), QStringLiteral("13800000000\n\n13900000000"));
    EXPECT_TRUE(form.chkAuto->isChecked());
    form.btnSendClick();
    EXPECT_TRUE(dialogs.shown(QStringLiteral("请输入要发送的内容")));
    form.memText->setPlainText(kText);
    // The box writes to the settings at the click, not when the dialog is closed.
    form.chkAuto->click(); // later spending notices are no longer shown
    EXPECT_EQ(ReadSmsSettings(folder).CostShow, 0);
    server.defaultAnswer = {200, "<State>0</State>"};
    form.btnSendClick();
    ASSERT_EQ(server.requests.size(), 2u);
    EXPECT_TRUE(server.requests[1].body.contains("sdst=13900000000"));
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_P(SmsShop, EnterInTheBulkListAddsNoRowAndSendsNothing)
{
    TfrmSmsSend form;
    form.show();
    form.memText->setPlainText(kText);
    const auto pressReturn = [](QWidget* w) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
    };
    pressReturn(form.grid);
    EXPECT_EQ(form.list->rowCount(), 0);
    form.btnAdd->click();
    // Now a row and a text are there, so a button set off by Enter would show up as another row, a
    // request or a box.
    pressReturn(form.grid);
    EXPECT_EQ(form.list->rowCount(), 1);
    EXPECT_TRUE(server.requests.empty());
    EXPECT_TRUE(dialogs.texts().empty());
}

TEST_P(SmsShop, BulkSendCountsSentAndFailedAndReachesTheEnd)
{
    channel(1);
    TfrmSmsSend form;
    // Names and Mobiles run in parallel, one entry per customer; the third has no number. With
    // FillFlag 1 the window takes them into its list when it opens, so all three are set before
    // show().
    form.Names = {QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五"), QStringLiteral("赵六")};
    form.Mobiles = {QStringLiteral("13900000001"), QStringLiteral("13900000002"), QString(),
                    QStringLiteral("13900000004")};
    form.FillFlag = 1;
    form.show();
    ASSERT_EQ(form.list->rowCount(), 4);
    form.list->item(1, 0)->setCheckState(Qt::Unchecked);
    form.btnSendClick();
    EXPECT_TRUE(dialogs.shown(QStringLiteral("请输入短信内容")));

    form.memText->setPlainText(kText);
    // The second row is unticked and the third lacks a number, so the first gets 11 (sent) and the
    // fourth -4 (refused). The closing message carries the reason of the failure.
    server.script = {{200, secondAnswer("11")}, {200, secondAnswer("-4")}};
    form.btnSendClick();
    ASSERT_EQ(server.requests.size(), 2u) << "the unticked row and the row without a number are skipped";
    EXPECT_EQ(dialogs.messages.back().text, QStringLiteral("发送完毕：成功1条，失败1条\n发送失败:余额不足"));
    EXPECT_EQ(form.progress->value(), form.progress->maximum());

    // A number the service does not answer for is failed; the send goes on
    // with the rest, and each row shows what became of its message.
    server.script = {{200, secondAnswer("12")}, {200, secondAnswer("13"), 2000}, {200, secondAnswer("14")}};
    // Now rows one, two and four are sent: the first is answered with 12, the second would need
    // 2000 ms against the limit of 800 and fails, the fourth is answered with 14. That makes 2
    // sent and 1 failed.
    form.list->item(1, 0)->setCheckState(Qt::Checked);
    form.btnSendClick();
    EXPECT_EQ(form.LastCounts.sent, 2);
    EXPECT_EQ(form.LastCounts.failed, 1);
    EXPECT_EQ(form.LastCounts.notTried, 0);
    EXPECT_TRUE(dialogs.messages.back().text.startsWith(QStringLiteral("发送完毕：成功2条，失败1条")));
    const QStringList results = column(form.list, 3);
    EXPECT_EQ(results[0], QStringLiteral("成功"));
    EXPECT_TRUE(results[1].startsWith(QStringLiteral("失败："))) << results[1].toStdString();
    EXPECT_EQ(results[2], QString()) << "no number, nothing sent";
    EXPECT_EQ(results[3], QStringLiteral("成功"));

    // The open window follows the changed channel at the next click. A failed connect ends the
    // whole send with one message instead of a count of failures.
    channel(0);
    library.set(-1, 0, 0);
    form.btnSendClick();
    EXPECT_EQ(dialogs.messages.back().text, QStringLiteral("连接短信服务器失败！"));
    library.set(7, 0, 55);
    form.btnQueryClick();
    EXPECT_EQ(form.lblLeft->text(), QStringLiteral("剩余条数：55"));
}

// The window with the Qt message boxes themselves: three customers, three sent.
TEST_P(SmsShop, BulkWindowWithRealDialogsReportsThreeSent)
{
    channel(1);
    // Puts the Qt boxes back in place of the scripted dialogs. They are modal, so the robot has to
    // close them or the click below would not return.
    ui::installDialogs(nullptr);
    testsupport::MessageBoxCloser robot;
    TfrmSmsSend form;
    form.Names = {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")};
    form.Mobiles = {QStringLiteral("13900000001"), QStringLiteral("13900000002"), QStringLiteral("13900000003")};
    form.FillFlag = 1;
    form.show();
    form.memText->setPlainText(kText);
    form.btnSend->click();
    EXPECT_EQ(robot.texts, QStringList{QStringLiteral("发送完毕：成功3条，失败0条")});
    EXPECT_EQ(server.requests.size(), 3u);
}

// A slow service: the window goes on working and shows how far the send has
// come while it waits for the answer.
TEST_P(SmsShop, SlowServiceLeavesTheWindowLiveAndShowsProgress)
{
    channel(1);
    TfrmSmsSend form;
    form.Names = {QStringLiteral("甲"), QStringLiteral("乙")};
    form.Mobiles = {QStringLiteral("13900000001"), QStringLiteral("13900000002")};
    form.FillFlag = 1;
    form.show();
    form.memText->setPlainText(kText);
    // The second answer takes 600 ms, below the limit of 800, so it is slow but still counts as
    // sent.
    server.script = {{200, secondAnswer("21")}, {200, secondAnswer("22"), 600}};
    int ticks = 0;
    bool sawFirstDone = false;
    QTimer clock;
    // The flag is latched because the value moves on when the second message is done. A 20 ms
    // timer can fire about 30 times in the 600 ms wait; the test asks for 10, which leaves room
    // for a slow machine.
    QObject::connect(&clock, &QTimer::timeout, [&] {
        ++ticks;
        sawFirstDone = sawFirstDone || form.progress->value() == 1;
    });
    clock.start(20);
    form.btnSendClick();
    clock.stop();
    EXPECT_GE(ticks, 10) << "the window's own timer kept running during the send";
    EXPECT_TRUE(sawFirstDone) << "the progress showed the first message done";
    EXPECT_EQ(form.LastCounts.sent, 2);
}

// The SMS settings open only under the system settings right.
TEST_P(SmsShop, SettingsWindowNeedsTheSystemSettingsRight)
{
    RegisterSmsForms();
    const forms::Opener* open = forms::Find(QStringLiteral("acSmsSet"));
    ASSERT_NE(open, nullptr);
    // Without the right the opener gives its message and no modal form is recorded; the same
    // opener is then run again with the right.
    IsSuperUser = false;
    (*open)(nullptr);
    EXPECT_TRUE(dialogs.modalForms.empty());
    EXPECT_TRUE(dialogs.shown(QStringLiteral("你没权限")));
    IsSuperUser = true;
    dialogs.modalHandlers.push_back([](QDialog&) { return int(QDialog::Rejected); });
    (*open)(nullptr);
    EXPECT_EQ(dialogs.modalForms, std::vector<QString>{QStringLiteral("TfrmSmsSet")});
    // The notifier and the form registry are shared by the process, so both are cleared again;
    // later tests would otherwise meet what was registered here.
    TdmDatabase::SetSmsNotifier({});
    for (const char* action : {"acSmsSet", "acAlarm", "groupSms"})
        forms::Unregister(QString::fromLatin1(action));
}

// The notice dialog, the settings window and the reminder window with the Qt
// dialogs themselves: every box and the bulk window they open are closed by
// hand, and each window goes on.
TEST_P(SmsShop, WindowsWithRealDialogs)
{
    channel(1, 1, 1);
    ui::installDialogs(nullptr);
    testsupport::MessageBoxCloser robot;
    int bulkRows = -1;
    // Closes the modal bulk window from inside its own loop and notes its rows; without this the
    // click on suiButton1 would not return. A bulkRows of -1 at the end would mean the window
    // never opened.
    robot.otherModal = [&](QWidget* w) {
        if (auto* bulk = qobject_cast<TfrmSmsSend*>(w)) {
            bulkRows = bulk->list->rowCount();
            bulk->reject();
        }
    };

    TfrmCostSend notice(nullptr, 1, QString(), QStringLiteral("13800000000"));
    notice.show();
    notice.btnSend->click();
    notice.memText->setPlainText(kText);
    notice.btnSend->click();
    EXPECT_EQ(notice.result(), QDialog::Accepted);
    EXPECT_EQ(server.requests.size(), 1u);

    TfrmSmsSet set(nullptr, 5001, QStringLiteral("短信设置"));
    set.show();
    set.rbSms1->click();
    set.edtSrvID->setText(QStringLiteral("x"));
    // x is no integer, so a box comes and the window stays open for a correction; the second click
    // saves the 5.
    set.btnOk->click();
    EXPECT_TRUE(set.isVisible());
    set.edtSrvID->setText(QStringLiteral("5"));
    set.btnOk->click();
    EXPECT_EQ(ReadSmsSettings(folder).MsgSrvID, 5);

    db().exec("insert into tCst_CardType(nTypeNo,sTypeName) values(1,'金卡')");
    // 2000 is a leap year, so today's month and day make a valid birthday even on 29 February.
    addMember(QStringLiteral("C1"), QStringLiteral("今天"), QStringLiteral("13900000001"),
              QDate(2000, Clock::today().month(), Clock::today().day()), 1);
    TfrmDayRemind remind(nullptr, 2008, QStringLiteral("每日提醒"));
    remind.show();
    remind.rbSoon->setChecked(true);
    remind.edtDay->setText(QStringLiteral("abc"));
    // abc is refused and the list read by show() stays, so the group SMS still gets the one
    // birthday.
    remind.btnQueryBirthDay->click();
    remind.suiButton1->click();
    EXPECT_EQ(robot.texts, QStringList({QStringLiteral("请输入要发送的内容"), QStringLiteral("'x' 不是有效的整数"),
                                        QStringLiteral("天数输入错误")}));
    EXPECT_EQ(bulkRows, 1);
}

TEST_P(SmsShop, SettingsWindowNeverShowsThePasswordAndKeepsIt)
{
    channel(2);
    {
        TfrmSmsSet form(nullptr, 5001, QStringLiteral("短信设置"));
        // Channel 2 ticks rbSms3, while rbSms1 stands for channel 0, the library, which needs the
        // host box. isVisibleTo() gives an answer although the form itself has not been shown.
        EXPECT_TRUE(form.rbSms3->isChecked());
        EXPECT_TRUE(form.edtPsw->text().isEmpty());
        EXPECT_FALSE(form.edtHost->isVisibleTo(&form));
        form.rbSms1->click();
        EXPECT_TRUE(form.edtHost->isVisibleTo(&form));
        form.edtSrvID->setText(QStringLiteral("12a"));
        // A bad number stops the whole save: the channel already clicked is not written either, so
        // MsgIndex is still 2.
        form.btnOkClick();
        EXPECT_EQ(form.result(), 0) << "not an integer: nothing saved";
        EXPECT_EQ(ReadSmsSettings(folder).MsgIndex, 2);
        form.edtSrvID->setText(QStringLiteral("88"));
        form.chkInputSend->setChecked(false);
        form.btnOkClick(); // the empty password box keeps the password
    }
    TSmsSettings s = ReadSmsSettings(folder);
    EXPECT_EQ(s.MsgIndex, 0);
    EXPECT_EQ(s.MsgSrvID, 88);
    EXPECT_EQ(s.InputSend, 0);
    EXPECT_EQ(s.Password, QStringLiteral("pw 9"));
    TfrmSmsSet again(nullptr, 5001, QStringLiteral("短信设置"));
    again.edtPsw->setText(QStringLiteral("new"));
    again.btnOkClick();
    EXPECT_EQ(ReadSmsSettings(folder).Password, QStringLiteral("new"));
}

// A long birthday list shows its first rows when the window opens and the
// rest from the event loop; the group SMS waits for every row.
TEST_P(SmsShop, ReminderBirthdaysFillInPagesAndTheGroupGetsThemAll)
{
    db().exec("insert into tCst_CardType(nTypeNo,sTypeName) values(1,'金卡')");
    const QDate today(2000, Clock::today().month(), Clock::today().day());
    for (const char* card : {"C1", "C2", "C3", "C4", "C5"})
        addMember(QString::fromLatin1(card), QStringLiteral("会员"), QStringLiteral("13900000001"), today, 0);
    int bulkRows = -1;
    dialogs.modalHandlers.push_back([&](QDialog& d) {
        bulkRows = int(dynamic_cast<TfrmSmsSend&>(d).Names.size());
        return int(QDialog::Rejected);
    });

    TfrmDayRemind form(nullptr, 2008, QStringLiteral("每日提醒"));
    // Set before show(), which starts the fill: two rows at once, then one more per step, so five
    // members need three further steps.
    form.BirthdayFill->FirstPage = 2;
    form.BirthdayFill->Page = 1;
    form.show();
    EXPECT_EQ(column(form.birthdays, 1), QStringList({"C1", "C2"})) << "the first screen at once";
    // The click comes while three rows are still missing; they are read before the bulk window
    // opens, so it gets all five names.
    form.suiButton1->click();
    EXPECT_EQ(bulkRows, 5);
    EXPECT_EQ(column(form.birthdays, 1), QStringList({"C1", "C2", "C3", "C4", "C5"}));
    QCoreApplication::processEvents();
    EXPECT_EQ(form.birthdays->rowCount(), 5) << "nothing is read twice after the group SMS";

    form.btnQueryBirthDay->click();
    EXPECT_EQ(form.birthdays->rowCount(), 2);
    // Three rows are missing at one per step. The limit of ten turns makes a stuck fill fail the
    // comparison below instead of looping for ever.
    for (int i = 0; i < 10 && form.birthdays->rowCount() < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(column(form.birthdays, 1), QStringList({"C1", "C2", "C3", "C4", "C5"}));
}

TEST_P(SmsShop, RemindersOnTheTwentyEighthOfDecember)
{
    // Holds the clock at 09:30, between the planned times 09:00 and 10:00 used below, and so near
    // the end of the year that the days ahead cross into January.
    testsupport::FixedClock clock(QDateTime(QDate(2026, 12, 28), QTime(9, 30)));
    db().exec("insert into tCst_CardType(nTypeNo,sTypeName) values(1,'金卡')");
    // Seen from 28 December, the birthdays are today, in 3 days, in 5 and in 13; the last is
    // outside the range. C2 has nValid 0 and is still expected among the coming birthdays.
    addMember(QStringLiteral("C1"), QStringLiteral("今天"), QStringLiteral("13900000001"), QDate(2000, 12, 28), 1);
    addMember(QStringLiteral("C2"), QStringLiteral("除夕"), QStringLiteral("13900000002"), QDate(2000, 12, 31), 0);
    addMember(QStringLiteral("C3"), QStringLiteral("新年"), QStringLiteral("13900000003"), QDate(2000, 1, 2), 1);
    addMember(QStringLiteral("C4"), QStringLiteral("太远"), QStringLiteral("13900000004"), QDate(2000, 1, 10), 1);
    // A1 was due at 09:00 and is late, A2 is due at 10:00 and comes up soon, and A3 is late but
    // closed, so it must not appear. Of A1's garments, A1-2 with nHangFlag 1 stays out as well.
    db().exec(QStringLiteral("insert into tSal_RecMast(sDocNo,dtYmd,dtPlanDate,nIsClose) values"
                             "('A1',:y,:late,0),('A2',:y,:soon,0),('A3',:y,:late,1)"),
              {{"y", QDateTime(QDate(2026, 12, 26), QTime(10, 0))},
               {"late", QDateTime(QDate(2026, 12, 28), QTime(9, 0))},
               {"soon", QDateTime(QDate(2026, 12, 28), QTime(10, 0))}});
    db().exec(QStringLiteral("insert into tSal_Clothes(sDocNo,sSeqNo,sClothesName,nHangFlag) values"
                             "('A1','A1-1','西服',0),('A1','A1-2','衬衣',1),('A2','A2-1','大衣',0),"
                             "('A3','A3-1','裙子',0)"));

    TfrmDayRemind form(nullptr, 2008, QStringLiteral("每日提醒"));
    form.show();
    EXPECT_EQ(column(form.birthdays, 0), QStringList{QStringLiteral("今天")});
    EXPECT_EQ(column(form.dues, 1), QStringList({QStringLiteral("A1-1"), QStringLiteral("A2-1")}));
    EXPECT_EQ(column(form.dues, 5), QStringList({QStringLiteral("延误"), QStringLiteral("即将到期")}));
    EXPECT_EQ(form.dues->item(0, 4)->text(), QStringLiteral("2026-12-28 09:00"));

    form.rbSoon->setChecked(true);
    form.btnQueryBirthDayClick();
    EXPECT_EQ(column(form.birthdays, 0),
              QStringList({QStringLiteral("今天"), QStringLiteral("除夕"), QStringLiteral("新年")}))
        << "every card, and the range goes on into January";
    form.edtDay->setText(QStringLiteral("abc"));
    form.btnQueryBirthDayClick();
    EXPECT_TRUE(dialogs.shown(QStringLiteral("天数输入错误")));
    EXPECT_EQ(form.birthdays->rowCount(), 3);

    form.cbWarning->setCurrentIndex(0);
    // An hour later A2, due at 10:00, is past its time too, so a new query must call both garments
    // late.
    testsupport::FixedClock later(QDateTime(QDate(2026, 12, 28), QTime(10, 30)));
    form.QueryDueDates();
    EXPECT_EQ(column(form.dues, 5), QStringList({QStringLiteral("延误"), QStringLiteral("延误")}));

    dialogs.modalHandlers.push_back([](QDialog& d) {
        auto& bulk = dynamic_cast<TfrmSmsSend&>(d);
        // The handler runs in place of the modal loop, so it has to show the window itself; its
        // rows are filled in at that moment.
        bulk.show();
        EXPECT_EQ(column(bulk.list, 2), QStringList({QStringLiteral("13900000001"), QStringLiteral("13900000002"),
                                                     QStringLiteral("13900000003")}));
        EXPECT_EQ(bulk.list->item(0, 0)->checkState(), Qt::Checked);
        return 0;
    });
    form.suiButton1Click();
    EXPECT_EQ(dialogs.modalForms, std::vector<QString>{QStringLiteral("TfrmSmsSend")});
}

// A TEST_P body runs only once its suite is given parameters, which this line does for SmsShop.
RUN_ON_BOTH_ENGINES(SmsShop);

} // namespace
