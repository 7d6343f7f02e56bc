// Garment statistics over a period of orders saved through the till: list
// sums, shares, the monthly revenue and the charts, and the window printing
// and exporting what it shows.

#include "counter/backoffice/uChart.h"
#include "counter/backoffice/uClothesStat.h"
#include "counter/backoffice/uClothesStat_Form.h"
#include "counter/backoffice/uReportGrid.h"
#include "platform/printers/Printers.h"
#include "platform/types/Clock.h"
#include "platform/spreadsheet/MemoryWorkbook.h"
#include "tests/counter/sales/PayShop.h"
#include "tests/support/FixedClock.h"
#include "tests/support/Money.h"
#include "tests/support/PdfText.h"
#include "tests/support/ScriptedDialogs.h"

#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

Currency money(int units) { return Currency::fromInt(units); }

// Shared data for the garment reports. It holds three orders with 2 + 1 + 3 = 6 garments at 20
// each, 120 in all, of which 40 is paid. The sums expected in the tests below follow from these
// numbers, so a change in SetUp changes them too.
class ClothesStat : public testsupport::LoggedInShopTest {
protected:
    void SetUp() override
    {
        LoggedInShopTest::SetUp();
        // A skip or a fatal failure in the base SetUp just returns from that function, so it has
        // to be checked here before dm is used. The same goes for fillPayShop below.
        if (IsSkipped() || HasFatalFailure())
            return;
        testsupport::fillPayShop(*dm);
        if (HasFatalFailure())
            return;
        // The three names inserted here are what the reports show for the codes stored with the
        // orders. The operator row gives number 001 a name, and that number is also used as a
        // filter below.
        db().exec(QStringLiteral("insert into tBas_Service(sServiceNo, sServiceName) values('01', '干洗')"));
        db().exec(QStringLiteral("insert into tBas_Clothes(sClothesNo, sClothesName, sClothesType) "
                                 "values('0101', '衬衣', 'T1')"));
        db().exec(QStringLiteral("insert into tSys_Operator(sEmployeeID, sEmployeeName) values('001', '店长')"));
        // 10 May: a paid order of 2 garments (40) and an unpaid one of 1 (20);
        // 12 May: an unpaid order of 3 (60).
        save(QDate(2026, 5, 10), 2, true);
        save(QDate(2026, 5, 10), 1, false);
        save(QDate(2026, 5, 12), 3, false);
    }
    // Saves one order taken at 10:00 on the given day, through the same save class the till uses,
    // so the reports read rows written by real code and not by hand-made inserts.
    void save(const QDate& day, int garments, bool paid)
    {
        // The clock is a local, so the fixed time covers this one order and the next call can
        // choose another day.
        testsupport::FixedClock clock(QDateTime(day, QTime(10, 0)));
        TSalPaySave s(*dm);
        TPayOrder o = testsupport::payOrder(garments);
        // Each line gets the price 20, which makes the order's total 20 times its garments: 2
        // garments give 40 and 3 give 60.
        for (counter::TtSal_RecDetlRec& l : o.lines)
            l.cTruePrice = Currency::fromInt(20);
        testsupport::preparePay(s, o);
        if (paid) {
            // The cash equals the order's total exactly, so the paid order leaves neither a debt
            // nor change.
            s.amounts.cash = money(20 * garments);
            ASSERT_TRUE(s.SaveNewOrder());
        } else {
            ASSERT_TRUE(s.SaveUnpaidOrder());
        }
    }
    db::Connection& db() { return dm->adoCnn; }
    testsupport::ScriptedDialogs dialogs;
};

