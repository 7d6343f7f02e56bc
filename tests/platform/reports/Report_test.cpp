/*
 * Runs the report code from a template's text to its drawn pages. One sample template, a title
 * band with a barcode above a detail band with a price, is combined with data sets of a chosen row
 * count. The tests check the text format, the page counts, the text of single elements and the
 * pixels of a rendered page, then feed the same rows through a cell callback and expect equal
 * output.
 */
#include "platform/reports/Report.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// An 80 by 60 page with margins of 5 leaves 50 of height for bands. The page counts and the pixel
// row checked below follow from these sizes, so changing one means working them out again.
reports::Template sample()
{
    reports::Template t;
    t.pageWidth = 80;
    t.pageHeight = 60;
    t.marginLeft = t.marginTop = t.marginRight = t.marginBottom = 5;
    reports::Band title;
    title.kind = QStringLiteral("title");
    title.height = 20;
    reports::Element code;
    code.type = QStringLiteral("barcode");
    code.pipeline = QStringLiteral("Mast");
    code.field = QStringLiteral("sDocNo");
    code.w = 60;
    code.h = 10;
    title.elements.push_back(code);
    reports::Band detail;
    detail.pipeline = QStringLiteral("Detail");
    detail.height = 10;
    reports::Element price;
    price.type = QStringLiteral("field");
    price.field = QStringLiteral("cPrice");
    price.format = QStringLiteral("0.00");
    price.align = QStringLiteral("right");
    detail.elements.push_back(price);
    t.bands = {title, detail};
    return t;
}

// Prices run 0, 1.5, 3.0 and so on: row index 2 shows 3.00 and three rows add up to 4.50. With no
// rows the set has no Detail entry at all.
reports::DataSet data(int rows)
{
    reports::DataSet d;
    d[QStringLiteral("Mast")].Append({{"sDocNo", QStringLiteral("A0001")}});
    for (int i = 0; i < rows; ++i)
        d[QStringLiteral("Detail")].Append({{"cPrice", 1.5 * i}});
    return d;
}

TEST(ReportTemplate, RoundTripsThroughItsTextFormatAndRefusesOthers)
{
    const reports::Template t = sample();
    reports::Template back;
    ASSERT_TRUE(reports::FromJson(reports::ToJson(t), back));
    EXPECT_EQ(reports::ToJson(back), reports::ToJson(t));
    struct Case {
        const char* name;
        const char* json;
    } bad[] = {
        {"not json", "report"},
        {"no format", "{\"bands\":[]}"},
        {"unknown band", "{\"format\":1,\"bands\":[{\"kind\":\"footer\"}]}"},
        {"unknown element", "{\"format\":1,\"bands\":[{\"kind\":\"title\",\"elements\":[{\"type\":\"script\"}]}]}"},
        {"page too small", "{\"format\":1,\"page\":{\"width\":0,\"height\":10}}"},
    };
    for (const Case& c : bad) {
        // Declared anew for each case, so a message left by an earlier refusal can't satisfy the
        // check.
        QString error;
        EXPECT_FALSE(reports::FromJson(c.json, back, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
}

TEST(ReportRender, DetailRowsRepeatAndBreakPages)
{
    const reports::Template t = sample();
    // 50 mm of room: the 20 mm title and three 10 mm rows fit on the first page.
    EXPECT_EQ(reports::RenderImages(t, data(3), 96).size(), 1u);
    EXPECT_EQ(reports::RenderImages(t, data(4), 96).size(), 2u);
    reports::Element e = t.bands[1].elements[0];
    EXPECT_EQ(reports::ElementText(e, data(3), QStringLiteral("Detail"), 2), QStringLiteral("3.00"));
    e.type = QStringLiteral("sum");
    e.pipeline = QStringLiteral("Detail");
    EXPECT_EQ(reports::ElementText(e, data(3), QString(), 0), QStringLiteral("4.50"));
    // The barcode's bars are drawn inside its box.
    const QImage page = reports::RenderImages(t, data(0), 96).front();
    // At 96 dpi pixel row 40 lies about 10.6 mm down, inside the 10 mm high title barcode that
    // starts below the 5 mm margin.
    int dark = 0;
    for (int x = 0; x < page.width(); ++x)
        dark += qGray(page.pixel(x, 40)) < 128;
    EXPECT_GT(dark, 20);
}

// Rows kept elsewhere and read a cell at a time print as the same rows
// handed over as maps: pages, fields and sums.
TEST(ReportRender, RowsReadByCellPrintAsRowsGivenWhole)
{
    const reports::Template t = sample();
    // No rows, exactly one full page, and one row too many for it.
    for (int rows : {0, 3, 4}) {
        SCOPED_TRACE(rows);
        reports::DataSet byCell = data(0);
        reports::Pipeline& detail = byCell[QStringLiteral("Detail")];
        detail.sourceRows = size_t(rows);
        detail.cell = [](size_t row, const QString& field) {
            return field == QLatin1String("cPrice") ? QVariant(1.5 * double(row)) : QVariant();
        };
        const reports::DataSet whole = data(rows);
        EXPECT_EQ(reports::RenderImages(t, byCell, 96), reports::RenderImages(t, whole, 96));
        reports::Element e = t.bands[1].elements[0];
        e.type = QStringLiteral("sum");
        e.pipeline = QStringLiteral("Detail");
        EXPECT_EQ(reports::ElementText(e, byCell, QString(), 0), reports::ElementText(e, whole, QString(), 0));
        e.type = QStringLiteral("field");
        // The callback returns nothing for this field, yet the text is the row number counted from
        // one: index 2 gives 3. With no rows the index is -1 and the text is empty. The format is
        // cleared because 0.00 would add decimals.
        e.field = QStringLiteral("RecId");
        e.format.clear();
        EXPECT_EQ(reports::ElementText(e, byCell, QStringLiteral("Detail"), rows - 1),
                  rows ? QString::number(rows) : QString());
    }
}

} // namespace
