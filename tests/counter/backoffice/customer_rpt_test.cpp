// Member card reports over a fixture of card journal rows around a period of
// 2 to 3 May: each report's rows and sums, the filters, and the window.

#include "counter/backoffice/uCustomerRpt.h"
#include "counter/backoffice/uCustomerRpt_Form.h"
#include "counter/backoffice/uReportGrid.h"
#include "counter/print/uReceiptInputs.h"
#include "platform/printers/Printers.h"
#include "tests/counter/print/ReceiptSamples.h"
#include "tests/support/DataModuleFixture.h"
#include "tests/support/HandledWhileRunning.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/PdfText.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QTemporaryDir>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>

namespace {

// A journal's whole list, as its pages joined give it.
TReportRows whole(db::Connection& c, const TReportQuery& q) { return SelectReportTable(c, q).toMaps(); }

// A moment in May 2024, the month in which all journal rows of this file lie.
QDateTime at(int day, int h, int m) { return QDateTime(QDate(2024, 5, day), QTime(h, m)); }

// Each test starts from the same nine journal rows, one cleared card and two valid cards. The sums
// expected below are worked out from these rows, so adding a row to the period changes several
// tests.
class CardReports : public testsupport::LoggedInShopTest {
protected:
    void SetUp() override
    {
        LoggedInShopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        db::Connection& c = dm->adoCnn;
        c.exec(QStringLiteral("insert into tCst_CardType(nTypeNo, sTypeName) values(1, '金卡')"));
        c.exec(QStringLiteral("insert into tCst_CardType(nTypeNo, sTypeName) values(2, '银卡')"));
        c.exec(QStringLiteral("insert into tSys_Operator(sEmployeeID, sEmployeeName) values('001', '店长')"));
        c.exec(QStringLiteral("insert into tSys_Operator(sEmployeeID, sEmployeeName) values('002', '店员')"));
        struct Row {
            const char* card;
            int type, flag;
            double amt, cash, free, left;
            const char* employee;
            QDateTime when;
            const char* home;
        };
        // The flag decides which report a row belongs to. The times sit on the borders on purpose:
        // 3 May 23:59 must be inside the period and 4 May 00:00 outside it.
        const Row rows[] = {
            {"C1", 1, 0, 10, 100, 20, 120, "001", at(2, 10, 0), "0001"}, // issue
            {"C1", 1, 1, 0, 50, 5, 175, "002", at(3, 23, 59), "0001"},   // top-up, last minute
            {"C1", 1, 2, 0, 30, 0, 145, "001", at(3, 12, 0), "0001"},    // spending, own card
            {"C2", 2, 2, 0, 15, 5, 30, "001", at(3, 13, 0), "0002"},     // spending, other shop's card
            {"C2", 2, 2, 0, 9, 0, 21, "001", at(4, 0, 0), "0002"},       // the day after
            {"C1", 1, 3, 0, 40, 0, 0, "店长", at(2, 9, 0), "0001"},      // handheld top-up, by name
            {"C1", 1, 4, 0, 12, 0, 0, "001", at(2, 9, 5), "0001"},       // handheld card
            {"C1", 1, 5, 0, 8, 0, 0, "001", at(2, 9, 10), "0001"},       // handheld cash
            {"C3", 2, 9, 0, 60, 0, 0, "002", at(3, 8, 0), "0001"},       // return
        };
        int id = 0;
        // The rows get the numbers 1 to 9 in the order listed. The employee goes through UTF-8
        // because one row holds a Chinese name where the others hold a number.
        for (const Row& r : rows)
            c.exec(QStringLiteral("insert into tCst_CardExchange(sExchID, sCardNo, nCardType, nFlag, cCardAmt, "
                                  "cCashPay, cFreeCost, cLeftAmt, sEmployee, dtYmd, sNewShopNo, nPos) "
                                  "values(:id, :c, :t, :f, :a, :p, :fr, :l, :e, :d, :h, 1)"),
                   {{":id", QString::number(++id)},
                    {":c", QString::fromLatin1(r.card)},
                    {":t", r.type},
                    {":f", r.flag},
                    {":a", r.amt},
                    {":p", r.cash},
                    {":fr", r.free},
                    {":l", r.left},
                    {":e", QString::fromUtf8(r.employee)},
                    {":d", r.when},
                    {":h", QString::fromLatin1(r.home)}});
        // Cleared cards come from their own table and not from the journal, so this row must not
        // show up in the returns.
        c.exec(QStringLiteral("insert into tCst_ClearCard(nID, sCardNo, dtYmd, sEmployeeNo, nPosNo, cInputCash, "
                              "cFreeCost) values(1, 'C9', :d, '001', 1, 7, 3)"),
               {{":d", at(2, 15, 0)}});
        // The balances of the two valid cards are 100 + 20 and 50 + 0, together 170, the figure
        // the daily summary expects.
        c.exec(QStringLiteral("insert into tCst_Card(sCardNo, nCardType, cInputCash, cFreeCost, nValid) "
                              "values('C1', 1, 100, 20, 1)"));
        c.exec(QStringLiteral("insert into tCst_Card(sCardNo, nCardType, cInputCash, cFreeCost, nValid) "
                              "values('C2', 2, 50, 0, 1)"));
    }
    // The default filter covers two whole days, with no operator and with -1 for any card type.
    // Tests copy it and change one field.
    const TCardFilter period{QDate(2024, 5, 2), QDate(2024, 5, 3), {}, -1};
};

TEST_P(CardReports, JournalListsTakeWholeDaysAndTheirFilters)
{
    db::Connection& c = dm->adoCnn;
    struct Case {
        const char* name;
        TReportRows rows;
        size_t count;
        const char* field;
        double sum;
    };
    TCardFilter silver = period;
    silver.cardType = 2;
    TCardFilter clerk = period;
    clerk.operatorId = QStringLiteral("002");
    // The queries run while this table is built, and the loop below just compares. Spending is
    // cash plus free credit: 30 + 0 for C1 and 15 + 5 for C2 make 50, and by type it is 30 and 20.
    // The handheld top-up of 40 has another flag, so it is not among the top-ups.
    const Case cases[] = {
        {"issue", whole(c, CardIssuePages(period)), 1, "cCardAmt", 10},
        {"issue, other type", whole(c, CardIssuePages(silver)), 0, "cCardAmt", 0},
        {"top-ups up to the last minute", whole(c, TopUpPages(period)), 1, "cCashPay", 50},
        {"top-ups of another operator", whole(c, TopUpPages({period.start, period.end, "001", -1})), 0, "cCashPay", 0},
        {"spending", whole(c, SpendingPages(period)), 2, "CardCost", 50},
        {"spending by type", QuerySpendingByType(c, period), 2, "Amt", 50},
        {"returns", whole(c, CardReturnPages(period)), 1, "cCashPay", 60},
        {"returns of the clerk", whole(c, CardReturnPages(clerk)), 1, "cCashPay", 60},
        {"cleared cards", whole(c, ClearedCardPages(period)), 1, "cInputCash", 7},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.rows.size(), k.count);
        EXPECT_DOUBLE_EQ(SumOf(k.rows, QString::fromLatin1(k.field)), k.sum);
    }
    const TReportRows issue = whole(c, CardIssuePages(period));
    ASSERT_EQ(issue.size(), 1u);
    // The journal stores a type number and an employee number, and the report has to turn them
    // into names.
    EXPECT_EQ(issue[0].value(QStringLiteral("sTypeName")).toString(), QStringLiteral("金卡"));
    EXPECT_EQ(issue[0].value(QStringLiteral("sEmployeeName")).toString(), QStringLiteral("店长"));
}

