// The upload run over all seventeen tables against the real centre, on both
// shop engines: every row arrives once, stamped, and is marked sent only
// after the centre committed it; a run broken anywhere (a refused statement,
// a killed centre link, a failed local mark) is made whole by the next run
// without a row counted twice; a row the counter changes during the upload
// is sent again; a batch on a long link is a few round trips. The shops'
// cards: the owner's job takes their journals as chains of counts.

#include "tests/exchange/exchange_fixture.h"
#include "exchange/uSystCst_Card1.h"
#include "exchange/uSystCst_CardExchange1.h"
#include "exchange/uSystCst_ClearCard1.h"
#include "exchange/uSystCst_CstValueProc1.h"
#include "exchange/uSystCst_Customer1.h"
#include "exchange/uSystCst_IssueCard1.h"
#include "exchange/uSystSal_CancelMast1.h"
#include "exchange/uSystSal_Clothes1.h"
#include "exchange/uSystSal_Payment1.h"
#include "exchange/uSystSal_RecDetl1.h"
#include "exchange/uSystSal_RecMast1.h"
#include "exchange/uSystSal_Record1.h"
#include "exchange/uSystSal_RefundDetl1.h"
#include "exchange/uSystSal_RefundMast1.h"
#include "exchange/uSystSal_ReWashMast1.h"
#include "exchange/uSystSal_ServicePlus1.h"
#include "exchange/uSystSal_TicketSale1.h"
#include "exchange/uUploadRun.h"
#include "tests/support/CentreDb.h"
#include "tests/support/FaultInjection.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ShopDb.h"
#include "tests/support/SlowRelay.h"

#include <QSqlQuery>
#include <functional>
#include <map>

using namespace exchange;
using namespace exchangetest;

namespace {

template <class... C>
struct TypeList {
};
using AllUploadClasses =
    TypeList<TtCst_Card, TtCst_CardExchange, TtCst_ClearCard, TtCst_CstValueProc, TtCst_Customer, TtCst_IssueCard,
             TtSal_CancelMast, TtSal_Clothes, TtSal_Payment, TtSal_RecDetl, TtSal_RecMast, TtSal_Record,
             TtSal_RefundDetl, TtSal_RefundMast, TtSal_ReWashMast, TtSal_ServicePlus, TtSal_TicketSale>;

template <class F, class... C>
void forEachIn(TypeList<C...>, F&& f)
{
    (f(static_cast<C*>(nullptr)), ...);
}

template <class F>
void forEachClass(F&& f)
{
    forEachIn(AllUploadClasses{}, f);
}

struct Recorder : UploadObserver {
    QStringList captions, failures, notSent, refused;
    int done = 0;
    void StepStarted(int, const QString& caption) override { captions << caption; }
    void RowDone() override { ++done; }
    void RowFailed(const QString& text) override { failures << text; }
    void RowNotSent(const QString& text) override { notSent << text; }
    void RowRefused(const QString& text) override { refused << text; }
    void StepFailed(const QString& text) override { failures << text; }
};

class UploadRunTest : public ::testing::Test {
protected:
    static constexpr int kRowsPerTable = 3;

    void SetUp() override
    {
        if (!requireCentreAndEngines(env, engines))
            return;
    }

    // Three unsent rows in every table of the shop.
    void fillShop(db::Connection& shop, int seedBase = 10)
    {
        forEachClass([&](auto* tag) {
            using C = std::remove_pointer_t<decltype(tag)>;
            const auto& d = C::Definition();
            ensureShopTable(shop, d);
            for (int i = 0; i < kRowsPerTable; ++i) {
                auto r = filled(d, seedBase + i);
                if constexpr (requires { r.nUpLoad; })
                    r.nUpLoad = 0;
                if constexpr (std::is_same_v<C, TtCst_Card>)
                    r.sShopNo.clear(); // issued here: the upload stamps it
                if constexpr (std::is_same_v<C, TtCst_CardExchange>)
                    r.nFlag = 1; // a top-up of the card of the same seed
                insertShopRow(shop, d, r);
            }
        });
    }

    // Rows per table at the centre (as its owner sees them), and unsent rows at the shop.
    QStringList centreCounts(testsupport::CentreDb& centre)
    {
        centre.applyMoves(); // the cards are the owner's job's to make
        QStringList out;
        forEachClass([&](auto* tag) {
            using C = std::remove_pointer_t<decltype(tag)>;
            const QString& t = C::Definition().schema.table;
            out << t + u'=' + centre.admin().scalar(QStringLiteral("select count(*) from ") + t).toString();
        });
        return out;
    }
    int unsent(db::Connection& shop)
    {
        int n = 0;
        forEachClass([&](auto* tag) {
            using C = std::remove_pointer_t<decltype(tag)>;
            n += shop.scalar(QStringLiteral("select count(*) from ") + C::Definition().schema.table +
                             QStringLiteral(" where nUpLoad <> 1"))
                     .toInt();
        });
        return n;
    }
    static QStringList expectedCounts(int n)
    {
        QStringList out;
        forEachClass([&](auto* tag) {
            using C = std::remove_pointer_t<decltype(tag)>;
            out << C::Definition().schema.table + u'=' + QString::number(n);
        });
        return out;
    }

