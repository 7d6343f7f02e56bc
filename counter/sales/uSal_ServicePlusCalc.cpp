/*
 * Charges an extra as price times quantity, except insured washing, known by its name alone, where
 * cPrice is a percentage of the declared cValue. Totals are worked out from the records at each
 * call, so no stored sum has to follow a change. ApplyPriceText and CheckDeclaredValue hold typed
 * amounts to their bounds before they can reach a record.
 */
#include "counter/sales/uSal_ServicePlusCalc.h"

#include "counter/core/uMoneyBox.h"

#include "counter/tables/uSystBas_ServicePlus.h"

#include <algorithm>

namespace extras {

bool IsInsuredWashing(const Rec& r) { return r.sPlusName == counter::InsuredWashingName(); }

const Rec* FindInsuredWashing(const Records& records)
{
    for (const auto& r : records)
        if (IsInsuredWashing(*r))
            return r.get();
    return nullptr;
}

Currency InsuredAmount(Currency value, Currency ratePercent)
{
    // raw × raw carries the scale twice; a further 100 for the percentage.
    constexpr __int128 divisor = __int128(Currency::kScale) * 100;
    // At scale 10000 a value of 500 and a rate of 2 give 5000000 × 20000 / 1000000 = 100000, which
    // is 10.0000. The product is built in 128 bits, so it cannot overflow before the division.
    return Currency::fromRawQuotient(__int128(value.raw()) * ratePercent.raw(), divisor);
}

Currency ExtraAmount(const Rec& r)
{
    if (IsInsuredWashing(r))
        return r.nQty > 0 ? InsuredAmount(r.cValue, r.cPrice) : Currency();
    return r.cPrice * r.nQty;
}

Currency ExtrasTotal(const Records& records)
{
    Currency total;
    for (const auto& r : records)
        total += ExtraAmount(*r);
    return total;
}

QString PriceText(const Rec& r)
{
    QString t = r.cPrice.toString(2);
    if (IsInsuredWashing(r))
        t += u'%';
    return t;
}

QString TotalText(Currency total) { return total.toString(2); }

void AddOne(Rec& r, const std::function<Currency(Currency rate)>& askValue)
{
    ++r.nQty;
    if (!IsInsuredWashing(r))
        return;
    const Currency value = askValue(r.cPrice);
    if (value.isZero()) {
        ClearOne(r);
        return;
    }
    r.cValue = value;
    // A second click has just raised the quantity to 2; it goes back to 1 and only the value is
    // replaced.
    r.nQty = std::min(r.nQty, 1);
}

void ClearOne(Rec& r)
{
    r.cValue = Currency();
    r.nQty = 0;
}

PriceEdit ApplyPriceText(Rec& r, const QString& text)
{
    // Signed, so that a negative amount gets its own answer instead of counting as no amount.
    // Exactly 0 and exactly 10000 are taken.
    const std::optional<Currency> p = money::ParseTyped(text, money::Sign::Signed);
    if (!p)
        return PriceEdit::Ignored;
    if (*p < Currency())
        return PriceEdit::Negative;
    if (*p > Currency::fromInt(MaxExtraPrice))
        return PriceEdit::TooHigh;
    r.cPrice = *p;
    return PriceEdit::Taken;
}

QString TooHighPriceText() { return QStringLiteral("价格不能大于%1").arg(MaxExtraPrice); }

void CancelAll(Records& records)
{
    // Price and declared value stay; at quantity 0 an extra adds nothing.
    for (auto& r : records)
        r->nQty = 0;
}

ValueEntry CheckDeclaredValue(const QString& text)
{
    if (text.trimmed().isEmpty())
        return {false, Currency(), QStringLiteral("请输入衣物价值")};
    // A negative value would make insured washing lower the bill.
    const std::optional<Currency> v = money::ParseTyped(text);
    if (!v)
        return {false, Currency(), QStringLiteral("衣物价值输入错误")};
    if (*v > Currency::fromInt(MaxDeclaredValue))
        return {false, Currency(), QStringLiteral("衣物价值不能大于%1").arg(MaxDeclaredValue)};
    return {true, *v, QString()};
}

} // namespace extras