// A handheld row may hold the operator's number or name, so the query gets both and must accept
// either.
TEST_P(CardReports, HandheldRowsMatchTheOperatorsNumberOrName)
{
    db::Connection& c = dm->adoCnn;
    TCardFilter f = period;
    f.operatorId = QStringLiteral("001");
    const TReportRows perOperator = QueryHandheldByOperator(c, f, QStringLiteral("店长"));
    EXPECT_EQ(perOperator.size(), 2u); // one group per recorded text
    // The rows with number 001 carry 8 in cash and 12 by card, and the row with the name carries
    // the top-up of 40. Matching just one of the two forms would lose a part of this.
    EXPECT_DOUBLE_EQ(SumOf(perOperator, QStringLiteral("Cash")), 8);
    EXPECT_DOUBLE_EQ(SumOf(perOperator, QStringLiteral("Card")), 12);
    EXPECT_DOUBLE_EQ(SumOf(perOperator, QStringLiteral("Input")), 40);
    const TReportRows rows = whole(c, HandheldPages(f, QStringLiteral("店长")));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].value(QStringLiteral("sKind")).toString(), QStringLiteral("充值"));
    // With a name that no row holds, the two rows recorded under 001 still match and the one
    // recorded as 店长 drops out.
    EXPECT_EQ(whole(c, HandheldPages(f, QStringLiteral("别人"))).size(), 2u);
}

