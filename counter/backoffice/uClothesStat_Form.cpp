/*
 * Builds the garment statistics window: tabs of report grids, followed by two chart tabs for
 * revenue and member cards. The order, void, re-wash and refund tabs hand their grid a page query
 * and the connection settings. The received, in-shop and chart tabs fetch their whole result
 * through RunReportQuery and then fill the grid or chart with it. Each click handler reads its
 * filters from the widgets at that moment, so nothing is queried until a button is pressed or a
 * year is chosen. The constructor must create the pages and boxes before it connects the handlers
 * that read them.
 */
#include "counter/backoffice/uClothesStat_Form.h"

#include "counter/backoffice/uBackUp.h"
#include "counter/backoffice/uClothesStat.h"
#include "counter/backoffice/uReportGrid.h"
#include "counter/core/uDatabase.h"
#include "counter/print/uReceiptInputs.h"
#include "platform/db/Connection.h"
#include "platform/types/Clock.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QVBoxLayout>

// Runs a query on a connection of its own, opened for this call and closed when the work ends. An
// error inside the work is kept as text and reported only after RunWithProgress has returned. The
// query stores its result in variables of the caller, which should use them only when this returns
// true.
bool RunReportQuery(QWidget* parent, const std::function<void(db::Connection&)>& query)
{
    // The settings are copied before the work starts, so the work itself needs nothing from
    // dmDatabase.
    const db::ConnectionSettings settings = dmDatabase->adoCnn.settings();
    QString error;
    RunWithProgress(parent, QStringLiteral("正在查询..."), [&] {
        db::Connection c;
        try {
            // A failed open is reported by its return value and lastError, while a failing query
            // throws; both end up in the same error text.
            if (!OpenReportConnection(c, settings)) {
                error = c.lastError();
                return;
            }
            query(c);
        } catch (const db::Error& e) {
            error = e.text();
        }
    });
    if (error.isEmpty())
        return true;
    // Throwing the text again inside RunShowingDbError sends it through the form's usual database
    // error handling, whose result becomes the return value.
    return TfrmBase::RunShowingDbError(parent, [&] { throw db::Error(error); });
}

namespace {

// Offers the current year and the two before it, oldest first. In 2024 the entries are 2022, 2023
// and 2024, so index 2 selects the current year. The year is also stored as item data, which the
// chart handlers read back as a number.
QComboBox* yearBox()
{
    auto* b = new QComboBox;
    const int year = Clock::today().year();
    for (int y = year - 2; y <= year; ++y)
        b->addItem(QString::number(y), y);
    b->setCurrentIndex(2);
    return b;
}

// One unnamed red series, with the legend off because it would have no name to show. Values pair
// with categories by position, so both lists need the same length and order.
TChartData barChart(const char* title, QStringList categories, std::vector<double> values)
{
    TChartData d;
    d.title = QString::fromUtf8(title);
    d.categories = std::move(categories);
    d.series.push_back({QString(), QColor(220, 40, 40), std::move(values), false});
    d.showLegend = false;
    return d;
}

// Each category names the slice at the same position in values. The percent flag selects percent
// labels; the revenue pies set it and the card pies don't.
TChartData pieChart(const char* title, QStringList categories, std::vector<double> values, bool percent)
{
    TChartData d;
    d.kind = TChartData::Kind::Pie;
    d.title = QString::fromUtf8(title);
    d.categories = std::move(categories);
    d.series.push_back({QString(), QColor(), std::move(values), false});
    d.percentLabels = percent;
    return d;
}

} // namespace

