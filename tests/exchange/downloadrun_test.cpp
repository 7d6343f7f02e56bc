// The download run against the real centre: the counter's rule (rows put
// over the shop's, the shop's other rows kept) and the upload program's
// (tables replaced whole, but never by nothing), pictures inside their
// table's transaction, both blacklist rules, and a run broken at any shop
// statement leaving each table wholly as it was or wholly the centre's.

#include "tests/exchange/exchange_fixture.h"
#include "exchange/uDownloadRun.h"
#include "exchange/uSystBas_Clothes1.h"
#include "exchange/uSystBas_ClothesPrice1.h"
#include "exchange/uSystBas_ClothesType1.h"
#include "exchange/uSystBas_Dataset1.h"
#include "exchange/uSystBas_Service1.h"
#include "exchange/uSystBas_ServicePlus1.h"
#include "exchange/uSystBas_ServiceRate1.h"
#include "exchange/uSystBas_ShopInfo1.h"
#include "exchange/uSystBas_TicketType1.h"
#include "exchange/uSystCst_Card1.h"
#include "exchange/uSystCst_CardHanged1.h"
#include "exchange/uSystCst_CardRate1.h"
#include "exchange/uSystCst_CardType1.h"
#include "exchange/uSystCst_CustomerType1.h"
#include "tests/support/CentreDb.h"
#include "tests/support/FaultInjection.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ShopDb.h"

using namespace exchange;
using namespace exchangetest;

namespace {

const QStringList kBaseTables = {"tBas_Dataset",      "tBas_ClothesType", "tBas_Clothes",     "tBas_Service",
                                 "tBas_ClothesPrice", "tBas_ServicePlus", "tBas_ServiceRate", "tCst_CustomerType",
                                 "tCst_CardHanged",   "tCst_CardType",    "tBas_TicketType",  "tCst_CardRate",
                                 "tBas_ShopInfo"};

struct Recorder : DownloadObserver {
    QStringList captions, failures;
    void StepStarted(int, const QString& caption) override { captions << caption; }
    void StepFailed(const QString& text) override { failures << text; }
};

template <class C>
void putRows(db::Connection& c, int firstSeed, int count)
{
    const auto& d = C::Definition();
    ensureShopTable(c, d);
    C obj(c);
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(obj.InsertRecord(filled(d, firstSeed + i)));
}

// The same rows of every base table in the centre (seeds 50..) or the shop (seeds 10..).
void putAll(db::Connection& c, int firstSeed)
{
    putRows<TtBas_Dataset>(c, firstSeed, 2);
    putRows<TtBas_ClothesType>(c, firstSeed, 2);
    putRows<TtBas_Clothes>(c, firstSeed, 2);
    putRows<TtBas_Service>(c, firstSeed, 2);
    putRows<TtBas_ClothesPrice>(c, firstSeed, 2);
    putRows<TtBas_ServicePlus>(c, firstSeed, 2);
    putRows<TtBas_ServiceRate>(c, firstSeed, 2);
    putRows<TtCst_CustomerType>(c, firstSeed, 2);
    putRows<TtCst_CardType>(c, firstSeed, 2);
    putRows<TtBas_TicketType>(c, firstSeed, 2);
    putRows<TtCst_CardRate>(c, firstSeed, 2);
    putRows<TtBas_ShopInfo>(c, firstSeed, 2);
}

class DownloadRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::requireCentreEnv(env);
        if (IsSkipped() || HasFatalFailure())
            return;
        centre = std::make_unique<testsupport::CentreDb>(env);
        putAll(centre->admin(), 50);
        // Garment 50 has a picture at the centre, garment 51 none.
        centre->admin().exec(
            "update tBas_Clothes set bIcon = :b where sClothesNo = :n",
            {{"b", QByteArray("centre-picture")}, {"n", filled(TtBas_Clothes::Definition(), 50).sClothesNo}});
        ASSERT_TRUE(link.open(centre->direct(0)));
    }

    QStringList rowsOf(db::Connection& c) { return testsupport::tableRows(c, kBaseTables); }

    testsupport::CentreEnv env;
    std::unique_ptr<testsupport::CentreDb> centre;
    db::Connection link;
    testsupport::ScriptedDialogs dialogs;
};

