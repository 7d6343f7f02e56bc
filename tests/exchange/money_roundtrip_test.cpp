// Card amounts go from a shop to the centre and back into a shop exactly, on
// both shop engines, through the centre's server as a shop role: the
// smallest step, a step below a cent, large amounts and refunds below zero.
// The card's issue data travel with its image; its balances and sums, which
// journal rows move only within the chain's bounds, are set by the centre's
// owner.

#include "tests/exchange/exchange_fixture.h"
#include "counter/tables/uSystCst_Card.h"
#include "exchange/uSystCst_Card1.h"
#include "tests/support/CentreDb.h"
#include "tests/support/Money.h"
#include "tests/support/ShopDb.h"

using namespace exchangetest;
using testsupport::CentreDb;

namespace {

using CardRec = exchange::TtCst_CardRec;

// Every money field of the card: the amount, and its refund on every other one,
// so that both signs travel in each column.
void setMoney(CardRec& r, Currency amount)
{
    int i = 0;
    for (const auto& f : exchange::TtCst_Card::Definition().fields)
        std::visit(
            [&](auto m) {
                if constexpr (std::is_same_v<std::decay_t<decltype(r.*m)>, Currency>)
                    r.*m = i++ % 2 == 0 ? amount : -amount;
            },
            f.member);
}

std::vector<Currency CardRec::*> moneyFields()
{
    std::vector<Currency CardRec::*> out;
    for (const auto& f : exchange::TtCst_Card::Definition().fields)
        if (const auto* m = std::get_if<Currency CardRec::*>(&f.member))
            out.push_back(*m);
    return out;
}

class ExchangeMoneyRoundTrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!requireCentreAndEngines(env, engines))
            return;
        centre = std::make_unique<CentreDb>(env);
    }
    testsupport::CentreEnv env;
    std::vector<db::Engine> engines;
    std::unique_ptr<CentreDb> centre;
    testsupport::ScriptedDialogs dialogs;
};

TEST_F(ExchangeMoneyRoundTrip, CardAmountsComeBackExact)
{
    const auto& d = exchange::TtCst_Card::Definition();
    const QString ownShop = env.shops[0].shopNo;
    const std::vector<Currency CardRec::*> money = moneyFields();
    ASSERT_GE(money.size(), 4u) << "balances, totals and the point bases";
    int seed = 0;
    for (db::Engine engine : engines) {
        SCOPED_TRACE(engine == db::Engine::SQLite ? "SQLite shops" : "PostgreSQL shops");
        db::Connection server;
        ASSERT_TRUE(server.open(centre->throughServer(0))) << server.lastError().toStdString();

        // Written at one shop and uploaded as the upload does.
        testsupport::ShopDb sending(engine);
        const QString prefix = engine == db::Engine::SQLite ? QStringLiteral("MS") : QStringLiteral("MP");
        std::vector<CardRec> written;
        for (const testsupport::MoneyCase& c : testsupport::kStoredMoneyCases) {
            CardRec r = filled(d, ++seed);
            r.sCardNo = prefix + QString::number(seed);
            r.nUpLoad = 0;
            setMoney(r, c.amount());
            r.nExchCount = 2;
            insertShopRow(sending.conn(), d, r);
            written.push_back(r);
        }
        exchange::TtCst_Card upload(sending.conn());
        upload.LoadRecords(" where nUpLoad = 0 order by sCardNo");
        ASSERT_EQ(upload.Count(), int(written.size()));
        for (int i = 0; i < upload.Count(); ++i) {
            CardRec& card = upload.Record(i);
            card.sShopNo = ownShop; // the upload's stamp
            ASSERT_TRUE(upload.InsertRecordRemote(card, server)) << lastMessage(dialogs);
            centre->applyMoves(); // the owner's job makes the card
            // Balances and sums as the owner sets them: the journal moves
            // them only within the chain's bounds, never below zero.
            centre->admin().exec("update centre_data.tCst_Card set cInputCash = cast(:i as numeric), "
                                 "cFreeCost = cast(:f as numeric), cSumCost = cast(:c as numeric), "
                                 "cSumInput = cast(:n as numeric) where sCardNo = :k",
                                 {{"i", card.cInputCash.toString(4)},
                                  {"f", card.cFreeCost.toString(4)},
                                  {"c", card.cSumCost.toString(4)},
                                  {"n", card.cSumInput.toString(4)},
                                  {"k", card.sCardNo}});
        }

        // Read back at the centre by the shop's role, put into another shop,
        // and read there.
        exchange::TtCst_Card download(server);
        download.LoadRecords({QStringLiteral(" where sCardNo like :p order by sCardNo"), {{"p", prefix + "%"}}});
        ASSERT_EQ(download.Count(), int(written.size()));
        testsupport::ShopDb receiving(engine);
        exchange::TtCst_Card into(receiving.conn());
        for (int i = 0; i < download.Count(); ++i)
            ASSERT_TRUE(into.InsertRecord(download.Record(i))) << lastMessage(dialogs);
        counter::TtCst_Card shopCards(receiving.conn());
        for (size_t i = 0; i < written.size(); ++i) {
            const char* name = testsupport::kStoredMoneyCases[i].name;
            CardRec read;
            ASSERT_TRUE(shopCards.GetRecord(written[i].sCardNo, read)) << name;
            for (Currency CardRec::*m : money)
                EXPECT_EQ(read.*m, written[i].*m) << name;
        }
    }
    EXPECT_TRUE(dialogs.messages.empty()) << lastMessage(dialogs);
}

} // namespace
