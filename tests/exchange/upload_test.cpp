// Every class of the upload family, on the shop engines and on both paths to
// the centre (straight to its PostgreSQL, and through PgBouncer), as a shop role.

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
#include "tests/support/CentreDb.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ShopDb.h"

using namespace exchange;
using namespace exchangetest;
using testsupport::CentreDb;
using testsupport::ScriptedDialogs;

namespace {

enum class Path { Direct, Server };

template <class C>
class UploadTest : public ::testing::Test {
protected:
    using Rec = std::decay_t<decltype(*std::declval<C>().Records.front())>;
    static const ExchangeDef<Rec>& def() { return C::Definition(); }

    void SetUp() override
    {
        if (!requireCentreAndEngines(env, engines))
            return;
        centre = std::make_unique<CentreDb>(env);
    }

    // The centre's existence test of the record, on the path.
    bool exists(C& obj, db::Connection& centreConn, Path path, const Rec& r)
    {
        if constexpr (std::is_same_v<C, TtCst_Card>) {
            return (path == Path::Direct ? centreCount(obj, centreConn, r)
                                         : obj.GetExchCountRemote(r.sCardNo, centreConn)) != -1;
        } else {
            if (path == Path::Server)
                return obj.RecordExistsRemote(obj.KeyOf(r), centreConn);
            db::Connection* shop = obj.Connection;
            obj.Connection = &centreConn;
            const bool found = obj.RecordExists(obj.KeyOf(r));
            obj.Connection = shop;
            return found;
        }
    }
    int centreCount(TtCst_Card& obj, db::Connection& centreConn, const TtCst_CardRec& r)
    {
        db::Connection* shop = obj.Connection;
        obj.Connection = &centreConn;
        const int n = obj.GetExchCount(r.sCardNo);
        obj.Connection = shop;
        return n;
    }
    bool insert(C& obj, db::Connection& centreConn, Path path, const Rec& r)
    {
        if (path == Path::Server)
            return obj.InsertRecordRemote(r, centreConn);
        db::Connection* shop = obj.Connection;
        obj.Connection = &centreConn;
        const bool ok = obj.InsertRecord(r);
        obj.Connection = shop;
        return ok;
    }
    bool update(C& obj, db::Connection& centreConn, Path path, const Rec& r, const Rec& keyOf)
    {
        if (path == Path::Server)
            return obj.UpdateRecordRemote(r, obj.KeyCondition(keyOf), centreConn);
        db::Connection* shop = obj.Connection;
        obj.Connection = &centreConn;
        const bool ok = obj.UpdateRecord(r, obj.KeyCondition(keyOf));
        obj.Connection = shop;
        return ok;
    }
    // The centre's row of the record as the centre's owner reads it.
    std::vector<Rec> centreRows(const Rec& keyOf)
    {
        C reader(centre->admin());
        reader.LoadRecords(reader.KeyCondition(keyOf));
        std::vector<Rec> out;
        for (auto& r : reader.Records)
            out.push_back(*r);
        return out;
    }
    QString centreShopNo(const Rec& keyOf)
    {
        C reader(centre->admin());
        const db::Where w = reader.KeyCondition(keyOf);
        return db::Connection::readText(
            centre->admin().scalar(QStringLiteral("select sShopNo from ") + def().schema.table + w.text, w.params));
    }