TfrmClothesStat::TfrmClothesStat(QWidget* owner, int functionId, const QString& titleText)
    : TfrmBase(owner, functionId, titleText)
{
    FiltersOnly = true;
    setObjectName(QStringLiteral("frmClothesStat"));
    setWindowTitle(QStringLiteral("衣物报表"));
    resize(980, 640);
    auto* layout = new QVBoxLayout(this);
    pages = new QTabWidget(this);
    layout->addWidget(pages);

    // Filled before any page is built, because the operator boxes and the place box take their
    // entries from these lists.
    std::vector<std::pair<QString, QString>> operators;
    std::vector<std::pair<QString, QString>> places;
    RunShowingDbError([&] {
        operators = LoadOperators(dmDatabase->adoCnn);
        // The store number comes first and the name second; below, the name is shown and the
        // number becomes the item's data.
        dmDatabase->adoCnn.select(
            QStringLiteral("select sStkNo, sStkName from tBas_Store order by sStkNo"), {}, [&](const QSqlQuery& q) {
                places.emplace_back(db::Connection::readText(q.value(0)), db::Connection::readText(q.value(1)));
            });
    });

    unpaid = new TReportPage(UnpaidColumns(), QStringLiteral("总计："));
    cbUnpaidOperator = unpaid->addOperatorBox(operators);
    unpaid->setOutput(QStringLiteral("未付款查询"), false, QStringLiteral("未付款查询"));
    pages->addTab(unpaid, QStringLiteral("未付款查询"));
    paidAtPickup = new TReportPage(PaidAtPickupColumns(), QStringLiteral("总计："));
    cbPaidOperator = paidAtPickup->addOperatorBox(operators);
    paidAtPickup->setOutput(QStringLiteral("取衣收款查询"), false, QStringLiteral("取衣收款"));
    pages->addTab(paidAtPickup, QStringLiteral("取衣收款查询"));
    btnUnpaidTicket = new QPushButton(QStringLiteral("打印小票"));
    unpaid->addBox({}, btnUnpaidTicket);

    voids = new TReportPage(VoidColumns(), QStringLiteral("总计："));
    cbVoidOperator = voids->addOperatorBox(operators);
    // The last argument gives the printed page its own columns, as the void, re-wash and refund
    // tabs each have a separate print layout.
    voids->setOutput(QStringLiteral("撤单查询"), false, QStringLiteral("撤单查询"), VoidPrintColumns());
    pages->addTab(voids, QStringLiteral("撤单查询"));
    reWashes = new TReportPage(ReWashColumns(), QStringLiteral("合计:"));
    cbReWashOperator = reWashes->addOperatorBox(operators);
    reWashes->setOutput(QStringLiteral("返洗汇总"), false, QStringLiteral("返洗查询"), ReWashPrintColumns());
    pages->addTab(reWashes, QStringLiteral("返洗查询"));
    refunds = new TReportPage(RefundColumns(), QStringLiteral("总计："));
    cbRefundOperator = refunds->addOperatorBox(operators);
    refunds->setOutput(QStringLiteral("退赔汇总"), false, QStringLiteral("退赔查询"), RefundPrintColumns());
    pages->addTab(refunds, QStringLiteral("退赔查询"));

    received = new TReportPage(ReceivedColumns(), QStringLiteral("合计:"));
    cbKind = new QComboBox;
    // The order must match TReceivedKind, because the chosen index is cast straight to that enum.
    cbKind->addItems({QStringLiteral("按服务类型"), QStringLiteral("按衣物类别"), QStringLiteral("按衣物名称")});
    received->addBox({}, cbKind);
    received->setOutput(QStringLiteral("收衣汇总"), false, QStringLiteral("收衣查询"));
    pages->addTab(received, QStringLiteral("收衣查询"));

    inShop = new TReportPage(InShopColumns(), QStringLiteral("合计:"));
    inShop->period()->setVisible(false); // the garments in the shop have no period
    cbState = new QComboBox;
    // The order must match TInShopState, because the index is cast to it: the third entry, index
    // 2, becomes Sent.
    cbState->addItems(
        {QStringLiteral("全部衣服"), QStringLiteral("未送洗"), QStringLiteral("送洗"), QStringLiteral("上挂")});
    cbPlace = new QComboBox;
    // The blank first entry carries an empty store number, which is what the query receives until
    // a place is picked.
    cbPlace->addItem(QString(), QString());
    for (const auto& [no, name] : places)
        cbPlace->addItem(name, no);
    // Only this button is kept as a member: the query asks whether it is checked, and unchecked
    // means grouping by garment.
    rbByType = new QRadioButton(QStringLiteral("按类别"));
    rbByType->setChecked(true);
    inShop->addBox({}, cbState);
    inShop->addBox({}, cbPlace);
    inShop->addBox({}, rbByType);
    inShop->addBox({}, new QRadioButton(QStringLiteral("按衣物")));
    inShop->setOutput(QStringLiteral("在店衣物统计"), true, QStringLiteral("在店衣物查询"));
    pages->addTab(inShop, QStringLiteral("在店衣物查询"));

    // The charts must exist before chartPage is called, since it receives their pointers by value.
    // The date pickers and the year box go the other way: chartPage creates them and assigns them
    // to the members passed by reference.
    chartIncome = new TChartView;
    chartAdvance = new TChartView;
    chartRevenue = new TChartView;
    pages->addTab(chartPage(
                      dtpRevenueStart, dtpRevenueEnd, cbAccountYear, {chartIncome, chartAdvance, chartRevenue},
                      [this] { SpeedButton1Click(); }, [this] { cbAccountYearCloseUp(); }),
                  QStringLiteral("营业收入"));
    chartCardQty = new TChartView;
    chartCardAmt = new TChartView;
    chartNewCards = new TChartView;
    pages->addTab(chartPage(
                      dtpCardStart, dtpCardEnd, cbCardYear, {chartCardQty, chartCardAmt, chartNewCards},
                      [this] { SpeedButton2Click(); }, [this] { cbCardYearCloseUp(); }),
                  QStringLiteral("会员分析"));

    connect(unpaid->query, &QPushButton::clicked, this, &TfrmClothesStat::sbQueryClick);
    connect(paidAtPickup->query, &QPushButton::clicked, this, &TfrmClothesStat::SpeedButton7Click);
    // Before the first query each chart stands empty under its title.
    chartIncome->setData(pieChart("收入组成分布图", {}, {}, true));
    chartAdvance->setData(pieChart("预收款与营业收入对比图", {}, {}, true));
    chartRevenue->setData(barChart("年月度收入变化图", {}, {}));
    chartCardQty->setData(pieChart("卡数量分布图", {}, {}, false));
    chartCardAmt->setData(pieChart("卡金额分布图", {}, {}, false));
    chartNewCards->setData(barChart("年新客户变化图", {}, {}));

    connect(voids->query, &QPushButton::clicked, this, &TfrmClothesStat::SpeedButton8Click);
    connect(reWashes->query, &QPushButton::clicked, this, &TfrmClothesStat::SpeedButton9Click);
    connect(refunds->query, &QPushButton::clicked, this, &TfrmClothesStat::SpeedButton10Click);
    connect(btnUnpaidTicket, &QPushButton::clicked, this, &TfrmClothesStat::BitBtn14Click);
    connect(received->query, &QPushButton::clicked, this, &TfrmClothesStat::SpeedButton11Click);
    connect(inShop->query, &QPushButton::clicked, this, &TfrmClothesStat::SpeedButton12Click);
}

