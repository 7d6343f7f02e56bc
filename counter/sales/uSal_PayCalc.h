#pragma once
// The till's arithmetic: what an order's lines cost after their rates, the
// shop's rounding rule, the working amounts of a payment (due, paid, the six
// kinds, change) and how each typed amount changes them, the split of a card
// payment between principal and bonus, and the header's kind of payment.
// No widgets and no database: the payment window reads its controls, calls
// these and shows the result.

#include "platform/types/Currency.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>
#include <map>
#include <vector>

namespace counter {
struct TtSal_RecDetlRec;
}

namespace paycalc {

// The rate a line is charged at, in percent: 100 for a line that may not be
// discounted; with ratio type 1 the product of grade, ratio and card rates;
// otherwise the smallest of the card rate (at most 100), ratio and grade rates.
double LineRate(const counter::TtSal_RecDetlRec& line, int ratioType);

// The unit amount of a line at a rate, rounded to four decimals. listPrice
// counts for price type 1 (a special price): the discounted list price wins
// when the special price is not below it.
Currency UnitAmount(const counter::TtSal_RecDetlRec& line, double rate, Currency listPrice);

struct TOrderTotals {
    int lineCount = 0;
    Currency lines;        // the lines after their rates
    Currency extras;       // the lines' extras
    Currency undiscounted; // (price + surcharge) × quantity + extras, over the lines
    Currency linesAndExtras() const { return lines + extras; }
};
using ListPriceOf = std::function<Currency(const counter::TtSal_RecDetlRec&)>;
TOrderTotals OrderTotals(const std::vector<const counter::TtSal_RecDetlRec*>& lines, int ratioType,
                         const ListPriceOf& listPrice);

// What the shop's rounding rule (nDisType) adds to an amount: 0 down to the
// yuan, 1 to the nearest yuan, 2 down to the jiao, 3 to the nearest jiao,
// anything else to the nearest fen (lines may carry four decimals; the
// customer pays whole fen).
Currency RoundingAdjustment(Currency amount, int disType);

// A card's rate for each line that may be discounted: the rate for the card
// type and the line's service, or 100 when the type keeps rates only while
// the card is valid (date rule 1) and the card expired before today.
struct TCardRate {
    double rate = 100;
    int dateRule = 0;
};
using CardRateOf = std::function<TCardRate(const QString& serviceNo)>;
void ApplyCardRates(std::vector<counter::TtSal_RecDetlRec*>& lines, const CardRateOf& rateOf, const QDateTime& validity,
                    const QDate& today);
// A named discount: lines whose service has a rate in it take that rate as grade rate.
void ApplyNamedDiscount(std::vector<counter::TtSal_RecDetlRec*>& lines, const std::map<QString, double>& rates);

// Whether a card from another shop may pay here, by tSys_IOSet.nFreeFlag.
enum class ForeignCardRule { Refused, PrincipalOnly, AsOwn };
ForeignCardRule ForeignRule(bool ownShopCard, int freeFlag);

// The split of a card payment between principal and bonus, principal first.
struct TCardSplit {
    Currency principalPart;
    Currency bonusPart;
    Currency principalAfter;
    Currency bonusAfter;
    QString refusal; // empty when the card may pay
    Currency balanceAfter() const { return principalAfter + bonusAfter; }
};
TCardSplit SplitCardPayment(Currency amount, Currency principal, Currency bonus, ForeignCardRule rule);

// The header's kind of payment: -1 none; 2 cash, 1 card, 0 voucher, 3
// handheld (later ones win); 1 when more than one of these is used.
int HeaderPayType(Currency cash, Currency card, Currency voucher, Currency handheld);

// The working amounts of one payment.
class TTill {
public:
    enum Kind { Allowance, Voucher, Card, Cash, BankCard, Handheld };

    // opening: the due before rounding; resetBase: what a reset starts from
    // again; rounding: whether the shop's rule applies (new orders and
    // payment at pickup); disType: the rule, read fresh for each use.
    void Open(Currency opening, Currency resetBase, bool rounding, const std::function<int()>& disType);
    // Every payment back to 0 and the due back to the reset base with its
    // rounding; keepAllowance keeps the allowance and takes it off the due.
    void Reset(bool keepAllowance);
    // A new base (after the line rates changed), then a reset.
    void Rebase(Currency resetBase, bool keepAllowance);

    // Applies a typed amount of a kind other than the card: gives the
    // previous amount back, takes at most the due. Cash keeps what was typed
    // above the due as change. The allowance does not count as paid.
    void Apply(Kind kind, Currency typed);
    // Applies a card amount: at most the due and the balance. Returns the
    // refusal text (nothing changes then), empty on success; the card's
    // in-memory principal and bonus are lowered, principal first.
    QString ApplyCard(Currency typed, Currency& principal, Currency& bonus, ForeignCardRule rule);

    Currency Amount(Kind k) const { return amounts_[k]; }
    Currency Due() const { return due_; }
    Currency Paid() const { return paid_; }
    Currency Change() const { return change_; }
    Currency Rounding() const { return rounding_; }
    Currency ResetBase() const { return base_; }

private:
    Currency amounts_[6];
    Currency due_, paid_, change_, rounding_, base_;
    bool roundingOn_ = false;
    std::function<int()> disType_;
};

// The largest amount a till box takes: sums of a few of them stay far from
// the money type's limit.
inline constexpr int MaxTypedAmount = 100000000;
// Parses a typed amount: empty text is 0; anything else that is not a
// number from 0 to MaxTypedAmount gives nothing (the form says AmountError()).
bool ParseAmount(const QString& text, Currency& out);
QString AmountError();

} // namespace paycalc
