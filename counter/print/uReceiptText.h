#pragma once
// Number and text formats the receipt layouts share.

#include "platform/types/Currency.h"

#include <QString>
#include <vector>

struct TReceiptExtra;
struct TReceiptInputs;
namespace counter {
struct TtSal_RecDetlRec;
struct TtSal_RecMastRec;
} // namespace counter

// Two decimals, no grouping ("0.00").
QString Money(double value);
QString Money(Currency value);
// printf-style number formats such as "%6.2f".
QString Fmt(const char* format, double value);
// Money through the same printf conversion, so receipts keep their bytes,
// rounded to the fen first as Money() rounds it (16.555 prints 16.56 in
// both).
QString Fmt(const char* format, Currency value);
// Money rounded to the fen, half away from zero: what a receipt prints.
Currency ToFen(Currency value);

// The amounts a receipt prints for its lines, in the order printed. Amounts
// held to four decimals (a price stored before prices took two, an express
// surcharge worked out by its rate) would each round on their own, and the
// printed lines would not add up to the total printed under them. Each line
// prints the fen its running sum reaches less what the lines above printed:
// the lines add up to their exact sum rounded once, and no line is more
// than a fen from its own amount.
class TPrintedLines {
public:
    Currency Next(Currency exact);

private:
    Currency exactSum_;
    Currency printedSum_;
};
// The garment's extras names (quantity not 0, not insured washing), each
// followed by one blank, and their total (price x quantity).
QString ExtrasNames(const std::vector<TReceiptExtra>& extras);
Currency ExtrasTotal(const std::vector<TReceiptExtra>& extras);
// The same with the insured washing of the garment's line, at the fee the
// line charged for it: what the garment's extras added to the due.
QString LineExtrasNames(const std::vector<TReceiptExtra>& extras, const counter::TtSal_RecDetlRec& line);
Currency LineExtrasTotal(const std::vector<TReceiptExtra>& extras, const counter::TtSal_RecDetlRec& line);
// Every garment's extras names, in garment order.
QString AllExtrasNames(const TReceiptInputs& in);
// The kinds of money an order was paid with, each followed by one blank
// ("现金 银行卡 "); empty when nothing was paid.
QString PayKindsText(const counter::TtSal_RecMastRec& m);
