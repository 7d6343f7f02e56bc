#pragma once
// Money as the clerk types it. Every box that takes an amount of money, in
// every form, reads its text here: one amount, plain digits with at most two
// decimals, is taken; anything else is refused with one message, so a slip of
// the keyboard ("52.0030", "16.555", "1.2.3") never becomes another amount.

#include "platform/types/Currency.h"

#include <QString>
#include <optional>

class QLineEdit;

namespace money {

// "12", "12.5", "0.05", ".5", "12." with blanks around: the amount. No
// exponent, no grouping, no third decimal, no more than 15 digits; empty text
// is no amount either. A minus sign in front is taken only when the caller
// says why a negative amount is refused (Signed). Each box checks its own
// upper limit.
enum class Sign { Unsigned, Signed };
std::optional<Currency> ParseTyped(QStringView text, Sign sign = Sign::Unsigned);

// What a money box says about text that is not one amount.
QString TypedError();

// Makes box a money box: amounts stand right-aligned, as on the receipts, and
// an amount typed shows its two decimals once the box is left ("50" reads
// "50.00"); text that is no amount stays as typed, for the check that
// refuses it.
void MakeBox(QLineEdit* box);

// Reads a money box. Empty counts as 0 when emptyIsZero. Any other text that
// is not one amount shows TypedError() over the box's window, gives the box
// the focus with its text selected, so the next keys replace it, and returns
// nothing.
std::optional<Currency> ReadBox(QLineEdit* box, bool emptyIsZero = true);

} // namespace money