TEST_P(CardReports, DailySummaryAndOtherShops)
{
    db::Connection& c = dm->adoCnn;
    // One row per day that has entries, in date order.
    const TReportRows days = QueryDailyCards(c, period.start, period.end);
    ASSERT_EQ(days.size(), 2u);
    const QVariantMap& first = days[0];
    EXPECT_EQ(first.value(QStringLiteral("fYmd")).toDateTime().date(), QDate(2024, 5, 2));
    EXPECT_EQ(first.value(QStringLiteral("fNewCardQty")).toInt(), 1);
    EXPECT_EQ(first.value(QStringLiteral("fInputQty")).toInt(), 1); // the handheld top-up
    // The 12 is the handheld payment by card. The 8 taken in cash on the handheld did not come off
    // a card and is not part of the cost.
    EXPECT_DOUBLE_EQ(first.value(QStringLiteral("fCostAmt")).toDouble(), 12);
    const QVariantMap& second = days[1];
    EXPECT_DOUBLE_EQ(second.value(QStringLiteral("fInputCash")).toDouble(), 50);
    // The 3 May spending of both cards: 30 + (15 + 5) = 50. The 9 spent at midnight belongs to 4
    // May.
    EXPECT_DOUBLE_EQ(second.value(QStringLiteral("fCostAmt")).toDouble(), 50);
    EXPECT_DOUBLE_EQ(second.value(QStringLiteral("fDisAmt")).toDouble(), 5);
    for (const QVariantMap& d : days) // the balance of every card, whatever the period
        EXPECT_DOUBLE_EQ(d.value(QStringLiteral("fTotalRest")).toDouble(), 170);
    // A day without entries gives no row, not a row of zeros.
    EXPECT_TRUE(QueryDailyCards(c, QDate(2024, 6, 1), QDate(2024, 6, 1)).empty());

    // The last argument is the own shop, whose rows are left out. What remains is the spending of
    // C2 from shop 0002, 15 + 5 = 20.
    const TReportRows shops = QueryOtherShops(c, period.start, period.end, QStringLiteral("0001"));
    ASSERT_EQ(shops.size(), 1u);
    EXPECT_EQ(shops[0].value(QStringLiteral("sNewShopNo")).toString(), QStringLiteral("0002"));
    EXPECT_DOUBLE_EQ(shops[0].value(QStringLiteral("Amt")).toDouble(), 20);
    // An end date one day later takes in the row of 4 May 00:00 as well, so there are two.
    EXPECT_EQ(whole(c, OtherShopRowPages(period.start, QDate(2024, 5, 4), QStringLiteral("0002"))).size(), 2u);
}

