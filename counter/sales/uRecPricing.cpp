/*
 * Works out what a receiving line costs, writing to the line records it is given and keeping no
 * state of its own. NewLine or ApplyService sets the base price, then ApplySpeedLevel, ApplyPrice
 * and ApplyExtras adjust the separate parts: service price, express surcharge, insured fee and
 * extras cost. LineAmount and the sums read those fields back, so a changed service price needs
 * its surcharge worked out again. The split functions build the copies that TRecOrder appends.
 */
#include "counter/sales/uRecPricing.h"

#include "counter/sales/uSal_ServicePlusCalc.h"
#include "counter/tables/uSystBas_Clothes.h"
#include "counter/tables/uSystBas_ClothesPrice.h"
#include "counter/tables/uSystBas_Service.h"
#include "counter/tables/uSystBas_ServicePlus.h"
#include "counter/tables/uSystSal_Clothes.h"
#include "counter/tables/uSystSal_RecDetl.h"

#include <algorithm>
#include <cmath>

namespace recpricing {

using counter::TtBas_ClothesPriceRec;
using counter::TtBas_ClothesRec;
using counter::TtSal_ClothesRec;
using counter::TtSal_RecDetlRec;

namespace {

Currency money(double v) { return Currency::fromDouble(v); }

} // namespace

TLinePrice LinePrice(const TtBas_ClothesPriceRec& row)
{
    if (row.cSpecPrice > 0)
        return {row.cSpecPrice, 1};
    return {row.cPrice, 0};
}

QStringList SpeedLevelNames(const counter::TtBas_ServiceRec* service)
{
    if (!service)
        return {};
    const QString hurry = QStringLiteral("加急 %1小时");
    return {QStringLiteral("一般"), hurry.arg(service->nDays1), hurry.arg(service->nDays2),
            hurry.arg(service->nDays3)};
}

Currency HurryPrice(Currency price, double speedRatePercent)
{
    // At 150 percent a price of 20.00 gives 30.00 - 20.00 = 10.00. At 80 percent the difference is
    // -4.00, which becomes 0, so a low rate never acts as a discount.
    const Currency hurry = price * (speedRatePercent / 100.0) - price;
    return hurry < Currency() ? Currency() : hurry;
}

TtSal_RecDetlRec NewLine(const TtBas_ClothesRec& kind, const TtBas_ClothesPriceRec& row, const QString& seqNo,
                         const QString& firstSpeedName)
{
    const TLinePrice p = LinePrice(row);
    TtSal_RecDetlRec l;
    l.sSeqNo = seqNo;
    l.sClothesNo = kind.sClothesNo;
    l.sClothesName = kind.sClothesName;
    l.nClothesQty = 1;
    l.sUnitName = kind.sUnitName;
    l.sServiceNo = row.sServiceNo;
    l.sServiceName = row.sServiceName;
    l.cServicePrice = p.price;
    l.nPriceType = p.priceType;
    l.nSpeedIndex = 0;
    l.sSpeedName = firstSpeedName;
    // Level 0 with 24 hours and no surcharge is the starting state; ClearSpeedLevel and
    // ApplyService go back to the same values.
    l.nHurryHours = 24;
    // With all three at 100, LineRate returns 100 and the line is charged in full.
    l.fCardRate = l.fGradeRate = l.fRatioRate = 100;
    l.nCanDiscount = row.nDiscountMk ? 1 : 0;
    l.cTruePrice = p.price;
    return l;
}

TtSal_ClothesRec NewGarment(const TtBas_ClothesRec& kind, const QString& seqNo, const QDateTime& now)
{
    TtSal_ClothesRec g;
    g.sSeqNo = seqNo;
    g.sClothesType = kind.sClothesType;
    g.sClothesNo = kind.sClothesNo;
    g.sClothesName = kind.sClothesName;
    g.nHookNo = -1;
    g.dtFlowTime = now;
    return g;
}

void ApplySpeedLevel(TtSal_RecDetlRec& line, int index, const QString& name, int hours, double speedRatePercent)
{
    line.nHurryHours = hours;
    line.nSpeedIndex = index;
    line.sSpeedName = name;
    // Uses the service price the line has now, so set the price before the level.
    line.cHurryPrice = HurryPrice(line.cServicePrice, speedRatePercent);
}

void ClearSpeedLevel(TtSal_RecDetlRec& line)
{
    line.nHurryHours = 24;
    line.nSpeedIndex = 0;
    line.sSpeedName = QStringLiteral("一般");
    line.cHurryPrice = Currency();
}

void ApplyService(TtSal_RecDetlRec& line, const TtBas_ClothesPriceRec& row, const QString& firstSpeedName,
                  const counter::TtBas_ServicePlus& extras)
{
    const TLinePrice p = LinePrice(row);
    line.cServicePrice = p.price;
    line.sServiceNo = row.sServiceNo;
    line.sServiceName = row.sServiceName;
    line.nPriceType = p.priceType;
    line.nSpeedIndex = 0;
    line.sSpeedName = firstSpeedName;
    line.nHurryHours = 24;
    // The old surcharge was figured from the previous service's price, so it can't be kept.
    line.cHurryPrice = Currency();
    line.nFreeFlag = 0;
    line.fCardRate = line.fGradeRate = line.fRatioRate = 100;
    line.nCanDiscount = row.nDiscountMk ? 1 : 0;
    line.sPlusService.clear();
    line.cTruePrice = p.price;
    line.nUpLoad = 0;
    // The garment's extras stay chosen, so the line goes on charging them.
    ApplyExtras(line, extras, extras::ExtrasTotal(extras.Records));
}

void ApplyExtras(TtSal_RecDetlRec& line, const counter::TtBas_ServicePlus& extras, Currency dialogTotal)
{
    line.cPlusCost = dialogTotal;
    // Cleared first, so that an insured extra whose quantity went back to 0 leaves no old fee or
    // declared value on the line.
    line.cValuePrice = Currency();
    line.cValue = Currency();
    const counter::TtBas_ServicePlusRec* insured = extras::FindInsuredWashing(extras.Records);
    if (insured && insured->nQty > 0) {
        line.cValuePrice = extras::InsuredAmount(insured->cValue, insured->cPrice);
        line.cValue = insured->cValue;
    }
}

void ApplyPrice(TtSal_RecDetlRec& line, Currency price, double speedRatePercent)
{
    line.cServicePrice = price;
    line.cHurryPrice = HurryPrice(price, speedRatePercent);
}

Currency GridPrice(const TtSal_RecDetlRec& line)
{
    // A price before quantity and rate are applied. cPlusCost is left out; the totals label shows
    // it separately.
    return line.cServicePrice + line.cHurryPrice + line.cValuePrice;
}

QString MoneyText(Currency amount)
{
    QString t = amount.toString(4);
    // The second test holds while more than two decimals remain: "30.0000" loses two zeros and
    // stops at "30.00", while "10.0050" stops at "10.005" because of the 5.
    while (t.endsWith(u'0') && t.indexOf(u'.') < t.size() - 3)
        t.chop(1);
    return t;
}

double LineRate(const TtSal_RecDetlRec& line)
{
    // Only the card rate needs the cap, as the later minimums can't raise the result. Card 120,
    // ratio 90 and grade 95 give 90.
    double r = std::min(line.fCardRate, 100.0);
    r = std::min(r, line.fRatioRate);
    return std::min(r, line.fGradeRate);
}

Currency LineAmount(const TtSal_RecDetlRec& line)
{
    // One rounding for the whole product: price (4 decimals) × quantity
    // (4 decimals) × rate (4 decimals) / 100.
    using i128 = __int128;
    // Raw values are scaled by 10000 and three of them are multiplied, which can pass 64 bits:
    // 1000.00 × 100 at 100 percent is already 10^19. Worked through, 12.50 × 2 at 90 percent is
    // 125000 × 20000 × 900000 / 10^10 = 225000, or 22.50.
    const i128 price = i128((line.cServicePrice + line.cHurryPrice).raw());
    const i128 qty = i128(money(line.nClothesQty).raw());
    const i128 rate = i128(money(LineRate(line)).raw());
    return Currency::fromRawQuotient(price * qty * rate, i128(Currency::kScale) * Currency::kScale * 100);
}

Currency SumGarmentAmount(const counter::TtSal_RecDetl& lines)
{
    Currency sum;
    // Each line is rounded before it is added, so the sum equals the line amounts added by hand.
    for (const auto& l : lines.Records)
        sum += LineAmount(*l);
    return sum;
}

Currency SumExtraCost(const counter::TtSal_RecDetl& lines)
{
    Currency sum;
    // Added as stored: neither the quantity nor the discount rate applies to extras.
    for (const auto& l : lines.Records)
        sum += l->cPlusCost;
    return sum;
}

QString TotalsText(int lineCount, Currency garmentAmount, Currency extraCost)
{
    // The first arg fills %1, and the two-string form then fills %2 and %3. Garments of 50.00 with
    // extras of 5.00 show 55.00 and 5.00.
    return QStringLiteral("%1件 %2元(附加费%3元)")
        .arg(lineCount)
        .arg(MoneyText(garmentAmount + extraCost), MoneyText(extraCost));
}

QString InitialTotalsText() { return QStringLiteral("0件，0.00元(附加费0.00元)"); }

TQuantityEntry CheckTypedQuantity(const QString& text, bool pieceUnit)
{
    // Plain decimals only: no exponent, no infinity, nothing a double would
    // take that the money arithmetic cannot.
    const std::optional<Currency> q = Currency::parse(text);
    if (!q)
        return {TQuantityEntry::Refused, 0, QStringLiteral("数量输入错误")};
    // A default entry has kind Unchanged, so typing 1 or 0.5 gives neither a quantity nor a
    // message.
    if (*q <= Currency::fromInt(1))
        return {};
    // The limit itself is accepted: 100 pieces pass, 101 are refused.
    const int limit = pieceUnit ? MaxPieces : MaxMeasure;
    if (*q > Currency::fromInt(limit))
        return {TQuantityEntry::Refused, 0, QStringLiteral("数量不能大于%1").arg(limit)};
    return {TQuantityEntry::Taken, q->toDouble(), QString()};
}

int SplitCount(double typedQuantity)
{
    // Written as a negated comparison so that NaN, which compares false, also returns 0.
    if (!(typedQuantity > 1) || !std::isfinite(typedQuantity))
        return 0;
    // A typed quantity is checked first (CheckTypedQuantity); the cap keeps
    // any other caller from making thousands of garments.
    return int(std::min(std::trunc(typedQuantity - 1), double(MaxPieces - 1)));
}

// Starts from a default record and copies field by field, so a field added to the record stays at
// its default in copies until it is added here.
TtSal_RecDetlRec SplitLine(const TtSal_RecDetlRec& from, const QString& seqNo)
{
    TtSal_RecDetlRec l;
    l.sSeqNo = seqNo;
    l.sClothesNo = from.sClothesNo;
    l.sClothesName = from.sClothesName;
    l.nClothesQty = 1;
    l.sUnitName = from.sUnitName;
    l.sServiceNo = from.sServiceNo;
    l.sServiceName = from.sServiceName;
    l.sGradeName = from.sGradeName;
    l.cServicePrice = from.cServicePrice;
    l.nPriceType = from.nPriceType;
    l.nSpeedIndex = from.nSpeedIndex;
    l.sSpeedName = from.sSpeedName;
    l.nHurryHours = from.nHurryHours;
    l.cHurryPrice = from.cHurryPrice;
    l.nFreeFlag = from.nFreeFlag;
    l.fCardRate = from.fCardRate;
    l.fGradeRate = from.fGradeRate;
    l.fRatioRate = from.fRatioRate;
    l.nCanDiscount = from.nCanDiscount;
    l.sPlusService = from.sPlusService;
    // Copied whole rather than shared out: each copy is charged the full extras cost.
    l.cPlusCost = from.cPlusCost;
    l.cTruePrice = from.cTruePrice;
    l.cValuePrice = from.cValuePrice;
    l.cValue = from.cValue;
    return l;
}

TtSal_ClothesRec SplitGarment(const TtSal_ClothesRec& from, const QString& seqNo, const QDateTime& now)
{
    TtSal_ClothesRec g;
    g.sSeqNo = seqNo;
    g.sClothesType = from.sClothesType;
    g.sClothesNo = from.sClothesNo;
    g.sClothesName = from.sClothesName;
    g.sColorName = from.sColorName;
    g.sFlawName = from.sFlawName;
    g.sCustomerRequest = from.sCustomerRequest;
    g.sBrandName = from.sBrandName;
    g.sAdjunctName = from.sAdjunctName;
    g.sEffName = from.sEffName;
    g.sBarcode = from.sBarcode;
    g.dtTakeDate = from.dtTakeDate;
    g.dtHangDate = from.dtHangDate;
    g.dtSendDate = from.dtSendDate;
    g.nTakeFlag = from.nTakeFlag;
    g.nHangFlag = from.nHangFlag;
    g.nSendFlag = from.nSendFlag;
    g.nRecFlag = from.nRecFlag;
    g.sStkNo = from.sStkNo;
    g.sStkName = from.sStkName;
    g.nHookNo = from.nHookNo;
    // The copy starts its own flow with status 0 at the time of the split, whatever the source
    // garment's state.
    g.nUpLoad = 0;
    g.nFlowSts = 0;
    g.dtFlowTime = now;
    return g;
}

void CopyExtraQuantities(const counter::TtBas_ServicePlus& from, counter::TtBas_ServicePlus& to)
{
    // Walks the target list and zeroes each entry before searching, so an extra missing from the
    // source ends at 0, and a source extra unknown to the target is dropped.
    for (const auto& t : to.Records) {
        t->cValue = Currency();
        t->nQty = 0;
        for (const auto& f : from.Records)
            if (f->sPlusNo == t->sPlusNo) {
                t->nQty = f->nQty;
                t->cValue = f->cValue;
                // With duplicate numbers in the source, the first one counts.
                break;
            }
    }
}

} // namespace recpricing
