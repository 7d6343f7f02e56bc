/*
 * Prices an order's lines and keeps the running amounts of one payment. Card and named-discount
 * rates are first written into the lines, LineRate merges them into one percentage, and
 * OrderTotals sums the resulting unit amounts. A TTill is then opened with a due, and typed
 * amounts move money between due, paid and allowance, so the sum of these three holds until the
 * till is opened or reset again. The till knows no lines: after a rate change the totals must be
 * worked out again and handed to Rebase.
 */
#include "counter/sales/uSal_PayCalc.h"

#include "counter/core/uMoneyBox.h"

#include "counter/tables/uSystSal_RecDetl.h"

#include <algorithm>

namespace paycalc {

using counter::TtSal_RecDetlRec;

namespace {
Currency money(double v) { return Currency::fromDouble(v); }
constexpr std::int64_t kYuan = Currency::kScale;
constexpr std::int64_t kJiao = Currency::kScale / 10;
constexpr std::int64_t kFen = Currency::kScale / 100;
} // namespace

double LineRate(const TtSal_RecDetlRec& line, int ratioType)
{
    if (line.nCanDiscount == 0)
        return 100;
    // Three percentages multiplied together carry a factor of 10000 too much: 90, 80 and 100 give
    // 72. The smallest-rate branch below would give 80 for the same line.
    if (ratioType == 1)
        return line.fGradeRate * line.fRatioRate * line.fCardRate / 10000;
    return std::min({std::min(line.fCardRate, 100.0), line.fRatioRate, line.fGradeRate});
}

Currency UnitAmount(const TtSal_RecDetlRec& line, double rate, Currency listPrice)
{
    const double l = listPrice.toDouble();
    const double p = line.cServicePrice.toDouble();
    const double s = line.cHurryPrice.toDouble();
    double unit;
    // The surcharge takes the rate in either outcome, the special price itself does not. With list
    // 100, special 80 and surcharge 10, a rate of 90 gives 80 + 9 = 89; a rate of 70 brings the
    // list price down to 70, so the unit is 77.
    if (line.nPriceType == 1)
        unit = p >= rate * l / 100 ? rate * (l + s) / 100 : p + rate * s / 100;
    else
        unit = rate * (p + s) / 100;
    return money(unit);
}

TOrderTotals OrderTotals(const std::vector<const TtSal_RecDetlRec*>& lines, int ratioType, const ListPriceOf& listPrice)
{
    TOrderTotals t;
    for (const TtSal_RecDetlRec* l : lines) {
        ++t.lineCount;
        const Currency list = l->nPriceType == 1 && listPrice ? listPrice(*l) : Currency();
        // The unit amount is already rounded when the quantity multiplies it, so rounding
        // differences grow with the quantity. Extras stay outside the rate.
        t.lines += UnitAmount(*l, LineRate(*l, ratioType), list) * l->nClothesQty;
        t.extras += l->cPlusCost;
        t.undiscounted += (l->cServicePrice + l->cHurryPrice) * l->nClothesQty + l->cPlusCost;
    }
    return t;
}

Currency RoundingAdjustment(Currency amount, int disType)
{
    const std::int64_t r = amount.raw();
    std::int64_t target = r;
    // For 12.56 the targets are 12, 13, 12.50 and 12.60 under rules 0 to 3, so the adjustments are
    // -0.56, +0.44, -0.06 and +0.04.
    switch (disType) {
    case 0: target = r / kYuan * kYuan; break;
    case 1: target = r / kYuan * kYuan + (r - r / kYuan * kYuan >= kYuan / 2 ? kYuan : 0); break;
    case 2: target = r / kJiao * kJiao; break;
    case 3: target = r / kJiao * kJiao + (r - r / kJiao * kJiao >= kJiao / 2 ? kJiao : 0); break;
    default: {
        // Money changes hands in fen: half a fen and more rounds away from zero.
        const std::int64_t below = r % kFen;
        // The remainder carries the sign of r, hence the two tests: 12.345 goes to 12.35 and
        // -12.345 to -12.35.
        target = r - below + (below >= kFen / 2 ? kFen : below <= -kFen / 2 ? -kFen : 0);
        break;
    }
    }
    return Currency::fromRaw(target - r);
}

void ApplyCardRates(std::vector<TtSal_RecDetlRec*>& lines, const CardRateOf& rateOf, const QDateTime& validity,
                    const QDate& today)
{
    // A card still counts as valid on its last day, and one without a valid date does not expire.
    const bool expired = validity.isValid() && validity.date() < today;
    for (TtSal_RecDetlRec* l : lines) {
        if (l->nCanDiscount == 0)
            continue;
        const TCardRate r = rateOf(l->sServiceNo);
        l->fCardRate = r.dateRule == 1 && expired ? 100 : r.rate;
    }
}

void ApplyNamedDiscount(std::vector<TtSal_RecDetlRec*>& lines, const std::map<QString, double>& rates)
{
    for (TtSal_RecDetlRec* l : lines) {
        const auto it = rates.find(l->sServiceNo);
        if (it != rates.end())
            l->fGradeRate = it->second;
    }
}

ForeignCardRule ForeignRule(bool ownShopCard, int freeFlag)
{
    if (ownShopCard || freeFlag >= 2)
        return ForeignCardRule::AsOwn;
    return freeFlag == 1 ? ForeignCardRule::PrincipalOnly : ForeignCardRule::Refused;
}

TCardSplit SplitCardPayment(Currency amount, Currency principal, Currency bonus, ForeignCardRule rule)
{
    TCardSplit s;
    s.principalAfter = principal;
    s.bonusAfter = bonus;
    if (rule == ForeignCardRule::Refused) {
        s.refusal = QStringLiteral("异店卡不能在本店消费");
        return s;
    }
    if (rule == ForeignCardRule::PrincipalOnly && amount > principal) {
        s.refusal = QStringLiteral("余额不足");
        return s;
    }
    // Whether the bonus covers the rest is not tested here; the save recognises a shortfall by a
    // negative bonusAfter. Paying 120 from principal 100 and bonus 30 gives parts of 100 and 20
    // and leaves 0 and 10.
    if (amount >= principal) {
        s.principalPart = principal;
        s.bonusPart = amount - principal;
        s.principalAfter = Currency();
        s.bonusAfter = bonus - s.bonusPart;
    } else {
        s.principalPart = amount;
        s.principalAfter = principal - amount;
    }
    return s;
}

int HeaderPayType(Currency cash, Currency card, Currency voucher, Currency handheld)
{
    const Currency zero;
    int type = -1;
    int kinds = 0;
    if (cash > zero)
        type = 2, ++kinds;
    if (card > zero)
        type = 1, ++kinds;
    if (voucher > zero)
        type = 0, ++kinds;
    if (handheld > zero)
        type = 3, ++kinds;
    return kinds > 1 ? 1 : type;
}

void TTill::Open(Currency opening, Currency resetBase, bool rounding, const std::function<int()>& disType)
{
    for (Currency& a : amounts_)
        a = Currency();
    paid_ = change_ = rounding_ = Currency();
    base_ = resetBase;
    roundingOn_ = rounding;
    disType_ = disType;
    due_ = opening;
    if (roundingOn_) {
        rounding_ = RoundingAdjustment(due_, disType_ ? disType_() : 4);
        due_ += rounding_;
    }
}

void TTill::Reset(bool keepAllowance)
{
    const Currency allowance = amounts_[Allowance];
    for (Currency& a : amounts_)
        a = Currency();
    paid_ = change_ = rounding_ = Currency();
    due_ = base_;
    rounding_ = RoundingAdjustment(due_, disType_ ? disType_() : 4);
    due_ += rounding_;
    // The allowance comes off after the rounding and so does not influence it: a base of 87.60
    // under rule 0 rounds to 87, and an allowance of 7 leaves 80 due.
    if (keepAllowance) {
        amounts_[Allowance] = allowance;
        due_ -= allowance;
    }
}

void TTill::Rebase(Currency resetBase, bool keepAllowance)
{
    base_ = resetBase;
    Reset(keepAllowance);
}

void TTill::Apply(Kind kind, Currency typed)
{
    Currency& amount = amounts_[kind];
    if (kind == Allowance) {
        due_ += amount;
        amount = std::max(Currency(), std::min(typed, due_));
        due_ -= amount;
        return;
    }
    // Taking the old amount back first lets a box be retyped. With 50 due, 100 in cash books 50
    // and 50 change; retyping 30 restores the due to 50, then leaves 20 due and no change.
    due_ += amount;
    paid_ -= amount;
    amount = std::max(Currency(), std::min(typed, due_));
    due_ -= amount;
    paid_ += amount;
    if (kind == Cash)
        change_ = typed - amount;
}

QString TTill::ApplyCard(Currency typed, Currency& principal, Currency& bonus, ForeignCardRule rule)
{
    // The previous card amount goes back to the due but not to principal and bonus, so the balance
    // passed in must still include it.
    const Currency previous = amounts_[Card];
    const Currency dueBefore = due_ + previous;
    Currency amount = std::max(Currency(), std::min({typed, dueBefore, principal + bonus}));
    if (rule == ForeignCardRule::Refused)
        return QStringLiteral("异店卡不能在本店消费");
    if (rule == ForeignCardRule::PrincipalOnly && amount > principal)
        return QStringLiteral("卡余额不足");
    due_ = dueBefore - amount;
    paid_ = paid_ - previous + amount;
    amounts_[Card] = amount;
    // The foreign-card rule was settled above, so the split runs as for an own card; the cap at
    // principal plus bonus keeps the bonus from going below zero.
    const TCardSplit s = SplitCardPayment(amount, principal, bonus, ForeignCardRule::AsOwn);
    principal = s.principalAfter;
    bonus = s.bonusAfter;
    return {};
}

bool ParseAmount(const QString& text, Currency& out)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        out = Currency();
        return true;
    }
    const std::optional<Currency> v = money::ParseTyped(t);
    // On refusal out keeps its old value.
    if (!v || *v > Currency::fromInt(MaxTypedAmount))
        return false;
    out = *v;
    return true;
}

QString AmountError() { return QStringLiteral("金额输入错误,请输入0到%1之间的金额").arg(MaxTypedAmount); }

} // namespace paycalc
