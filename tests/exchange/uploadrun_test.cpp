// The upload run over all seventeen tables against the real centre, on both
// shop engines: every row arrives once, stamped, and is marked sent only
// after the centre committed it; a run broken anywhere (a refused statement,
// a killed centre link, a failed local mark) is made whole by the next run
// without a row counted twice; a row the counter changes during the upload
// is sent again.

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

#include <QSqlQuery>
#include <map>
#include <thread>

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
    QStringList captions, failures, notSent;
    int done = 0;
    void StepStarted(int, const QString& caption) override { captions << caption; }
    void RowDone() override { ++done; }
    void RowFailed(const QString& text) override { failures << text; }
    void RowNotSent(const QString& text) override { notSent << text; }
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
                insertShopRow(shop, d, r);
            }
        });
    }

    // Rows per table at the centre (as its owner sees them), and unsent rows at the shop.
    QStringList centreCounts(testsupport::CentreDb& centre)
    {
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
            for (int n : {1, 3, 8, 40, 150}) {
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

// Every card row the upload leaves unsent is told with its reason: the
// centre at the same count or past it (marked sent, as before), a row without
// a card number (left as it is), and an image the centre refuses, whose
// reason goes to the "数据信息" box the uploader logs.
TEST_F(UploadRunTest, EveryCardRowNotSentIsToldWhy)
{
    const auto& def = TtCst_Card::Definition();
    testsupport::CentreDb centre(env);
    const QString own = env.shops[0].shopNo, other = env.shops[1].shopNo;
    // The centre's cards, as its owner wrote them.
    for (const auto& [no, shop, count] :
         {std::tuple{"K1", own, 3}, std::tuple{"K2", own, 4}, std::tuple{"K3", other, 5}})
        centre.admin().exec("insert into tCst_Card(sCardNo,sShopNo,nExchCount,cInputCash,cFreeCost) "
                            "values(:c,:s,:n,50,0)",
                            {{"c", QString::fromLatin1(no)}, {"s", shop}, {"n", count}});
    testsupport::ShopDb shop(db::Engine::SQLite, false);
    ensureShopTable(shop.conn(), def);
    for (const auto& [no, issuer, count] :
         {std::tuple{"K1", own, 3}, std::tuple{"K2", own, 2}, std::tuple{"K3", other, 6}, std::tuple{"", own, 1}}) {
        TtCst_CardRec r = filled(def, count);
        r.sCardNo = QString::fromLatin1(no);
        r.sShopNo = issuer;
        r.nExchCount = count;
        r.cInputCash = Currency::fromInt(40);
        r.nUpLoad = 0;
        insertShopRow(shop.conn(), def, r);
    }
    db::Connection link;
    ASSERT_TRUE(link.open(centre.direct(0)));
    // Another counter's movement of K3 reaches the centre between the count
    // this upload read and its image: the image's balance is then not the
    // centre's at that count.
    link.setStatementHook([&](const QString& sql) {
        if (sql.startsWith(QStringLiteral("Insert into tCst_Card(")))
            centre.admin().exec("update centre_data.tCst_Card set nExchCount = 6 where sCardNo = 'K3'");
        return QString();
    });
    Recorder rec;
    const UploadResult r = TUploadRun(shop.conn(), link, own).Run({}, rec);
    EXPECT_EQ(rec.notSent, QStringList({"会员卡K1未上传：中心的交易次数与本店相同(3次)",
                                        "会员卡K2未上传：中心的交易次数(4次)多于本店(2次)", "卡号为空的会员卡未上传"}));
    EXPECT_EQ(r.notSent, 2);
    EXPECT_EQ(rec.failures, QStringList({"上传会员卡失败"}));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, QStringLiteral("数据信息"));
    EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("会员卡K3由0002店发行")))
        << dialogs.messages[0].text.toStdString();
    EXPECT_EQ(shop.conn()
                  .scalar("select group_concat(sCardNo || '=' || nUpLoad) from "
                          "(select sCardNo, nUpLoad from tCst_Card order by sCardNo)")
                  .toString(),
              QStringLiteral("=0,K1=1,K2=1,K3=0"));
}