    testsupport::CentreEnv env;
    std::vector<db::Engine> engines;
    testsupport::ScriptedDialogs dialogs;
};

TEST_F(UploadRunTest, EveryRowOnceStampedMarkedAndNothingTheSecondTime)
{
    for (db::Engine engine : engines) {
        for (bool server : {false, true}) {
            SCOPED_TRACE(std::string(engine == db::Engine::SQLite ? "SQLite" : "PostgreSQL") +
                         (server ? ", through the server" : ", direct"));
            testsupport::CentreDb centre(env);
            testsupport::ShopDb shop(engine, false);
            fillShop(shop.conn());
            db::Connection link;
            ASSERT_TRUE(link.open(server ? centre.throughServer(0) : centre.direct(0)));

            TUploadRun run(shop.conn(), link, env.shops[0].shopNo);
            Recorder rec;
            const UploadResult r = run.Run({}, rec);
            EXPECT_FALSE(r.stopped) << r.stopText.toStdString();
            EXPECT_TRUE(rec.failures.isEmpty()) << rec.failures.join(u'\n').toStdString();
            EXPECT_EQ(rec.captions, TUploadRun::Captions());
            EXPECT_EQ(r.sent, 17 * kRowsPerTable);
            EXPECT_EQ(centreCounts(centre), expectedCounts(kRowsPerTable));
            EXPECT_EQ(unsent(shop.conn()), 0);
            // The shop's own rows carry its number, and so do the cards it issued.
            EXPECT_EQ(centre.admin()
                          .scalar("select count(*) from tSal_RecMast where sShopNo = :s", {{"s", env.shops[0].shopNo}})
                          .toInt(),
                      kRowsPerTable);
            EXPECT_EQ(centre.admin()
                          .scalar("select count(*) from tCst_Card where sShopNo = :s", {{"s", env.shops[0].shopNo}})
                          .toInt(),
                      kRowsPerTable);

            Recorder again;
            EXPECT_EQ(run.Run({}, again).sent, 0);
            // Everything again: updates, not new rows.
            // (cards whose centre count is not lower are left alone but count as done)
            EXPECT_EQ(run.Run({UploadMode::All, {}, {}}, again).sent, 17 * kRowsPerTable);
            EXPECT_EQ(centreCounts(centre), expectedCounts(kRowsPerTable));
            EXPECT_TRUE(dialogs.messages.empty());
        }
    }
}

// The centre link fails at its n-th statement (a refused statement, or the
// link killed under the upload): the run ends or goes on, and a second run
// leaves every row at the centre exactly once and every shop row marked.
TEST_F(UploadRunTest, BrokenAtAnyCentreStatementTheNextRunMakesItWhole)
{
    for (db::Engine engine : engines) {
        for (bool kill : {false, true}) {
            for (int n : {1, 3, 8, 40, 70}) {
                SCOPED_TRACE(std::string(engine == db::Engine::SQLite ? "SQLite" : "PostgreSQL") +
                             (kill ? ", link killed" : ", refused") + " at centre statement " + std::to_string(n));
                testsupport::CentreDb centre(env);
                testsupport::ShopDb shop(engine, false);
                fillShop(shop.conn());
                db::Connection link;
                ASSERT_TRUE(link.open(centre.direct(0)));
                TUploadRun run(shop.conn(), link, env.shops[0].shopNo);
                Recorder first;
                if (kill) {
                    const QVariant pid = link.scalar("select pg_backend_pid()");
                    int seen = 0;
                    link.setStatementHook([&](const QString&) {
                        if (++seen == n)
                            centre.admin().scalar("select pg_terminate_backend(:p)", {{"p", pid}});
                        return QString();
                    });
                    run.Run({}, first);
                    link.setStatementHook({});
                } else {
                    testsupport::FailNthStatement fail(link, n);
                    run.Run({}, first);
                    EXPECT_TRUE(fail.fired());
                }
                Recorder second;
                const UploadResult r = run.Run({}, second);
                EXPECT_FALSE(r.stopped) << r.stopText.toStdString();
                EXPECT_TRUE(second.failures.isEmpty()) << second.failures.join(u'\n').toStdString();
                EXPECT_EQ(centreCounts(centre), expectedCounts(kRowsPerTable));
                EXPECT_EQ(unsent(shop.conn()), 0);
                dialogs.messages.clear();
            }
        }
    }
}

// The shop's mark fails after the centre committed: the row stays unsent
// and goes again as an update; nothing is counted twice.
TEST_F(UploadRunTest, FailedLocalMarkSendsTheRowAgainAsAnUpdate)
{
    for (db::Engine engine : engines) {
        SCOPED_TRACE(engine == db::Engine::SQLite ? "SQLite" : "PostgreSQL");
        testsupport::CentreDb centre(env);
        testsupport::ShopDb shop(engine, false);
        fillShop(shop.conn());
        db::Connection link;
        ASSERT_TRUE(link.open(centre.direct(0)));
        TUploadRun run(shop.conn(), link, env.shops[0].shopNo);
        for (int n : {3, 5, 9, 40}) {
            shop.conn().exec("update tSal_RecMast set nUpLoad = 0");
            shop.conn().exec("update tSal_Clothes set nUpLoad = 0");
            Recorder first, second;
            {
                testsupport::FailNthStatement fail(shop.conn(), n);
                run.Run({}, first);
            }
            run.Run({}, second);
            EXPECT_TRUE(second.failures.isEmpty()) << second.failures.join(u'\n').toStdString();
            EXPECT_EQ(centreCounts(centre), expectedCounts(kRowsPerTable));
            EXPECT_EQ(unsent(shop.conn()), 0);
        }
    }
}

// The counter saves a row again while the upload has it in hand: the old
// version reaches the centre, the row stays unsent, and the next run sends
// the new version.
TEST_F(UploadRunTest, RowChangedDuringItsUploadIsSentAgain)
{
    for (db::Engine engine : engines) {
        SCOPED_TRACE(engine == db::Engine::SQLite ? "SQLite" : "PostgreSQL");
        testsupport::CentreDb centre(env);
        testsupport::ShopDb shop(engine, false);
        fillShop(shop.conn());
        auto counter = shop.openAnother();
        db::Connection link;
        ASSERT_TRUE(link.open(centre.direct(0)));
        const QString doc = counter->scalar("select min(sDocNo) from tSal_RecMast").toString();
        bool changed = false;
        link.setStatementHook([&](const QString& sql) {
            if (!changed && sql.startsWith(QStringLiteral("Insert into tSal_RecMast"))) {
                changed = true; // as the counter's save writes it: nUpLoad back to 0
                counter->exec("update tSal_RecMast set sMemo = '改过', nUpLoad = 0 where sDocNo = :d", {{"d", doc}});
            }
            return QString();
        });
        TUploadRun run(shop.conn(), link, env.shops[0].shopNo);
        Recorder first;
        run.Run({}, first);
        ASSERT_TRUE(changed);
        EXPECT_EQ(shop.conn().scalar("select nUpLoad from tSal_RecMast where sDocNo = :d", {{"d", doc}}).toInt(), 0);
        EXPECT_NE(centre.admin().scalar("select sMemo from tSal_RecMast where sDocNo = :d", {{"d", doc}}).toString(),
                  QStringLiteral("改过"));

        Recorder second;
        EXPECT_EQ(run.Run({}, second).sent, 1);
        EXPECT_EQ(centre.admin().scalar("select sMemo from tSal_RecMast where sDocNo = :d", {{"d", doc}}).toString(),
                  QStringLiteral("改过"));
        EXPECT_EQ(centreCounts(centre), expectedCounts(kRowsPerTable));
        EXPECT_EQ(unsent(shop.conn()), 0);
    }
}

// Two uploaders on one shop file (the upload program and the counter's
// window) while the counter changes a row in flight: the second is turned
// away naming the first, and once the first is done every row is at the
// centre in its last version and nothing is marked sent that it lacks.
TEST_F(UploadRunTest, SecondUploaderIsTurnedAwayAndNothingIsLost)
{
    for (db::Engine engine : engines) {
        SCOPED_TRACE(engine == db::Engine::SQLite ? "SQLite" : "PostgreSQL");
        testsupport::CentreDb centre(env);
        testsupport::ShopDb shop(engine, false);
        fillShop(shop.conn());
        auto counter = shop.openAnother();
        auto secondShop = shop.openAnother();
        db::Connection link, secondLink;
        ASSERT_TRUE(link.open(centre.direct(0)));
        ASSERT_TRUE(secondLink.open(centre.throughServer(0)));
        TUploadRun second(*secondShop, secondLink, env.shops[0].shopNo);
        const QString doc = counter->scalar("select min(sDocNo) from tSal_RecMast").toString();
        UploadResult secondResult;
        bool tried = false;
        link.setStatementHook([&](const QString& sql) {
            if (!tried && sql.startsWith(QStringLiteral("Insert into tSal_RecMast"))) {
                tried = true;
                counter->exec("update tSal_RecMast set sMemo = '改过', nUpLoad = 0 where sDocNo = :d", {{"d", doc}});
                Recorder r;
                secondResult = second.Run({}, r);
            }
            return QString();
        });
        TUploadRun first(shop.conn(), link, env.shops[0].shopNo);
        Recorder firstRec;
        first.Run({}, firstRec);
        ASSERT_TRUE(tried);
        EXPECT_TRUE(secondResult.stopped);
        EXPECT_EQ(secondResult.sent, 0);
        EXPECT_TRUE(secondResult.stopText.contains(QStringLiteral("正在由"))) << secondResult.stopText.toStdString();

        Recorder again;
        EXPECT_FALSE(second.Run({}, again).stopped) << "the lock went with the first run";
        EXPECT_EQ(unsent(shop.conn()), 0);
        EXPECT_EQ(centreCounts(centre), expectedCounts(kRowsPerTable));
        std::map<QString, QString> atShop, atCentre;
        shop.conn().select("select sDocNo, sMemo from tSal_RecMast", {},
                           [&](const QSqlQuery& q) { atShop[q.value(0).toString()] = q.value(1).toString(); });
        centre.admin().select("select sDocNo, sMemo from tSal_RecMast", {},
                              [&](const QSqlQuery& q) { atCentre[q.value(0).toString()] = q.value(1).toString(); });
        EXPECT_EQ(atShop, atCentre);
    }
}

// The date range picks the rows of its days; an order's lines go by the
// order's day. A refused row is told, stays unsent, and the rows after it go.
TEST_F(UploadRunTest, RangeByTheOrdersDayAndARefusedRowInTheMiddle)
{
    testsupport::CentreDb centre(env);
    testsupport::ShopDb shop(db::Engine::SQLite, false);
    fillShop(shop.conn());
    db::Connection& c = shop.conn();
    const QStringList docs = [&] {
        QStringList d;
        c.select("select sDocNo from tSal_RecMast order by sDocNo", {},
                 [&](const QSqlQuery& q) { d << q.value(0).toString(); });
        return d;
    }();
    ASSERT_EQ(docs.size(), 3);
    c.exec("update tSal_RecMast set dtYmd = :d where sDocNo = :n",
           {{"d", QDateTime(QDate(2025, 3, 4), QTime(23, 59, 59))}, {"n", docs[0]}});
    c.exec("update tSal_RecMast set dtYmd = :d where sDocNo <> :n",
           {{"d", QDateTime(QDate(2025, 3, 5), QTime(0, 0))}, {"n", docs[0]}});
    c.exec("update tSal_Clothes set sDocNo = :n", {{"n", docs[0]}}); // every garment of the first order

    db::Connection link;
    ASSERT_TRUE(link.open(centre.direct(0)));
    TUploadRun run(c, link, env.shops[0].shopNo);
    Recorder rec;
    run.Run({UploadMode::Range, QDate(2025, 3, 1), QDate(2025, 3, 4)}, rec);
    EXPECT_EQ(centre.admin().scalar("select count(*) from tSal_RecMast").toInt(), 1);
    EXPECT_EQ(centre.admin().scalar("select count(*) from tSal_Clothes").toInt(), kRowsPerTable);

    // A payment the centre refuses (another shop's number taken by hand).
    centre.admin().exec("alter table tSal_Payment add constraint no_seed check (nIndexNo <> 1101)");
    c.exec("update tSal_Payment set nUpLoad = 0");
    Recorder refused;
    run.Run({UploadMode::All, {}, {}}, refused);
    EXPECT_EQ(refused.failures.count(QStringLiteral("上传付款记录失败")), 1)
        << refused.failures.join(u'\n').toStdString();
    EXPECT_EQ(c.scalar("select count(*) from tSal_Payment where nUpLoad = 0").toInt(), 1);
    EXPECT_EQ(centre.admin().scalar("select count(*) from tSal_Payment").toInt(), kRowsPerTable - 1);
}

// A shop whose database does not keep a table yet has nothing of it to send.
TEST_F(UploadRunTest, TableTheShopDoesNotKeepIsNothingToSend)
{
    testsupport::CentreDb centre(env);
    testsupport::ShopDb shop(db::Engine::SQLite, false);
    fillShop(shop.conn());
    shop.conn().exec("drop table tSal_TicketSale");
    db::Connection link;
    ASSERT_TRUE(link.open(centre.direct(0)));
    Recorder rec;
    const UploadResult r = TUploadRun(shop.conn(), link, env.shops[0].shopNo).Run({}, rec);
    EXPECT_TRUE(rec.failures.isEmpty()) << rec.failures.join(u'\n').toStdString();
    EXPECT_EQ(r.sent, 16 * kRowsPerTable);
}

// Three shops' card and member tables (SQLite) on one centre, their uploads
// through the real uploader and PgBouncer, and the owner's job run after
// each as centre-apply runs it after each commit.
class CardUploadTest : public UploadRunTest {
protected:
    struct Chip {
        int count = 0;
        int balance = 0;
    };