// Lays out one chart tab: a row with the period, year and buttons above the charts. It sets start,
// end and year to the new widgets, and the two callbacks run on the query button and on a year
// choice.
QWidget* TfrmClothesStat::chartPage(QDateEdit*& start, QDateEdit*& end, QComboBox*& year,
                                    const std::vector<TChartView*>& charts, const std::function<void()>& query,
                                    const std::function<void()>& yearChosen)
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    // The period starts out as yesterday to today.
    start = NewDatePicker(Clock::today().addDays(-1));
    end = NewDatePicker(Clock::today());
    year = yearBox();
    auto* q = new QPushButton(QStringLiteral("查询"));
    auto* save = new QPushButton(QStringLiteral("保存图片"));
    row->addWidget(new QLabel(QStringLiteral("起止时间")));
    row->addWidget(start);
    row->addWidget(new QLabel(QStringLiteral("至")));
    row->addWidget(end);
    row->addWidget(q);
    row->addStretch();
    row->addWidget(new QLabel(QStringLiteral("年份")));
    row->addWidget(year);
    row->addWidget(save);
    v->addLayout(row);
    auto* grid = new QGridLayout;
    for (size_t i = 0; i < charts.size(); ++i) {
        // The year's bars take the whole lower row under the pies.
        const bool last = i + 1 == charts.size() && charts.size() > 1;
        // With three charts the first two go to row 0, columns 0 and 1, and the third to row 1,
        // column 0, spanning two columns. A single chart would stay in row 0.
        grid->addWidget(charts[i], last ? 1 : 0, last ? 0 : static_cast<int>(i), 1, last ? 2 : 1);
    }
    // The stretch factor gives the spare height to the charts, leaving the filter row at its
    // natural height.
    v->addLayout(grid, 1);
    connect(q, &QPushButton::clicked, this, query);
    // The activated signal comes only from a user's choice, so setting the index in code starts no
    // query.
    connect(year, qOverload<int>(&QComboBox::activated), this, yearChosen);
    // The list is captured by copy because the parameter is gone by the time of a click. The
    // picture saved is that of the last chart, the year's bars.
    connect(save, &QPushButton::clicked, this, [this, charts] { saveChart(charts.back()); });
    return page;
}