// Two shops move one card and upload at the same time: the card's issuer
// and another shop each spend from it and send their card row and journal
// row. Both movements count at the centre, whichever comes first, and the
// centre's card row is the sum of the card's journal; neither shop's image
// of the card, each with its own balance, is taken for the card's money.
// The other shop's image may meet the issuer's movement between the count
// it read and its insert: it is then refused (its balance is not the
// centre's at that count), and its next run finds the count reached and
// marks it sent. Chip cards travel between shops; a card read by its number
// only when a shop's counter still lets it.
TEST_F(UploadRunTest, TwoShopsMovingOneCardBothCount)
{
    const auto& cardDef = TtCst_Card::Definition();
    const auto& journalDef = TtCst_CardExchange::Definition();
    const QString issuer = env.shops[0].shopNo;
    auto image = [&](int medium, int count, int balance) {
        TtCst_CardRec r = filled(cardDef, 1);
        r.sCardNo = QStringLiteral("K1");
        r.sShopNo = issuer;
        r.nICCard = medium;
        r.nExchCount = count;
        r.cInputCash = Currency::fromInt(balance);
        r.cFreeCost = Currency();
        r.nUpLoad = 0;
        return r;
    };
    auto movement = [&](const QString& id, int kind, int amount) {
        TtCst_CardExchangeRec x = filled(journalDef, 2);
        x.sExchID = id;
        x.sCardNo = QStringLiteral("K1");
        x.nFlag = kind;
        x.cCashPay = Currency::fromInt(amount);
        x.cFreeCost = Currency();
        x.sNewShopNo = issuer;
        x.nUpLoad = 0;
        return x;
    };
    auto upload = [&](db::Connection& shop, testsupport::CentreDb& centre, int shopIndex) {
        db::Connection link;
        Recorder rec;
        UploadResult r;
        if (!link.open(centre.direct(shopIndex)))
            r.stopText = link.lastError();
        else
            r = TUploadRun(shop, link, env.shops[shopIndex].shopNo).Run({}, rec);
        if (!rec.failures.isEmpty())
            r.stopText += rec.failures.join(QStringLiteral("; "));
        return r;
    };
    for (int medium : {1, 0}) {
        SCOPED_TRACE(medium == 1 ? "chip card" : "card read by its number");
        testsupport::CentreDb centre(env);
        testsupport::ShopDb shops[2] = {testsupport::ShopDb(db::Engine::SQLite, false),
                                        testsupport::ShopDb(db::Engine::SQLite, false)};
        for (auto& shop : shops) {
            ensureShopTable(shop.conn(), cardDef);
            ensureShopTable(shop.conn(), journalDef);
        }
        // Issued with 600.00 and uploaded.
        insertShopRow(shops[0].conn(), cardDef, image(medium, 1, 600));
        insertShopRow(shops[0].conn(), journalDef, movement("A0", 0, 600));
        ASSERT_EQ(upload(shops[0].conn(), centre, 0).sent, 2);

        // The issuer takes 20.00, the other shop 40.00, each from 600.00.
        shops[0].conn().exec("update tCst_Card set nExchCount = 2, cInputCash = 580, nUpLoad = 0");
        insertShopRow(shops[0].conn(), journalDef, movement("A1", 2, 20));
        insertShopRow(shops[1].conn(), cardDef, image(medium, 2, 560));
        insertShopRow(shops[1].conn(), journalDef, movement("B1", 2, 40));
        UploadResult results[2];
        std::thread other([&] {
            auto shop = shops[1].openAnother();
            results[1] = upload(*shop, centre, 1);
        });
        results[0] = upload(shops[0].conn(), centre, 0);
        other.join();
        EXPECT_TRUE(results[0].stopText.isEmpty()) << results[0].stopText.toStdString();
        EXPECT_TRUE(results[1].stopText.isEmpty() || results[1].stopText == QStringLiteral("上传会员卡失败"))
            << results[1].stopText.toStdString();
        const UploadResult again = upload(shops[1].conn(), centre, 1);
        EXPECT_TRUE(again.stopText.isEmpty()) << again.stopText.toStdString();
        EXPECT_EQ(centre.admin()
                      .scalar("select nExchCount || '/' || cInputCash::float8 || '/' || cSumCost::float8 "
                              "from tCst_Card")
                      .toString(),
                  QStringLiteral("3/540/60"));
        EXPECT_EQ(centre.admin()
                      .scalar("select count(*) || '/' || sum(case when nFlag in (2, 4) then -cCashPay "
                              "else cCashPay end)::float8 from tCst_CardExchange where nCardMoved = 1")
                      .toString(),
                  QStringLiteral("3/540"));
        for (auto& shop : shops)
            EXPECT_EQ(shop.conn().scalar("select count(*) from tCst_Card where nUpLoad <> 1").toInt(), 0);
    }
}

} // namespace
