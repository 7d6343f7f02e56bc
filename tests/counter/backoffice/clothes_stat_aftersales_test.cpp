// The void, re-wash and refund lists of the garment statistics over a period
// built through the real after-sales saves, their pages and exports, the
// unpaid-orders ticket and the revenue pies.

#include "counter/backoffice/uChart.h"
#include "counter/backoffice/uClothesStat.h"
#include "counter/backoffice/uClothesStat_Form.h"
#include "counter/backoffice/uReportGrid.h"
#include "counter/print/uReceiptInputs.h"
#include "counter/sales/uAfterSales.h"
#include "counter/tables/uSystSal_MoneyBox.h"
#include "counter/tables/uSystSal_Record.h"
#include "counter/tables/uSystSys_DocSet.h"
#include "platform/printers/Printers.h"
#include "platform/spreadsheet/MemoryWorkbook.h"
#include "tests/counter/print/ReceiptSamples.h"
#include "tests/counter/sales/GarmentFlowShop.h"
#include "tests/support/DataModuleFixture.h"
#include "tests/support/FixedClock.h"
#include "tests/support/PdfText.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/Money.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

using namespace garmentflow;

namespace {

// On the hour in May 2026, the month every after-sales act below falls in. The helpers and the
// expected timestamps both use it, so they agree to the second.
QDateTime at(int day, int hour) { return QDateTime(QDate(2026, 5, day), QTime(hour, 0)); }

using testsupport::pdfFiles;
using testsupport::pdfLines;

// SetUp saves the voids, re-washes and refunds once for each test, and the tests only query, print
// or export them. Changing an amount, a day or a cashier there shifts the expected sums and row
// counts in several tests.
class AfterSalesStat : public testsupport::LoggedInShopTest {
protected:
    void SetUp() override
    {
        LoggedInShopTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it is
        // checked here before dm is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        addShop(*dm);
        db::Connection& c = dm->adoCnn;
        // The lists show names next to employee numbers, so the operators must exist: 001 and 003
        // act as cashiers, 002 approves each act.
        c.exec(QStringLiteral("insert into tSys_Operator(sEmployeeID,sEmployeeName) values('001','店长')"));
        c.exec(QStringLiteral("insert into tSys_Operator(sEmployeeID,sEmployeeName) values('002','王经理')"));
        c.exec(QStringLiteral("insert into tSys_Operator(sEmployeeID,sEmployeeName) values('003','李四')"));
        counter::TtSys_DocSetRec doc;
        doc.sEXPrefix = QStringLiteral("A");
        doc.nSuffixLong = 4;
        doc.sRefundPrefix = QStringLiteral("RF");
        doc.nRefundSuff = 5;
        doc.nRefundStart = 1;
        ASSERT_TRUE(counter::TtSys_DocSet(c).InsertRecord(doc));
        ASSERT_TRUE(counter::TtSal_MoneyBox(c).AddAmounts(1, Currency::fromInt(500), Currency::fromInt(50), "001"));
        // A001 and A002 are voided later, giving 40 + 30 = 70. A003 gets three garments for 60,
        // which the re-wash test expects as 20 each. A004 and A005 are refunded in part. The five
        // orders come to 170 in cash.
        addOrder(c, paidOrder(QStringLiteral("A001"), 0, 2, 40_cy));
        addOrder(c, paidOrder(QStringLiteral("A002"), 0, 1, 30_cy));
        addOrder(c, paidOrder(QStringLiteral("A003"), 1, 3, 60_cy));
        addOrder(c, paidOrder(QStringLiteral("A004"), 1, 1, 20_cy));
        addOrder(c, paidOrder(QStringLiteral("A005"), 1, 1, 20_cy));
        // An assertion that fails inside a helper leaves only that helper, so SetUp looks for it
        // before building on the orders.
        if (HasFatalFailure())
            return;
        // Voids on 10 and 12 May, by two cashiers, approved by 王经理.
        voidOrder(QStringLiteral("A001"), QStringLiteral("客户取消"), who(10, "001"));
        // The second void differs from the first in both day and cashier, so the date filter and
        // the cashier filter can each single it out.
        voidOrder(QStringLiteral("A002"), QStringLiteral("重复开单"), who(12, "003"));
        // A003 re-washed twice: two garments on 10 May, the first again on 11 May.
        reWash(QStringLiteral("A003"), {0, 1}, who(10, "001"));
        // Index 0 is the garment A003-1 again, so one garment ends up with two re-washes on
        // different days and by different cashiers.
        reWash(QStringLiteral("A003"), {0}, who(11, "003"));
        // Refunds on 11 and 13 May.
        refund(QStringLiteral("A004"), 12.5_cy, 5_cy, who(11, "001"));
        // This refund pays cash only. Its day, the 13th, lies outside the 10 to 12 May period used
        // in the window test, which leaves A004 as the only refund there.
        refund(QStringLiteral("A005"), 8_cy, 0_cy, who(13, "003"));
    }

