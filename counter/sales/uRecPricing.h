#pragma once
// The arithmetic of receiving: how a garment kind's price row becomes an
// order line, what an express level, another service, a changed price and
// the extras do to a line, how a line is split by quantity, and the order's
// totals. No widgets and no database: the receiving window reads its
// controls, calls these and shows the result.

#include "platform/types/Currency.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace counter {
struct TtBas_ClothesRec;
struct TtBas_ClothesPriceRec;
struct TtBas_ServiceRec;
struct TtSal_RecDetlRec;
struct TtSal_ClothesRec;
class TtBas_ServicePlus;
class TtSal_RecDetl;
} // namespace counter

namespace recpricing {

// The price a price row gives a new line: the special price when it is above
// 0 (price type 1), else the list price (price type 0).
struct TLinePrice {
    Currency price;
    int priceType = 0;
};
TLinePrice LinePrice(const counter::TtBas_ClothesPriceRec& row);

// The four entries of the express list for a service: "一般" (the name a
// normal-speed line keeps, which the receipt leaves out) and three
// "加急 <hours>小时"; empty when the service has no row.
QStringList SpeedLevelNames(const counter::TtBas_ServiceRec* service);

// What an express level adds: price × rate / 100 − price, never below 0.
Currency HurryPrice(Currency servicePrice, double speedRatePercent);

// A new order line for the kind, priced by the kind's first price row.
counter::TtSal_RecDetlRec NewLine(const counter::TtBas_ClothesRec& kind, const counter::TtBas_ClothesPriceRec& row,
                                  const QString& seqNo, const QString& firstSpeedName);
// A new garment of the kind under the tag number.
counter::TtSal_ClothesRec NewGarment(const counter::TtBas_ClothesRec& kind, const QString& seqNo, const QDateTime& now);

// Express level `index` chosen, with the service's hours and price rate for it.
void ApplySpeedLevel(counter::TtSal_RecDetlRec& line, int index, const QString& name, int hours,
                     double speedRatePercent);
// No express entry selected.
void ClearSpeedLevel(counter::TtSal_RecDetlRec& line);

// Another service chosen for the line: priced as a new line of that service
// would be. The garment keeps its extras, and so does the line: their cost
// and the insured washing are worked out again from `extras`.
void ApplyService(counter::TtSal_RecDetlRec& line, const counter::TtBas_ClothesPriceRec& row,
                  const QString& firstSpeedName, const counter::TtBas_ServicePlus& extras);

// The line's extras after the extras dialog closed with `dialogTotal` (0
// when it was cancelled): the extras cost, and the insured washing of the
// "保值洗" extra when its quantity is above 0.
void ApplyExtras(counter::TtSal_RecDetlRec& line, const counter::TtBas_ServicePlus& extras, Currency dialogTotal);

// A price changed by hand: the line's service price, with the express
// surcharge worked out again from it at the line's express rate.
// cTruePrice and nPriceType stay as they were.
void ApplyPrice(counter::TtSal_RecDetlRec& line, Currency price, double speedRatePercent);

// The price the line grid shows: service price, express surcharge and insured washing.
Currency GridPrice(const counter::TtSal_RecDetlRec& line);

// Money as receiving shows it: the four decimals every amount is held and
// charged in, trailing zeros trimmed down to two ("10.005", "20.01",
// "30.00"). Prices in the grid, the totals and the customer display all use
// it, so the lines shown add up to the total shown.
QString MoneyText(Currency amount);

// The rate a line is charged at, in percent: the card rate capped at 100,
// lowered to the ratio and grade rates when either is smaller.
double LineRate(const counter::TtSal_RecDetlRec& line);
// quantity × (service price + express surcharge) × rate / 100, rounded once
// to four decimals.
Currency LineAmount(const counter::TtSal_RecDetlRec& line);
Currency SumGarmentAmount(const counter::TtSal_RecDetl& lines);
Currency SumExtraCost(const counter::TtSal_RecDetl& lines);

// The totals label: "<n>件 <total>元(附加费<extras>元)", total = garments + extras.
QString TotalsText(int lineCount, Currency garmentAmount, Currency extraCost);
QString InitialTotalsText();

// A quantity typed into the grid. Counted units take whole pieces up to
// MaxPieces (splitting makes one garment per piece); other units
// (kilograms, square metres) up to MaxMeasure. Up to 1 changes nothing.
inline constexpr int MaxPieces = 100;
inline constexpr int MaxMeasure = 1000;
struct TQuantityEntry {
    enum Kind { Unchanged, Taken, Refused };
    Kind kind = Unchanged;
    double quantity = 0; // when taken
    QString message;     // when refused: "数量输入错误", "数量不能大于100", "数量不能大于1000"
};
TQuantityEntry CheckTypedQuantity(const QString& text, bool pieceUnit);

// Further garments a typed quantity makes of a line in a counted unit:
// trunc(q − 1) for q above 1, else 0.
int SplitCount(double typedQuantity);
// The copies splitting makes: a line and a garment like the split ones under
// a new tag number.
counter::TtSal_RecDetlRec SplitLine(const counter::TtSal_RecDetlRec& from, const QString& seqNo);
counter::TtSal_ClothesRec SplitGarment(const counter::TtSal_ClothesRec& from, const QString& seqNo,
                                       const QDateTime& now);
// The split garment's extras onto a fresh extras list (matched by the
// extra's number): quantities, and the declared value of insured washing,
// so that every copy goes on being charged the insured fee its line carries.
void CopyExtraQuantities(const counter::TtBas_ServicePlus& from, counter::TtBas_ServicePlus& to);

} // namespace recpricing