TEST_F(DownloadRunTest, CounterRulePutsCentreRowsOverTheShopsAndKeepsItsOthers)
{
    testsupport::ShopDb shop(db::Engine::SQLite);
    db::Connection& c = shop.conn();
    putAll(c, 10);
    const TtBas_ClothesRec centreGarment = filled(TtBas_Clothes::Definition(), 50);
    // The shop has the centre's garment 50 under an old name and picture.
    TtBas_ClothesRec old = filled(TtBas_Clothes::Definition(), 7);
    old.sClothesNo = centreGarment.sClothesNo;
    ASSERT_TRUE(TtBas_Clothes(c).InsertRecord(old));
    c.exec("update tBas_Clothes set bIcon = 'old' where sClothesNo = :n", {{"n", old.sClothesNo}});
    // Blacklist: a lost card absent from the centre, a returned card of the shop.
    c.exec("insert into tCst_CardHanged(sCardNo,sShopNo,nType,nUpLoad) values('L1','0001',0,1),('R1','0001',1,1)");
    centre->admin().exec("insert into tCst_CardHanged(sCardNo,sShopNo,nType,nUpLoad) values('R1','0002',0,1),"
                         "('C9','',0,1)");

    TDownloadRun run(c, link, env.shops[0].shopNo);
    Recorder rec;
    const DownloadResult r = run.Run(rec);
    EXPECT_FALSE(r.stopped) << r.stopText.toStdString();
    EXPECT_TRUE(rec.failures.isEmpty()) << rec.failures.join(u'\n').toStdString();
    EXPECT_EQ(rec.captions, TDownloadRun::Captions());

    EXPECT_EQ(c.scalar("select count(*) from tBas_Service").toInt(), 4); // two of the shop's, two of the centre's
    EXPECT_EQ(
        c.scalar("select sClothesName from tBas_Clothes where sClothesNo = :n", {{"n", old.sClothesNo}}).toString(),
        centreGarment.sClothesName);
    EXPECT_EQ(c.scalar("select bIcon from tBas_Clothes where sClothesNo = :n", {{"n", old.sClothesNo}}).toByteArray(),
              QByteArray("centre-picture"));
    EXPECT_TRUE(c.scalar("select bIcon from tBas_Clothes where sClothesNo = :n",
                         {{"n", filled(TtBas_Clothes::Definition(), 51).sClothesNo}})
                    .isNull());
    // The lost card L1 is gone, the shop's returned card stays, an empty shop number becomes the shop's.
    QStringList hanged;
    c.select("select sCardNo, sShopNo, nType from tCst_CardHanged order by sCardNo", {}, [&](const QSqlQuery& q) {
        hanged << q.value(0).toString() + u'|' + q.value(1).toString() + u'|' + q.value(2).toString();
    });
    EXPECT_EQ(hanged, QStringList({"C9|0001|0", "R1|0001|1"}));
}

TEST_F(DownloadRunTest, ReplaceRuleTakesTablesWholeButNeverEmptiesOne)
{
    testsupport::ShopDb shop(db::Engine::SQLite);
    db::Connection& c = shop.conn();
    putAll(c, 10);
    centre->admin().exec("delete from tBas_TicketType");
    const QString typesBefore = testsupport::tableRows(c, {"tBas_TicketType"}).join(u';');
    centre->admin().exec("insert into tCst_CardHanged(sCardNo,sShopNo,nType,nUpLoad) values('K1','',1,0)");
    c.exec("insert into tCst_CardHanged(sCardNo,sShopNo,nType,nUpLoad) values('R1','0001',1,1)");
    c.exec("insert into tCst_Card(sCardNo,nValid,nUpLoad) values('K1',1,1)");

    TDownloadRun run(c, link, env.shops[0].shopNo);
    Recorder rec;
    DownloadOptions replace;
    replace.replace = true;
    replace.replaceBlacklist = true;
    run.Run(rec, replace);
    EXPECT_EQ(rec.failures.size(), 1) << rec.failures.join(u'\n').toStdString();
    EXPECT_EQ(testsupport::tableRows(c, {"tBas_TicketType"}).join(u';'), typesBefore);
    EXPECT_EQ(c.scalar("select count(*) from tBas_Service").toInt(), 2); // the centre's two, the shop's gone
    EXPECT_EQ(c.scalar("select count(*) from tCst_CardHanged").toInt(), 1);
    EXPECT_EQ(c.scalar("select sShopNo from tCst_CardHanged where sCardNo='K1'").toString(), env.shops[0].shopNo);
    // The listed card is invalid now, and its upload mark is untouched.
    EXPECT_EQ(c.scalar("select nValid from tCst_Card where sCardNo='K1'").toInt(), 0);
    EXPECT_EQ(c.scalar("select nUpLoad from tCst_Card where sCardNo='K1'").toInt(), 1);
}

// A shop statement failing anywhere in the run: every table ends wholly as
// it was or wholly as the centre has it, and garment 50 never loses its picture.
TEST_F(DownloadRunTest, BrokenAnywhereEachTableIsWholeOldOrWholeNew)
{
    for (bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replace" : "put over");
        testsupport::ShopDb reference(db::Engine::SQLite);
        putAll(reference.conn(), 10);
        reference.conn().exec("update tBas_Clothes set bIcon = 'old'");
        const QStringList before = rowsOf(reference.conn());
        DownloadOptions options;
        options.replace = replace;
        {
            Recorder rec;
            TDownloadRun(reference.conn(), link, env.shops[0].shopNo).Run(rec, options);
        }
        const QStringList after = rowsOf(reference.conn());
        const QString garment = filled(TtBas_Clothes::Definition(), 50).sClothesNo;

        for (int n = 1;; n += 3) {
            testsupport::ShopDb shop(db::Engine::SQLite);
            putAll(shop.conn(), 10);
            shop.conn().exec("update tBas_Clothes set bIcon = 'old'");
            bool fired;
            {
                testsupport::FailNthStatement fail(shop.conn(), n);
                Recorder rec;
                TDownloadRun(shop.conn(), link, env.shops[0].shopNo).Run(rec, options);
                fired = fail.fired();
            }
            for (const QString& t : kBaseTables) {
                const QStringList now = testsupport::tableRows(shop.conn(), {t});
                QStringList old, neu;
                for (const QString& row : before)
                    if (row.startsWith(t + u':'))
                        old << row;
                for (const QString& row : after)
                    if (row.startsWith(t + u':'))
                        neu << row;
                EXPECT_TRUE(now == old || now == neu) << t.toStdString() << " at n=" << n;
            }
            const QVariant pic =
                shop.conn().scalar("select bIcon from tBas_Clothes where sClothesNo = :n", {{"n", garment}});
            if (pic.isValid()) { // present before (replace: the shop's own rows) or after
                EXPECT_FALSE(pic.isNull()) << "n=" << n;
            }
            if (!fired)
                break;
        }
    }
}

} // namespace
