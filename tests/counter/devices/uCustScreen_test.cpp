// The customer displays' bytes, checked on a pseudo-terminal standing in for
// the serial port, and their error behaviour: one message, then the caller's
// action goes on.
#include "counter/devices/uCustScreenEscQ.h"
#include "counter/devices/uCustScreenEscS.h"
#include "platform/serial/CapturePort.h"
#include "platform/serial/SerialPort.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A pseudo-terminal reachable as display port `port` at `baud`.
class DisplayFixture : public ::testing::Test {
protected:
    // Ports count from 0, so setting 2 stands for the name COM3, which here is a link to the
    // terminal's slave side. All this must be in place before a test builds an escs display,
    // because that one opens its port in the constructor.
    void SetUp() override
    {
        ASSERT_TRUE(pty.ok());
        serial::setPortFolder(links.path());
        useSetting(2, 9600);
        ASSERT_TRUE(QFile::link(pty.slavePath(), QDir(links.path()).filePath(QStringLiteral("COM3"))));
    }
    void TearDown() override
    {
        // The setting source and the port folder are global and outlive the fixture. They are
        // reset so that a test without this fixture meets the displays' own defaults.
        custscreen::SetPortSettingSource({});
        serial::setPortFolder({});
    }
    void useSetting(int port, int baud)
    {
        // Captured by value, since the function is called long after useSetting has returned.
        custscreen::SetPortSettingSource([port, baud] { return custscreen::PortSetting{port, baud}; });
    }
    // Asks the terminal through a second descriptor. The speed belongs to the terminal and not to
    // a descriptor, so this shows what the display has set.
    speed_t lineSpeed() const
    {
        termios tio{};
        // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
        const int fd = ::open(pty.slavePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        ::tcgetattr(fd, &tio);
        ::close(fd);
        return ::cfgetospeed(&tio);
    }

    testsupport::PseudoTerminal pty;
    QTemporaryDir links;
    // Collects the messages so that tests can count them. It has to exist before a display does,
    // since the escs constructor may already report a failure.
    testsupport::ScriptedDialogs dialogs;
};

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

struct ValueCase {
    const char* name;
    char escsMeaning;
    int escqLamps;
    const char* amount;
    const char* escsBytes;
    const char* escqBytes;
};

// The amount travels as its own characters in both sets: 12.50 is 31322e3530, ended by 0d. What
// comes before it differs: escs sends a three-byte status without an end mark, while escq sends a
// longer lamp command with its own 0d.
const ValueCase kValues[] = {
    {"price 12.50", escs::kPrice, escq::kPrice, "12.50",
     "1b7331"
     "1b514131322e35300d",
     "1b51433030313030"
     "0d"
     "1b514131322e35300d"},
    {"total 0.00", escs::kTotal, escq::kTotal, "0.00",
     "1b7332"
     "1b5141302e30300d",
     "1b51433031303030"
     "0d"
     "1b5141302e30300d"},
    {"received 100.00", escs::kReceived, escq::kReceived, "100.00",
     "1b7333"
     "1b51413130302e30300d",
     "1b51433030303130"
     "0d"
     "1b51413130302e30300d"},
    {"change 3.00", escs::kChange, escq::kChange, "3.00",
     "1b7334"
     "1b5141332e30300d",
     "1b51433030303031"
     "0d"
     "1b5141332e30300d"},
    {"settings test", escs::kPrice, escq::kPrice, "0000000000",
     "1b7331"
     "1b514130303030303030303030"
     "0d",
     "1b51433030313030"
     "0d"
     "1b514130303030303030303030"
     "0d"},
};

using EscSDisplay = DisplayFixture;
using EscQDisplay = DisplayFixture;

TEST_F(EscSDisplay, ShowsEachMeaningWithItsStatusThenTheAmount)
{
    escs::TCustScreen screen; // opens at once
    ASSERT_TRUE(screen.IsOpen());
    for (const ValueCase& c : kValues) {
        EXPECT_TRUE(screen.ShowValue(c.escsMeaning, QString::fromLatin1(c.amount))) << c.name;
        // Reads just as many bytes as expected. A surplus byte would stay in the line and spoil
        // the comparison of the next case.
        const QByteArray want = hex(c.escsBytes);
        EXPECT_EQ(pty.read(want.size()).toHex(), want.toHex()) << c.name;
    }
    screen.ClearScreen();
    EXPECT_EQ(pty.read(1), hex("0c"));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(EscQDisplay, OpensOnFirstUseAndShowsEachMeaningWithItsLampsThenTheAmount)
{
    escq::TCustScreen screen;
    EXPECT_FALSE(screen.IsOpen());
    // Before the first use these are built-in values, not the setting, which already names port 2;
    // the setting is looked up only when the port is opened.
    EXPECT_EQ(screen.Port(), 0);
    EXPECT_EQ(screen.Baud(), 9600);
    for (const ValueCase& c : kValues) {
        EXPECT_TRUE(screen.ShowValue(c.escqLamps, QString::fromLatin1(c.amount))) << c.name;
        const QByteArray want = hex(c.escqBytes);
        EXPECT_EQ(pty.read(want.size()).toHex(), want.toHex()) << c.name;
    }
    EXPECT_TRUE(screen.IsOpen());
    EXPECT_EQ(screen.Port(), 2);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(EscQDisplay, ClearingOpensThePortAtTheSettingsBaudAndSendsFormFeed)
{
    // 4800 differs from the built-in 9600, so the check of the line speed cannot pass unless the
    // setting was really applied.
    useSetting(2, 4800);
    escq::TCustScreen screen;
    screen.ClearScreen();
    EXPECT_TRUE(screen.IsOpen());
    EXPECT_EQ(screen.Baud(), 4800);
    EXPECT_EQ(pty.read(1), hex("0c"));
    EXPECT_EQ(lineSpeed(), speed_t(B4800));

    // Once open, the port stays as it was opened: a changed setting waits
    // for the next program start.
    useSetting(5, 9600);
    screen.ClearScreen();
    EXPECT_EQ(pty.read(1), hex("0c"));
    EXPECT_EQ(screen.Port(), 2);
}

TEST_F(EscQDisplay, AFailedOpenIsReportedOnceAndTheNextUseTriesAgain)
{
    useSetting(4, 9600); // COM5: no such port
    escq::TCustScreen screen;
    EXPECT_FALSE(screen.ShowValue(escq::kPrice, QStringLiteral("12.50")));
    // The message gives the number from the setting, 4, and not the name COM5 that it stands for.
    ASSERT_EQ(dialogs.texts(), std::vector<QString>{QStringLiteral("初始化客户显示屏失败！COM=4 Baud=9600")});
    EXPECT_FALSE(screen.IsOpen());

    useSetting(2, 9600);
    EXPECT_TRUE(screen.ShowValue(escq::kPrice, QStringLiteral("12.50")));
    // Eighteen bytes: nine for the lamps and nine for the amount. Nothing of the failed first
    // attempt is sent later.
    EXPECT_EQ(pty.read(18).toHex(), hex("1b514330303130300d1b514131322e35300d").toHex());
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

TEST_F(EscSDisplay, AFailedOpenIsReportedOnceAndLaterCallsSendNothing)
{
    useSetting(4, 2400);
    escs::TCustScreen screen;
    // The only message of this test has been raised by now, in the constructor. The calls that
    // follow must leave it the only one and, unlike those of escq, do not try to open the port
    // again.
    EXPECT_FALSE(screen.IsOpen());
    // Nothing more is reported for the calls of the same action.
    EXPECT_FALSE(screen.ShowValue(escs::kPrice, QStringLiteral("1.00")));
    screen.ClearScreen();
    EXPECT_EQ(dialogs.texts(), std::vector<QString>{QStringLiteral("初始化客户显示屏失败！COM=4 Baud=2400")});
}

TEST_F(EscSDisplay, SendFailuresAreReportedOnceAndStopTheValue)
{
    // ShowValue sends the status first and gives up when that fails, so its case expects the
    // status message and no second one about the amount. Clearing fails without a message.
    struct Case {
        const char* name;
        std::function<bool(escs::TCustScreen&)> call;
        QString message;
    } cases[] = {
        {"value", [](escs::TCustScreen& s) { return s.ShowValue(escs::kTotal, QStringLiteral("5.00")); },
         QStringLiteral("客户显示屏:显示状态失败！")},
        {"status", [](escs::TCustScreen& s) { return s.SendStatus(escs::kTotal); },
         QStringLiteral("客户显示屏:显示状态失败！")},
        {"amount", [](escs::TCustScreen& s) { return s.SendAmount(QStringLiteral("5.00")); },
         QStringLiteral("客户显示屏:显示数字失败！")},
        {"clear",
         [](escs::TCustScreen& s) {
             s.ClearScreen();
             // ClearScreen returns nothing, so a fixed false lets this case share the common
             // check.
             return false;
         },
         QString()},
    };
    for (const Case& c : cases) {
        // Hanging up spoils a terminal for good, so each case takes a new one. The old COM3 link
        // has to be removed first because QFile::link does not replace an existing name.
        testsupport::PseudoTerminal line;
        ASSERT_TRUE(line.ok());
        QFile::remove(QDir(links.path()).filePath(QStringLiteral("COM3")));
        ASSERT_TRUE(QFile::link(line.slavePath(), QDir(links.path()).filePath(QStringLiteral("COM3"))));
        escs::TCustScreen screen;
        ASSERT_TRUE(screen.IsOpen()) << c.name;
        // Only after the display has opened; otherwise the open would fail and the send would not
        // be tested.
        line.hangUp();
        dialogs.messages.clear();
        EXPECT_FALSE(c.call(screen)) << c.name;
        if (c.message.isEmpty())
            EXPECT_TRUE(dialogs.messages.empty()) << c.name;
        else
            EXPECT_EQ(dialogs.texts(), std::vector<QString>{c.message}) << c.name;
    }
}

TEST(CustScreenDefaults, WithoutSettingsEachSetUsesItsOwnPortAndBaud)
{
    testsupport::ScriptedDialogs dialogs;
    serial::CapturePorts capture;
    {
        // Being built is enough for this one to open its port, while the other waits for
        // ClearScreen. That fixes the order of the two entries in capture.opens.
        escs::TCustScreen s;
        escq::TCustScreen q;
        q.ClearScreen();
        ASSERT_EQ(capture.opens.size(), 2u);
        EXPECT_EQ(capture.opens[0].device, serial::devicePath(1));
        EXPECT_EQ(capture.opens[0].baud, 2400);
        EXPECT_EQ(capture.opens[1].device, serial::devicePath(0));
        EXPECT_EQ(capture.opens[1].baud, 9600);

        // Closing reports a failure and leaves the display closed.
        capture.failClose = true;
        EXPECT_FALSE(q.ClosePort());
        EXPECT_FALSE(q.IsOpen());
        EXPECT_EQ(dialogs.texts(), std::vector<QString>{QStringLiteral("关闭客户显示屏失败！")});
        // Cleared before the scope ends, so that the escs display can close normally in its
        // destructor.
        capture.failClose = false;
    }
    // The displays close their ports silently when they go.
    EXPECT_EQ(capture.closes, 2);
    // The one message is that of the explicit ClosePort; the destructors added none.
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

TEST_F(EscSDisplay, TheSharedDisplayRetriesItsPortOnEachUseUntilItOpens)
{
    useSetting(6, 2400); // COM7: missing
    // The first call has to find the shared display still closed. It lives on between tests, so an
    // earlier test in the same process must not have left it open.
    escs::TCustScreen& first = escs::CustScreen();
    EXPECT_FALSE(first.IsOpen());
    EXPECT_EQ(dialogs.messages.size(), 1u);

    useSetting(2, 2400);
    // Unlike a display built directly, the shared one tries its port again at each call while it
    // is closed, so the corrected setting takes effect on the same object.
    escs::TCustScreen& again = escs::CustScreen();
    EXPECT_EQ(&again, &first);
    ASSERT_TRUE(again.IsOpen());
    EXPECT_TRUE(escs::CustScreen().ShowValue(escs::kChange, QStringLiteral("3.00")));
    // Eleven bytes: three for the status and eight for the amount 3.00 with its prefix and end
    // mark.
    EXPECT_EQ(pty.read(11).toHex(), hex("1b73341b5141332e30300d").toHex());
    EXPECT_EQ(&escq::CustScreen(), &escq::CustScreen());
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

} // namespace
