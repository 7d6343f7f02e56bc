#pragma once
// Order receipts laid out for an ESC/POS receipt printer: 32 columns
// (print style 5) and 42 columns (style 6).

#include <QString>

struct TReceiptInputs;
struct TReceiptSettings;
class TPrint;

// Appends the receipt's lines to p (the layout alone).
void BuildReceiptBtp2001(TPrint& p, const TReceiptInputs& in, const TReceiptSettings& s);
void BuildReceiptBtp2002(TPrint& p, const TReceiptInputs& in, const TReceiptSettings& s);
// One copy as one job on the POS port of the settings. The reason when the
// printer could not take it, else empty.
QString PrintReceiptBtp2001(const TReceiptInputs& in, const TReceiptSettings& s);
QString PrintReceiptBtp2002(const TReceiptInputs& in, const TReceiptSettings& s);
