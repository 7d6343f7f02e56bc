// The base-data tables: speed levels with their defaults, prices, code lists,
// garment types, named discounts and the discount rights of each role.

#include "counter/tables/uSystBas_Clothes.h"
#include "counter/tables/uSystBas_ClothesPrice.h"
#include "counter/tables/uSystBas_ClothesType.h"
#include "counter/tables/uSystBas_Dataset.h"
#include "counter/tables/uSystBas_DiscountRight.h"
#include "counter/tables/uSystBas_Service.h"
#include "counter/tables/uSystBas_ServiceRate.h"
#include "counter/tables/uSystBas_ShopInfo.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ShopDb.h"
#include "tests/support/Money.h"

using namespace counter;
using testsupport::EngineTest;

namespace {

// Runs the base-data table classes against a real database, on a fixture that seeds one service
// and one garment before each test. The tests add further rows, either with plain SQL or through
// the table classes, and then check what the lookups and loaded lists give back. Two kinds of
// reading are covered: lookups by key such as GetDays and GetPrice, and lists filled by
// LoadRecords or LoadRoleRights, then read by position with Record. Names shown beside prices,
// rates and rights come from other tables, so the seeded rows matter to several tests.
class BaseDataTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns to this point, so without this
        // check the inserts below would still run on a database that may not be ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Level 2 is stored as 0 in both its rate and its days, so that a stored zero can be told
        // apart from the defaults.
        db().exec(QStringLiteral("insert into tBas_Service(sServiceNo,sServiceName,fSpeed0,fSpeed1,fSpeed2,fSpeed3,"
                                 "nDays0,nDays1,nDays2,nDays3) values('01',:n,100,150,0,200,72,48,0,12)"),
                  {{"n", "干洗"}});
        db().exec(QStringLiteral("insert into tBas_Clothes(sClothesNo,sClothesName,sClothesType,Area1f,Area13b) "
                                 "values('C1',:n,'T1',:f,:b)"),
                  {{"n", "西装"}, {"f", "左领"}, {"b", "后摆"}});
    }
    // GoogleTest builds a new fixture object for each test, so the message count starts afresh
    // every time.
    testsupport::ScriptedDialogs dialogs;
};

TEST_P(BaseDataTest, SpeedLevelsAndTheirDefaults)
{
    TtBas_Service t(db());
    struct Case {
        const char* service;
        int level;
        int days;
        double rate;
    };
    // Levels 0 to 3 pick the matching fSpeed and nDays columns. A level outside that range, or an
    // unknown service, gives 24 and 100. A stored zero is returned as it is: level 2 gives 0 and
    // 0, not the defaults.
    for (const Case& c : {Case{"01", 0, 72, 100}, Case{"01", 1, 48, 150}, Case{"01", 2, 0, 0}, Case{"01", 3, 12, 200},
                          Case{"01", 4, 24, 100}, Case{"01", -1, 24, 100}, Case{"99", 1, 24, 100}}) {
        SCOPED_TRACE(std::string(c.service) + " level " + std::to_string(c.level));
        EXPECT_EQ(t.GetDays(QString::fromLatin1(c.service), c.level), c.days);
        EXPECT_DOUBLE_EQ(t.GetSpeedRate(QString::fromLatin1(c.service), c.level), c.rate);
    }
    TtBas_ServiceRec r;
    ASSERT_TRUE(t.GetRecord(QStringLiteral("01"), r));
    EXPECT_EQ(r.sServiceName, QStringLiteral("干洗"));
    EXPECT_EQ(r.nDays3, 12);
}

