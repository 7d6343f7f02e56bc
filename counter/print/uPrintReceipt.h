#pragma once
// Order receipts on page printers (58 mm, 88 mm and 75 mm receipt rolls) and
// the switch that prints one copy in the shop's print style.

#include <QString>

#include <functional>

struct TReceiptInputs;
struct TReceiptSettings;
class TReceiptPage;

// The layouts alone, appended to a page.
void BuildReceipt58(TReceiptPage& page, const TReceiptInputs& in, const TReceiptSettings& s);
void BuildReceipt88(TReceiptPage& page, const TReceiptInputs& in, const TReceiptSettings& s);
void BuildReceiptTp75(TReceiptPage& page, const TReceiptInputs& in, const TReceiptSettings& s);

// The receipt printer's queue: PosPrinterName when it is installed or a PDF
// folder, else empty (the default printer).
QString ReceiptQueue(const TReceiptSettings& s);
// The report printer's queue, by the same rule with ReportPrinterName.
QString ReportQueue(const TReceiptSettings& s);

// One copy as one job on the receipt printer (PosPrinterName when it is
// installed or a PDF folder, else the default printer). The reason when the
// printer refused the job, else empty.
QString PrintReceipt58(const TReceiptInputs& in, const TReceiptSettings& s);
QString PrintReceipt88(const TReceiptInputs& in, const TReceiptSettings& s);
QString PrintReceiptTp75(const TReceiptInputs& in, const TReceiptSettings& s);

// One copy in print style s.nPrintor (0 58mm, 1 88mm, 2 page template,
// 3 TP75mm, 4 custom template, 5 and 6 the POS printer); any other style
// prints nothing. The reason when the printer failed, else empty.
QString PrintOrderReceipt(const TReceiptInputs& in, const TReceiptSettings& s);

// Asked before each further copy; false ends the printing.
using TNextCopyQuestion = std::function<bool()>;

// The copies after saving an order (copy numbers 0 .. copies-1, at most 3),
// or the pickup reprint when reprint is set (copy 3). Stops at the first copy
// the printer refuses and returns the message for the clerk, else empty.
// nextCopy, when given, is asked between copies.
QString PrintOrderReceipts(const TReceiptInputs& in, TReceiptSettings s, int copies, bool reprint = false,
                           const TNextCopyQuestion& nextCopy = {});

// The message for the clerk when a printer refused a job.
QString PrinterFailureMessage(const QString& reason);

class TdmDatabase;
class Currency;
// The receipts of a saved order as the data module's settings say: the order
// read from the shop database, the change given, then PrintOrderReceipts.
// "单据不存在" when there is no such order.
QString PrintSavedOrderReceipts(TdmDatabase& dm, const QString& docNo, Currency change, int copies,
                                bool reprint = false, const TNextCopyQuestion& nextCopy = {});
// Pickup's reprint of a saved order: one kept copy, its header showing the
// storage days and fee of today in place of the stored ones, and no change.
QString PrintPickupReprint(TdmDatabase& dm, const QString& docNo, int keepDays, Currency keepCost);