    void SetUp() override
    {
        UploadRunTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        centre = std::make_unique<testsupport::CentreDb>(env);
        for (auto& shop : shops) {
            shop = std::make_unique<testsupport::ShopDb>(db::Engine::SQLite, false);
            ensureShopTable(shop->conn(), TtCst_Card::Definition());
            ensureShopTable(shop->conn(), TtCst_CardExchange::Definition());
            ensureShopTable(shop->conn(), TtCst_Customer::Definition());
        }
    }

    const QString& shopNo(int shop) const { return env.shops[shop].shopNo; }

    // The shop's row of a card, as its counter last wrote it (unsent).
    void writeCard(int shop, const QString& no, const QString& issuer, const Chip& chip,
                   const std::function<void(TtCst_CardRec&)>& change = {})
    {
        TtCst_CardRec r = filled(TtCst_Card::Definition(), 1);
        r.sCardNo = no;
        r.sShopNo = issuer;
        r.nICCard = 1;
        r.nValid = 1;
        r.nExchCount = chip.count;
        r.cInputCash = Currency::fromInt(chip.balance);
        r.cFreeCost = Currency();
        r.cCardCost = Currency();
        r.nUpLoad = 0;
        if (change)
            change(r);
        shops[shop]->conn().exec("delete from tCst_Card where sCardNo = :n", {{"n", no}});
        insertShopRow(shops[shop]->conn(), TtCst_Card::Definition(), r);
    }
    // A movement of the card written at the shop (principal, and bonus).
    void writeMovement(int shop, const QString& id, const QString& no, const QString& issuer, int kind, int amount,
                       int balanceAfter, int bonus = 0)
    {
        TtCst_CardExchangeRec x = filled(TtCst_CardExchange::Definition(), 2);
        x.sExchID = id;
        x.sCardNo = no;
        x.nFlag = kind;
        x.cCashPay = Currency::fromInt(amount);
        x.cFreeCost = Currency::fromInt(bonus);
        x.cLeftAmt = Currency::fromInt(balanceAfter);
        x.sNewShopNo = issuer;
        x.dtYmd = QDateTime(QDate(2025, 6, 1), QTime(9, 0)).addSecs(++moments);
        x.nUpLoad = 0;
        insertShopRow(shops[shop]->conn(), TtCst_CardExchange::Definition(), x);
    }
    void writeMember(int shop, const QString& no)
    {
        TtCst_CustomerRec m = filled(TtCst_Customer::Definition(), 3);
        m.sNo = no;
        m.nUpLoad = 0;
        insertShopRow(shops[shop]->conn(), TtCst_Customer::Definition(), m);
    }