TEST_P(BaseDataTest, PricesWithTheirNamesAndTheMissingPrice)
{
    TtBas_ClothesPrice t(db());
    TtBas_ClothesPriceRec p;
    p.sClothesNo = QStringLiteral("C1");
    p.sServiceNo = QStringLiteral("01");
    p.nDiscountMk = true;
    p.cPrice = Currency::fromDouble(25.5);
    p.cSpecPrice = Currency::fromInt(20);
    p.nPriceFlag = true;
    ASSERT_TRUE(t.InsertRecord(p));
    // The refused duplicate returns false rather than throwing, and leaves exactly one message in
    // the dialogs.
    EXPECT_FALSE(t.InsertRecord(p)); // the pair is the key
    EXPECT_EQ(dialogs.messages.size(), 1u);

    EXPECT_EQ(t.GetPrice(QStringLiteral("C1"), QStringLiteral("01")), Currency::fromDouble(25.5));
    // A missing price reads as zero, so GetPrice alone cannot tell it from a price of zero;
    // GetRecord can, as it returns false for the same pair.
    EXPECT_EQ(t.GetPrice(QStringLiteral("C1"), QStringLiteral("02")), Currency());

    TtBas_ClothesPriceRec back;
    ASSERT_TRUE(t.GetRecord(QStringLiteral("C1"), QStringLiteral("01"), back));
    // The record inserted above never set these names; they come from the garment and service rows
    // seeded in SetUp.
    EXPECT_EQ(back.sClothesName, QStringLiteral("西装"));
    EXPECT_EQ(back.sServiceName, QStringLiteral("干洗"));
    EXPECT_TRUE(back.nDiscountMk);
    EXPECT_TRUE(back.nPriceFlag);
    EXPECT_EQ(back.cSpecPrice, 20_cy);
    EXPECT_FALSE(t.GetRecord(QStringLiteral("C1"), QStringLiteral("02"), back));

    // The load condition needs the alias p, while the one for DeleteRecords below names the column
    // without an alias.
    t.LoadRecords({" where p.sClothesNo=:c order by p.sServiceNo", {{"c", "C1"}}});
    EXPECT_EQ(t.IndexOfPrice(QStringLiteral("C1"), QStringLiteral("01")), 0);
    // The search in the loaded list is case-sensitive: "c1" does not match "C1".
    EXPECT_EQ(t.IndexOfPrice(QStringLiteral("c1"), QStringLiteral("01")), -1);
    ASSERT_TRUE(t.DeleteRecords({" where sClothesNo=:c", {{"c", "C1"}}}));
    EXPECT_EQ(t.GetPrice(QStringLiteral("C1"), QStringLiteral("01")), Currency());
}

TEST_P(BaseDataTest, GarmentsTypesCodeListsAndShops)
{
    TtBas_Clothes clothes(db());
    clothes.LoadRecords(" order by sClothesNo");
    ASSERT_EQ(clothes.Count(), 1);
    EXPECT_EQ(clothes.Record(0).Area1f, QStringLiteral("左领"));
    EXPECT_EQ(clothes.Record(0).Area13b, QStringLiteral("后摆"));
    EXPECT_EQ(clothes.IndexOfClothesNo(QStringLiteral("C1")), 0);
    // A trailing blank counts as a difference, so numbers are not trimmed before comparing.
    EXPECT_EQ(clothes.IndexOfClothesNo(QStringLiteral("C1 ")), -1);

    db().exec(QStringLiteral("insert into tBas_ClothesType(sTypeNo,sTypeName,sStkNo) values('T1',:n,'S2')"),
              {{"n", "上衣"}});
    TtBas_ClothesType types(db());
    EXPECT_EQ(types.GetStkNo(QStringLiteral("T1")), QStringLiteral("S2"));
    EXPECT_EQ(types.GetStkNo(QStringLiteral("T9")), QString());

    const QString unit = QStringLiteral("计量单位");
    for (auto [id, name, flag] : {std::tuple{1, "件", 0}, {2, "平方", 1}})
        db().exec(QStringLiteral("insert into tBas_Dataset(sType,nID,sName,nFlag) values(:t,:i,:n,:f)"),
                  {{"t", unit}, {"i", id}, {"n", QString::fromUtf8(name)}, {"f", flag}});
    TtBas_Dataset codes(db());
    EXPECT_TRUE(codes.IsPieceUnit(QStringLiteral("件")));
    EXPECT_FALSE(codes.IsPieceUnit(QStringLiteral("平方")));
    // Only a listed unit with nFlag 1, like the second one here, is refused; an unknown unit
    // counts as a piece.
    EXPECT_TRUE(codes.IsPieceUnit(QStringLiteral("公斤"))); // not in the list
    codes.LoadRecords({" where sType=:t order by nID", {{"t", unit}}});
    // The result is a position in the loaded list, not the nID: ordered by nID, item 2 stands at
    // index 1. Both type and nID must match, hence -1 for the other type.
    EXPECT_EQ(codes.IndexOfItem(unit, 2), 1);
    EXPECT_EQ(codes.IndexOfItem(QStringLiteral("颜色"), 2), -1);

    db().exec(QStringLiteral("insert into tBas_ShopInfo(sShopNo,sShopName,nWashMk) values('0002',:n,1)"),
              {{"n", "工厂"}});
    db().exec(QStringLiteral("insert into tBas_ShopInfo(sShopNo,sShopName,nWashMk) values('0003',:n,0)"),
              {{"n", "分店"}});
    TtBas_ShopInfo shops(db());
    shops.LoadRecords(" where nWashMk = 1");
    ASSERT_EQ(shops.Count(), 1);
    EXPECT_EQ(shops.Record(0).sShopNo, QStringLiteral("0002"));
    EXPECT_TRUE(shops.Record(0).nWashMk);
}

