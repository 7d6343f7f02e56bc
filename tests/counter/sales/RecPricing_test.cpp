// The arithmetic of receiving without a window: line prices, express
// surcharges, the totals rule, tag numbers, extras and splitting an order line.

#include "counter/sales/uRecOrder.h"
#include "counter/sales/uRecPricing.h"
#include "counter/sales/uTagNumbers.h"
#include "counter/tables/uSystBas_BarcodeSet.h"
#include "counter/tables/uSystBas_Clothes.h"
#include "counter/tables/uSystBas_ClothesPrice.h"
#include "counter/tables/uSystBas_ServicePlus.h"
#include "counter/tables/uSystSal_Clothes.h"
#include "counter/tables/uSystSal_RecDetl.h"
#include "counter/tables/uSystSys_DocSet.h"
#include "tests/support/Money.h"
#include "platform/db/Connection.h"

#include <gtest/gtest.h>

using counter::TtBas_ClothesPriceRec;
using counter::TtSal_RecDetlRec;

namespace {

// Parses decimal text straight to Currency, so an expected value such as 41.1626 never passes
// through a double. The result is dereferenced unchecked, so pass only text that parses.
Currency money(const char* text) { return *Currency::parse(QString::fromLatin1(text)); }

TEST(RecPricing, SpecialPriceWinsWhenAboveZero)
{
    struct Case {
        Currency price, special;
        Currency expected;
        int type;
    };
    // A special price is used only when it is above zero: 30 replaces 40 and sets the price type
    // to 1, while 0 and -5 both fall back to 40 with type 0.
    for (const Case& c : {Case{40_cy, 30_cy, 30_cy, 1}, Case{40_cy, 0_cy, 40_cy, 0}, Case{40_cy, -5_cy, 40_cy, 0}}) {
        TtBas_ClothesPriceRec row;
        row.cPrice = c.price;
        row.cSpecPrice = c.special;
        row.sServiceNo = "01";
        row.nDiscountMk = true;
        counter::TtBas_ClothesRec kind;
        kind.sClothesNo = "0101";
        kind.sUnitName = "件";
        const TtSal_RecDetlRec line = recpricing::NewLine(kind, row, "T-001", "一般");
        EXPECT_EQ(line.cServicePrice, c.expected) << c.special;
        EXPECT_EQ(line.cTruePrice, c.expected);
        EXPECT_EQ(line.nPriceType, c.type);
        EXPECT_EQ(line.nCanDiscount, 1);
        // 24 hours is the turnaround of a line without express, the same value ClearSpeedLevel
        // puts back.
        EXPECT_EQ(line.nHurryHours, 24);
        // The three rates are percentages, and 100 each, meaning no reduction, gives 300. Only
        // their sum is compared.
        EXPECT_EQ(line.fCardRate + line.fGradeRate + line.fRatioRate, 300);
    }
}

TEST(RecPricing, ExpressSurchargeNeverBelowZero)
{
    struct Case {
        Currency price;
        double rate;
        Currency hurry;
    };
    // The rate is a percentage of the whole price, so the surcharge is price × (rate - 100) / 100:
    // 20 at 150 gives 10. At 80 the formula would give -4, which is held at 0. Fractions of a cent
    // survive, as 33.33 × 30 % = 9.999 shows.
    for (const Case& c : {Case{20_cy, 150, 10_cy}, Case{20_cy, 80, 0_cy}, Case{20_cy, 100, 0_cy},
                          Case{33.33_cy, 130, 9.999_cy}, Case{0.07_cy, 300, 0.14_cy}}) {
        EXPECT_EQ(recpricing::HurryPrice(c.price, c.rate), c.hurry) << c.price.toString(4).toStdString() << " at "
                                                                    << c.rate;
    }
    TtSal_RecDetlRec line;
    line.cServicePrice = Currency::fromInt(20);
    line.cValuePrice = Currency::fromInt(2);
    // The surcharge is taken from the service price alone: 50 % of 20 is 10, whereas including the
    // insured fee of 2 would give 11. The grid price then adds all three, 20 + 10 + 2 = 32.
    recpricing::ApplySpeedLevel(line, 2, "加急 12小时", 12, 150);
    EXPECT_EQ(line.cHurryPrice, 10);
    EXPECT_EQ(line.nHurryHours, 12);
    EXPECT_EQ(line.nSpeedIndex, 2);
    EXPECT_EQ(recpricing::GridPrice(line), 32);
    recpricing::ClearSpeedLevel(line);
    EXPECT_EQ(line.sSpeedName, QStringLiteral("一般"));
    EXPECT_EQ(line.cHurryPrice, 0);
    EXPECT_EQ(line.nHurryHours, 24);
}

TEST(RecPricing, TotalsTakeTheLowestRateCappedAt100)
{
    struct Case {
        const char* name;
        double card, ratio, grade, qty;
        Currency price, hurry;
        const char* amount;
    };
    // Amount = (price + surcharge) × quantity × the lowest of the three rates, with 100 as the
    // ceiling. For "ratio lowest" that is (20 + 10) × 70 % = 21; the rates are not multiplied
    // together, which would give 18.90. A card rate of 120 therefore never raises a price.
    const Case cases[] = {
        {"grade lowest", 120, 100, 90, 1, 20_cy, 0_cy, "18"},
        {"card capped", 120, 100, 100, 1, 20_cy, 0_cy, "20"},
        {"card lowest", 80, 100, 95, 1, 20_cy, 0_cy, "16"},
        {"ratio lowest", 100, 70, 90, 1, 20_cy, 10_cy, "21"},
        {"area quantity", 100, 100, 100, 2.5, 12_cy, 0_cy, "30"},
        {"rounded once", 100, 100, 95, 1.3, 33.33_cy, 0_cy, "41.1626"}, // 41.16255 half up
    };
    db::Connection conn;
    counter::TtSal_RecDetl lines(conn);
    for (const Case& c : cases) {
        TtSal_RecDetlRec l;
        l.fCardRate = c.card;
        l.fRatioRate = c.ratio;
        l.fGradeRate = c.grade;
        l.nClothesQty = c.qty;
        l.cServicePrice = c.price;
        l.cHurryPrice = c.hurry;
        EXPECT_EQ(recpricing::LineAmount(l), money(c.amount)) << c.name;
        // Set on every line so that the sums below can tell extras from garment amounts.
        l.cPlusCost = Currency::fromDouble(1.5);
        lines.Records.push_back(std::make_unique<TtSal_RecDetlRec>(l));
    }
    // 18 + 20 + 16 + 21 + 30 + 41.1626. The 1.50 of extras on each line is not part of this sum.
    EXPECT_EQ(recpricing::SumGarmentAmount(lines), money("146.1626"));
    EXPECT_EQ(recpricing::SumExtraCost(lines), money("9"));
    // The figure before the bracket already includes the extras: 146.1626 + 9 = 155.1626. The
    // bracket only says how much of it they make up.
    EXPECT_EQ(recpricing::TotalsText(6, recpricing::SumGarmentAmount(lines), recpricing::SumExtraCost(lines)),
              QStringLiteral("6件 155.1626元(附加费9.00元)"));
}

TEST(RecPricing, GridAndTotalsShowWhatIsCharged)
{
    struct Case {
        const char* name;
        std::vector<Currency> prices;
        const char* shown; // each grid price
        const char* total;
    };
    // Money text shows at least two decimals and more when the amount has them. Were 10.005 shown
    // as 10.01, two lines would appear to add up to 20.02 while 20.01 is charged.
    const Case cases[] = {
        {"half a cent kept", {10.005_cy, 10.005_cy}, "10.005", "2件 20.01元(附加费0.00元)"},
        {"three half cents", {10.005_cy, 10.005_cy, 10.005_cy}, "10.005", "3件 30.015元(附加费0.00元)"},
        {"whole amounts keep two decimals", {30_cy, 30_cy}, "30.00", "2件 60.00元(附加费0.00元)"},
        {"four decimals", {43.3299_cy}, "43.3299", "1件 43.3299元(附加费0.00元)"},
    };
    for (const Case& c : cases) {
        db::Connection conn;
        counter::TtSal_RecDetl lines(conn);
        Currency shownSum;
        for (Currency p : c.prices) {
            TtSal_RecDetlRec l;
            l.cServicePrice = p;
            l.nClothesQty = 1;
            // With one piece and every rate at 100, the grid price equals the line amount. Any
            // reduction or other quantity would make the two sums below differ for a legitimate
            // reason.
            l.fCardRate = l.fGradeRate = l.fRatioRate = 100;
            const QString shown = recpricing::MoneyText(recpricing::GridPrice(l));
            EXPECT_EQ(shown, QString::fromLatin1(c.shown)) << c.name;
            // Adds up the displayed text parsed back, not the underlying value, so a rounding in
            // the display shows up as a difference from the total.
            shownSum += *Currency::parse(shown);
            lines.Records.push_back(std::make_unique<TtSal_RecDetlRec>(l));
        }
        const Currency total = recpricing::SumGarmentAmount(lines);
        EXPECT_EQ(shownSum, total) << c.name;
        EXPECT_EQ(recpricing::TotalsText(int(c.prices.size()), total, Currency()), QString::fromUtf8(c.total))
            << c.name;
    }
}

TEST(RecPricing, ChangedPriceCarriesTheExpressSurchargeAlong)
{
    struct Case {
        const char* name;
        Currency oldPrice, oldHurry;
        double rate;
        Currency newPrice, hurry;
    };
    // The surcharge follows the new price at the same express rate: 60 × 50 % = 30 at 150, and 60
    // × 100 % = 60 at 200. Rates of 100 or less leave it at 0.
    const Case cases[] = {
        {"150 % express", 40_cy, 20_cy, 150, 60_cy, 30_cy},
        {"200 % express", 25_cy, 25_cy, 200, 60_cy, 60_cy},
        {"no express", 40_cy, 0_cy, 100, 60_cy, 0_cy},
        {"rate below 100", 40_cy, 0_cy, 80, 60_cy, 0_cy},
    };
    for (const Case& c : cases) {
        TtSal_RecDetlRec l;
        l.cServicePrice = c.oldPrice;
        l.cTruePrice = c.oldPrice;
        l.cHurryPrice = c.oldHurry;
        l.nPriceType = 1;
        recpricing::ApplyPrice(l, c.newPrice, c.rate);
        EXPECT_EQ(l.cServicePrice, c.newPrice) << c.name;
        EXPECT_EQ(l.cHurryPrice, c.hurry) << c.name;
        EXPECT_EQ(recpricing::GridPrice(l), c.newPrice + c.hurry) << c.name;
        // ApplyPrice changes what is charged but leaves cTruePrice and the price type as they
        // were, so the price from before the change stays readable on the line.
        EXPECT_EQ(l.cTruePrice, c.oldPrice) << c.name;
        EXPECT_EQ(l.nPriceType, 1) << c.name;
    }
}

TEST(RecPricing, TypedQuantitiesAreBounded)
{
    using E = recpricing::TQuantityEntry;
    struct Case {
        const char* text;
        // Selects the upper limit: 100 when counting pieces, 1000 otherwise. Both limits are
        // themselves accepted.
        bool pieces;
        E::Kind kind;
        // Meaningful only for Taken. Refused and Unchanged both carry 0, so a caller has to look
        // at the kind before using the quantity.
        double quantity;
        const char* message;
    };
    // Three outcomes are told apart. Numbers above the limit are refused with the limit in the
    // message; text that is not a plain number, including "1e3", "inf" and empty input, is refused
    // as an input error. Valid numbers of 1 or less, even negative ones, are Unchanged and carry
    // no message. Length matters too: 14 digits still count as too large, 17 digits as an input
    // error.
    const Case cases[] = {
        {"3", true, E::Taken, 3, ""},
        {"100", true, E::Taken, 100, ""},
        {"101", true, E::Refused, 0, "数量不能大于100"},
        {"10000", true, E::Refused, 0, "数量不能大于100"},
        {"999999", true, E::Refused, 0, "数量不能大于100"},
        {"2.5", false, E::Taken, 2.5, ""},
        {"1000", false, E::Taken, 1000, ""},
        {"1000.01", false, E::Refused, 0, "数量不能大于1000"},
        {"12345678901234", false, E::Refused, 0, "数量不能大于1000"},
        {"12345678901234567", false, E::Refused, 0, "数量输入错误"},
        {"1e3", false, E::Refused, 0, "数量输入错误"},
        {"inf", true, E::Refused, 0, "数量输入错误"},
        {"abc", true, E::Refused, 0, "数量输入错误"},
        {"", true, E::Refused, 0, "数量输入错误"},
        {"1", true, E::Unchanged, 0, ""},
        {"0.5", false, E::Unchanged, 0, ""},
        {"-3", true, E::Unchanged, 0, ""},
    };
    for (const Case& c : cases) {
        const E e = recpricing::CheckTypedQuantity(QString::fromLatin1(c.text), c.pieces);
        EXPECT_EQ(e.kind, c.kind) << c.text;
        EXPECT_EQ(e.quantity, c.quantity) << c.text;
        EXPECT_EQ(e.message, QString::fromUtf8(c.message)) << c.text;
    }
    // Whatever reaches the splitting, it makes at most one garment per piece.
    EXPECT_EQ(recpricing::SplitCount(1e12), recpricing::MaxPieces - 1);
}

// The prefix and the width of 4 apply to tags taken from number ranges; tags built from the order
// number show neither.
counter::TtSys_DocSetRec docSet(int clotherType, int type1)
{
    counter::TtSys_DocSetRec d;
    d.nClotherType = clotherType;
    d.nType1 = type1;
    d.sClothesPrefix = "A";
    d.nClothesSuff = 4;
    return d;
}

counter::TtBas_BarcodeSetRec range(int start, int end)
{
    counter::TtBas_BarcodeSetRec r;
    r.nStartNo = start;
    r.nEndNo = end;
    return r;
}

TEST(RecTagNumbers, NumberingModes)
{
    struct Case {
        const char* name;
        int clotherType, type1, n;
        std::vector<counter::TtBas_BarcodeSetRec> ranges;
        const char* tag;
        std::vector<int> used;
    };
    // With clotherType 1 the tag is the range's start plus the zero-based n, provided it stays
    // within the range. For n = 5, 100 + 5 and 500 + 5 both fit, so both ranges are marked used
    // and the later one supplies A0505. For n = 150, 650 lies beyond 599, so only 250 counts. The
    // width pads with zeros but never cuts digits. With clotherType 0 the order number is used and
    // n + 1 is printed: n = 11 ends in 012.
    const std::vector<Case> cases = {
        {"both ranges reach, last wins", 1, 0, 5, {range(100, 199), range(500, 599)}, "A0505", {1, 1}},
        {"only the first reaches", 1, 0, 150, {range(100, 299), range(500, 599)}, "A0250", {1, 0}},
        {"none reaches", 1, 0, 5, {range(100, 102)}, "", {0}},
        {"more digits than the width", 1, 0, 0, {range(123456, 123999)}, "A123456", {1}},
        {"order and count", 0, 1, 3, {}, "AA00007-4-004", {}},
        {"order and position", 0, 0, 11, {}, "AA00007-012", {}},
    };
    for (const Case& c : cases) {
        const counter::TtSys_DocSetRec d = docSet(c.clotherType, c.type1);
        // MakeTagNumber marks nUsed on the ranges it is given, so each case works on its own copy
        // of the const table.
        auto ranges = c.ranges;
        EXPECT_EQ(tagnumbers::MakeTagNumber(&d, ranges, "AA00007", c.n), QString::fromUtf8(c.tag)) << c.name;
        for (size_t i = 0; i < c.used.size(); ++i)
            EXPECT_EQ(ranges[i].nUsed, c.used[i]) << c.name << " range " << i;
    }
    std::vector<counter::TtBas_BarcodeSetRec> none;
    // Without document settings there is no numbering mode, and the result is an empty tag.
    EXPECT_EQ(tagnumbers::MakeTagNumber(nullptr, none, "AA00007", 0), QString());
}

TEST(RecTagNumbers, ProvisionalNumbersNeverRepeatInAnOrder)
{
    db::Connection c;
    counter::TtSal_Clothes order(c);
    for (const char* tag : {"AA-002", "AA-003"}) { // the first garment was deleted
        order.Records.push_back(std::make_unique<counter::TtSal_ClothesRec>());
        order.Records.back()->sSeqNo = tag;
    }
    const auto make = [](int k) { return QStringLiteral("AA-%1").arg(k + 1, 3, 10, QLatin1Char('0')); };
    // Two garments remain, so the next position is 2, which makes AA-003. That tag is still in
    // use, and the search moves on to AA-004. Numbering by count alone would have issued a
    // duplicate.
    EXPECT_EQ(tagnumbers::FreeTagNumber(2, make, order), QStringLiteral("AA-004"));
    EXPECT_EQ(tagnumbers::FreeTagNumber(0, make, order), QStringLiteral("AA-001"));
    // A maker that returns an empty text has no number to offer; the search gives back an empty
    // tag.
    EXPECT_EQ(tagnumbers::FreeTagNumber(
                  1, [](int) { return QString(); }, order),
              QString());

    // X1 is not in the order, so the flag alone causes this refusal: the garment under that tag
    // has not been collected. The next check has the flag off and is refused because the order
    // itself holds the tag. An empty text means the tag is accepted.
    EXPECT_EQ(tagnumbers::TypedTagRefusal("X1", true, order), QStringLiteral("该条码对应的衣物未取走"));
    EXPECT_EQ(tagnumbers::TypedTagRefusal("AA-003", false, order), QStringLiteral("该条码已被占用"));
    EXPECT_EQ(tagnumbers::TypedTagRefusal("X1", false, order), QString());
}

// A garment's extras: 去渍 5.00, 上浆 3.00, 保值洗 2 %.
std::unique_ptr<counter::TtBas_ServicePlus> extrasList(db::Connection& c)
{
    auto e = std::make_unique<counter::TtBas_ServicePlus>(c);
    // The tests pick these rows by index 0, 1 and 2, so their order matters. For 05 the price
    // column holds a percentage of the insured value, not an amount.
    const std::tuple<const char*, const char*, const char*> rows[] = {
        {"01", "去渍", "5"}, {"02", "上浆", "3"}, {"05", "保值洗", "2"}};
    for (const auto& [no, name, price] : rows) {
        auto r = std::make_unique<counter::TtBas_ServicePlusRec>();
        r->sPlusNo = no;
        r->sPlusName = QString::fromUtf8(name);
        r->cPrice = money(price);
        e->Records.push_back(std::move(r));
    }
    return e;
}

TEST(RecPricing, ExtrasCostAndInsuredWashingFollowTheDialog)
{
    db::Connection c;
    auto extras = extrasList(c);
    TtSal_RecDetlRec line;
    line.cServicePrice = Currency::fromInt(20);

    extras->Record(0).nQty = 2;
    extras->Record(2).nQty = 1;
    extras->Record(2).cValue = money("1000");
    // The dialog's total is 2 × 5 for the stain removal plus 2 % of 1000, so 30. The insured part,
    // 20, is also kept separately in cValuePrice, and only that part enters the grid price: 20 +
    // 20 = 40.
    recpricing::ApplyExtras(line, *extras, money("30"));
    EXPECT_EQ(line.cPlusCost, 30);
    EXPECT_EQ(line.cValuePrice, 20);
    EXPECT_EQ(line.cValue, money("1000"));
    EXPECT_EQ(recpricing::GridPrice(line), 40);

    // Cancelled: every quantity 0 and the dialog's total 0.
    for (auto& r : extras->Records)
        r->nQty = 0;
    recpricing::ApplyExtras(line, *extras, Currency());
    EXPECT_EQ(line.cPlusCost, 0);
    EXPECT_EQ(line.cValuePrice, 0);
    // The extras row still holds a value of 1000, since only the quantities were reset. A quantity
    // of 0 is enough to clear the insured value on the line.
    EXPECT_EQ(line.cValue, Currency());
}

TEST(RecPricing, AnotherServiceKeepsChargingTheGarmentsExtras)
{
    db::Connection c;
    auto extras = extrasList(c);
    extras->Record(1).nQty = 1;
    extras->Record(2).nQty = 1;
    extras->Record(2).cValue = money("500");
    TtSal_RecDetlRec line;
    line.cServicePrice = Currency::fromInt(20);
    line.cHurryPrice = Currency::fromInt(10);
    line.fRatioRate = 90;
    TtBas_ClothesPriceRec row;
    row.sServiceNo = "02";
    row.sServiceName = "水洗";
    row.cPrice = Currency::fromInt(12);
    row.cSpecPrice = Currency::fromInt(10);
    // No dialog total is passed here, so the cost is worked out again from the garment's extras.
    // The old express surcharge and the ratio of 90 belong to the previous service and are reset.
    recpricing::ApplyService(line, row, "一般", *extras);
    EXPECT_EQ(line.sServiceNo, QStringLiteral("02"));
    EXPECT_EQ(line.cServicePrice, 10);
    EXPECT_EQ(line.nPriceType, 1);
    EXPECT_EQ(line.cHurryPrice, 0);
    EXPECT_EQ(line.fRatioRate, 100);
    EXPECT_EQ(line.cPlusCost, 13); // 3 + 2 % of 500
    EXPECT_EQ(line.cValuePrice, 10);
    EXPECT_EQ(line.cValue, money("500"));
}

TEST(RecOrder, SplitByQuantityAppendsCopiesUnderNewTags)
{
    struct Case {
        const char* name;
        double quantity;
        int refuseAfter; // tags handed out before the source refuses; -1 never
        int lines;
    };
    // Each order starts with two lines, and a quantity of n adds n - 1 copies after them. So 3
    // gives 4 lines, 2.5 counts as 2 and gives 3, and 1 adds nothing. With 5, four copies are
    // wanted but the third tag is refused, and the two already made stay.
    const Case cases[] = {
        {"three pieces", 3, -1, 4},
        {"fraction cut off", 2.5, -1, 3},
        {"one piece", 1, -1, 2},
        {"stops at a refused tag", 5, 2, 4},
    };
    for (const Case& c : cases) {
        db::Connection conn;
        TRecOrder order(conn);
        for (const char* tag : {"T-001", "T-002"}) {
            TtSal_RecDetlRec l;
            l.sSeqNo = tag;
            l.sClothesNo = "0101";
            l.nClothesQty = 1;
            l.cServicePrice = Currency::fromInt(15);
            l.cHurryPrice = Currency::fromInt(5);
            l.sSpeedName = "加急 24小时";
            l.fCardRate = l.fGradeRate = l.fRatioRate = 100;
            l.cPlusCost = Currency::fromInt(7); // 去渍 5, insured washing 2 % of 100
            l.cValuePrice = Currency::fromInt(2);
            l.cValue = money("100");
            counter::TtSal_ClothesRec g;
            g.sSeqNo = tag;
            g.sColorName = "白色";
            g.nHookNo = 7;
            // Set to 1 so that the check for 0 on the copies proves this mark is reset, while
            // colour and hook number are carried over.
            g.nUpLoad = 1;
            auto extras = extrasList(conn);
            extras->Record(0).nQty = 1;
            extras->Record(2).nQty = 1;
            extras->Record(2).cValue = money("100");
            // The order takes ownership of the extras list, which is why each garment gets one of
            // its own.
            order.Append(l, g, std::move(extras));
        }
        int handedOut = 0;
        // Receives the zero-based position of the new line, so position 2 yields T-003. Returning
        // nullopt ends the splitting.
        const auto tags = [&](int position) -> std::optional<QString> {
            if (c.refuseAfter >= 0 && handedOut == c.refuseAfter)
                return std::nullopt;
            ++handedOut;
            return QStringLiteral("T-%1").arg(position + 1, 3, 10, QLatin1Char('0'));
        };
        const QDateTime now(QDate(2026, 3, 4), QTime(9, 30));
        order.SplitByQuantity(
            0, c.quantity, tags, [&] { return extrasList(conn); }, now);

        // Lines, garments and extras are parallel lists sharing one index. These checks stop the
        // test on a mismatch, before the loop below would index past the end.
        ASSERT_EQ(order.Count(), c.lines) << c.name;
        ASSERT_EQ(order.Clothes().Count(), c.lines);
        ASSERT_EQ(order.Extras().size(), size_t(c.lines));
        EXPECT_EQ(order.Line(0).nClothesQty, 1);
        // Indexes 0 and 1 are the original lines; copies begin at 2. In the one-piece case the
        // loop does not run.
        for (int i = 2; i < c.lines; ++i) {
            const QString tag = QStringLiteral("T-%1").arg(i + 1, 3, 10, QLatin1Char('0'));
            EXPECT_EQ(order.Line(i).sSeqNo, tag) << c.name;
            EXPECT_EQ(order.Garment(i).sSeqNo, tag);
            EXPECT_EQ(order.Line(i).cHurryPrice, 5);
            EXPECT_EQ(order.Line(i).sSpeedName, QStringLiteral("加急 24小时"));
            EXPECT_EQ(order.Line(i).cPlusCost, 7);
            EXPECT_EQ(order.Line(i).cValuePrice, 2);
            EXPECT_EQ(order.Garment(i).sColorName, QStringLiteral("白色"));
            EXPECT_EQ(order.Garment(i).nHookNo, 7);
            EXPECT_EQ(order.Garment(i).nUpLoad, 0);
            EXPECT_EQ(order.Garment(i).dtFlowTime, now);
            EXPECT_EQ(order.GarmentExtras(i).Record(0).nQty, 1);
            EXPECT_EQ(order.GarmentExtras(i).Record(2).nQty, 1);
            EXPECT_EQ(order.GarmentExtras(i).Record(2).cValue, money("100"));
            // The copy keeps its insured fee through a later recalculation
            // (another service, worked out from the garment's extras).
            TtBas_ClothesPriceRec row;
            row.cPrice = Currency::fromInt(15);
            // A scratch copy, because ApplyService clears the express surcharge, and the sum after
            // the loop still counts 5 of it on each line.
            TtSal_RecDetlRec again = order.Line(i);
            recpricing::ApplyService(again, row, "一般", order.GarmentExtras(i));
            EXPECT_EQ(again.cValuePrice, 2) << c.name; // 2 % of 100
            EXPECT_EQ(again.cValue, money("100"));
            EXPECT_EQ(again.cPlusCost, 7); // 5 + 2
        }
        // 15 + 5 per line; the extras of 7 are left out of the garment sum.
        EXPECT_EQ(order.SumGarmentAmount(), money("20") * c.lines) << c.name;
    }
}

TEST(RecOrder, DeleteAndClearTakeThePhotosAlong)
{
    db::Connection conn;
    TRecOrder order(conn);
    // The last two garments have no tag number yet: their photos stay apart.
    for (const char* tag : {"T-001", "T-002", "", ""}) {
        TtSal_RecDetlRec l;
        l.sSeqNo = tag;
        counter::TtSal_ClothesRec g;
        g.sSeqNo = tag;
        order.Append(l, g, extrasList(conn));
        const int i = order.Count() - 1;
        // The picture bytes are the garment's original index, which makes it possible to tell
        // afterwards whose photo survived. The garment key is what ties a photo to its garment
        // when the tag is empty.
        order.Photos().push_back({QString(), tag, QByteArray::number(i), order.GarmentKey(i)});
    }
    // Read before the removals, since the garment moves from index 3 to 1 while its key stays the
    // same.
    const int lastKey = order.GarmentKey(3);
    // The higher index goes first, so that index 0 still means T-001 in the next call.
    order.Remove(2);
    order.Remove(0);
    ASSERT_EQ(order.Count(), 2);
    EXPECT_EQ(order.Garment(0).sSeqNo, QStringLiteral("T-002"));
    EXPECT_EQ(order.IndexOfGarmentKey(lastKey), 1);
    ASSERT_EQ(order.Photos().size(), 2u);
    EXPECT_EQ(order.Photos()[0].sSeqNo, QStringLiteral("T-002"));
    // Photo "3" remains although garment 2 had the same empty tag. Matching photos by tag would
    // have removed both.
    EXPECT_EQ(order.Photos()[1].Photo, QByteArray("3"));
    order.Clear();
    EXPECT_EQ(order.Count(), 0);
    EXPECT_TRUE(order.Extras().empty());
    EXPECT_TRUE(order.Photos().empty());
}

} // namespace