    struct Upload {
        UploadResult result;
        Recorder rec;
    };
    // hook: called before each statement the upload sends to the centre.
    Upload upload(int shop, const db::Connection::StatementHook& hook = {})
    {
        Upload u;
        db::Connection link;
        if (!link.open(centre->throughServer(shop))) {
            ADD_FAILURE() << link.lastError().toStdString();
            return u;
        }
        link.setStatementHook(hook);
        u.result = TUploadRun(shops[shop]->conn(), link, shopNo(shop)).Run({}, u.rec);
        EXPECT_FALSE(u.result.stopped) << u.result.stopText.toStdString();
        EXPECT_TRUE(u.rec.failures.isEmpty()) << u.rec.failures.join(u'\n').toStdString();
        centre->applyMoves();
        return u;
    }

    // "count/balance" of the card at the centre, and of its journal's taken
    // rows (the last count taken, and what they moved).
    QString centreCard(const QString& no)
    {
        return centre->admin()
            .scalar("select nExchCount || '/' || (cInputCash + cFreeCost)::float8 from tCst_Card where sCardNo = :n",
                    {{"n", no}})
            .toString();
    }
    QString journalSum(const QString& no)
    {
        return centre->admin()
            .scalar("select max(j.nLinkCount) || '/' || "
                    "coalesce(sum(CentreRowDelta(j.nFlag, j.cCashPay, j.cFreeCost, c.cCardCost)), 0)::float8 "
                    "from tCst_CardExchange j join centre_data.tCst_Card c on c.sCardNo = j.sCardNo "
                    "where j.sCardNo = :n and j.nCardMoved = 1",
                    {{"n", no}})
            .toString();
    }
    int unsentAt(int shop, const char* table, const char* keyColumn, const QString& key)
    {
        return shops[shop]
            ->conn()
            .scalar(QStringLiteral("select count(*) from %1 where %2 = :k and nUpLoad <> 1")
                        .arg(QLatin1String(table), QLatin1String(keyColumn)),
                    {{"k", key}})
            .toInt();
    }
    // What the centre made of a journal row: its state, and why it waits.
    QString rowState(int shop, const char* id)
    {
        return centre->admin()
            .scalar("select nCardMoved || coalesce(' ' || sWaitReason, '') from tCst_CardExchange "
                    "where sShopNo = :s and sExchID = :x",
                    {{"s", shopNo(shop)}, {"x", QString::fromLatin1(id)}})
            .toString();
    }

