#pragma once
// The arithmetic of one garment's extras, kept apart from the extras dialog:
// the total, insured washing ("保值洗", charged as a percentage of the
// declared value), adding, clearing and re-pricing an extra, cancelling, and
// the check of a typed declared value.

#include "platform/types/Currency.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace counter {
struct TtBas_ServicePlusRec;
}

namespace extras {

using Rec = counter::TtBas_ServicePlusRec;
using Records = std::vector<std::unique_ptr<Rec>>;

bool IsInsuredWashing(const Rec& r);
// The insured-washing record of a garment's extras, nullptr when the list has none.
const Rec* FindInsuredWashing(const Records& records);

// value × rate / 100, rounded half away from zero to the currency's four decimals.
Currency InsuredAmount(Currency value, Currency ratePercent);
// What one extra adds: nQty × cPrice, and for insured washing its insured
// amount once it is chosen (nQty above 0), whatever the quantity.
Currency ExtraAmount(const Rec& r);
// The sum over the records.
Currency ExtrasTotal(const Records& records);

// The price as the list shows it: two decimals, "%" after insured washing's rate.
QString PriceText(const Rec& r);
// The total as "小计" shows it: two decimals.
QString TotalText(Currency total);

// A double click on an extra: one more piece. Insured washing asks for the
// declared value (askValue gets the rate; 0 means none or cancelled): a value
// of 0 takes the extra off (quantity and value 0); any other value is stored
// and the quantity is held at 1.
void AddOne(Rec& r, const std::function<Currency(Currency rate)>& askValue);
// "清零": quantity and declared value 0.
void ClearOne(Rec& r);

// Typed amounts are bounded so that no total can leave the currency's range:
// an extra's price (or insured washing's rate) up to 10000, a declared value
// up to 1000000.
inline constexpr int MaxExtraPrice = 10000;
inline constexpr int MaxDeclaredValue = 1000000;

enum class PriceEdit {
    Ignored,  // no currency value: the price stays
    Negative, // "价格不能小于0": the price stays
    TooHigh,  // above MaxExtraPrice (TooHighPriceText): the price stays
    Taken,
};
QString TooHighPriceText();
PriceEdit ApplyPriceText(Rec& r, const QString& text);

// "取消": every quantity 0.
void CancelAll(Records& records);

// The value dialog's check of the typed declared value.
struct ValueEntry {
    bool ok = false;
    Currency value;  // when ok
    QString message; // "请输入衣物价值" (empty), "衣物价值输入错误", "衣物价值不能大于1000000"
};
ValueEntry CheckDeclaredValue(const QString& text);

} // namespace extras
