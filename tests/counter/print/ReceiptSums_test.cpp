// A receipt's lines add up to the total printed under them, also for prices
// held to more than two decimals (a price stored before prices took two, an
// express surcharge worked out by its rate): three garments at 16.555 total
// 49.665, printed 49.67; each line rounded on its own would print 16.56
// three times, 49.68.

#include "counter/print/uPosPrint.h"
#include "counter/print/uPosReceipt.h"
#include "counter/print/uPrintReceipt.h"
#include "counter/print/uReceiptReports.h"
#include "counter/print/uReceiptText.h"
#include "platform/printers/Printers.h"
#include "tests/counter/print/ReceiptSamples.h"
#include "tests/support/PdfText.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Turns the sample into three garments at 16.555, paid in cash, without extras, surcharges or a
// card number, so that a line's amount comes from the service price alone.
TReceiptInputs manyDecimals()
{
    TReceiptInputs in = receiptsamples::order();
    auto& m = in.Mast;
    const Currency price = *Currency::parse(QStringLiteral("16.555"));
    // The sample's second garment stays and a copy of the first becomes the third; the loop below
    // then gives the three the same prices.
    in.Details.resize(3, in.Details.front());
    in.Clothes.resize(3, in.Clothes.front());
    in.Extras.assign(3, {});
    for (int i = 0; i < 3; ++i) {
        auto& d = in.Details[size_t(i)];
        d.sSeqNo = QStringLiteral("A0001-%1").arg(i + 1);
        // readBack finds the garment lines by the 衬衫 in this name.
        d.sClothesName = QStringLiteral("衬衫%1").arg(i + 1);
        d.cServicePrice = price;
        d.cHurryPrice = Currency();
        d.cPlusCost = d.cValue = d.cValuePrice = Currency();
        d.sPlusService.clear();
        in.Clothes[size_t(i)].sClothesName = d.sClothesName;
    }
    m.nClothesQty = 3;
    m.cPlusCost = m.cFavAmt = m.cCardPay = m.cChange = Currency();
    // Multiplied before any rounding, so the order holds 49.665 and not a sum of rounded lines.
    m.cTotalCost = m.cTotalAmt = m.cCash = price * 3;
    m.sCardNo.clear();
    in.Card.sCardNo.clear();
    return in;
}

// The last amount on each garment's line, summed, and the amount after
// "交易总额:" of the lines a layout printed.
struct Printed {
    Currency lines;
    QString total;
};
// Works on plain text lines, so the same check serves receipt printer lines and text taken from a
// PDF.
Printed readBack(const QStringList& lines)
{
    Printed p;
    static const QRegularExpression figure(QStringLiteral("[0-9]+\\.[0-9]{2}"));
    // Captures only the figure right after the label, not a surcharge printed further along the
    // line.
    static const QRegularExpression total(QStringLiteral("交易总额:\\s*([0-9]+\\.[0-9]{2})"));
    for (const QString& l : lines) {
        if (l.contains(QStringLiteral("衬衫"))) {
            QString amount;
            // Each match replaces the one before, which leaves the last. The digit in a name such
            // as 衬衫1 does not count, as a figure needs a point and two decimals.
            for (const QRegularExpressionMatch& m : figure.globalMatch(l))
                amount = m.captured(0);
            EXPECT_FALSE(amount.isEmpty()) << l.toStdString();
            // A line without an amount has already failed the check above and adds zero here, so
            // the remaining lines are still read.
            p.lines += Currency::parse(amount).value_or(Currency());
        }
        if (const QRegularExpressionMatch m = total.match(l); m.hasMatch())
            p.total = m.captured(1);
    }
    return p;
}

TEST(ReceiptSums, TheLinesOfEveryLayoutAddUpToTheTotalPrintedUnderThem)
{
    QTemporaryDir dir;
    printers::setPdfFolderForTest(dir.path());
    const TReceiptInputs in = manyDecimals();
    const TReceiptSettings s = receiptsamples::settings();
    // Collects the text straight from the built list; nothing is sent to a printer.
    const auto pos = [&](void (*build)(TPrint&, const TReceiptInputs&, const TReceiptSettings&)) {
        TPrint p;
        build(p, in, s);
        QStringList lines;
        for (const auto& l : p.Lines)
            lines << l->sText;
        return lines;
    };
    // Prints through PrintOrderReceipt with the layout chosen by nPrintor, then reads the PDF at
    // once, before the next layout is printed.
    const auto page = [&](int style) {
        TReceiptSettings st = s;
        st.nPrintor = style;
        EXPECT_EQ(PrintOrderReceipt(in, st), QString());
        return testsupport::pdfText(printers::lastPdfFile()).split(u'\n');
    };
    const struct {
        const char* name;
        QStringList lines;
    } layouts[] = {
        {"receipt printer, narrow", pos(BuildReceiptBtp2001)},
        {"receipt printer, wide", pos(BuildReceiptBtp2002)},
        {"58 mm roll", page(0)},
        {"75 mm roll", page(3)},
    };
    for (const auto& l : layouts) {
        SCOPED_TRACE(l.name);
        const Printed p = readBack(l.lines);
        EXPECT_EQ(p.total, QStringLiteral("49.67"));
        EXPECT_EQ(p.lines.toString(2), QStringLiteral("49.67")) << l.lines.join(u'\n').toStdString();
    }

    // The template receipt: the figures handed to the report sum to its total.
    TReceiptReports reports;
    // Filling is enough here, as the check is on the data and not on a page.
    reports.FillCustom(in, s);
    double sum = 0;
    const reports::Pipeline& lines = reports.Data.at(QStringLiteral("Detail"));
    for (size_t r = 0; r < lines.RowCount(); ++r)
        sum += lines.Value(r, QStringLiteral("cPrice")).toDouble();
    // The prices are added as doubles, so the sum is compared as text with two decimals, where a
    // tiny binary error does not show.
    EXPECT_EQ(QString::number(sum, 'f', 2), QStringLiteral("49.67"));
    EXPECT_EQ(QString::number(reports.Data.at(QStringLiteral("Mast")).Value(0, QStringLiteral("cTotalAmt")).toDouble(),
                              'f', 2),
              QStringLiteral("49.67"));
    printers::setPdfFolderForTest({});
}

// The expected figures fit a running total that is rounded, each line showing the step from the
// rounded total before it: 16.555 gives 16.56, 33.11 leaves 16.55, 49.665 becomes 49.67 and leaves
// 16.56. The three 0.004 then bring it to 49.669, 49.673 and 49.677, so only the last shows a fen.
TEST(ReceiptSums, ALineIsNeverMoreThanAFenFromItsOwnAmount)
{
    // One object takes the whole list, because what a line shows depends on the lines before it.
    TPrintedLines printed;
    const char* amounts[] = {"16.555", "16.555", "16.555", "0.004", "0.004", "0.004"};
    QStringList shown;
    // Four decimals would reveal a part of a fen left in a printed amount.
    for (const char* a : amounts)
        shown << printed.Next(*Currency::parse(QString::fromLatin1(a))).toString(4);
    EXPECT_EQ(shown, (QStringList{"16.5600", "16.5500", "16.5600", "0.0000", "0.0000", "0.0100"}));
}

} // namespace
