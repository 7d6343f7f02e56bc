#pragma once
// Number and text formats the receipt layouts share.

#include "platform/types/Currency.h"

#include <QString>
#include <vector>

struct TReceiptExtra;
struct TReceiptInputs;

// Two decimals, no grouping ("0.00").
QString Money(double value);
QString Money(Currency value);
// printf-style number formats such as "%6.2f".
QString Fmt(const char* format, double value);
// The garment's extras names (quantity not 0, not insured washing), each
// followed by one blank, and their total (price x quantity).
QString ExtrasNames(const std::vector<TReceiptExtra>& extras);
double ExtrasTotal(const std::vector<TReceiptExtra>& extras);
// Every garment's extras names, in garment order.
QString AllExtrasNames(const TReceiptInputs& in);