    testsupport::CentreEnv env;
    std::vector<db::Engine> engines;
    std::unique_ptr<CentreDb> centre;
    ScriptedDialogs dialogs;
};

// A row the centre takes from any shop: a journal row as cash paid with a
// card (kind 5 moves no card), else the row as it was filled.
template <class Rec>
Rec movement(Rec r)
{
    if constexpr (std::is_same_v<Rec, TtCst_CardExchangeRec>)
        r.nFlag = 5;
    return r;
}

using UploadClasses = ::testing::Types<TtCst_Card, TtCst_CardExchange, TtCst_ClearCard, TtCst_CstValueProc,
                                       TtCst_Customer, TtCst_IssueCard, TtSal_CancelMast, TtSal_Clothes, TtSal_Payment,
                                       TtSal_RecDetl, TtSal_RecMast, TtSal_Record, TtSal_RefundDetl, TtSal_RefundMast,
                                       TtSal_ReWashMast, TtSal_ServicePlus, TtSal_TicketSale>;
TYPED_TEST_SUITE(UploadTest, UploadClasses, ClassName);

// Load the unsent row at the shop, send it to the centre (insert, then
// update by the centre key), and mark it sent at the shop. A card's money
// follows its journal, not the card's image, and the owner's job makes it.
TYPED_TEST(UploadTest, LoadSendUpdateAndMark)
{
    using Rec = typename TestFixture::Rec;
    const auto& d = TestFixture::def();
    const QString ownShop = this->env.shops[0].shopNo;
    int seed = 0;
    for (db::Engine engine : this->engines) {
        for (Path path : {Path::Direct, Path::Server}) {
            seed += 2;
            SCOPED_TRACE((engine == db::Engine::SQLite ? "SQLite shop, " : "PostgreSQL shop, ") +
                         std::string(path == Path::Direct ? "direct" : "through the server"));
            testsupport::ShopDb shop(engine);
            ensureShopTable(shop.conn(), d);
            db::Connection centreConn;
            ASSERT_TRUE(
                centreConn.open(path == Path::Direct ? this->centre->direct(0) : this->centre->throughServer(0)))
                << centreConn.lastError().toStdString();

            Rec local = movement(filled(d, seed));
            if constexpr (requires { local.nUpLoad; })
                local.nUpLoad = 0;
            insertShopRow(shop.conn(), d, local); // tCst_IssueCard: the shop's default mark

            TypeParam obj(shop.conn());
            obj.LoadRecords(" where nUpLoad = 0 ");
            ASSERT_EQ(obj.Count(), 1);
            Rec& sent = obj.Record(0);
            expectLoaded(d, local, sent);
            if (hasField(d, "sShopNo"))
                setField(d, sent, "sShopNo", ownShop); // the upload's stamp

            EXPECT_FALSE(this->exists(obj, centreConn, path, sent));
            ASSERT_TRUE(this->insert(obj, centreConn, path, sent)) << lastMessage(this->dialogs);
            this->centre->applyMoves(); // a card is made by the owner's job
            EXPECT_TRUE(this->exists(obj, centreConn, path, sent));
            if constexpr (std::is_same_v<TypeParam, TtCst_Card>) {
                // A card's count and balances move with its journal, of which none has come.
                const int count = path == Path::Server ? obj.GetExchCountRemote(sent.sCardNo, centreConn)
                                                       : this->centreCount(obj, centreConn, sent);
                EXPECT_EQ(count, 0);
            }
            // The shop holds no update right at the centre: a row sent again
            // is an insert, which the centre turns into an update of its row.
            Rec changed = movement(filled(d, seed + 1));
            copyKey(d, sent, changed);
            if (hasField(d, "sShopNo"))
                setField(d, changed, "sShopNo", ownShop);
            Rec expected = changed;
            if constexpr (std::is_same_v<TypeParam, TtCst_CardExchange>) {
                // A journal row once counted keeps its card, kind and amounts.
                changed.sCardNo = expected.sCardNo = sent.sCardNo;
                changed.nFlag = expected.nFlag = sent.nFlag;
                changed.cCashPay = expected.cCashPay = sent.cCashPay;
                changed.cFreeCost = expected.cFreeCost = sent.cFreeCost;
            }
            if constexpr (std::is_same_v<TypeParam, TtCst_Card>) {
                expected.cInputCash = expected.cFreeCost = expected.cSumCost = expected.cSumInput = Currency();
                expected.nExchCount = 0;
            }
            EXPECT_FALSE(this->update(obj, centreConn, path, changed, sent));
            ASSERT_EQ(this->dialogs.messages.size(), 1u);
            EXPECT_EQ(this->dialogs.messages[0].caption, QStringLiteral("数据信息"));
            this->dialogs.messages.clear();
            ASSERT_TRUE(this->insert(obj, centreConn, path, changed)) << lastMessage(this->dialogs);
            this->centre->applyMoves();
            const std::vector<Rec> rows = this->centreRows(sent);
            ASSERT_EQ(rows.size(), 1u);
            expectLoaded(d, expected, rows[0]);
            if (hasField(d, "sShopNo")) {
                EXPECT_EQ(this->centreShopNo(sent), ownShop);
            }

            ASSERT_TRUE(obj.SetUploaded(obj.MarkKeyOf(sent)));
            obj.LoadRecords(" where nUpLoad = 0 ");
            EXPECT_EQ(obj.Count(), 0);
            EXPECT_TRUE(this->dialogs.messages.empty());
        }
    }
}

// Rows of the tables whose centre key holds the shop are the shop's own: a
// shop role cannot write, change or see another shop's row.
TYPED_TEST(UploadTest, ShopRoleRefusedOnAnotherShopsRow)
{
    using Rec = typename TestFixture::Rec;
    const auto& d = TestFixture::def();
    if (!d.key.contains(QStringLiteral("sShopNo")))
        GTEST_SKIP() << "shared by every shop";
    const QString otherShop = this->env.shops[1].shopNo;
    for (Path path : {Path::Direct, Path::Server}) {
        SCOPED_TRACE(path == Path::Direct ? "direct" : "through the server");
        db::Connection centreConn;
        ASSERT_TRUE(centreConn.open(path == Path::Direct ? this->centre->direct(0) : this->centre->throughServer(0)));
        TypeParam obj(this->centre->admin());

        Rec theirs = movement(filled(d, path == Path::Direct ? 40 : 50));
        setField(d, theirs, "sShopNo", otherShop);
        ASSERT_TRUE(obj.InsertRecord(theirs)); // the other shop's row, written by the centre

        Rec forged = movement(filled(d, path == Path::Direct ? 41 : 51));
        setField(d, forged, "sShopNo", otherShop);
        EXPECT_FALSE(this->insert(obj, centreConn, path, forged));
        ASSERT_EQ(this->dialogs.messages.size(), 1u);
        EXPECT_TRUE(this->dialogs.messages[0].text.contains(QStringLiteral("店号与中心登录用户不符")))
            << this->dialogs.messages[0].text.toStdString();
        this->dialogs.messages.clear();

        EXPECT_FALSE(this->exists(obj, centreConn, path, theirs));
        Rec changed = movement(filled(d, 60));
        copyKey(d, theirs, changed);
        EXPECT_FALSE(this->insert(obj, centreConn, path, changed)); // sent again: refused too
        EXPECT_FALSE(this->update(obj, centreConn, path, changed, theirs));
        this->dialogs.messages.clear();
        const std::vector<Rec> rows = this->centreRows(theirs);
        ASSERT_EQ(rows.size(), 1u);
        expectLoaded(d, theirs, rows[0]);
        EXPECT_EQ(this->centreShopNo(forged), QString());
    }
}

} // namespace