// Checks the unpaid list against period and operator. An empty operator in the filter means no
// restriction, which is why the second and third cases give the same result.
TEST_P(ClothesStat, OrderListsSumTheirPeriodAndOperator)
{
    struct Case {
        const char* name;
        TStatFilter filter;
        size_t rows;
        double qty, amount;
    };
    // The first day has two orders but one is paid, so 1 row with 1 garment and 20 remains. With
    // the 12th added it is 1 + 3 = 4 garments and 20 + 60 = 80. That order was taken at 10:00, so
    // the end date has to cover the whole day and not stop at its midnight.
    const Case cases[] = {
        {"first day only", {QDate(2026, 5, 10), QDate(2026, 5, 10), {}}, 1, 1, 20},
        {"whole last day", {QDate(2026, 5, 10), QDate(2026, 5, 12), {}}, 2, 4, 80},
        {"the operator", {QDate(2026, 5, 10), QDate(2026, 5, 12), QStringLiteral("001")}, 2, 4, 80},
        {"another operator", {QDate(2026, 5, 10), QDate(2026, 5, 12), QStringLiteral("999")}, 0, 0, 0},
        {"day before", {QDate(2026, 5, 9), QDate(2026, 5, 9), {}}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TReportRows rows = QueryUnpaidOrders(db(), c.filter);
        EXPECT_EQ(rows.size(), c.rows);
        // A filter that matches nothing must give a sum of 0, as the last two cases expect.
        EXPECT_DOUBLE_EQ(SumOf(rows, QStringLiteral("nClothesQty")), c.qty);
        EXPECT_DOUBLE_EQ(SumOf(rows, QStringLiteral("cTotalAmt")), c.amount);
    }
    // Paid at receiving, so nothing was paid at pickup.
    EXPECT_TRUE(QueryPaidAtPickup(db(), {QDate(2026, 5, 1), QDate(2026, 5, 31), {}}).empty());
}

// Covers received garments, paid or not, grouped in three ways, and then the garments still in the
// shop.
TEST_P(ClothesStat, ReceivedGarmentsWithSharesAndNoDivisionByZero)
{
    // The garments share one service, one type and one name, so each grouping folds them into a
    // single row and just the label differs.
    for (TReceivedKind kind : {TReceivedKind::ByService, TReceivedKind::ByType, TReceivedKind::ByName}) {
        const TReportRows rows = QueryReceived(db(), {QDate(2026, 5, 10), QDate(2026, 5, 12), {}}, kind);
        ASSERT_EQ(rows.size(), 1u);
        const QVariantMap& r = rows.front();
        EXPECT_EQ(r.value(QStringLiteral("sName")).toString(), kind == TReceivedKind::ByService ? QStringLiteral("干洗")
                                                               : kind == TReceivedKind::ByType
                                                                   ? QStringLiteral("上衣")
                                                                   : QStringLiteral("衬衣"));
        // 2 + 1 + 3 = 6 garments and 6 * 20 = 120. As the only group, the row holds the full share
        // of both quantity and money, 100 percent.
        EXPECT_DOUBLE_EQ(r.value(QStringLiteral("fQty")).toDouble(), 6);
        EXPECT_DOUBLE_EQ(r.value(QStringLiteral("fAmt")).toDouble(), 120);
        EXPECT_DOUBLE_EQ(r.value(QStringLiteral("fQtyRate")).toDouble(), 100);
        EXPECT_DOUBLE_EQ(r.value(QStringLiteral("fAmtRate")).toDouble(), 100);
    }
    // The first day alone: its 3 garments.
    const TReportRows first = QueryReceived(db(), {QDate(2026, 5, 10), QDate(2026, 5, 10), {}}, TReceivedKind::ByName);
    // The 10th has the paid order of 2 and the unpaid one of 1, which makes 3. The paid order
    // counts here, unlike in the unpaid list.
    ASSERT_EQ(first.size(), 1u);
    EXPECT_DOUBLE_EQ(first.front().value(QStringLiteral("fQty")).toDouble(), 3);
    // A period without orders gives no rows at all, so there is no total of zero for a share to be
    // divided by.
    EXPECT_TRUE(QueryReceived(db(), {QDate(2025, 1, 1), QDate(2025, 1, 2), {}}, TReceivedKind::ByService).empty());

    // This query takes no period. Nothing was picked up or sent away after saving, so all 6
    // garments are in the shop and the Sent state has none.
    const TReportRows inShop = QueryInShop(db(), TInShopState::All, {}, true);
    ASSERT_EQ(inShop.size(), 1u);
    EXPECT_EQ(inShop.front().value(QStringLiteral("qty")).toInt(), 6);
    EXPECT_TRUE(QueryInShop(db(), TInShopState::Sent, {}, false).empty());
}

TEST_P(ClothesStat, MonthlyRevenueAndNewCards)
{
    TtYearStat year(db());
    year.LoadYear(2026);
    // A year has twelve records even when most months had no revenue, and the index is the month
    // minus one: records[4] is May.
    ASSERT_EQ(year.records.size(), 12u);
    EXPECT_EQ(year.records[4].sMonth, QStringLiteral("2026-05"));
    EXPECT_EQ(year.records[4].cAmt, 40_cy); // only the paid order
    for (int m : {0, 3, 5, 11})
        EXPECT_EQ(year.records[static_cast<size_t>(m)].cAmt, 0_cy);

    db().exec(QStringLiteral("insert into tCst_CardType(nTypeNo, sTypeName) values(1, '金卡')"));
    // The update has no condition, so it moves the registration of each card in the shop data to 4
    // March, inside the range asked for below.
    db().exec(QStringLiteral("update tCst_Card set dtRegDate = :d"),
              {{":d", QDateTime(QDate(2026, 3, 4), QTime(9, 0))}});
    TtCardYearStat cards(db());
    // The range is given as moments, from the start of March to the start of April, so the whole
    // of March is covered.
    cards.LoadTypeStat(QDateTime(QDate(2026, 3, 1), QTime(0, 0)), QDateTime(QDate(2026, 4, 1), QTime(0, 0)));
    ASSERT_EQ(cards.types.size(), 1u);
    EXPECT_EQ(cards.types[0].sName, QStringLiteral("金卡"));
    EXPECT_EQ(cards.types[0].nQty, 1);
    EXPECT_EQ(cards.types[0].cAmt, 70_cy);
    // The same object is loaded again on purpose. LoadYear must drop the type rows left by
    // LoadTypeStat and fill the months instead, where index 2 is March.
    cards.LoadYear(2026);
    EXPECT_TRUE(cards.types.empty());
    EXPECT_EQ(cards.months[2].nQty, 1);
    EXPECT_EQ(cards.months[3].nQty, 0);
}

TEST_P(ClothesStat, WindowListsPrintsAndExports)
{
    QTemporaryDir out;
    const QString oldPrinter = ReportPrinterName;
    // The "pdf:" prefix with a folder sends reports to PDF files there, so the printed text can be
    // read back. The name is a global, so the old value is kept and put back at the end.
    ReportPrinterName = QStringLiteral("pdf:") + out.path();
    spreadsheet::MemoryWorkbookFactory books;
    // The factory is installed by address and books is a local, so it has to be uninstalled before
    // the test returns. Otherwise a later export would use a destroyed object.
    spreadsheet::installWorkbookFactory(&books);

    TfrmClothesStat form;
    form.show();
    form.unpaid->dtpStart->setDate(QDate(2026, 5, 10));
    form.unpaid->dtpEnd->setDate(QDate(2026, 5, 12));
    form.unpaid->query->click();
    EXPECT_EQ(form.unpaid->grid->rows().size(), 2u);
    // The footer sums the listed rows: 1 + 3 garments, and 20 + 60 = 80.00.
    EXPECT_EQ(form.unpaid->grid->footer->text(), QStringLiteral("总计：  衣物数量 4  交易金额 80.00"));

    form.unpaid->print->click();
    const QString pdf = printers::lastPdfFile();
    ASSERT_FALSE(pdf.isEmpty());
    const QString text = testsupport::pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("未付款查询"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("合计:")));
    EXPECT_TRUE(text.contains(QStringLiteral("80.00")));

    // The scripted dialog answers the export's question for a file name, so this has to be set
    // before the click.
    dialogs.fileNames = {out.filePath(QStringLiteral("unpaid"))};
    form.unpaid->exportXls->click();
    ASSERT_EQ(books.saved.size(), 1u);
    const spreadsheet::MemorySheet& sheet = books.saved[0].sheets.at(0);
    EXPECT_EQ(sheet.text(0, 0), QStringLiteral("单号"));
    // One heading row and the two unpaid orders make 3 used rows.
    EXPECT_EQ(sheet.usedRows(), 3);

    // A printed list tells the period it was queried for (not what the boxes
    // say afterwards) and when it was printed; a list without a period only
    // when.
    testsupport::FixedClock clock(QDateTime(QDate(2026, 5, 13), QTime(9, 30)));
    form.received->dtpStart->setDate(QDate(2026, 5, 10));
    form.received->dtpEnd->setDate(QDate(2026, 5, 12));
    form.received->query->click();
    // The end date moves to the 20th after the query and before printing. A print that read the
    // boxes would show 2026-05-20, while the rows belong to the period up to the 12th.
    form.received->dtpEnd->setDate(QDate(2026, 5, 20));
    form.received->print->click();
    QString printed = testsupport::pdfText(printers::lastPdfFile());
    EXPECT_TRUE(printed.contains(QStringLiteral("收衣汇总"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("起止时间：2026-05-10 至 2026-05-12"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("打印时间：2026-05-13 09:30"))) << printed.toStdString();
    form.inShop->query->click();
    form.inShop->print->click();
    printed = testsupport::pdfText(printers::lastPdfFile());
    EXPECT_TRUE(printed.contains(QStringLiteral("在店衣物统计"))) << printed.toStdString();
    EXPECT_FALSE(printed.contains(QStringLiteral("起止时间")));
    EXPECT_TRUE(printed.contains(QStringLiteral("打印时间：2026-05-13 09:30"))) << printed.toStdString();

    spreadsheet::installWorkbookFactory(nullptr);
    ReportPrinterName = oldPrinter;
}

// The member charts with the program's own progress window, no scripted seam.
class ClothesStatReal : public testsupport::LoggedInShopTest {};

TEST_P(ClothesStatReal, MemberChartsFillFromTheQuery)
{
    db::Connection& c = dm->adoCnn;
    c.exec(QStringLiteral("insert into tCst_CardType(nTypeNo, sTypeName) values(1, '金卡')"));
    // The card is registered today and later looked up under today's month, so the test is not
    // tied to a fixed date.
    c.exec(QStringLiteral("insert into tCst_Card(sCardNo, nCardType, cInputCash, cFreeCost, nValid, dtRegDate) "
                          "values('C1', 1, 100, 20, 1, :d)"),
           {{":d", QDateTime(Clock::today(), QTime(9, 0))}});
    TfrmClothesStat form;
    form.show();
    form.pages->setCurrentIndex(form.pages->count() - 1);
    form.SpeedButton2Click();
    EXPECT_EQ(ChartLegend(form.chartCardQty->data()), QStringList{QStringLiteral("金卡")});
    ASSERT_EQ(form.chartCardAmt->data().series.size(), 1u);
    // The amount is the paid-in money plus the free credit: 100 + 20 = 120.
    EXPECT_EQ(form.chartCardAmt->data().series[0].values, std::vector<double>{120});
    const TChartData& months = form.chartNewCards->data();
    ASSERT_EQ(months.categories.size(), 12);
    EXPECT_EQ(months.series[0].values[static_cast<size_t>(Clock::today().month() - 1)], 1);
    EXPECT_TRUE(form.isVisible());
}

RUN_ON_BOTH_ENGINES(ClothesStat);
RUN_ON_BOTH_ENGINES(ClothesStatReal);

TEST(Charts, PageRendersToPngWithItsLegend)
{
    TChartData pie;
    pie.kind = TChartData::Kind::Pie;
    pie.title = QStringLiteral("卡数量分布图");
    pie.categories = {QStringLiteral("金卡"), QStringLiteral("银卡")};
    pie.series.push_back({QString(), QColor(), {3, 1}, false});
    TChartData bars;
    bars.title = QStringLiteral("年月度收入变化图");
    bars.categories = {QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03")};
    bars.series.push_back({QStringLiteral("收入"), Qt::red, {10, 0, 25.5}, false});
    bars.series.push_back({QStringLiteral("趋势"), Qt::blue, {10, 12, 20}, true});
    TChartData empty = pie; // an empty period: no division by zero
    empty.series[0].values = {0, 0};

    QTemporaryDir out;
    // The list needs elements of one type. Each tuple deduces its name as const char*, so literals
    // of different lengths still fit together.
    for (const auto& [name, chart, legend] :
         {std::tuple{"pie", pie, QStringList{QStringLiteral("金卡"), QStringLiteral("银卡")}},
          std::tuple{"bars", bars, QStringList{QStringLiteral("收入"), QStringLiteral("趋势")}},
          std::tuple{"empty", empty, QStringList{QStringLiteral("金卡"), QStringLiteral("银卡")}}}) {
        SCOPED_TRACE(name);
        const QString file = out.filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
        ASSERT_TRUE(SaveChartPng(chart, QSize(640, 400), file));
        const QImage img(file);
        ASSERT_EQ(img.size(), QSize(640, 400));
        int coloured = 0;
        // Every second pixel in both directions is sampled, 320 * 200 = 64000 in all. More than
        // 500 must differ from white, so a blank image fails, also for the pie whose values are
        // all 0.
        for (int y = 0; y < img.height(); y += 2)
            for (int x = 0; x < img.width(); x += 2)
                coloured += img.pixel(x, y) != qRgb(255, 255, 255);
        EXPECT_GT(coloured, 500);
        // A pie takes its legend from the categories and a bar chart from the names of its series.
        // The legend does not depend on the values, so the empty pie keeps both entries.
        EXPECT_EQ(ChartLegend(chart), legend);
    }
}

// A period whose money is all of one kind: one slice fills the circle and the
// empty kinds draw nothing, not a radius line across it.
TEST(Charts, EmptySlicesDrawNoLineAcrossAFullOne)
{
    TChartData pie;
    pie.kind = TChartData::Kind::Pie;
    pie.categories = {QStringLiteral("现金"), QStringLiteral("银行卡"), QStringLiteral("券")};
    pie.series.push_back({QString(), QColor(), {0, 5, 0}, false});
    // A fixed pixel format makes the colours comparable with == against qRgb values.
    const QImage img = RenderChart(pie, QSize(640, 400)).convertToFormat(QImage::Format_RGB32);
    // The circle is the largest run of one colour on the middle row.
    const int y = img.height() / 2;
    int bestStart = 0, bestLen = 0;
    // Each step jumps to the end of the current run. The inner loop moves at least one pixel,
    // since a pixel equals itself, so the scan ends. White runs are the background and are not
    // considered.
    for (int x = 0; x < img.width();) {
        int end = x;
        while (end < img.width() && img.pixel(end, y) == img.pixel(x, y))
            ++end;
        if (img.pixel(x, y) != qRgb(255, 255, 255) && end - x > bestLen) {
            bestStart = x;
            bestLen = end - x;
        }
        x = end;
    }
    ASSERT_GT(bestLen, 100);
    const QRgb slice = img.pixel(bestStart + bestLen / 2, y);
    // The run is the circle's diameter on this row. A run from 200 with length 240 gives the
    // centre 320 and the radius 120.
    const int cx = bestStart + bestLen / 2, r = bestLen / 2;
    // Walks up the radius from the centre, three pixels wide to allow for rounding. It stays 8
    // pixels off the rim and a few off the centre: with y = 200 and r = 120 it checks rows 88 to
    // 195.
    for (int row = y - r + 8; row < y - 4; ++row)
        for (int x = cx - 1; x <= cx + 1; ++x)
            ASSERT_EQ(img.pixel(x, row), slice) << "a line at " << x << "," << row;
}

} // namespace
