#include "counter/backoffice/uClothesStat_Form.h"

#include "counter/backoffice/uBackUp.h"
#include "counter/backoffice/uClothesStat.h"
#include "counter/backoffice/uReportGrid.h"
#include "counter/core/uDatabase.h"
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
#include <QTableView>
#include <QVBoxLayout>

#include <stdexcept>

bool RunReportQuery(QWidget* parent, const std::function<void(db::Connection&)>& query)
{
    const db::ConnectionSettings settings = dmDatabase->adoCnn.settings();
    QString error;
    RunWithProgress(parent, QStringLiteral("正在查询..."), [&] {
        db::Connection c;
        if (!c.open(settings)) {
            error = c.lastError();
            return;
        }
        try {
            query(c);
        } catch (const db::Error& e) {
            error = e.text();
        }
    });
    if (error.isEmpty())
        return true;
    return TfrmBase::RunShowingDbError(parent, [&] { throw db::Error(error); });
}

namespace {

QDateEdit* datePicker(const QDate& day)
{
    auto* d = new QDateEdit(day);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    return d;
}

QComboBox* yearBox()
{
    auto* b = new QComboBox;
    const int year = Clock::today().year();
    for (int y = year - 2; y <= year; ++y)
        b->addItem(QString::number(y), y);
    b->setCurrentIndex(2);
    return b;
}

TChartData barChart(const char* title, QStringList categories, std::vector<double> values)
{
    TChartData d;
    d.title = QString::fromUtf8(title);
    d.categories = std::move(categories);
    d.series.push_back({QString(), QColor(220, 40, 40), std::move(values), false});
    d.showLegend = false;
    return d;
}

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
    setObjectName(QStringLiteral("frmClothesStat"));
    setWindowTitle(QStringLiteral("衣物报表"));
    resize(980, 640);
    auto* layout = new QVBoxLayout(this);
    pages = new QTabWidget(this);
    layout->addWidget(pages);

    pages->addTab(listPage(unpaid, true, UnpaidColumns(), QStringLiteral("总计："), nullptr),
                  QStringLiteral("未付款查询"));
    pages->addTab(listPage(paidAtPickup, true, PaidAtPickupColumns(), QStringLiteral("总计："), nullptr),
                  QStringLiteral("取衣收款查询"));

    auto* kindRow = new QWidget;
    auto* kl = new QHBoxLayout(kindRow);
    kl->setContentsMargins(0, 0, 0, 0);
    cbKind = new QComboBox;
    cbKind->addItems({QStringLiteral("按服务类型"), QStringLiteral("按衣物类别"), QStringLiteral("按衣物名称")});
    kl->addWidget(cbKind);
    pages->addTab(listPage(received, false, ReceivedColumns(), QStringLiteral("合计:"), kindRow),
                  QStringLiteral("收衣查询"));

    auto* shopRow = new QWidget;
    auto* sl = new QHBoxLayout(shopRow);
    sl->setContentsMargins(0, 0, 0, 0);
    cbState = new QComboBox;
    cbState->addItems(
        {QStringLiteral("全部衣服"), QStringLiteral("未送洗"), QStringLiteral("送洗"), QStringLiteral("上挂")});
    cbPlace = new QComboBox;
    cbPlace->addItem(QString(), QString());
    rbByType = new QRadioButton(QStringLiteral("按类别"));
    rbByType->setChecked(true);
    auto* rbByName = new QRadioButton(QStringLiteral("按衣物"));
    for (QWidget* w : std::initializer_list<QWidget*>{cbState, cbPlace, rbByType, rbByName})
        sl->addWidget(w);
    pages->addTab(listPage(inShop, false, InShopColumns(), QStringLiteral("合计:"), shopRow),
                  QStringLiteral("在店衣物查询"));
    // The garments in the shop have no period.
    inShop.dtpStart->parentWidget()->setVisible(false);

    chartRevenue = new TChartView;
    pages->addTab(chartPage(
                      dtpRevenueStart, dtpRevenueEnd, cbAccountYear, {chartRevenue}, [this] { SpeedButton1Click(); },
                      [this] { cbAccountYearCloseUp(); }),
                  QStringLiteral("营业收入"));
    chartCardQty = new TChartView;
    chartCardAmt = new TChartView;
    chartNewCards = new TChartView;
    pages->addTab(chartPage(
                      dtpCardStart, dtpCardEnd, cbCardYear, {chartCardQty, chartCardAmt, chartNewCards},
                      [this] { SpeedButton2Click(); }, [this] { cbCardYearCloseUp(); }),
                  QStringLiteral("会员分析"));

