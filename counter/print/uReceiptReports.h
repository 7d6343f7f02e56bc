#pragma once
// The two receipt reports printed through templates: the page layout (print
// style 2) and the custom receipt-roll layout (style 4), with the pipelines
// that feed them: "Mast" (the order), "Detail" (the garments), "PayDetail"
// (payment lines) and "PayDetail1" (footer lines).

#include "platform/reports/Report.h"

#include <QString>

struct TReceiptInputs;
struct TReceiptSettings;

// Name of the shop's template file in the program folder.
QString ReceiptTemplateFileName();

// The built-in layouts.
reports::Template BuiltInReceiptA4();
reports::Template BuiltInReceiptCustom();
// The pipelines with their field names and no rows.
reports::DataSet EmptyReceiptData();

class TReceiptReports {
public:
    TReceiptReports();

    reports::Template Report1; // style 2
    reports::Template Report2; // style 4
    reports::DataSet Data;

    // Fill the pipelines from the receipt inputs (emptying them first).
    void FillA4(const TReceiptInputs& in, const TReceiptSettings& s);
    void FillCustom(const TReceiptInputs& in, const TReceiptSettings& s);
    // Paper height of style 4 in inches, to two decimals: the title band, 0.1667
    // a garment row, the summary bands, 0.2604 a payment line, 0.1771 a footer
    // line and 0.75.
    double CustomPaperHeight() const;

    // One copy each. The shop's template file, when present, replaces the
    // report's layout first. The reason when the printer refused, else empty.
    QString PrintReceiptA4(const TReceiptInputs& in, const TReceiptSettings& s);
    QString PrintReceiptCustom(const TReceiptInputs& in, const TReceiptSettings& s);

    // The instance the payment and pickup receipts share.
    static TReceiptReports& Shared();

private:
    void loadTemplateFile(const TReceiptSettings& s, reports::Template& report);
};