    std::unique_ptr<testsupport::CentreDb> centre;
    std::unique_ptr<testsupport::ShopDb> shops[3];
    int moments = 0;
};

// The issuer's changes of who its card is reach the centre whatever the
// counts say (reported lost and re-bound at the centre's own count, a new
// telephone when other shops moved the chip past it). Numbers: a card in
// shop 0002's range that shop 0001 sends is refused to 0001 (its journal
// row arrives and is refused by the owner's job once 0002's card is there)
// and taken from 0002; a card number in no range is the first sender's, and
// the second is told who holds it; a member number in no shop's form is
// each shop's own; this shop's copy of a member in another shop's form is
// not sent. Every refused row stays unsent, is told with its reason, and is
// in the owner's list.
TEST_F(CardUploadTest, IssuerChangesAlwaysArriveAndNumbersStayWithTheirShop)
{
    if (!centre)
        return;
    const QString a = shopNo(0), b = shopNo(1);
    centre->admin().exec("insert into tCentre_CardPrefix(sPrefix, sShopNo) values ('B', :s)", {{"s", b}});
    writeCard(0, "A1", a, {1, 100});
    writeMovement(0, "A1-0", "A1", a, 0, 100, 100);
    Upload first = upload(0);
    EXPECT_EQ(first.result.sent, 2);
    EXPECT_EQ(centreCard("A1"), QStringLiteral("1/100"));

    auto holder = [&] {
        return centre->admin()
            .scalar("select nValid || ' ' || sCstNo || ' ' || sTel from tCst_Card where sCardNo = 'A1'")
            .toString();
    };
    writeCard(0, "A1", a, {1, 100}, [](TtCst_CardRec& r) {
        r.nValid = 0; // 挂失, at the centre's own count
        r.sCstNo = QStringLiteral("M1");
        r.sTel = QStringLiteral("139");
    });
    EXPECT_EQ(upload(0).result.sent, 1);
    EXPECT_EQ(holder(), QStringLiteral("0 M1 139"));
    writeCard(0, "A1", a, {1, 100}, [](TtCst_CardRec& r) {
        r.sCstNo = QStringLiteral("M2"); // bound to another member
        r.sTel = QStringLiteral("139");
    });
    EXPECT_EQ(upload(0).result.sent, 1);
    EXPECT_EQ(holder(), QStringLiteral("1 M2 139"));
    centre->admin().exec("update centre_data.tCst_Card set nExchCount = 7 where sCardNo = 'A1'");
    writeCard(0, "A1", a, {1, 100}, [](TtCst_CardRec& r) {
        r.sCstNo = QStringLiteral("M2");
        r.sTel = QStringLiteral("138");
    });
    EXPECT_EQ(upload(0).result.sent, 1);
    EXPECT_EQ(holder(), QStringLiteral("1 M2 138"));
    EXPECT_EQ(centreCard("A1"), QStringLiteral("7/100"));

    // A card in 0002's range, sent first by 0001.
    writeCard(0, "B100", a, {1, 50});
    writeMovement(0, "A-B100", "B100", a, 0, 50, 50);
    Upload claim = upload(0);
    EXPECT_EQ(claim.result.refused, 1);
    EXPECT_EQ(claim.rec.refused, QStringList({"会员卡B100：卡号B100在0002店的卡号段内，0001店不能发行"}));
    EXPECT_EQ(TUploadRun::RefusalSummary(claim.result),
              QStringLiteral("本次中心拒收1行：") + claim.rec.refused.join(QStringLiteral("；")));
    EXPECT_EQ(unsentAt(0, "tCst_Card", "sCardNo", "B100"), 1);
    EXPECT_EQ(unsentAt(0, "tCst_CardExchange", "sExchID", "A-B100"), 0);
    writeCard(1, "B100", b, {1, 80});
    writeMovement(1, "B-B100", "B100", b, 0, 80, 80);
    EXPECT_EQ(upload(1).result.sent, 2);
    EXPECT_EQ(centre->admin().scalar("select sShopNo from tCst_Card where sCardNo = 'B100'").toString(), b);
    EXPECT_EQ(centreCard("B100"), QStringLiteral("1/80"));
    EXPECT_TRUE(rowState(0, "A-B100").startsWith(QStringLiteral("-1"))) << rowState(0, "A-B100").toStdString();

    // Numbers in no range: a card is the first sender's, and the second is
    // told the holder; a member is each shop's own.
    writeCard(0, "Z100", a, {1, 0});
    writeMember(0, "M9");
    writeMember(0, b + "250101001"); // 0001's copy of a member of 0002
    Upload own = upload(0);
    EXPECT_EQ(own.result.notSent, 1);
    EXPECT_EQ(own.rec.notSent, QStringList({"会员" + b + "250101001是0002店的会员，本店的副本不上传"}));
    EXPECT_EQ(unsentAt(0, "tCst_Customer", "sNo", b + "250101001"), 0);
    EXPECT_EQ(centre->admin().scalar("select count(*) from tCst_Customer where sNo = :n", {{"n", b + "250101001"}}).toInt(),
              0);
    writeCard(1, "Z100", b, {1, 0});
    writeMember(1, "M9");
    Upload second = upload(1);
    EXPECT_EQ(second.rec.refused, QStringList({"会员卡Z100：会员卡Z100已由0001店发行，0002店不能再发行同号的卡"}));
    EXPECT_EQ(unsentAt(1, "tCst_Card", "sCardNo", "Z100"), 1);
    EXPECT_EQ(unsentAt(1, "tCst_Customer", "sNo", "M9"), 0);
    EXPECT_EQ(centre->admin().scalar("select sShopNo from tCst_Card where sCardNo = 'Z100'").toString(), a);
    EXPECT_EQ(centre->admin()
                  .scalar("select string_agg(sRegShopNo, ',' order by sRegShopNo) from tCst_Customer where sNo = 'M9'")
                  .toString(),
              a + u',' + b);

    // A card row without a number stays as it is, untold to the centre.
    writeCard(0, "", a, {1, 0});
    Upload empty = upload(0);
    EXPECT_TRUE(empty.rec.notSent.contains(QStringLiteral("卡号为空的会员卡未上传")));
    EXPECT_EQ(unsentAt(0, "tCst_Card", "sCardNo", ""), 1);

    EXPECT_EQ(centre->admin()
                  .scalar("select string_agg(sShopNo || ' ' || sKind, ',' order by sShopNo, sKind) from vCentre_Refusal")
                  .toString(),
              QStringLiteral("0001 issued,0001 issuer-kind,0001 prefix,0002 issued"));
    EXPECT_TRUE(dialogs.messages.empty());
}

// One chip card passing from counter to counter among three shops: its
// issuer and two others move it in turns (spends, a top-up, a zero spend,
// two movements in one cycle, a later movement reaching the centre first,
// one shop's upload while another's is under way) and each uploads through
// the real uploader; after every cycle the centre's card is the chip and
// the sum of its taken rows. Then a copy of the chip as it was is used at
// a shop: the two shops that claim one count of the card are named on the
// hot list, to the owner and in the issuer's blacklist only; the card takes
// no rows until the owner settles it.
TEST_F(CardUploadTest, ThreeShopsMovingOneChipCardInTurns)
{
    if (!centre)
        return;
    const QString issuer = shopNo(0);
    const QString card = QStringLiteral("K1");
    Chip chip{1, 600};
    writeCard(0, card, issuer, chip);
    writeMovement(0, "A0", card, issuer, 0, 600, 600);
    upload(0);
    auto expectTheChip = [&](const char* when) {
        const QString expected = QStringLiteral("%1/%2").arg(chip.count).arg(chip.balance);
        EXPECT_EQ(centreCard(card), expected) << when;
        EXPECT_EQ(journalSum(card), expected) << when;
    };
    expectTheChip("issued");
    auto move = [&](int shop, const char* id, int kind, int amount) {
        ++chip.count;
        chip.balance += kind == 2 ? -amount : amount;
        writeCard(shop, card, issuer, chip);
        writeMovement(shop, QString::fromLatin1(id), card, issuer, kind, amount, chip.balance);
    };
    auto uploaded = [&](int shop) {
        const Upload u = upload(shop);
        EXPECT_TRUE(u.rec.refused.isEmpty()) << u.rec.refused.join(u'\n').toStdString();
    };
    move(1, "B1", 2, 40);
    uploaded(1);
    expectTheChip("spent at the second shop");
    move(2, "C1", 2, 20);
    uploaded(2);
    expectTheChip("spent at the third shop");
    move(0, "A1", 2, 20);
    uploaded(0);
    expectTheChip("spent at the issuer");
    move(1, "B2", 1, 100);
    uploaded(1);
    expectTheChip("topped up at the second shop");
    move(2, "C2", 2, 0);
    move(2, "C3", 2, 30);
    move(2, "C4", 2, 10);
    uploaded(2);
    expectTheChip("a zero spend and two more in one cycle");
    move(1, "B5", 2, 50);
    move(2, "C5", 2, 25);
    move(0, "A2", 2, 5);
    uploaded(0);
    uploaded(2);
    EXPECT_EQ(centreCard(card), QStringLiteral("8/580")); // the second shop's movement has not come yet
    uploaded(1);
    expectTheChip("the later movements first");
    // The issuer's upload runs while the third shop's journal batch is open
    // and about to send its row.
    move(2, "C6", 2, 30);
    move(0, "A4", 2, 15);
    bool interleaved = false;
    const Upload other = upload(2, [&](const QString& sql) {
        if (!interleaved && sql.startsWith(QStringLiteral("Insert into tCst_CardExchange"))) {
            interleaved = true;
            uploaded(0);
        }
        return QString();
    });
    ASSERT_TRUE(interleaved);
    EXPECT_TRUE(other.rec.refused.isEmpty()) << other.rec.refused.join(u'\n').toStdString();
    centre->applyMoves();
    expectTheChip("both at once");

    // A copy of the chip as it was two movements ago, spent at the second shop.
    const Chip copied{chip.count - 1, chip.balance + 15 + 30 - 20};
    writeCard(1, card, issuer, copied);
    writeMovement(1, "B7", card, issuer, 2, 20, copied.balance);
    EXPECT_TRUE(upload(1).rec.refused.isEmpty());
    expectTheChip("after the copied chip");
    EXPECT_EQ(centre->admin()
                  .scalar("select sShopNo1 || ' ' || sExchID1 || ' ' || sShopNo2 || ' ' || sExchID2 "
                          "from centre_data.tCentre_HotCard")
                  .toString(),
              QStringLiteral("0003 C6 0002 B7"));
    EXPECT_EQ(centre->admin().scalar("select count(*) from vCentre_OwnerQueue where sWhat = 'hot'").toInt(), 1);
    auto blacklist = [&](int shop) {
        db::Connection link;
        EXPECT_TRUE(link.open(centre->throughServer(shop)));
        return link.scalar("select sRemarks from tCst_CardHanged where sCardNo = :n and nType = 2", {{"n", card}})
            .toString();
    };
    EXPECT_EQ(blacklist(0), QStringLiteral("热名单：0003店和0002店记了同一次(第12次)卡交易，等总部处理"));
    EXPECT_EQ(blacklist(1), QString());
    EXPECT_EQ(blacklist(2), QString());
    // Until the owner settles it the card takes no rows; then it goes on.
    move(0, "A5", 2, 5);
    uploaded(0);
    EXPECT_TRUE(rowState(0, "A5").startsWith(QStringLiteral("6 这张卡在中心的热名单上"))) << rowState(0, "A5").toStdString();
    centre->admin().exec("select CentreSettleHotCard(:n, :s)", {{"n", card}, {"s", shopNo(1)}});
    centre->applyMoves();
    expectTheChip("settled by the owner");
    EXPECT_TRUE(rowState(1, "B7").startsWith(QStringLiteral("-1"))) << rowState(1, "B7").toStdString();
    EXPECT_EQ(blacklist(0), QString());
}

// A card issued with a fee (工本费) and spent at another shop is returned:
// at its issuer the return takes it to nothing (its amounts are the card's
// value and the fee it never held); at another shop the return waits for
// the owner, who lets it go on. Either way it arrives.
TEST_F(CardUploadTest, AReturnOfACardIssuedWithAFeeArrives)
{
    if (!centre)
        return;
    const QString issuer = shopNo(0);
    for (const QString& card : {QStringLiteral("F1"), QStringLiteral("F2")}) {
        writeCard(0, card, issuer, {1, 100}, [](TtCst_CardRec& r) { r.cCardCost = Currency::fromInt(10); });
        writeMovement(0, card + "-0", card, issuer, 0, 100, 100);
        upload(0);
        writeCard(1, card, issuer, {2, 70}, [](TtCst_CardRec& r) { r.cCardCost = Currency::fromInt(10); });
        writeMovement(1, card + "-1", card, issuer, 2, 30, 70);
        upload(1);
        EXPECT_EQ(centreCard(card), QStringLiteral("2/70"));
    }
    // 75.00 paid back of the card's 70.00 and its fee of 10.00.
    shops[0]->conn().exec("delete from tCst_Card where sCardNo = 'F1'");
    writeMovement(0, "F1-9", "F1", issuer, 9, -75, 0, -5);
    upload(0);
    EXPECT_EQ(centreCard("F1"), QStringLiteral("3/0"));
    EXPECT_EQ(journalSum("F1"), QStringLiteral("3/0"));

    shops[2]->conn().exec("delete from tCst_Card where sCardNo = 'F2'");
    writeMovement(2, "F2-9", "F2", issuer, 9, -80, 0, 0);
    upload(2);
    EXPECT_TRUE(rowState(2, "F2-9").startsWith(QStringLiteral("2 会员卡F2由0001店发行，0003店退卡：等总部确认")))
        << rowState(2, "F2-9").toStdString();
    EXPECT_EQ(centreCard("F2"), QStringLiteral("2/70"));
    centre->admin().exec("select CentreDecideWaitingRow(:s, 'F2-9', true)", {{"s", shopNo(2)}});
    centre->applyMoves();
    EXPECT_EQ(centreCard("F2"), QStringLiteral("3/0"));
}

// Another shop's chip card re-issued (补卡) by a counter that still does it
// (the counter now refuses it, as it does number-only cards): the old card
// keeps its money at the centre, and the rows the owner's job cannot take
// are refused with their reasons; the new card is not made in the issuer's
// name by another shop.
TEST_F(CardUploadTest, AnotherShopsChipCardReissuedKeepsItsMoneyAtTheCentre)
{
    if (!centre)
        return;
    const QString issuer = shopNo(1), other = shopNo(0);
    writeCard(1, "O1", issuer, {1, 300});
    writeMovement(1, "O1-0", "O1", issuer, 0, 300, 300);
    upload(1);
    writeCard(0, "O1", issuer, {2, 0}, [](TtCst_CardRec& r) { r.nValid = 0; });
    writeCard(0, "N1", issuer, {1, 300});
    writeMovement(0, "R-0", "N1", other, 0, 0, 0);
    writeMovement(0, "R-8", "O1", issuer, 8, -300, 0);
    writeMovement(0, "R-7", "N1", issuer, 7, 300, 300);
    upload(0);
    EXPECT_EQ(centreCard("O1"), QStringLiteral("1/300"));
    EXPECT_EQ(centreCard("N1"), QString());
    EXPECT_TRUE(rowState(0, "R-8").startsWith(QStringLiteral("-1 会员卡O1由0002店发行：发卡、补卡和旧卡导入只有发卡店能记")))
        << rowState(0, "R-8").toStdString();
}

} // namespace

