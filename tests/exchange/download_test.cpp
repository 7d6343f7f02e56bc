// Every class of the download family: the centre's rows loaded by a shop role on
// both paths, then inserted and updated (or replaced) at the shop on each engine.

#include "tests/exchange/exchange_fixture.h"
#include "exchange/uSystCst_CardHanged1.h"
#include "exchange/uSystBas_Dataset1.h"
#include "exchange/uSystBas_ClothesType1.h"
#include "exchange/uSystBas_Clothes1.h"
#include "exchange/uSystBas_Service1.h"
#include "exchange/uSystBas_ClothesPrice1.h"
#include "exchange/uSystBas_ServicePlus1.h"
#include "exchange/uSystBas_ServiceRate1.h"
#include "exchange/uSystCst_CustomerType1.h"
#include "exchange/uSystCst_CardType1.h"
#include "exchange/uSystBas_TicketType1.h"
#include "exchange/uSystCst_CardRate1.h"
#include "exchange/uSystBas_ShopInfo1.h"
#include "tests/support/CentreDb.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ShopDb.h"

using namespace exchange;
using namespace exchangetest;
using testsupport::CentreDb;
using testsupport::ScriptedDialogs;

namespace {

// Runs the same checks on each listed class. The record type is deduced from the element type of
// the class's Records, so a class added to the list must offer both Records and a static
// Definition().
template <class C>
class DownloadTest : public ::testing::Test {
protected:
    using Rec = std::decay_t<decltype(*std::declval<C>().Records.front())>;
    static const ExchangeDef<Rec>& def() { return C::Definition(); }
    // Picks the branch in putOver: these two classes delete the row and insert it anew, the others
    // update it in place.
    static constexpr bool replaced = std::is_same_v<C, TtCst_CardHanged> || std::is_same_v<C, TtBas_Clothes>;

    void SetUp() override
    {
        // After a skip or a fatal failure centre stays null; GoogleTest then does not run the test
        // body, which uses it unchecked.
        if (!requireCentreAndEngines(env, engines))
            return;
        centre = std::make_unique<CentreDb>(env);
    }

    // Puts rec into the shop over the row of the same key, as the download does.
    bool putOver(C& obj, const Rec& rec)
    {
        // The condition is built from rec itself, so rec must already carry the key of the row it
        // is to replace. A failed delete stops the && before the insert.
        if constexpr (replaced)
            return obj.DeleteRecords(obj.KeyCondition(rec)) && obj.InsertRecord(rec);
        else
            return obj.UpdateRecord(rec, obj.KeyCondition(rec));
    }

    testsupport::CentreEnv env;
    std::vector<db::Engine> engines;
    std::unique_ptr<CentreDb> centre;
    ScriptedDialogs dialogs;
};

using DownloadClasses =
    ::testing::Types<TtCst_CardHanged, TtBas_Dataset, TtBas_ClothesType, TtBas_Clothes, TtBas_Service,
                     TtBas_ClothesPrice, TtBas_ServicePlus, TtBas_ServiceRate, TtCst_CustomerType, TtCst_CardType,
                     TtBas_TicketType, TtCst_CardRate, TtBas_ShopInfo>;
// ClassName labels each instance with its table name instead of a bare index.
TYPED_TEST_SUITE(DownloadTest, DownloadClasses, ClassName);

TYPED_TEST(DownloadTest, LoadFromCentreThenInsertAndUpdateAtShop)
{
    using Rec = typename TestFixture::Rec;
    const auto& d = TestFixture::def();
    const bool hasPicture = hasField(d, "bIcon");

    // The centre's row, picture included (the insert never writes pictures).
    const Rec atCentre = filled(d, 3);
    TypeParam owner(this->centre->admin());
    ASSERT_TRUE(owner.InsertRecord(atCentre));
    if (hasPicture) {
        const db::Where w = owner.KeyCondition(atCentre);
        // valueFor ignores the index for byte arrays, so seed 3 with index 0 gives the same bytes
        // filled(d, 3) put in atCentre, wherever bIcon stands among the fields. joinParams binds
        // the picture together with the key values in w.
        this->centre->admin().exec(QStringLiteral("update %1 set bIcon=:bIcon").arg(d.schema.table) + w.text,
                                   tables::joinParams({{"bIcon", valueFor<QByteArray>("bIcon", 3, 0)}}, w.params));
    }

    db::Connection direct, server;
    ASSERT_TRUE(direct.open(this->centre->direct(0))) << direct.lastError().toStdString();
    ASSERT_TRUE(server.open(this->centre->throughServer(0))) << server.lastError().toStdString();
    TypeParam reader(direct);
    reader.LoadRecords();
    ASSERT_EQ(reader.Count(), 1);
    expectLoaded(d, atCentre, reader.Record(0));
    reader.LoadRecordsRemote({}, server);
    // Still one record: the second load replaces what the first one left instead of adding to it.
    ASSERT_EQ(reader.Count(), 1);
    expectLoaded(d, atCentre, reader.Record(0), false);
    const Rec downloaded = reader.Record(0);

    // A shop role only reads the centre's base data.
    EXPECT_FALSE(reader.InsertRecord(filled(d, 4)));
    // The refused insert returns false and reports through exactly one dialog.
    ASSERT_EQ(this->dialogs.messages.size(), 1u);
    EXPECT_TRUE(this->dialogs.messages[0].text.contains(QStringLiteral("permission denied")))
        << lastMessage(this->dialogs);
    // Emptied so that the check at the end of each engine's pass sees only messages from the
    // shop's writes.
    this->dialogs.messages.clear();

    for (db::Engine engine : this->engines) {
        SCOPED_TRACE(engine == db::Engine::SQLite ? "SQLite shop" : "PostgreSQL shop");
        testsupport::ShopDb shop(engine);
        ensureShopTable(shop.conn(), d);
        TypeParam obj(shop.conn());
        EXPECT_FALSE(obj.RecordExists(obj.KeyOf(downloaded)));
        ASSERT_TRUE(obj.InsertRecord(downloaded)) << lastMessage(this->dialogs);
        EXPECT_TRUE(obj.RecordExists(obj.KeyOf(downloaded)));

        Rec newer = filled(d, 5);
        // Seed 5 changes the other values, for example an int field at index 2 goes from 302 to
        // 502. The downloaded key is put back so that putOver finds the stored row.
        copyKey(d, downloaded, newer);
        ASSERT_TRUE(this->putOver(obj, newer)) << lastMessage(this->dialogs);
        obj.LoadRecords(obj.KeyCondition(newer));
        // One row under the key shows that the write took the old row's place and did not add a
        // second.
        ASSERT_EQ(obj.Count(), 1);
        expectLoaded(d, newer, obj.Record(0), false); // pictures come by their own step
        EXPECT_TRUE(this->dialogs.messages.empty()) << lastMessage(this->dialogs);
    }
}

} // namespace