    // Builds an order paid in full by cash, since total and cash get the same amount. Garment tags
    // are the order number plus a counter from 1, such as A003-1 and A003-2; the re-wash test
    // expects these tags.
    static Order paidOrder(const QString& docNo, int isClose, int garments, Currency cash)
    {
        std::vector<Garment> g;
        for (int i = 1; i <= garments; ++i)
            g.emplace_back(docNo + QStringLiteral("-%1").arg(i));
        Order o(docNo, isClose, std::move(g));
        o.total = o.cash = cash;
        return o;
    }
    // Who acts, approved by 王经理, and when: 10:00 of the day.
    struct Act {
        aftersales::TActor who;
        QDateTime at;
    };
    static Act who(int day, const char* op)
    {
        return {{1, QString::fromLatin1(op), QStringLiteral("002")}, at(day, 10)};
    }
    // Each act reads the order afresh from the database, so it works on what the earlier saves
    // left there. The check is an EXPECT because an ASSERT cannot be used in a function that
    // returns a value.
    counter::TtSal_RecMastRec order(const QString& docNo)
    {
        counter::TtSal_RecMastRec r;
        EXPECT_TRUE(counter::TtSal_RecMast(dm->adoCnn).GetRecord(docNo, r));
        return r;
    }
    // Sorted by sSeqNo, so that the zero-based indexes passed to the saves always mean the same
    // garments: 0 is the tag ending in -1.
    std::vector<counter::TtSal_ClothesRec> garments(const QString& docNo)
    {
        counter::TtSal_Clothes t(dm->adoCnn);
        t.LoadRecords({QStringLiteral(" where c.sDocNo=:d order by c.sDocNo, c.sSeqNo"), {{"d", docNo}}});
        std::vector<counter::TtSal_ClothesRec> out;
        // The records are copied by value because the table that holds them is a local and goes
        // away on return.
        for (auto& r : t.Records)
            out.push_back(*r);
        return out;
    }
    void voidOrder(const QString& docNo, const QString& reason, const Act& w)
    {
        // The clock stays fixed until the helper returns, so the save is stamped with the act's
        // time and not the real one. The void test reads that very time back from dtCancelDate.
        testsupport::FixedClock clock(w.at);
        counter::TtSal_RecMastRec o = order(docNo);
        const aftersales::TOutcome out = aftersales::SaveVoid(dm->adoCnn, o, reason, w.who);
        // A failure here ends only this helper, but it is fatal, so googletest will not run the
        // test body after SetUp. The message carries the error text of the save.
        ASSERT_TRUE(out.done) << out.error.toStdString();
    }
    void reWash(const QString& docNo, const std::vector<int>& ticked, const Act& w)
    {
        testsupport::FixedClock clock(w.at);
        counter::TtSal_RecMastRec o = order(docNo);
        std::vector<counter::TtSal_ClothesRec> g = garments(docNo);
        counter::TtSal_RecDetl lineTable(dm->adoCnn);
        // The order's lines are loaded in the same sequence order as its garments, as SaveReWash
        // takes both lists.
        lineTable.LoadRecords({QStringLiteral(" where d.sDocNo=:d order by d.sDocNo, d.sSeqNo"), {{"d", docNo}}});
        std::vector<counter::TtSal_RecDetlRec> lines;
        for (auto& r : lineTable.Records)
            lines.push_back(*r);
        const aftersales::TOutcome out =
            aftersales::SaveReWash(dm->adoCnn, o, lines, g, ticked, QStringLiteral("未洗净"), w.who);
        ASSERT_TRUE(out.done) << out.error.toStdString();
    }
    // Refunds the first garment only. Cash and ticket are separate amounts, as the refund list
    // sums them in two columns.
    void refund(const QString& docNo, Currency cash, Currency ticket, const Act& w)
    {
        testsupport::FixedClock clock(w.at);
        counter::TtSal_RecMastRec o = order(docNo);
        const aftersales::TOutcome out = aftersales::SaveRefund(
            dm->adoCnn, o, garments(docNo), {0}, QStringLiteral("退款"), cash, ticket, QStringLiteral("洗坏"), w.who);
        ASSERT_TRUE(out.done) << out.error.toStdString();
    }
    // The name matches the namespace db, yet db::Connection still resolves, since a name before ::
    // is never looked up as a function.
    db::Connection& db() { return dm->adoCnn; }
    // Answers the file name question when the window test exports a list.
    testsupport::ScriptedDialogs dialogs;
};

// Both days belong to the period. Cases that leave op out expect the acts of both cashiers; with
// op, only that cashier's.
TStatFilter days(int first, int last, const char* op = "")
{
    return {QDate(2026, 5, first), QDate(2026, 5, last), QString::fromLatin1(op)};
}

// Keeps the row order, so comparing the result checks the sorting as well as the contents. A field
// the row lacks gives an empty text rather than an error, and shows up as a mismatch.
QStringList column(const TReportRows& rows, const char* field)
{
    QStringList out;
    for (const QVariantMap& r : rows)
        out << r.value(QString::fromLatin1(field)).toString();
    return out;
}

TEST_P(AfterSalesStat, VoidsAndRefundsByTheirOwnDatesWithCashierAndApproverNames)
{
    struct Case {
        const char* name;
        bool refunds;
        TStatFilter filter;
        QStringList orders;
        // The second sum is compared for refunds only; in the void cases the 0 is just a filler.
        double first, second; // the sums of the money columns
    };
    // The acts are saved at 10:00, so the periods ending on the 12th or on a single day prove that
    // the last day counts in full and not just up to midnight at its start. Refunds are found by
    // the refund's day: A004 shows for 11 May though it was received on the 1st. For the whole
    // month the cash is 12.50 + 8 = 20.50.
    const Case cases[] = {
        {"voids, whole period", false, days(10, 12), {"A001", "A002"}, 70, 0},
        {"voids, first day", false, days(10, 10), {"A001"}, 40, 0},
        {"voids, last day whole", false, days(11, 12), {"A002"}, 30, 0},
        {"voids, one cashier", false, days(1, 31, "003"), {"A002"}, 30, 0},
        {"voids, empty period", false, days(20, 21), {}, 0, 0},
        {"refunds, whole month", true, days(1, 31), {"A004", "A005"}, 20.5, 5},
        {"refunds, own period", true, days(11, 11), {"A004"}, 12.5, 5},
        {"refunds, one cashier", true, days(1, 31, "003"), {"A005"}, 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TReportRows rows = c.refunds ? QueryRefunds(db(), c.filter) : QueryVoids(db(), c.filter);
        EXPECT_EQ(column(rows, "sSalNo"), c.orders);
        EXPECT_DOUBLE_EQ(SumOf(rows, c.refunds ? QStringLiteral("cCash") : QStringLiteral("cAmt")), c.first);
        if (c.refunds) {
            EXPECT_DOUBLE_EQ(SumOf(rows, QStringLiteral("cTicket")), c.second);
        }
    }
    const TReportRows voids = QueryVoids(db(), days(10, 12));
    // The size is asserted first because back() on an empty list is undefined. The last row is the
    // void of 12 May by 003.
    ASSERT_EQ(voids.size(), 2u);
    const QVariantMap& v = voids.back();
    EXPECT_EQ(v.value(QStringLiteral("sEmployeeName")).toString(), QStringLiteral("李四"));
    EXPECT_EQ(v.value(QStringLiteral("sPermiterName")).toString(), QStringLiteral("王经理"));
    EXPECT_EQ(v.value(QStringLiteral("sEmployeeID")).toString(), QStringLiteral("003"));
    EXPECT_EQ(v.value(QStringLiteral("sPermiter")).toString(), QStringLiteral("002"));
    EXPECT_EQ(v.value(QStringLiteral("sRemarks")).toString(), QStringLiteral("重复开单"));
    EXPECT_EQ(v.value(QStringLiteral("dtCancelDate")).toDateTime(), at(12, 10));
    const TReportRows refunds = QueryRefunds(db(), days(11, 11));
    ASSERT_EQ(refunds.size(), 1u);
    EXPECT_EQ(refunds[0].value(QStringLiteral("sPermiterName")).toString(), QStringLiteral("王经理"));
    EXPECT_EQ(refunds[0].value(QStringLiteral("sEmployeeName")).toString(), QStringLiteral("店长"));
}

TEST_P(AfterSalesStat, ReWashListsEachGarmentWithItsOwnReWash)
{
    struct Case {
        const char* name;
        TStatFilter filter;
        QStringList tags;
        double qty, price;
    };
    // Quantity and price count re-washes, not distinct garments: two on the 10th and one on the
    // 11th make 3, and 3 x 20 = 60. The expected tags run in the order of the acts, so A003-1
    // comes back at the end.
    const Case cases[] = {
        // The first garment, re-washed twice, shows once for each re-wash.
        {"both re-washes", days(10, 11), {"A003-1", "A003-2", "A003-1"}, 3, 60},
        {"the first", days(10, 10), {"A003-1", "A003-2"}, 2, 40},
        {"the second", days(11, 11), {"A003-1"}, 1, 20},
        {"by its cashier", days(1, 31, "003"), {"A003-1"}, 1, 20},
        {"none", days(12, 31), {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TReportRows rows = QueryReWashes(db(), c.filter);
        EXPECT_EQ(column(rows, "sSeqNo"), c.tags);
        EXPECT_DOUBLE_EQ(SumOf(rows, QStringLiteral("nClothesQty")), c.qty);
        EXPECT_DOUBLE_EQ(SumOf(rows, QStringLiteral("cTruePrice")), c.price);
    }
    const TReportRows rows = QueryReWashes(db(), days(11, 11));
    ASSERT_EQ(rows.size(), 1u);
    // The row must carry the time of the second re-wash, not that of the first or of the order.
    EXPECT_EQ(rows[0].value(QStringLiteral("dtDate")).toDateTime(), at(11, 10));
    EXPECT_EQ(rows[0].value(QStringLiteral("sServiceName")).toString(), QStringLiteral("干洗"));
    EXPECT_EQ(rows[0].value(QStringLiteral("sColorName")).toString(), QStringLiteral("白色"));
}

TEST_P(AfterSalesStat, WindowListsPrintsAndExportsTheAfterSalesTabs)
{
    QTemporaryDir out;
    // The PDF folder, the printer name and the workbook factory are global, so they are set before
    // the window is used and put back at the end of the test.
    printers::setPdfFolderForTest(out.path());
    const QString oldPrinter = ReportPrinterName;
    ReportPrinterName = QStringLiteral("pdf:") + out.path();
    spreadsheet::MemoryWorkbookFactory books;
    spreadsheet::installWorkbookFactory(&books);

    TfrmClothesStat form;
    form.show();
    // The unpaid-orders ticket before any query: no orders, a total of 0.00.
    form.btnUnpaidTicket->click();
    const QStringList ticket = pdfLines(printers::lastPdfFile());
    // last() below needs a list that is not empty.
    ASSERT_FALSE(ticket.isEmpty());
    EXPECT_TRUE(ticket.contains(QStringLiteral("未付款查询")));
    EXPECT_EQ(ticket.last(), QStringLiteral("合计金额:0.00"));
    // Pins the tab positions along with their captions.
    EXPECT_EQ(form.pages->tabText(2), QStringLiteral("撤单查询"));
    EXPECT_EQ(form.pages->tabText(3), QStringLiteral("返洗查询"));
    EXPECT_EQ(form.pages->tabText(4), QStringLiteral("退赔查询"));
    struct Tab {
        TReportPage* page;
        const char* footer;
        const char* title;
        QStringList printed; // texts only the printed page has
        // One more than the rows listed: two voids give 3, three re-washes 4, one refund 2.
        int exportedRows;
    };
    // All three tabs use 10 to 12 May. Voids sum to 40 + 30 = 70, the re-washes to 3 x 20 = 60,
    // and refunds hold A004 alone with 12.50 in cash and 5.00 in tickets.
    const Tab tabs[] = {
        {form.voids, "总计：  撤单金额 70.00", "撤单查询", {"交易金额", "002", "70.00"}, 3},
        {form.reWashes, "合计:  数量 3  单价 60.00", "返洗汇总", {"2026-05-11", "60.00"}, 4},
        {form.refunds, "总计：  退赔现金 12.50  退赔券 5.00", "退赔汇总", {"12.50", "5.00", "洗坏"}, 2},
    };
    for (const Tab& t : tabs) {
        SCOPED_TRACE(t.title);
        t.page->dtpStart->setDate(QDate(2026, 5, 10));
        t.page->dtpEnd->setDate(QDate(2026, 5, 12));
        form.pages->setCurrentWidget(t.page);
        t.page->query->click();
        // Must come before the footer, print and export checks, which would otherwise depend on
        // how far the background reading had got.
        ASSERT_TRUE(t.page->grid->finishFill()); // the list is read in pages off the window's thread
        EXPECT_EQ(t.page->grid->footer->text(), QString::fromUtf8(t.footer));
        t.page->print->click();
        const QStringList lines = pdfLines(printers::lastPdfFile());
        const QString all = lines.join(u'\n');
        EXPECT_TRUE(all.contains(QString::fromUtf8(t.title))) << all.toStdString();
        EXPECT_TRUE(all.contains(QStringLiteral("合计:")));
        for (const QString& p : t.printed)
            EXPECT_TRUE(all.contains(p)) << p.toStdString() << "\n" << all.toStdString();
        // Set before the click, because the export asks for its file name while the click is being
        // handled.
        dialogs.fileNames = {out.filePath(QString::fromUtf8(t.title))};
        // Comparing with the earlier count shows that this click saved exactly one workbook, so
        // back() below is this tab's own.
        const size_t before = books.saved.size();
        t.page->exportXls->click();
        ASSERT_EQ(books.saved.size(), before + 1);
        EXPECT_EQ(books.saved.back().sheets.at(0).usedRows(), t.exportedRows);
    }
    // The grid shows the names; the printed void list the numbers.
    EXPECT_EQ(form.voids->grid->grid->model()->index(0, 5).data().toString(), QStringLiteral("店长"));
    EXPECT_EQ(form.voids->grid->grid->model()->index(0, 6).data().toString(), QStringLiteral("王经理"));

    // The factory was handed over by address and is a local of this test, so it is taken out
    // before it is destroyed.
    spreadsheet::installWorkbookFactory(nullptr);
    ReportPrinterName = oldPrinter;
    printers::setPdfFolderForTest({});
}

TEST_P(AfterSalesStat, RevenuePiesOfAPeriodAndOfAnEmptyOne)
{
    // The orders were paid at receiving on 1 May: 170 in cash.
    const TRevenuePies may = LoadRevenuePies(db(), QDate(2026, 5, 1), QDate(2026, 5, 1));
    EXPECT_EQ(may.incomeNames, (QStringList{"现金", "银行卡", "券", "卡"}));
    EXPECT_EQ(may.advanceNames, (QStringList{"预收款", "营业收入"}));
    const TRevenuePies empty = LoadRevenuePies(db(), QDate(2025, 1, 1), QDate(2025, 1, 2));
    for (double v : empty.income)
        EXPECT_EQ(v, 0);
    for (double v : empty.advance)
        EXPECT_EQ(v, 0);

    // Different amounts per field, so that a field added to the wrong slice changes a result.
    counter::TtSal_RecordRec r;
    r.cSaleCash = Currency::fromInt(10);
    r.cSaleCash1 = Currency::fromInt(5);
    r.cSaleCredit = Currency::fromInt(3);
    r.cSaleCredit1 = Currency::fromInt(2);
    r.cSaleTicket = Currency::fromInt(4);
    r.cSaleCard = Currency::fromInt(7);
    r.cSaleCard1 = Currency::fromInt(1);
    r.cPdaCash = Currency::fromInt(6);
    r.cPdaCard = Currency::fromInt(2);
    r.cCardInput = Currency::fromInt(100);
    r.cPdaCardInput = Currency::fromInt(20);
    // Returns are stored as a negative amount and are therefore added, not subtracted.
    r.cCardReturn = Currency::fromInt(-30);
    const TRevenuePies p = RevenuePiesOf(r);
    // Income pairs the fields: cash 10 + 5 = 15, credit 3 + 2 = 5, ticket 4, card 7 + 1 = 8. The
    // cPda amounts are not part of these slices.
    EXPECT_EQ(p.income, (std::vector<double>{15, 5, 4, 8}));
    // The advance is 100 + 20 - 30 = 90. The revenue is the 32 of the income slices plus the cPda
    // sales, 6 + 2, which makes 40.
    EXPECT_EQ(p.advance, (std::vector<double>{90, 40}));
}

// Tests written with TEST_P run only once they are instantiated; this runs the fixture's tests on
// each of the two engines.
RUN_ON_BOTH_ENGINES(AfterSalesStat);

// The unpaid-orders ticket: its head, one line per order in jobs of 80 and
// the total; before any query a head with the total 0.00.
TEST(UnpaidTicket, PrintsTheOrdersInJobsOfEighty)
{
    QTemporaryDir out;
    printers::setPdfFolderForTest(out.path());
    const TReceiptSettings s = receiptsamples::settings(); // style 0
    // Reads the folder anew at each call, so it sees the jobs printed since the last one.
    auto files = [&] { return pdfFiles(out.path()); };

    ASSERT_EQ(PrintUnpaidTicket(s, {}), QString());
    ASSERT_EQ(files().size(), 1);
    EXPECT_EQ(pdfLines(files().at(0)),
              (QStringList{"洁净洗衣", "未付款查询", "经办人：店长", "打印：260305 09:30", QString(32, u'-'),
                           "单号 件数 金额 收银员", QString(32, u'-'), "合计金额:0.00"}));

    // Empties the folder so that the next count covers only the second print. It is created again
    // under the same path, which the printer code still points to.
    QDir(out.path()).removeRecursively();
    QDir().mkpath(out.path());
    TReportRows rows;
    // One order more than a job holds, the smallest list that needs a second job. The numbers are
    // padded to four digits, A0001 to A0081.
    for (int i = 1; i <= 81; ++i)
        rows.push_back({{QStringLiteral("sDocNo"), QStringLiteral("A%1").arg(i, 4, 10, QLatin1Char('0'))},
                        {QStringLiteral("nClothesQty"), 2},
                        {QStringLiteral("cTotalAmt"), 12.5},
                        {QStringLiteral("sRecvEmployee"), QStringLiteral("001")}});
    ASSERT_EQ(PrintUnpaidTicket(s, rows), QString());
    const QStringList jobs = files();
    ASSERT_EQ(jobs.size(), 2);
    const QStringList first = pdfLines(jobs.at(0)), second = pdfLines(jobs.at(1));
    // Only order lines match the pattern, so the head of the first job does not disturb the count.
    EXPECT_EQ(first.filter(QRegularExpression(QStringLiteral("^A\\d{4} 2 12\\.50 001$"))).size(), 80);
    // The second job has no head, just the 81st order and the total. That total covers both jobs:
    // 81 x 12.50 = 1012.50.
    EXPECT_EQ(second, (QStringList{"A0081 2 12.50 001", QString(32, u'-'), "合计金额:1012.50"}));
    printers::setPdfFolderForTest({});
}

// The revenue and member pies drawn to PNG: size, colour and legend.
TEST(PieCharts, RenderWithTheirLegendsAndEmpty)
{
    TChartData pie;
    pie.kind = TChartData::Kind::Pie;
    pie.title = QStringLiteral("收入组成分布图");
    pie.categories = {QStringLiteral("现金"), QStringLiteral("银行卡"), QStringLiteral("券"), QStringLiteral("卡")};
    // One value per category, in the same order. The third is 0 on purpose: it has no slice but
    // must keep its legend entry.
    pie.series.push_back({QString(), QColor(), {50, 20, 0, 30}, false});
    pie.percentLabels = true;
    // A copy that differs only in its values, so any difference in the picture comes from the
    // missing money.
    TChartData none = pie;
    none.series[0].values = {0, 0, 0, 0};
    QTemporaryDir out;
    // Both tuples must have the same types, or the braced list cannot be deduced. The last element
    // is the least number of non-white samples; the empty chart has a lower one, but must still
    // draw something.
    for (const auto& [name, chart, minColoured] : {std::tuple{"pie", pie, 2000}, std::tuple{"empty", none, 200}}) {
        SCOPED_TRACE(name);
        const QString file = out.filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
        ASSERT_TRUE(SaveChartPng(chart, QSize(480, 360), file));
        const QImage img(file);
        // An image that could not be loaded has size 0 x 0, so this also catches an unreadable
        // file.
        ASSERT_EQ(img.size(), QSize(480, 360));
        int coloured = 0, red = 0;
        // Samples every second pixel each way, 240 x 180 = 43200 points. The limits below count
        // these samples, so they depend on the step and the image size.
        for (int y = 0; y < img.height(); y += 2)
            for (int x = 0; x < img.width(); x += 2) {
                const QRgb p = img.pixel(x, y);
                coloured += p != qRgb(255, 255, 255);
                // The comparisons are joined before the addition, so each clearly red sample adds
                // 1.
                red += qRed(p) > 180 && qGreen(p) < 90 && qBlue(p) < 90;
            }
        EXPECT_GT(coloured, minColoured);
        // Checks both ways at once: the filled pie needs more than 300 red samples, the empty one
        // must stay at or below that. The name is wrapped in std::string to compare text instead
        // of pointers.
        EXPECT_EQ(red > 300, std::string(name) == "pie") << "the largest slice is filled only when there is money";
        EXPECT_EQ(ChartLegend(chart), pie.categories);
    }
}

} // namespace