TEST_P(BaseDataTest, NamedDiscountsAndTheRightsOfEachRole)
{
    db().exec(QStringLiteral("insert into tBas_ServiceRate(sDiscountName,sServiceNo,fRate) values(:d,'01',80)"),
              {{"d", "员工价"}});
    // No service 09 exists, yet its rate must still be listed, with an empty name.
    db().exec(QStringLiteral("insert into tBas_ServiceRate(sDiscountName,sServiceNo,fRate) values(:d,'09',90)"),
              {{"d", "员工价"}});
    TtBas_ServiceRate rates(db());
    rates.LoadRecords({" where r.sDiscountName=:d order by r.sServiceNo", {{"d", "员工价"}}});
    ASSERT_EQ(rates.Count(), 2);
    EXPECT_EQ(rates.Record(0).sServiceName, QStringLiteral("干洗"));
    EXPECT_TRUE(rates.Record(1).sServiceName.isEmpty()); // the service is gone

    TtBas_DiscountRight rights(db());
    rights.LoadRoleRights(QStringLiteral("员工价"));
    EXPECT_EQ(rights.Count(), 0); // no roles at all

    // Role 2 is inserted before role 1, so the later check that role 1 comes first does not merely
    // follow insertion order.
    for (auto [id, code, name] : {std::tuple{2, "02", "店长"}, {1, "01", "店员"}})
        db().exec(QStringLiteral("insert into tGroup(fID,fCode,fName) values(:i,:c,:n)"),
                  {{"i", id}, {"c", code}, {"n", QString::fromUtf8(name)}});
    rights.LoadRoleRights(QStringLiteral("员工价"));
    ASSERT_EQ(rights.Count(), 2);
    EXPECT_EQ(rights.Record(0).nGranted + rights.Record(1).nGranted, 0);

    ASSERT_TRUE(rights.InsertRecord(QStringLiteral("员工价"), 2));
    // A grant of another discount to role 1 must not show when the first discount's rights are
    // loaded.
    ASSERT_TRUE(rights.InsertRecord(QStringLiteral("会员日"), 1));
    rights.LoadRoleRights(QStringLiteral("员工价"));
    ASSERT_EQ(rights.Count(), 2);
    EXPECT_EQ(rights.Record(0).nRoleID, 1);
    EXPECT_EQ(rights.Record(0).sRoleName, QStringLiteral("店员"));
    EXPECT_EQ(rights.Record(0).nGranted, 0);
    EXPECT_EQ(rights.Record(1).nGranted, 1);
    // The list holds one row per role, granted or not, with nGranted telling them apart.
    EXPECT_EQ(rights.Record(1).sDiscountName, QStringLiteral("员工价"));

    ASSERT_TRUE(rights.DeleteRecords({" where sDiscountName=:d", {{"d", "员工价"}}}));
    rights.LoadRoleRights(QStringLiteral("员工价"));
    // Deleting the grants leaves the roles in place, so role 2 is still at index 1, now with 0.
    EXPECT_EQ(rights.Record(1).nGranted, 0);
}

} // namespace

RUN_ON_BOTH_ENGINES(BaseDataTest);
