// The extras catalogue as receiving keeps it per garment, and its total.

#include "counter/tables/uSystBas_ServicePlus.h"
#include "tests/support/ShopDb.h"

using counter::TtBas_ServicePlus;
using testsupport::EngineTest;

namespace {

class BasServicePlusTest : public EngineTest {};

TEST_P(BasServicePlusTest, LoadStartsEveryExtraUnchosenAndTotalSkipsInsuredWashing)
{
    for (const auto& [no, name, price] :
         {std::tuple{"P1", "熨烫", "3.5"}, std::tuple{"P2", "保值洗", "2"}, std::tuple{"P3", "去渍", "1.25"}})
        db().exec(QStringLiteral("insert into tBas_ServicePlus(sPlusNo,sPlusName,cPrice) values(:a,:b,:c)"),
                  {{"a", no}, {"b", QString::fromUtf8(name)}, {"c", price}});
    TtBas_ServicePlus extras(db());
    EXPECT_TRUE(extras.TotalPlusCost().isZero()); // empty list

    extras.LoadRecords(" order by sPlusNo");
    ASSERT_EQ(extras.Count(), 3);
    for (const auto& r : extras.Records) {
        EXPECT_EQ(r->nQty, 0);
        EXPECT_TRUE(r->cValue.isZero());
    }
    EXPECT_EQ(extras.Record(0).cPrice, Currency::fromDouble(3.5));
    EXPECT_EQ(extras.Record(1).sPlusName, counter::InsuredWashingName());

    // Only insured washing chosen: nothing, its fee rides on the order line.
    extras.Record(1).nQty = 1;
    extras.Record(1).cValue = Currency::fromInt(500);
    EXPECT_TRUE(extras.TotalPlusCost().isZero());

    extras.Record(0).nQty = 2;
    extras.Record(2).nQty = 3;
    EXPECT_EQ(extras.TotalPlusCost(), Currency::fromDouble(10.75));

    // Loading again starts every extra unchosen.
    extras.LoadRecords();
    EXPECT_TRUE(extras.TotalPlusCost().isZero());
}

RUN_ON_BOTH_ENGINES(BasServicePlusTest);

} // namespace
