// The handheld serial download: the text protocol's parser, and the window
// against a terminal simulator on a pseudo-terminal, on both engines.

#include "counter/members/uDownloadData.h"
#include "counter/members/uHandheldProtocol.h"
#include "counter/tables/uSystCst_Card.h"
#include "platform/serial/SerialPort.h"
#include "tests/counter/members/TerminalCards.h"
#include "tests/support/DataModuleFixture.h"
#include "tests/support/FixedClock.h"
#include "tests/support/HandheldTerminal.h"
#include "tests/support/Money.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>

using namespace counter;
using testsupport::HandheldTerminal;

namespace {

// Feeds the text in slices, as a serial port would deliver it, and parses what AppendReceived
// gathered. The slices need not match record borders, and mid shortens the last one: 7 bytes in
// chunks of 3 arrive as 3, 3 and 1. The chunk must be above zero, or the loop would not advance.
THandheldText parseChunks(const QByteArray& text, qsizetype chunk)
{
    std::vector<QByteArray> lines;
    for (qsizetype at = 0; at < text.size(); at += chunk)
        AppendReceived(lines, text.mid(at, chunk));
    return ParseHandheld(lines);
}

TEST(HandheldProtocol, RecordsAreTakenOnceTheyAreComplete)
{
    // The arguments are kind, card number, time, amount paid, bonus paid, principal left, bonus
    // left and counter. The time has 12 digits here and 14, with seconds, in the second record;
    // both forms are accepted.
    const QByteArray r1 = HandheldTerminal::record("1", "C0001", "202512161001", "5.5", "1", "90", "9", 7);
    const QByteArray r2 = HandheldTerminal::record("2", "C0002", "20251216100245", "50", "0", "150", "0", 3);
    // The header gives the record count and the shop number and ends in #. Each record ends in #
    // as well, so the closing ## follows directly on the last record's own mark.
    const QByteArray text = "*NM2,0001#" + r1 + r2 + "##";
    // Chunk sizes that cut records before, at and inside their last field.
    for (qsizetype chunk : {qsizetype(1), qsizetype(3), qsizetype(17), qsizetype(r1.size() - 2), qsizetype(100)}) {
        SCOPED_TRACE(chunk);
        const THandheldText t = parseChunks(text, chunk);
        EXPECT_TRUE(t.headerSeen);
        EXPECT_EQ(t.count, 2);
        EXPECT_EQ(t.shopNo, QStringLiteral("0001"));
        EXPECT_EQ(t.headerLine, QStringLiteral("*NM2,0001#"));
        EXPECT_TRUE(t.endMark);
        EXPECT_TRUE(t.rejectedLines.empty());
        ASSERT_EQ(t.records.size(), 2u);
        // Kind 1 on the wire, a payment, becomes nFlag 4; kind 2 becomes nFlag 3, as the second
        // record shows.
        EXPECT_EQ(t.records[0].nFlag, 4);
        EXPECT_EQ(t.records[0].sCardNo, QStringLiteral("C0001"));
        EXPECT_EQ(t.records[0].cCashPay, 5.5_cy);
        // The balance left is compared as a sum: 90 principal and 9 bonus make 99.
        EXPECT_EQ(t.records[0].cPrincipal + t.records[0].cBonus, 99_cy);
        EXPECT_EQ(t.records[0].nCounter, 7);
        EXPECT_EQ(t.records[1].nFlag, 3);
        EXPECT_EQ(t.records[1].dtYmd, QDateTime(QDate(2025, 12, 16), QTime(10, 2, 45)));
    }
}

TEST(HandheldProtocol, RecordsThatDoNotConvertAreRejected)
{
    // Each record is complete on the wire but has one thing wrong. A full record has ten commas
    // and the counter is its tenth field, so 1.5 there fails as a non-integer and nine commas fail
    // as a field too few. The two amounts of 900000000000000 are refused for their sum.
    struct Case {
        const char* name;
        QByteArray record;
    } cases[] = {
        {"13-digit time", HandheldTerminal::record("1", "C1", "2025121610011", "1", "0", "1", "0", 1)},
        {"no such day", HandheldTerminal::record("1", "C1", "202502301001", "1", "0", "1", "0", 1)},
        {"amount not money", HandheldTerminal::record("1", "C1", "202512161001", "1.5x", "0", "1", "0", 1)},
        {"bonus not money", HandheldTerminal::record("1", "C1", "202512161001", "1", "x", "1", "0", 1)},
        {"unknown kind", HandheldTerminal::record("3", "C1", "202512161001", "1", "0", "1", "0", 1)},
        {"negative amount", HandheldTerminal::record("1", "C1", "202512161001", "-5", "0", "1", "0", 1)},
        {"negative balance", HandheldTerminal::record("1", "C1", "202512161001", "5", "0", "1", "-1", 1)},
        {"exponent", HandheldTerminal::record("2", "C1", "202512161001", "1e6", "0", "1", "0", 1)},
        {"amount and bonus beyond what money holds together",
         HandheldTerminal::record("1", "C1", "202512161001", "900000000000000", "900000000000000", "1", "0", 1)},
        {"empty card number", HandheldTerminal::record("1", "", "202512161001", "1", "0", "1", "0", 1)},
        {"card number longer than the journal keeps",
         HandheldTerminal::record("1", QByteArray(300, '7').constData(), "202512161001", "1", "0", "1", "0", 1)},
        {"counter not integer", "*HQ,1,0,C1,202512161001,1,0,1,0,1.5,0#"},
        {"nine commas", "*HQ,1,0,C1,202512161001,1,0,1,0,1#"},
        {"garbled", "*HQ\x01\xFF zz#"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const THandheldText t = parseChunks("*NM1,0001#" + c.record + "##", 100);
        EXPECT_TRUE(t.records.empty());
        // A bad record is kept aside rather than dropped, so the window can report how many were
        // not recognised. Parsing goes on behind it, and the end mark is still found.
        EXPECT_EQ(t.rejectedLines.size(), 1u);
        EXPECT_TRUE(t.endMark);
    }
    // A count that is not a number reads as 0.
    EXPECT_EQ(parseChunks("*NMxy,0001###", 100).count, 0);
    // The text stops inside a record, so the transfer must not count as finished.
    EXPECT_FALSE(parseChunks("*NM1,0001#*HQ,1,0,C1", 100).endMark);
}

// ---- the window against the terminal simulator --------------------------

class DownloadTest : public testsupport::LoggedInShopTest {
protected:
    void SetUp() override
    {
        // The base SetUp may have skipped or failed without ending this function, so that is
        // checked before the shop is touched.
        LoggedInShopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Must equal the shop number in the terminal's header, or the download is refused.
        dm->ShopNo = QStringLiteral("0001");
        ASSERT_TRUE(ports.isValid());
        // Port names are looked up in this folder, so a link named COM1 in it stands in for a real
        // serial port.
        serial::setPortFolder(ports.path());
        TtCst_CardRec r;
        r.sCardNo = QStringLiteral("C0001");
        r.nCardType = 3;
        r.sShopNo = QStringLiteral("0001");
        // C0001 starts with 100 principal and no bonus; the balances expected in the tests are
        // worked out from this.
        r.cInputCash = Currency::fromInt(100);
        TtCst_Card cards(db());
        ASSERT_TRUE(cards.InsertRecord(r));
    }
    void TearDown() override
    {
        // The port folder is set outside the fixture, and the temporary directory disappears with
        // it, so the setting is put back here.
        serial::setPortFolder(QString());
        LoggedInShopTest::TearDown();
    }
    // The terminal as COM1.
    void plug(HandheldTerminal& t)
    {
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_TRUE(t.start());
        // create_symlink throws if COM1 already exists, so a test that plugs in several terminals
        // removes the old link first.
        std::filesystem::create_symlink(t.path().toStdString(), (ports.path() + QStringLiteral("/COM1")).toStdString());
    }
    std::unique_ptr<TfrmDownloadData> form()
    {
        auto f = std::make_unique<TfrmDownloadData>(nullptr, 3014, QStringLiteral("手持机导入"));
        // Parses every 20 ms, so the tests do not wait for the window's own interval.
        f->tmrParse->setInterval(20);
        return f;
    }
    // Runs the window's events until the download is over (start enabled).
    static bool runUntilIdle(TfrmDownloadData& f, int ms = 8000)
    {
        QElapsedTimer t;
        t.start();
        // The start button is off while a download runs. The window depends on timers, so events
        // must be processed here or nothing would move. Call this after the start click: before it
        // the button is enabled and the function returns true at once. After ms milliseconds it
        // gives up and returns false.
        while (!f.btnStart->isEnabled() && t.elapsed() < ms) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        return f.btnStart->isEnabled();
    }
    int rows()
    {
        return db::Connection::readInt(db().scalar(QStringLiteral("select count(*) from tCst_CardExchange")));
    }
    QStringList logs() { return QDir(shop().folder() + QStringLiteral("/SGLog")).entryList(QDir::Files); }

    static QByteArray text(const char* shop, int count, const std::vector<QByteArray>& records)
    {
        // The count is passed apart from the records so that a test can announce a wrong number.
        // For 3 and shop 0001 the header is *NM3,0001#.
        QByteArray t = "*NM" + QByteArray::number(count) + "," + shop + "#";
        for (const QByteArray& r : records)
            t += r;
        return t + "##";
    }
    static std::vector<QByteArray> sameMinute()
    {
        // The two payments of C0001 agree in card, minute and amount; the counters 7 and 8 tell
        // them apart. C0009 has no card row in this fixture.
        return {HandheldTerminal::record("1", "C0001", "202512161001", "5", "1", "94", "9", 7),
                HandheldTerminal::record("1", "C0001", "202512161001", "5", "1", "89", "8", 8),
                HandheldTerminal::record("2", "C0009", "20251216100245", "50", "0", "50", "0", 1)};
    }

    QTemporaryDir ports;
    // Stands still at 18:00:00, which makes anything named or stamped by the time predictable.
    testsupport::FixedClock clock{QDateTime(QDate(2025, 12, 16), QTime(18, 0, 0))};
};

TEST_P(DownloadTest, TwoTransactionsInOneMinuteAreKeptAndASecondDownloadSavesNothing)
{
    testsupport::ScriptedDialogs dialogs;
    HandheldTerminal terminal(text("0001", 3, sameMinute()));
    plug(terminal);
    // Both rounds receive the same three records. The second must succeed just like the first, yet
    // leave the journal at 3 rows.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto f = form();
        f->btnStartClick();
        ASSERT_TRUE(runUntilIdle(*f));
        EXPECT_EQ(f->lbInfo->text(), QStringLiteral("下载成功"));
        EXPECT_EQ(f->grid->rowCount(), 3);
        EXPECT_EQ(f->Label1->text(), QStringLiteral("*NM3,0001#"));
        EXPECT_EQ(rows(), 3);
        // The text after << is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().front().toStdString();
    }
    // STAR asks for the data and OVER tells the terminal that it was taken. The second round sends
    // OVER too, although it had nothing new to save.
    EXPECT_EQ(terminal.commands(), (std::vector<QByteArray>{"STAR", "OVER", "STAR", "OVER"}));
    EXPECT_EQ(logs().size(), 1); // both downloads in the same second of the fixed clock: one file, appended

    struct Row {
        QString card;
        int flag;
        QString doc;
        double left;
        int type;
        QString newShop;
        int pos;
    };
    // Sorted by card and then document number: the two payments of C0001 come first, the record of
    // C0009 last.
    std::vector<Row> got;
    db().select(QStringLiteral("select sCardNo, nFlag, sDocNo, cLeftAmt, nCardType, sNewShopNo, nPos, sShopNo "
                               "from tCst_CardExchange order by sCardNo, sDocNo"),
                {}, [&](const QSqlQuery& q) {
                    got.push_back({db::Connection::readText(q.value(0)), db::Connection::readInt(q.value(1)),
                                   db::Connection::readText(q.value(2)), db::Connection::readDouble(q.value(3)),
                                   db::Connection::readInt(q.value(4)), db::Connection::readText(q.value(5)),
                                   db::Connection::readInt(q.value(6))});
                    EXPECT_EQ(db::Connection::readText(q.value(7)), QStringLiteral("0001"));
                });
    ASSERT_EQ(got.size(), 3u);
    // The terminal's counter is stored as the document number, which keeps two payments of one
    // minute apart.
    EXPECT_EQ(got[0].doc, QStringLiteral("7"));
    // The card has no chip: each payment goes onto what its row holds (100,
    // no bonus), whatever the terminal thought it held; the row and the
    // journal end alike.
    EXPECT_DOUBLE_EQ(got[0].left, 94);
    EXPECT_DOUBLE_EQ(got[1].left, 88);
    TtCst_CardRec c;
    ASSERT_TRUE(TtCst_Card(db()).GetRecord(QStringLiteral("C0001"), c));
    EXPECT_EQ(c.cInputCash, Currency::fromInt(88));
    EXPECT_EQ(c.cFreeCost, Currency());
    // Two payments, counted once: the second download did not charge the card again.
    EXPECT_EQ(c.nExchCount, 2);
    EXPECT_EQ(got[0].type, 3);
    EXPECT_EQ(got[0].newShop, QStringLiteral("0001"));
    EXPECT_EQ(got[1].doc, QStringLiteral("8"));
    EXPECT_EQ(got[2].flag, 3);
    // A number without a card row is still recorded, with type 0 and an empty new shop.
    EXPECT_EQ(got[2].type, 0);
    EXPECT_EQ(got[2].newShop, QString());
    EXPECT_EQ(got[2].pos, 99);
}

// The download takes its card rows as the till does (see the memory-card
// import): a record a card refuses is listed with its reason and nothing of
// it is saved; the rest is saved and the terminal may drop its records.
TEST_P(DownloadTest, ACardTheTillRefusesRefusesItsRecordAndTheRestIsSaved)
{
    testsupport::ScriptedDialogs dialogs;
    testsupport::addTerminalCards(db());
    // One shared list of cards and expected results, so every import that uses it is held to the
    // same rules.
    const auto& cases = testsupport::terminalCardCases();
    std::vector<QByteArray> records;
    for (size_t i = 0; i < cases.size(); ++i)
        records.push_back(HandheldTerminal::record(
            "1", cases[i].cardNo,
            testsupport::terminalRecordTime(i).toString(QStringLiteral("yyyyMMddHHmm")).toLatin1().constData(), "10",
            "0", "90", "0", int(i) + 1));
    HandheldTerminal terminal(text("0001", int(records.size()), records));
    plug(terminal);
    auto f = form();
    f->btnStartClick();
    ASSERT_TRUE(runUntilIdle(*f));
    EXPECT_EQ(f->lbInfo->text(), QStringLiteral("下载成功"));
    // OVER is sent although some records were refused, since the clerk has been told about those.
    EXPECT_EQ(terminal.commands(), (std::vector<QByteArray>{"STAR", "OVER"}));
    EXPECT_EQ(testsupport::terminalCardsState(db()), testsupport::kTerminalCardsAfter);
    // All refusals come in one message, not in a box for each record.
    ASSERT_EQ(dialogs.texts().size(), 1u);
    const QString told = dialogs.texts().front();
    EXPECT_TRUE(told.startsWith(QStringLiteral("以下5条记录未导入："))) << told.toStdString();
    testsupport::expectTerminalNotesIn(told);
    testsupport::expectTerminalRefusedKept(db());
}

// A save the database refuses: one message with the reason, nothing kept,
// and the terminal keeps its records (no "OVER").
TEST_P(DownloadTest, ARefusedSaveSaysWhyAndTheTerminalKeepsItsRecords)
{
    testsupport::ScriptedDialogs dialogs;
    HandheldTerminal terminal(text("0001", 3, sameMinute()));
    plug(terminal);
    // A non-empty return makes the statement fail with that text; an empty one lets it through.
    // Only inserts into the journal are hit, so the save fails after the data has arrived in full.
    dm->adoCnn.setStatementHook([](const QString& sql) {
        return sql.contains(QStringLiteral("insert into tCst_CardExchange"), Qt::CaseInsensitive)
                   ? QStringLiteral("database or disk is full")
                   : QString();
    });
    auto f = form();
    f->btnStartClick();
    // The result is kept and asserted after the hook is removed, because a failing ASSERT would
    // return at once and leave the hook in place.
    const bool idle = runUntilIdle(*f);
    dm->adoCnn.setStatementHook({});
    ASSERT_TRUE(idle);
    ASSERT_EQ(dialogs.messages.size(), 1u) << dialogs.joined();
    // The engine's English text reaches the clerk as a plain reason, here that the disk is full.
    EXPECT_TRUE(dialogs.messages[0].text.startsWith(QStringLiteral("保存数据失败\n原因：磁盘空间已满")))
        << dialogs.joined();
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(terminal.commands(), std::vector<QByteArray>{"STAR"});
}

TEST_P(DownloadTest, AGarbledLineIsReportedAndTheResendIsSaved)
{
    testsupport::ScriptedDialogs dialogs;
    std::vector<QByteArray> garbled = sameMinute();
    // Too few fields and an 11-digit time. Two usable records remain against the 3 announced,
    // which brings up the question about downloading again.
    garbled[1] = "*HQ,1,0,C0001,20251216100,5,1#";
    HandheldTerminal terminal(text("0001", 3, garbled));
    terminal.setResendText(text("0001", 3, sameMinute()));
    plug(terminal);
    // OK to the report of the unreadable record, then Yes to downloading again.
    dialogs.answers = {ui::Answer::Ok, ui::Answer::Yes};
    auto f = form();
    f->btnStartClick();
    ASSERT_TRUE(runUntilIdle(*f));
    ASSERT_GE(dialogs.messages.size(), 2u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith(QStringLiteral("有1条记录无法识别")));
    EXPECT_EQ(dialogs.messages[1].text, QStringLiteral("数据记录数不对一致,是否重新下载"));
    // RETU asks for the data again on the same connection, and OVER follows once all three records
    // are in.
    EXPECT_EQ(terminal.commands(), (std::vector<QByteArray>{"STAR", "RETU", "OVER"}));
    EXPECT_EQ(rows(), 3);
}

TEST_P(DownloadTest, RefusedDownloadsSaveNothingAndSendNoAcknowledgement)
{
    struct Case {
        const char* name;
        QByteArray text;
        bool silent;
        const char* message;
    } cases[] = {
        {"terminal of another shop", text("0099", 3, sameMinute()), false,
         "手持机的店号（0099）不是本店的店号，数据未保存"},
        {"terminal that sends nothing", QByteArray(), true, "接收数据超时，请检查手持机后重新下载"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScriptedDialogs dialogs;
        // Takes away the link of the previous case; in the first round there is none, and remove
        // just returns false.
        QFile::remove(ports.path() + QStringLiteral("/COM1"));
        HandheldTerminal terminal(c.text);
        terminal.silent = c.silent;
        plug(terminal);
        auto f = form();
        // Shortens the wait for the silent terminal.
        f->TimeoutMs = 300;
        f->btnStartClick();
        ASSERT_TRUE(runUntilIdle(*f));
        EXPECT_EQ(dialogs.texts(), std::vector<QString>{QString::fromUtf8(c.message)});
        // The data was asked for but not acknowledged, so the terminal is not told that it may
        // drop its records.
        EXPECT_EQ(terminal.commands(), std::vector<QByteArray>{"STAR"});
        EXPECT_EQ(rows(), 0);
    }
    // No terminal on the port at all.
    testsupport::ScriptedDialogs dialogs;
    QFile::remove(ports.path() + QStringLiteral("/COM1"));
    auto f = form();
    f->cbbPort->setCurrentIndex(0);
    serial::setPortFolder(ports.path());
    // A link to a device that does not exist: the name COM1 is there, but opening it fails.
    QFile::link(QStringLiteral("/nonexistent/tty"), ports.path() + QStringLiteral("/COM1"));
    f->btnStartClick();
    // No waiting here: the failure to open is reported within the click itself, and the button
    // must be usable again on return.
    EXPECT_TRUE(f->btnStart->isEnabled());
    EXPECT_EQ(dialogs.texts(), std::vector<QString>{QStringLiteral("打开通信端口错误")});
}

TEST_P(DownloadTest, ACountThatDiffersIsAskedWithRealDialogsAndNoSavesWhatCame)
{
    // Five records announced, three sent.
    HandheldTerminal terminal(text("0001", 5, sameMinute()));
    plug(terminal);
    auto f = form();
    QString question;
    auto* timer = new QTimer(f.get());
    // A modal box runs its own event loop inside the call that opened it, so the answers must come
    // from a timer that keeps firing there. Polling finds each box when it appears.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, &question] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // No to the question, then OK to what the window says about it.
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QMessageBox::NoRole) {
                question = box->text();
                b->click();
                return;
            }
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QMessageBox::AcceptRole) {
                // The notice is the last box expected, so polling ends with it.
                timer->stop();
                b->click();
            }
    });
    timer->start(20);
    f->btnStart->click();
    ASSERT_TRUE(runUntilIdle(*f));
    EXPECT_EQ(question, QStringLiteral("数据记录数不对一致,是否重新下载"));
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(terminal.commands(), (std::vector<QByteArray>{"STAR"})) << "the terminal keeps what did not come";
}