TEST_P(CardReports, WindowQueriesAndShowsTheChosenShopsRows)
{
    // The report on other shops needs to know which shop is the own one, so the number is set
    // before the window exists.
    dm->ShopNo = QStringLiteral("0001");
    TfrmCustomerRpt form;
    form.show();
    for (TReportPage* p : {form.issue, form.otherShops}) {
        p->dtpStart->setDate(period.start);
        p->dtpEnd->setDate(period.end);
    }
    form.issue->query->click();
    // This list fills page by page after the click. The footer is compared once the filling is
    // complete.
    ASSERT_TRUE(form.issue->grid->finishFill());
    EXPECT_EQ(form.issue->grid->footer->text(),
              QStringLiteral("合计：  工本费 10.00  充值金额 100.00  赠送金额 20.00"));
    form.otherShops->query->click();
    ASSERT_EQ(form.otherShops->grid->rows().size(), 1u);
    // Selecting a shop's row fills the second grid with its entries. It holds 1 row because the
    // period of the query applies there too and leaves out 4 May.
    form.otherShops->grid->grid->selectRow(0);
    EXPECT_EQ(form.otherShopRows->rows().size(), 1u);
    EXPECT_TRUE(form.isVisible());
}

// A long top-up list (journal numbers repeated three times each) shows its
// first rows, stops on "停止" without holding the window, and its ticket
// still reads and counts every row.
TEST_P(CardReports, TopUpsFillInPagesStopAndTheTicketTakesEveryRow)
{
    constexpr int kTopUps = 600;
    {
        db::Connection& c = dm->adoCnn;
        // One transaction for the 600 inserts. It is committed before the window queries, so the
        // rows are there to be read.
        db::Transaction tx(c);
        // Dividing by 3 gives three neighbouring rows the same number and the same second: i = 0,
        // 1 and 2 all become T0 at 10:00:00. Pages cut inside such a group must neither skip nor
        // repeat a row. The card number, P000 to P599, tells the rows apart.
        for (int i = 0; i < kTopUps; ++i)
            c.exec(QStringLiteral("insert into tCst_CardExchange(sExchID, sCardNo, nCardType, nFlag, cCashPay, "
                                  "cFreeCost, sEmployee, dtYmd, nPos) values(:id, :c, 1, 1, 1, 0, '002', :d, 1)"),
                   {{":id", QStringLiteral("T%1").arg(i / 3)},
                    {":c", QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0'))},
                    {":d", at(2, 10, 0).addSecs(i / 3)}});
        ASSERT_TRUE(tx.commit());
    }
    QTemporaryDir out;
    printers::setPdfFolderForTest(out.path());
    dm->nPrintor = 0;
    testsupport::ScriptedDialogs dialogs;
    TfrmCustomerRpt form;
    form.show();
    form.pages->setCurrentWidget(form.topUp);
    TReportGrid& grid = *form.topUp->grid;
    form.topUp->dtpStart->setDate(period.start);
    form.topUp->dtpEnd->setDate(period.end);
    // Tiny pages, 3 rows first and then 1 at a time, make the list take many steps, which leaves
    // time to press stop in the middle.
    grid.FirstPage = 3;
    grid.Page = 1;
    QStringList filled;
    // Collects the text each finished filling reports. An empty text means it ended without an
    // error.
    QObject::connect(&grid, &TReportGrid::filled, [&](const QString& error) { filled << error; });
    {
        form.topUp->query->click();
        EXPECT_TRUE(grid.btnStop->isVisible());
        // The rows are read off the window's thread: an event posted now is
        // handled while the list still fills.
        testsupport::HandledWhileRunning probe([&] { return grid.filling(); });
        QElapsedTimer t;
        t.start();
        // Waits for 5 rows, which is past the first page of 3, so the paging is known to be under
        // way. The event loop has to run for rows to arrive, and the 10 second limit keeps a
        // failure from hanging the test.
        while (grid.rowCount() < 5 && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(probe.handledWhileRunning()) << "the event loop was held";
        grid.btnStop->click();
        t.restart();
        while (filled.isEmpty() && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Exactly one signal with an empty text: stopping counts as a normal end and not as an error.
    EXPECT_EQ(filled, QStringList{QString()});
    EXPECT_GE(grid.rowCount(), 5u);
    EXPECT_LT(grid.rowCount(), static_cast<size_t>(kTopUps)) << "the filling went on after 停止";
    EXPECT_FALSE(grid.btnStop->isVisible());

    // The remaining rows are read in larger pages, since the small ones were needed just for the
    // stop.
    grid.Page = 200;
    form.btnTicket[1]->click();
    // The ticket click first completes the stopped list: the 600 rows added here and the one
    // top-up from the fixture.
    EXPECT_EQ(grid.rowCount(), static_cast<size_t>(kTopUps + 1));
    const QStringList lines = testsupport::pdfLines(printers::lastPdfFile());
    // The pattern wants a P number, so the fixture's C1 line does not count. A row lost or doubled
    // at a page border would change the count from 600.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^P\\d{3} 1\\.00 0\\.00 店员$"))).size(), kTopUps);
    // 600 top-ups of 1 and the fixture's 50 make 650.00. The free credit in the footer is the
    // fixture's 5 alone.
    EXPECT_TRUE(lines.contains(QStringLiteral("合计充值金额: %1.00").arg(kTopUps + 50)))
        << lines.join(u'\n').toStdString();
    EXPECT_EQ(grid.footer->text(), QStringLiteral("合计：  充值金额 %1.00  赠送金额 %2.00").arg(kTopUps + 50).arg(5));
    EXPECT_TRUE(dialogs.messages.empty());
    printers::setPdfFolderForTest({});
}

using testsupport::pdfLines;

TEST_P(CardReports, TicketsOfTheFirstFourTabsOnTheReceiptPrinter)
{
    QTemporaryDir out;
    printers::setPdfFolderForTest(out.path());
    dm->nPrintor = 0;
    dm->OperatorName = QStringLiteral("店长");
    TfrmCustomerRpt form;
    form.show();
    // Printer style 0 has a rule of 32 characters, while the wide style tested at the end has 42.
    const QString dash(32, u'-');
    // The period is printed as yyMMdd with midnight for both dates, although the query takes the
    // whole last day.
    const QStringList periodLines = {QStringLiteral("开始日期 240502 00:00"), QStringLiteral("截止日期 240503 00:00")};
    struct Tab {
        TReportPage* page;
        QPushButton* ticket;
        const char* title;
        QStringList body; // the lines after the head's rule
    };
    // The amounts follow from the fixture: an issue prints 10 for the card plus 100 paid in, 110.
    // Spending and handheld tickets print a summary first and then the single rows. The handheld
    // top-up recorded by name appears without an operator in its row but as a group of its own in
    // the summary.
    const Tab tabs[] = {
        {form.issue,
         form.btnTicket[0],
         "会员卡发卡记录",
         {"卡号 类型 实收金额 操作员", "C1 金卡 110.0 店长", dash, "合计:数量 1 总收入:110.00"}},
        {form.topUp,
         form.btnTicket[1],
         "会员卡充值记录",
         {"卡号 充值 赠送 操作员", "C1 50.00 5.00 店员", dash, "合计充值金额: 50.00"}},
        {form.spending,
         form.btnTicket[2],
         "会员卡消费记录",
         {"序号 卡名称 总金额", "金卡 30.00", "银卡 20.00", dash, "卡号 名称 金额 操作员", "C1 金卡 30.00 店长",
          "C2 银卡 20.00 店长", dash, "合计:50.00"}},
        {form.handheld,
         form.btnTicket[3],
         "手持机交易记录",
         {"操作员 消费现金 卡消费 充值", "店长 8.00 12.00 0.00", "店长 0.00 0.00 40.00", dash, "类型 卡号 金额 操作员",
          "充值 C1 40.00", "卡消费 C1 12.00 店长", "现金消费 C1 8.00 店长", dash, "现金消费合计:8.00",
          "卡消费合计:12.00", "充值合计:40.00"}},
    };
    for (const Tab& t : tabs) {
        SCOPED_TRACE(t.title);
        t.page->dtpStart->setDate(period.start);
        t.page->dtpEnd->setDate(period.end);
        form.pages->setCurrentWidget(t.page);
        // The ticket prints the rows its tab has listed, so the query comes before the ticket
        // button.
        t.page->query->click();
        t.ticket->click();
        const QString pdf = printers::lastPdfFile();
        ASSERT_FALSE(pdf.isEmpty());
        const QStringList lines = pdfLines(pdf);
        // The shop's short name is empty here, so the title leads.
        ASSERT_GE(lines.size(), 4);
        EXPECT_EQ(lines.at(0), QString::fromUtf8(t.title));
        EXPECT_EQ(lines.at(1), QStringLiteral("经办人：店长"));
        EXPECT_TRUE(lines.at(2).startsWith(QStringLiteral("打印："))) << lines.at(2).toStdString();
        // After title, operator and print time comes the rest in full, so an extra or missing line
        // fails as well. The print time is checked just by its prefix because it changes from run
        // to run.
        EXPECT_EQ(lines.mid(3), QStringList{dash} + t.body + periodLines) << lines.join(u'\n').toStdString();
    }
    // A later query on another tab sets the period every ticket prints.
    form.spending->dtpStart->setDate(QDate(2024, 5, 3));
    form.spending->query->click();
    // The issue tab is not queried again and its own boxes still start at 2 May, yet its ticket
    // now shows the period of the spending query.
    form.btnTicket[0]->click();
    const QStringList last = pdfLines(printers::lastPdfFile());
    EXPECT_EQ(last.mid(last.size() - 2), (QStringList{"开始日期 240503 00:00", "截止日期 240503 00:00"}));
    printers::setPdfFolderForTest({});
}

RUN_ON_BOTH_ENGINES(CardReports);

// Style 1 prints the dates and the rows in jobs of 50 with a rest of 3 s;
// a ticket never queried prints its head, rules and a total of 0.00.
TEST(CardTickets, WideStyleInJobsOfFiftyAndNeverQueried)
{
    QTemporaryDir out;
    printers::setPdfFolderForTest(out.path());
    TReceiptSettings s = receiptsamples::settings();
    s.nPrintor = 1;
    // Each print job leaves one PDF in the folder, so the number of files is the number of jobs.
    auto jobs = [&] { return testsupport::pdfFiles(out.path()); };
    const QString dash(42, u'-');
    // An empty string as result means the ticket was printed. Without a period the two date lines
    // at the end are left out.
    ASSERT_EQ(PrintCardTicket(s, TCardTicket::TopUp, {}, {}, {}), QString());
    ASSERT_EQ(jobs().size(), 1);
    EXPECT_EQ(pdfLines(jobs().at(0)),
              (QStringList{"洁净洗衣", "会员卡充值记录", "经办人：店长", "打印：260305 09:30", dash,
                           "充值日期 卡号 充值 赠送 操作员", dash, "合计充值金额: 0.00"}));

    // Removes the first job's file, so that the count below starts from zero.
    QDir(out.path()).removeRecursively();
    TReportRows rows;
    // 51 rows are one more than a job holds, the smallest number that needs a second job.
    for (int i = 1; i <= 51; ++i)
        rows.push_back({{QStringLiteral("dtYmd"), QDateTime(QDate(2024, 5, 2), QTime(9, 0))},
                        {QStringLiteral("sCardNo"), QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0'))},
                        {QStringLiteral("cCashPay"), 10.0},
                        {QStringLiteral("cFreeCost"), 1.0},
                        {QStringLiteral("sEmployeeName"), QStringLiteral("店员")}});
    std::vector<int> pauses;
    // The rest between jobs goes through the callback, so the test records its length and does not
    // wait for it.
    ASSERT_EQ(PrintCardTicket(s, TCardTicket::TopUp, rows, {}, TicketPeriodOf(QDate(2024, 5, 2), QDate(2024, 5, 3)),
                              [&](int ms) { pauses.push_back(ms); }),
              QString());
    // Two jobs have one rest between them, and none follows the last.
    EXPECT_EQ(pauses, std::vector<int>{3000});
    const QStringList files = jobs();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(pdfLines(files.at(0)).filter(QStringLiteral("240502 C")).size(), 50);
    // The second job continues the ticket without a new head. It has the one remaining row and
    // then the total over both jobs, 51 * 10 = 510.00, not just its own 10.
    EXPECT_EQ(pdfLines(files.at(1)), (QStringList{"240502 C051 10.00 1.00 店员", dash, "合计充值金额: 510.00",
                                                  "开始日期 240502 00:00", "截止日期 240503 00:00"}));
    printers::setPdfFolderForTest({});
}

} // namespace