void TfrmClothesStat::saveChart(TChartView* chart)
{
    // The chart's title is proposed as the file name; an empty result means the dialog was
    // cancelled.
    QString file = ui::dialogs().saveFileName(this, QStringLiteral("保存图片"), chart->data().title,
                                              QStringLiteral("PNG (*.png)"));
    if (file.isEmpty())
        return;
    // The suffix test ignores case, so "a.PNG" stays as it is while "a" becomes "a.png".
    if (!file.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        file += QLatin1String(".png");
    // The picture has the chart's size on screen but at least 640 by 400: a 500 by 500 chart is
    // saved as 640 by 500.
    if (!SaveChartPng(chart->data(), chart->size().expandedTo(QSize(640, 400)), file))
        ui::showMessage(QStringLiteral("文件无法保存: ") + file, this);
}

namespace {

// Reads the page's period and operator at the moment of the call. Pass a null box for a page
// without an operator choice; the operator then stays empty, which means every operator.
TStatFilter filterOf(const TReportPage* page, const QComboBox* op)
{
    return {page->dtpStart->date(), page->dtpEnd->date(), op ? op->currentData().toString() : QString()};
}

} // namespace

void TfrmClothesStat::sbQueryClick()
{
    // The grid gets the query and the settings instead of finished rows, so it does the loading
    // itself and RunReportQuery isn't involved.
    unpaid->grid->start(UnpaidOrderPages(filterOf(unpaid, cbUnpaidOperator)), dmDatabase->adoCnn.settings());
}

void TfrmClothesStat::SpeedButton7Click()
{
    paidAtPickup->grid->start(PaidAtPickupPages(filterOf(paidAtPickup, cbPaidOperator)),
                              dmDatabase->adoCnn.settings());
}

void TfrmClothesStat::SpeedButton8Click()
{
    voids->grid->start(VoidPages(filterOf(voids, cbVoidOperator)), dmDatabase->adoCnn.settings());
}

void TfrmClothesStat::SpeedButton9Click()
{
    reWashes->grid->start(ReWashPages(filterOf(reWashes, cbReWashOperator)), dmDatabase->adoCnn.settings());
}

void TfrmClothesStat::SpeedButton10Click()
{
    refunds->grid->start(RefundPages(filterOf(refunds, cbRefundOperator)), dmDatabase->adoCnn.settings());
}

void TfrmClothesStat::BitBtn14Click()
{
    // Prints the rows the grid holds at this moment without querying again, so filters changed
    // since the last query have no effect on the ticket.
    const QString error = PrintUnpaidTicket(ReceiptSettingsOf(*dmDatabase, 0), unpaid->grid->rows());
    if (!error.isEmpty())
        ui::showMessage(QStringLiteral("打印失败：") + error, this);
}

void TfrmClothesStat::SpeedButton11Click()
{
    // With nothing selected the index is -1, which is raised to 0 and so means ByService.
    const auto kind = static_cast<TReceivedKind>(std::max(0, cbKind->currentIndex()));
    TReportRows rows;
    // The grid is filled only on success, so a failed query leaves the earlier rows in place.
    if (RunReportQuery(this, [&](db::Connection& c) { rows = QueryReceived(c, filterOf(received, nullptr), kind); }))
        received->grid->setRows(std::move(rows));
}

void TfrmClothesStat::SpeedButton12Click()
{
    // No selection, index -1, counts as All.
    const auto state = static_cast<TInShopState>(std::max(0, cbState->currentIndex()));
    const QString place = cbPlace->currentData().toString();
    const bool byType = rbByType->isChecked();
    TReportRows rows;
    if (RunReportQuery(this, [&](db::Connection& c) { rows = QueryInShop(c, state, place, byType); }))
        inShop->grid->setRows(std::move(rows));
}

// Refreshes the whole revenue tab: the pies for the period, then the bars for the chosen year
// through a second query. If the first fails it returns at once, leaving all three charts as they
// were.
void TfrmClothesStat::SpeedButton1Click()
{
    const QDate start = dtpRevenueStart->date(), end = dtpRevenueEnd->date();
    TRevenuePies pies;
    if (!RunReportQuery(this, [&](db::Connection& c) { pies = LoadRevenuePies(c, start, end); }))
        return;
    chartIncome->setData(pieChart("收入组成分布图", pies.incomeNames, pies.income, true));
    chartAdvance->setData(pieChart("预收款与营业收入对比图", pies.advanceNames, pies.advance, true));
    cbAccountYearCloseUp();
}

// Serves both a choice in the year box and the end of SpeedButton1Click. It depends only on the
// year, not on the period above the charts.
void TfrmClothesStat::cbAccountYearCloseUp()
{
    const int year = cbAccountYear->currentData().toInt();
    std::vector<TtYearStatRec> months;
    if (!RunReportQuery(this, [&](db::Connection& c) {
            TtYearStat stat(c);
            stat.LoadYear(year);
            // The records are copied out because stat and its connection live only as long as the
            // query runs.
            months = stat.records;
        }))
        return;
    QStringList labels;
    std::vector<double> values;
    for (const TtYearStatRec& r : months) {
        // Only the month digits label a bar: "2024-03" becomes "03".
        labels << r.sMonth.right(2);
        values.push_back(r.cAmt.toDouble());
    }
    chartRevenue->setData(barChart("年月度收入变化图", labels, values));
}

void TfrmClothesStat::SpeedButton2Click()
{
    const QDateTime start(dtpCardStart->date(), QTime(0, 0));
    // The end is the midnight after the chosen day, so that day is covered in full: 1 to 3 May
    // gives 1 May 00:00 to 4 May 00:00.
    const QDateTime end(dtpCardEnd->date().addDays(1), QTime(0, 0));
    std::vector<TtCardYearStatRec> types;
    if (!RunReportQuery(this, [&](db::Connection& c) {
            TtCardYearStat stat(c);
            stat.LoadTypeStat(start, end);
            types = stat.types;
        }))
        return;
    // The three lists are filled in step, so both pies show the same card types in the same order,
    // one by number of cards and one by amount.
    QStringList names;
    std::vector<double> qty, amt;
    for (const TtCardYearStatRec& r : types) {
        names << r.sName;
        qty.push_back(r.nQty);
        amt.push_back(r.cAmt.toDouble());
    }
    chartCardQty->setData(pieChart("卡数量分布图", names, qty, false));
    chartCardAmt->setData(pieChart("卡金额分布图", names, amt, false));
    // The new-card bars follow the chosen year, not the period, and are loaded only once the pies
    // have succeeded.
    cbCardYearCloseUp();
}

// Loads the new cards per month of the chosen year, and keeps the old bars if the query fails.
void TfrmClothesStat::cbCardYearCloseUp()
{
    const int year = cbCardYear->currentData().toInt();
    std::vector<TtCardYearStatRec> months;
    if (!RunReportQuery(this, [&](db::Connection& c) {
            TtCardYearStat stat(c);
            stat.LoadYear(year);
            months = stat.months;
        }))
        return;
    QStringList labels;
    std::vector<double> values;
    for (const TtCardYearStatRec& r : months) {
        // The month keeps its full form here, such as "2024-03", unlike the two-digit labels of
        // the revenue bars.
        labels << r.sName;
        values.push_back(r.nQty);
    }
    chartNewCards->setData(barChart("年新客户变化图", labels, values));
}