TEST_P(DownloadTest, NoAfterRejectedRecordsSavesTheRestAndLetsTheTerminalKeepItsData)
{
    struct Case {
        const char* name;
        QByteArray bad;
    } cases[] = {
        {"300-character card number",
         HandheldTerminal::record("1", QByteArray(300, '7').constData(), "202512161003", "5", "0", "1", "0", 9)},
        {"negative amount", HandheldTerminal::record("1", "C0001", "202512161003", "-5", "0", "1", "0", 9)},
        {"exponent", HandheldTerminal::record("2", "C0001", "202512161003", "1e6", "0", "1", "0", 9)},
        {"empty card number", HandheldTerminal::record("1", "", "202512161003", "5", "0", "1", "0", 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Records already in the journal are not saved again, so it is emptied to let the same
        // three count afresh. The balance of C0001 is not restored: each round takes 12, and 100
        // still covers all four.
        db().exec(QStringLiteral("delete from tCst_CardExchange"));
        QFile::remove(ports.path() + QStringLiteral("/COM1"));
        std::vector<QByteArray> records = sameMinute();
        records.push_back(c.bad);
        // Four announced, of which three can be read.
        HandheldTerminal terminal(text("0001", 4, records));
        plug(terminal);
        testsupport::ScriptedDialogs dialogs;
        // OK to the report of the bad record, then No to downloading again.
        dialogs.answers = {ui::Answer::Ok, ui::Answer::No};
        auto f = form();
        f->btnStartClick();
        ASSERT_TRUE(runUntilIdle(*f));
        // Three boxes: the report, the question about the count, and the notice that the data is
        // incomplete. The assertion also guards the indexes used below.
        ASSERT_EQ(dialogs.texts().size(), 3u);
        EXPECT_TRUE(dialogs.texts()[0].startsWith(QStringLiteral("有1条记录无法识别")));
        EXPECT_EQ(dialogs.texts()[2], QStringLiteral("数据不完整：收到的3条记录已保存，手持机上的数据未清除，请重新下载"));
        EXPECT_EQ(rows(), 3);
        // Without OVER the terminal keeps its data, so the missing record can still be fetched by
        // a later download.
        EXPECT_EQ(terminal.commands(), (std::vector<QByteArray>{"STAR"}));
    }
}

RUN_ON_BOTH_ENGINES(DownloadTest);

} // namespace