    wireList(unpaid, QStringLiteral("未付款查询"), false, QStringLiteral("未付款查询"));
    wireList(paidAtPickup, QStringLiteral("取衣收款查询"), false, QStringLiteral("取衣收款"));
    wireList(received, QStringLiteral("收衣汇总"), false, QStringLiteral("收衣查询"));
    wireList(inShop, QStringLiteral("在店衣物统计"), true, QStringLiteral("在店衣物查询"));
    connect(unpaid.query, &QPushButton::clicked, this, &TfrmClothesStat::sbQueryClick);
    connect(paidAtPickup.query, &QPushButton::clicked, this, &TfrmClothesStat::SpeedButton7Click);
    connect(received.query, &QPushButton::clicked, this, &TfrmClothesStat::SpeedButton11Click);
    connect(inShop.query, &QPushButton::clicked, this, &TfrmClothesStat::SpeedButton12Click);
    loadOperators();
}

QWidget* TfrmClothesStat::listPage(ListTab& tab, bool withOperator, const std::vector<TReportColumn>& columns,
                                   const QString& footer, QWidget* extra)
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* dates = new QWidget;
    auto* top = new QHBoxLayout(dates);
    top->setContentsMargins(0, 0, 0, 0);
    tab.dtpStart = datePicker(Clock::today().addDays(-1));
    tab.dtpEnd = datePicker(Clock::today());
    top->addWidget(new QLabel(QStringLiteral("起止时间")));
    top->addWidget(tab.dtpStart);
    top->addWidget(new QLabel(QStringLiteral("至")));
    top->addWidget(tab.dtpEnd);
    if (withOperator) {
        top->addWidget(new QLabel(QStringLiteral("收 银 员")));
        tab.cbOperator = new QComboBox;
        tab.cbOperator->setMinimumWidth(120);
        top->addWidget(tab.cbOperator);
    }
    auto* row = new QHBoxLayout;
    row->addWidget(dates);
    if (extra)
        row->addWidget(extra);
    row->addStretch();
    tab.query = new QPushButton(QStringLiteral("查询"));
    tab.print = new QPushButton(QStringLiteral("打印"));
    tab.exportXls = new QPushButton(QStringLiteral("导出"));
    for (QPushButton* b : {tab.query, tab.print, tab.exportXls})
        row->addWidget(b);
    v->addLayout(row);
    tab.grid = new TReportGrid(columns, footer);
    v->addWidget(tab.grid, 1);
    return page;
}

void TfrmClothesStat::wireList(ListTab& tab, const QString& title, bool a4, const QString& exportName)
{
    TReportGrid* grid = tab.grid;
    connect(tab.print, &QPushButton::clicked, this, [this, grid, title, a4] {
        if (!grid->isOpen())
            return;
        const QString error = PrintReportList(title, a4, grid->columns(), grid->rows());
        if (!error.isEmpty())
            ui::showMessage(error, this);
    });
    connect(tab.exportXls, &QPushButton::clicked, this, [this, grid, exportName] {
        if (!grid->isOpen())
            return;
        try {
            dmDatabase->SaveGridAsXls(exportName, *grid->grid);
        } catch (const std::runtime_error& e) {
            ui::showMessage(QString::fromStdString(e.what()), this);
        }
    });
}

QWidget* TfrmClothesStat::chartPage(QDateEdit*& start, QDateEdit*& end, QComboBox*& year,
                                    const std::vector<TChartView*>& charts, const std::function<void()>& query,
                                    const std::function<void()>& yearChosen)
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    start = datePicker(Clock::today().addDays(-1));
    end = datePicker(Clock::today());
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
        grid->addWidget(charts[i], last ? 1 : 0, last ? 0 : static_cast<int>(i), 1, last ? 2 : 1);
    }
    v->addLayout(grid, 1);
    connect(q, &QPushButton::clicked, this, query);
    connect(year, qOverload<int>(&QComboBox::activated), this, yearChosen);
    connect(save, &QPushButton::clicked, this, [this, charts] { saveChart(charts.back()); });
    return page;
}