namespace {

// A shop on a long link (0.35 s each way, through PgBouncer): its upload of
// three batches of journal rows arrives whole, each batch a few round trips
// whatever its rows, well within the limits a slow link meets.
TEST_F(UploadRunTest, ABatchOnASlowLinkIsAFewRoundTrips)
{
    testsupport::CentreDb centre(env);
    testsupport::ShopDb shop(db::Engine::SQLite, false);
    const auto& d = TtCst_CardExchange::Definition();
    ensureShopTable(shop.conn(), d);
    constexpr int kRows = 2 * TUploadRun::kBatchRows + 50;
    for (int i = 0; i < kRows; ++i) {
        TtCst_CardExchangeRec r = filled(d, i);
        r.sExchID = QStringLiteral("S%1").arg(i, 5, 10, QChar(u'0'));
        r.nFlag = 5;
        r.nUpLoad = 0;
        insertShopRow(shop.conn(), d, r);
    }
    testsupport::SlowRelay relay(QStringLiteral("127.0.0.1"), env.bouncerPort, std::chrono::milliseconds(350));
    ASSERT_TRUE(relay.listening());
    db::Connection link;
    ASSERT_TRUE(link.open(relay.through(centre.throughServer(0)))) << link.lastError().toStdString();
    const int before = link.roundTrips();
    Recorder rec;
    const UploadResult r = TUploadRun(shop.conn(), link, env.shops[0].shopNo).Run({}, rec);
    EXPECT_FALSE(r.stopped) << r.stopText.toStdString();
    EXPECT_TRUE(rec.failures.isEmpty()) << rec.failures.join(u'\n').toStdString();
    EXPECT_EQ(r.sent, kRows);
    EXPECT_EQ(centre.admin().scalar("select count(*) from tCst_CardExchange").toInt(), kRows);
    // A batch: its BEGIN and inserts in one round trip, its COMMIT in
    // another; the insert is prepared once.
    EXPECT_LE(link.roundTrips() - before, 3 * 2 + 1);
}

} // namespace
