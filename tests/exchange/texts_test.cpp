// The statement texts the descriptions give: the centre runs exactly these,
// so a column out of place or a stamp left out would corrupt every row sent.

#include "exchange/ExchangeTables.h"
#include "exchange/uSystBas_Dataset1.h"
#include "exchange/uSystCst_Card1.h"
#include "exchange/uSystCst_CardHanged1.h"
#include "exchange/uSystCst_IssueCard1.h"
#include "exchange/uSystSal_Payment1.h"
#include "exchange/uSystSal_RefundDetl1.h"
#include "exchange/uSystSal_ServicePlus1.h"
#include "schema/CentreSchema.h"

#include <gtest/gtest.h>

using namespace exchange;

namespace {

// Pins the SQL that the table descriptions produce by comparing it with literals, without opening
// a database. Each TextCase pairs the texts from one class's Definition() with the expected
// wording, and the parameterised suite compares them character by character, so column order,
// commas and double spaces all count. The later tests take the list from
// schema::centreStatements() and search it for fragments, partly table by table over
// ExchangeTables(), so a table added there is checked without a new case.
struct TextCase {
    // Becomes the last part of the test's name, so it must be unique in the suite and hold only
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    ExchangeTexts texts;
    const char* select;
    const char* insert;
    const char* update;
    const char* exists;
    // Empty where the class gives no mark statement. QString's == treats null and empty as equal,
    // so either form passes.
    const char* mark;
};

class Texts : public ::testing::TestWithParam<TextCase> {};

TEST_P(Texts, AreTheOnesTheCentreRuns)
{
    const TextCase& c = GetParam();
    // EXPECT rather than ASSERT, so one run reports every text that differs and not just the
    // first.
    EXPECT_EQ(c.texts.select, QString::fromUtf8(c.select));
    EXPECT_EQ(c.texts.insert, QString::fromUtf8(c.insert));
    EXPECT_EQ(c.texts.update, QString::fromUtf8(c.update));
    EXPECT_EQ(c.texts.exists, QString::fromUtf8(c.exists));
    EXPECT_EQ(c.texts.mark, QString::fromUtf8(c.mark));
}

// The exists text uses the centre's key, the mark text the shop's: nID with sShopNo against nID
// alone for tCst_IssueCard. The update texts end without a where, because the caller supplies the
// key condition separately; run alone, one would change every row. Each case covers another shape:
// a stamp at the end or before the mark, a column written but left out of the key (sSalNo), a shop
// number read from the row itself (tCst_CardHanged), and a picture that is read but not written
// (bIcon).
INSTANTIATE_TEST_SUITE_P(
    Classes, Texts,
    ::testing::Values(
        TextCase{"IssueCardStampsShopAndLeavesMarkToCentre", TtCst_IssueCard::Definition().texts,
                 "Select sCardNo1,sCardNo2,nCardType,cCashPay,dtYmd,sEmployeeID,nPosNo,nID from tCst_IssueCard",
                 "Insert into tCst_IssueCard(sCardNo1,sCardNo2,nCardType,cCashPay,dtYmd,sEmployeeID,nPosNo,nID,"
                 "sShopNo)Values(:sCardNo1,:sCardNo2,:nCardType,:cCashPay,:dtYmd,:sEmployeeID,:nPosNo,:nID,:sShopNo)",
                 "Update tCst_IssueCard Set sCardNo1=:sCardNo1,sCardNo2=:sCardNo2,nCardType=:nCardType,"
                 "cCashPay=:cCashPay,dtYmd=:dtYmd,sEmployeeID=:sEmployeeID,nPosNo=:nPosNo,nID=:nID,sShopNo=:sShopNo",
                 "select 1 from tCst_IssueCard where nID=:nID and sShopNo=:sShopNo",
                 "Update tCst_IssueCard set nUpLoad = 1  where nID=:nID"},
        TextCase{"ServicePlusShopBetweenQuantityAndMark", TtSal_ServicePlus::Definition().texts,
                 "Select sDocNo,sSeqNo,sPlusNo,cPrice,nQty,nUpLoad from tSal_ServicePlus",
                 "Insert into tSal_ServicePlus(sDocNo,sSeqNo,sPlusNo,cPrice,nQty,sShopNo,nUpLoad)"
                 "Values(:sDocNo,:sSeqNo,:sPlusNo,:cPrice,:nQty,:sShopNo,:nUpLoad)",
                 "Update tSal_ServicePlus Set sDocNo=:sDocNo,sSeqNo=:sSeqNo,sPlusNo=:sPlusNo,cPrice=:cPrice,"
                 "nQty=:nQty,sShopNo=:sShopNo,nUpLoad=:nUpLoad",
                 "select 1 from tSal_ServicePlus where sDocNo=:sDocNo and sSeqNo=:sSeqNo and sPlusNo=:sPlusNo and "
                 "sShopNo=:sShopNo",
                 "Update tSal_ServicePlus set nUpLoad = 1  where sDocNo=:sDocNo and sSeqNo=:sSeqNo and "
                 "sPlusNo=:sPlusNo"},
        TextCase{"RefundGarmentKeyNeverNamesTheOrder", TtSal_RefundDetl::Definition().texts,
                 "Select sDocNo,sSalNo,sClothesNo,nUpLoad from tSal_RefundDetl",
                 "Insert into tSal_RefundDetl(sDocNo,sSalNo,sClothesNo,nUpLoad,sShopNo)"
                 "Values(:sDocNo,:sSalNo,:sClothesNo,:nUpLoad,:sShopNo)",
                 "Update tSal_RefundDetl Set sDocNo=:sDocNo,sSalNo=:sSalNo,sClothesNo=:sClothesNo,nUpLoad=:nUpLoad,"
                 "sShopNo=:sShopNo",
                 "select 1 from tSal_RefundDetl where sDocNo=:sDocNo and sClothesNo=:sClothesNo and sShopNo=:sShopNo",
                 "Update tSal_RefundDetl set nUpLoad = 1  where sDocNo=:sDocNo and sClothesNo=:sClothesNo"},
        TextCase{"PaymentLineByItsNumber", TtSal_Payment::Definition().texts,
                 "Select sDocNo,nIndexNo,nPosNo,nPayType,sCardNo,nInputType,cAmt,sEmployeeID,nUpLoad from "
                 "tSal_Payment",
                 "Insert into tSal_Payment(sDocNo,nIndexNo,nPosNo,nPayType,sCardNo,nInputType,cAmt,sEmployeeID,"
                 "nUpLoad,sShopNo)Values(:sDocNo,:nIndexNo,:nPosNo,:nPayType,:sCardNo,:nInputType,:cAmt,"
                 ":sEmployeeID,:nUpLoad,:sShopNo)",
                 "Update tSal_Payment Set sDocNo=:sDocNo,nIndexNo=:nIndexNo,nPosNo=:nPosNo,nPayType=:nPayType,"
                 "sCardNo=:sCardNo,nInputType=:nInputType,cAmt=:cAmt,sEmployeeID=:sEmployeeID,nUpLoad=:nUpLoad,"
                 "sShopNo=:sShopNo",
                 "select 1 from tSal_Payment where sDocNo=:sDocNo and nIndexNo=:nIndexNo and sShopNo=:sShopNo",
                 "Update tSal_Payment set nUpLoad = 1  where sDocNo=:sDocNo and nIndexNo=:nIndexNo"},
        TextCase{"BlacklistHasNoMark", TtCst_CardHanged::Definition().texts,
                 "Select sCardNo,sShopNo,dtYmd,sRemarks,nUpLoad,nType from tCst_CardHanged",
                 "Insert into tCst_CardHanged(sCardNo,sShopNo,dtYmd,sRemarks,nUpLoad,nType)"
                 "Values(:sCardNo,:sShopNo,:dtYmd,:sRemarks,:nUpLoad,:nType)",
                 "Update tCst_CardHanged Set sCardNo=:sCardNo,sShopNo=:sShopNo,dtYmd=:dtYmd,sRemarks=:sRemarks,"
                 "nUpLoad=:nUpLoad,nType=:nType",
                 "select 1 from tCst_CardHanged where sCardNo=:sCardNo", ""},
        TextCase{"CodeListPictureReadNeverWritten", TtBas_Dataset::Definition().texts,
                 "Select sType,nID,sName,bIcon,nFlag from tBas_Dataset",
                 "Insert into tBas_Dataset(sType,nID,sName,nFlag)Values(:sType,:nID,:sName,:nFlag)",
                 "Update tBas_Dataset Set sType=:sType,nID=:nID,sName=:sName,nFlag=:nFlag",
                 "select 1 from tBas_Dataset where sType=:sType and nID=:nID", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Texts, RemoteSelectLeavesPicturesOut)
{
    // The local select of the same table does name bIcon, so the two reads return different column
    // counts: five locally, four here.
    EXPECT_EQ(TtBas_Dataset::Definition().texts.remoteSelect,
              QStringLiteral("Select sType,nID,sName,nFlag from tBas_Dataset"));
    EXPECT_EQ(TtCst_Card::Definition().texts.remoteSelect, TtCst_Card::Definition().texts.select);
}

// The centre's create statement of a table; empty when there is none.
QString createOf(const QStringList& ddl, const char* table)
{
    // The space after the name is part of the match: without it, tCst_Card would also match the
    // statements of tCst_CardExchange or tCst_CardHanged.
    for (const QString& s : ddl)
        if (s.startsWith(QStringLiteral("create table %1 ").arg(QLatin1String(table))))
            return s;
    return QString();
}

// The card's points and the re-issue's mark exist at the centre only.
TEST(CentreSchema, CentreOnlyColumnsAndShopKeys)
{
    const QStringList ddl = schema::centreStatements();
    // The lambda fixes ddl so that the checks name only the table. The :: is needed because a
    // plain createOf here would mean the variable being declared.
    auto createOf = [&](const char* table) { return ::createOf(ddl, table); };
    EXPECT_TRUE(createOf("tCst_Card").contains("nValue integer default 0"));
    EXPECT_TRUE(createOf("tCst_Card").contains("primary key (sCardNo)"));
    // The insert text of this table does not name nUpLoad, so a new row at the centre gets its 0
    // from this default.
    EXPECT_TRUE(createOf("tCst_IssueCard").contains("nUpLoad integer default 0"));
    // Two shops may both have a row with nID 7; the shop in the key keeps them apart, matching the
    // exists text above.
    EXPECT_TRUE(createOf("tCst_IssueCard").contains("primary key (nID,sShopNo)"));
    EXPECT_TRUE(createOf("tSal_RecDetl").contains("nClothesQty double precision"));
    EXPECT_TRUE(createOf("tSal_Record").contains("cCloseDate timestamp"));
    // Row-level security: every shop-owned table, the members (their
    // registering shop's) and the blacklist (the issuer's hot cards).
    const QString all = ddl.join(u'\n');
    for (const ExchangeTable& t : ExchangeTables()) {
        // The words after %1 end the table name, so a longer name with the same beginning cannot
        // match.
        const bool rowLevel =
            all.contains(QStringLiteral("alter table public.%1 enable row level security").arg(t.schema->table));
        // Equality checks both directions: a listed table without row-level security fails, and so
        // does one that has it without belonging to the group.
        EXPECT_EQ(rowLevel, t.shopOwned() || t.schema->table == u"tCst_Customer" || t.schema->table == u"tCst_CardHanged")
            << t.schema->table.toStdString();
    }
}

// The centre keeps a text only as long as the shop's own column (what one
// shop sends lands on every other shop's disk), a text the shop keeps
// without a width up to kCentreTextLimit, and each shop's own numbers as
// they come.
TEST(CentreSchema, TextsAsWideAsTheShopsAndShopNumbersPlain)
{
    const QStringList ddl = schema::centreStatements();
    const QString mast = createOf(ddl, "tSal_RecMast");
    EXPECT_TRUE(mast.contains("sDocNo varchar(20) not null")) << mast.toStdString();
    // Nineteen digits with four after the point, so amounts are kept as exact decimals and not as
    // floating point.
    EXPECT_TRUE(mast.contains("cDisAmt numeric(19,4)")) << mast.toStdString();
    const QString garments = createOf(ddl, "tSal_Clothes");
    // The width comes from the constant, so changing the limit does not need a change here.
    EXPECT_TRUE(garments.contains(QStringLiteral("sFlawName varchar(%1)").arg(kCentreTextLimit)))
        << garments.toStdString();
    for (const ExchangeTable& t : ExchangeTables()) {
        // The temporary byte array lives until the end of this full expression, so the pointer
        // stays valid throughout the call.
        const QString create = createOf(ddl, t.schema->table.toLatin1().constData());
        // A column's type follows a space, so this finds the unbounded type text without tripping
        // over a column name that merely contains those letters.
        EXPECT_FALSE(create.contains(" text")) << create.toStdString();
        // A number generated by the centre would replace or clash with the one the shop gave the
        // row, and the key could no longer find it. The search for serial also catches bigserial.
        EXPECT_FALSE(create.contains("serial") || create.contains("autoincrement")) << create.toStdString();
    }
}

} // namespace