void TfrmClothesStat::saveChart(TChartView* chart)
{
    QString file = ui::dialogs().saveFileName(this, QStringLiteral("保存图片"), chart->data().title,
                                              QStringLiteral("PNG (*.png)"));
    if (file.isEmpty())
        return;
    if (!file.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        file += QLatin1String(".png");
    if (!SaveChartPng(chart->data(), chart->size().expandedTo(QSize(640, 400)), file))
        ui::showMessage(QStringLiteral("文件无法保存: ") + file, this);
}

void TfrmClothesStat::loadOperators()
{
    RunShowingDbError([this] {
        std::vector<std::pair<QString, QString>> ops;
        dmDatabase->adoCnn.select(
            QStringLiteral("select sEmployeeID, sEmployeeName from tSys_Operator order by sEmployeeID"), {},
            [&](const QSqlQuery& q) {
                ops.emplace_back(db::Connection::readText(q.value(0)), db::Connection::readText(q.value(1)));
            });
        for (ListTab* t : {&unpaid, &paidAtPickup}) {
            t->cbOperator->addItem(QString(), QString());
            for (const auto& [id, name] : ops)
                t->cbOperator->addItem(name + QStringLiteral(" ") + id, id);
        }
        dmDatabase->adoCnn.select(
            QStringLiteral("select sStkNo, sStkName from tBas_Store order by sStkNo"), {}, [&](const QSqlQuery& q) {
                cbPlace->addItem(db::Connection::readText(q.value(1)), db::Connection::readText(q.value(0)));
            });
    });
}

namespace {

TStatFilter filterOf(const TfrmClothesStat::ListTab& t)
{
    return {t.dtpStart->date(), t.dtpEnd->date(), t.cbOperator ? t.cbOperator->currentData().toString() : QString()};
}

} // namespace

void TfrmClothesStat::sbQueryClick()
{
    TReportRows rows;
    if (RunReportQuery(this, [&](db::Connection& c) { rows = QueryUnpaidOrders(c, filterOf(unpaid)); }))
        unpaid.grid->setRows(std::move(rows));
}

void TfrmClothesStat::SpeedButton7Click()
{
    TReportRows rows;
    if (RunReportQuery(this, [&](db::Connection& c) { rows = QueryPaidAtPickup(c, filterOf(paidAtPickup)); }))
        paidAtPickup.grid->setRows(std::move(rows));
}

void TfrmClothesStat::SpeedButton11Click()
{
    const auto kind = static_cast<TReceivedKind>(std::max(0, cbKind->currentIndex()));
    TReportRows rows;
    if (RunReportQuery(this, [&](db::Connection& c) { rows = QueryReceived(c, filterOf(received), kind); }))
        received.grid->setRows(std::move(rows));
}

void TfrmClothesStat::SpeedButton12Click()
{
    const auto state = static_cast<TInShopState>(std::max(0, cbState->currentIndex()));
    const QString place = cbPlace->currentData().toString();
    const bool byType = rbByType->isChecked();
    TReportRows rows;
    if (RunReportQuery(this, [&](db::Connection& c) { rows = QueryInShop(c, state, place, byType); }))
        inShop.grid->setRows(std::move(rows));
}

void TfrmClothesStat::SpeedButton1Click() { cbAccountYearCloseUp(); }

void TfrmClothesStat::cbAccountYearCloseUp()
{
    const int year = cbAccountYear->currentData().toInt();
    std::vector<TtYearStatRec> months;
    if (!RunReportQuery(this, [&](db::Connection& c) {
            TtYearStat stat(c);
            stat.LoadYear(year);
            months = stat.records;
        }))
        return;
    QStringList labels;
    std::vector<double> values;
    for (const TtYearStatRec& r : months) {
        labels << r.sMonth.right(2);
        values.push_back(r.cAmt);
    }
    chartRevenue->setData(barChart("年月度收入变化图", labels, values));
}

void TfrmClothesStat::SpeedButton2Click()
{
    const QDateTime start(dtpCardStart->date(), QTime(0, 0));
    const QDateTime end(dtpCardEnd->date().addDays(1), QTime(0, 0));
    std::vector<TtCardYearStatRec> types;
    if (!RunReportQuery(this, [&](db::Connection& c) {
            TtCardYearStat stat(c);
            stat.LoadTypeStat(start, end);
            types = stat.types;
        }))
        return;
    QStringList names;
    std::vector<double> qty, amt;
    for (const TtCardYearStatRec& r : types) {
        names << r.sName;
        qty.push_back(r.nQty);
        amt.push_back(r.cAmt);
    }
    chartCardQty->setData(pieChart("卡数量分布图", names, qty, false));
    chartCardAmt->setData(pieChart("卡金额分布图", names, amt, false));
    cbCardYearCloseUp();
}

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
        labels << r.sName;
        values.push_back(r.nQty);
    }
    chartNewCards->setData(barChart("年新客户变化图", labels, values));
}
