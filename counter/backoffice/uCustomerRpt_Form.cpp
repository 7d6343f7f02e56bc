/*
 * A window of eight report tabs, each a TReportPage with its own filters, grid and output
 * settings, created from one table in the constructor. A query click copies the filters out of the
 * widgets, then starts a paged read in a grid, fetches summary rows through RunReportQuery, or
 * does both. The spending, handheld and other-shops tabs carry a second grid. Queries on the first
 * four tabs also record their period in period_, which printTicket puts on the receipt along with
 * the rows the grids hold.
 */
#include "counter/backoffice/uCustomerRpt_Form.h"

#include "counter/backoffice/uClothesStat_Form.h"
#include "counter/backoffice/uCustomerRpt.h"
#include "counter/backoffice/uReportGrid.h"
#include "counter/core/uDatabase.h"
#include "counter/print/uReceiptInputs.h"
#include "platform/ui/Dialogs.h"
#include "platform/db/Connection.h"

#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

struct CardType {
    int no;
    QString name;
};

// Either box may be null for a tab that lacks it; the filter then gets an empty operator or type
// -1, both of which mean no restriction.
TCardFilter filterOf(const TReportPage* page, const QComboBox* op, const QComboBox* type)
{
    return {page->dtpStart->date(), page->dtpEnd->date(), op ? op->currentData().toString() : QString(),
            type ? type->currentData().toInt() : -1};
}

} // namespace

TfrmCustomerRpt::TfrmCustomerRpt(QWidget* owner, int functionId, const QString& titleText)
    : TfrmBase(owner, functionId, titleText)
{
    FiltersOnly = true;
    setObjectName(QStringLiteral("frmCustomerRpt"));
    setWindowTitle(QStringLiteral("会员相关报表"));
    resize(1000, 640);
    auto* layout = new QVBoxLayout(this);
    pages = new QTabWidget(this);
    layout->addWidget(pages);

    // Read once ahead of the tabs, because the operator and card type boxes of several tabs are
    // filled from these lists.
    std::vector<std::pair<QString, QString>> operators;
    std::vector<CardType> types;
    RunShowingDbError([&] {
        operators = LoadOperators(dmDatabase->adoCnn);
        dmDatabase->adoCnn.select(
            QStringLiteral("select nTypeNo, sTypeName from tCst_CardType order by nTypeNo"), {},
            [&](const QSqlQuery& q) {
                types.push_back({db::Connection::readInt(q.value(0)), db::Connection::readText(q.value(1))});
            });
    });
    auto typeBox = [&types](TReportPage* page) {
        auto* box = new QComboBox;
        // The blank first entry carries -1, which the queries take as every card type, so a new
        // window starts unrestricted.
        box->addItem(QString(), -1);
        for (const CardType& t : types)
            box->addItem(t.name, t.no);
        page->addBox(QStringLiteral("卡 类 型"), box);
        return box;
    };
    // page refers to the window's own pointer, so assigning t.page in the loop below sets issue,
    // topUp and the other members.
    struct Tab {
        TReportPage*& page;
        const TReportColumns& columns;
        const char* footer;
        const char* caption;
        const char* printTitle;
        bool a4;
        const char* exportName;
        int filters; // 0 none, 1 operator, 2 operator and card type
    };
    // The position in this table is also the index into cbOperator and cbCardType, and the click
    // handlers use fixed numbers: 3 for handheld, 5 for cleared cards. Inserting or moving a tab
    // means changing those numbers too.
    const Tab tabs[] = {
        {issue, CardIssueColumns(), "合计：", "发卡查询", "会员卡销售", false, "发卡查询", 2},
        {topUp, TopUpColumns(), "合计：", "充值查询", "会员卡交易记录", true, "充值记录", 2},
        {spending, SpendingColumns(), "合计：", "会员卡扣款查询", "会员卡交易记录", true, "会员卡扣款查询", 2},
        {handheld, HandheldByOperatorColumns(), "合计：", "手持机扣款", "手持机交易汇总", false, "手持机汇总", 1},
        {returns, CardReturnColumns(), "合计：", "退卡查询", "退卡记录", true, "退卡记录", 2},
        {cleared, ClearedCardColumns(), "合计：", "清卡查询", "清卡记录", true, "清卡记录", 1},
        {daily, DailyCardColumns(), "合计:", "汇总", "会员卡业务汇总", true, "会员卡汇总", 0},
        {otherShops, OtherShopColumns(), "合计:", "异店卡统计", "", true, "异店卡消费汇总", 0},
    };
    int i = 0;
    for (const Tab& t : tabs) {
        t.page = new TReportPage(t.columns, QString::fromUtf8(t.footer));
        // Tabs with filters 0 leave their entries unassigned, and those with 1 get no card type
        // box, so a handler must not read a box its tab does not have.
        if (t.filters >= 1)
            cbOperator[i] = t.page->addOperatorBox(operators);
        if (t.filters == 2)
            cbCardType[i] = typeBox(t.page);
        t.page->setOutput(QString::fromUtf8(t.printTitle), t.a4, QString::fromUtf8(t.exportName));
        pages->addTab(t.page, QString::fromUtf8(t.caption));
        ++i;
    }
    otherShops->print->setVisible(false); // the other shops' spending is not printed
    // The spending and other-shops side grids have a footer label; the handheld one has none, as
    // its columns are not summed.
    spendingByType = spending->addSideGrid(SpendingByTypeColumns(), QStringLiteral("合计:"));
    handheldRows = handheld->addSideGrid(HandheldColumns(), QString());
    otherShopRows = otherShops->addSideGrid(SpendingColumns(), QStringLiteral("合计："));

    // The numbers follow the first four tabs of the table, and the connections below rely on the
    // same order.
    for (int k = 0; k < 4; ++k) {
        btnTicket[k] = new QPushButton(QStringLiteral("打印小票"));
        (k == 0 ? issue : k == 1 ? topUp : k == 2 ? spending : handheld)->addBox({}, btnTicket[k]);
    }
    connect(btnTicket[0], &QPushButton::clicked, this, &TfrmCustomerRpt::BitBtn16Click);
    connect(btnTicket[1], &QPushButton::clicked, this, &TfrmCustomerRpt::BitBtn17Click);
    connect(btnTicket[2], &QPushButton::clicked, this, &TfrmCustomerRpt::BitBtn18Click);
    connect(btnTicket[3], &QPushButton::clicked, this, &TfrmCustomerRpt::BitBtn19Click);
    connect(issue->query, &QPushButton::clicked, this, &TfrmCustomerRpt::sbQueryClick);
    connect(topUp->query, &QPushButton::clicked, this, &TfrmCustomerRpt::SpeedButton10Click);
    connect(spending->query, &QPushButton::clicked, this, &TfrmCustomerRpt::SpeedButton9Click);
    connect(handheld->query, &QPushButton::clicked, this, &TfrmCustomerRpt::SpeedButton8Click);
    connect(returns->query, &QPushButton::clicked, this, &TfrmCustomerRpt::SpeedButton11Click);
    connect(cleared->query, &QPushButton::clicked, this, &TfrmCustomerRpt::SpeedButton12Click);
    connect(daily->query, &QPushButton::clicked, this, &TfrmCustomerRpt::SpeedButton13Click);
    connect(otherShops->query, &QPushButton::clicked, this, &TfrmCustomerRpt::sbShopStatClick);
    // Selecting a shop in the summary loads its transactions into the second grid.
    connect(otherShops->grid, &TReportGrid::currentRowChanged, this, &TfrmCustomerRpt::DBGridEh8CellClick);
}

void TfrmCustomerRpt::sbQueryClick()
{
    const TCardFilter f = filterOf(issue, cbOperator[0], cbCardType[0]);
    // Recorded for the ticket at query time, so changing the dates afterwards does not alter the
    // period printed.
    period_ = TicketPeriodOf(f.start, f.end);
    issue->grid->start(CardIssuePages(f), dmDatabase->adoCnn.settings());
}

void TfrmCustomerRpt::SpeedButton10Click()
{
    const TCardFilter f = filterOf(topUp, cbOperator[1], cbCardType[1]);
    period_ = TicketPeriodOf(f.start, f.end);
    topUp->grid->start(TopUpPages(f), dmDatabase->adoCnn.settings());
}

// The sums per card type are fetched first; if that fails, both lists keep what they showed
// before.
void TfrmCustomerRpt::SpeedButton9Click()
{
    const TCardFilter f = filterOf(spending, cbOperator[2], cbCardType[2]);
    TReportRows byType;
    period_ = TicketPeriodOf(f.start, f.end);
    if (!RunReportQuery(this, [&](db::Connection& c) { byType = QuerySpendingByType(c, f); }))
        return;
    spendingByType->setRows(std::move(byType));
    spending->grid->start(SpendingPages(f), dmDatabase->adoCnn.settings());
}

void TfrmCustomerRpt::SpeedButton8Click()
{
    const TCardFilter f = filterOf(handheld, cbOperator[3], nullptr);
    // The text shown for the operator is passed along with the number, since handheld rows may
    // hold either. It is read here because the query runs away from the window's thread and must
    // not touch widgets.
    const QString shown = cbOperator[3]->currentData(TReportPage::OperatorNameRole).toString();
    TReportRows perOperator;
    period_ = TicketPeriodOf(f.start, f.end);
    if (!RunReportQuery(this, [&](db::Connection& c) { perOperator = QueryHandheldByOperator(c, f, shown); }))
        return;
    // The sums per operator arrive complete, while the single transactions are read in pages into
    // the side grid.
    handheld->grid->setRows(std::move(perOperator));
    handheldRows->start(HandheldPages(f, shown), dmDatabase->adoCnn.settings());
}

// This tab and the cleared cards have no ticket, so their queries leave period_ alone.
void TfrmCustomerRpt::SpeedButton11Click()
{
    returns->grid->start(CardReturnPages(filterOf(returns, cbOperator[4], cbCardType[4])),
                         dmDatabase->adoCnn.settings());
}

void TfrmCustomerRpt::SpeedButton12Click()
{
    cleared->grid->start(ClearedCardPages(filterOf(cleared, cbOperator[5], nullptr)), dmDatabase->adoCnn.settings());
}

void TfrmCustomerRpt::SpeedButton13Click()
{
    // Dates are copied before the query starts, so the function run on the other thread works with
    // plain values.
    const QDate start = daily->dtpStart->date(), end = daily->dtpEnd->date();
    TReportRows rows;
    if (RunReportQuery(this, [&](db::Connection& c) { rows = QueryDailyCards(c, start, end); }))
        daily->grid->setRows(std::move(rows));
}

void TfrmCustomerRpt::sbShopStatClick()
{
    const QDate start = otherShops->dtpStart->date(), end = otherShops->dtpEnd->date();
    const QString shop = dmDatabase->ShopNo;
    TReportRows rows;
    if (!RunReportQuery(this, [&](db::Connection& c) { rows = QueryOtherShops(c, start, end, shop); }))
        return;
    otherShops->grid->setRows(std::move(rows));
    // Empties the transactions of the shop selected earlier, which would not belong to the new
    // summary.
    otherShopRows->setRows({});
}

void TfrmCustomerRpt::DBGridEh8CellClick(int row)
{
    // A row number outside the list, such as -1 for no row, leaves the transactions as they are.
    if (row < 0 || static_cast<size_t>(row) >= otherShops->grid->rowCount())
        return;
    const QString home = otherShops->grid->value(static_cast<size_t>(row), QStringLiteral("sNewShopNo")).toString();
    otherShopRows->start(OtherShopRowPages(otherShops->dtpStart->date(), otherShops->dtpEnd->date(), home),
                         dmDatabase->adoCnn.settings());
}

// list becomes the rows argument of PrintCardTicket and side its second list, which is empty for
// tickets that have only one. The rows are those in the grids, so nothing is queried again.
void TfrmCustomerRpt::printTicket(TCardTicket kind, TReportGrid& list, TReportGrid* side)
{
    // A list whose reading failed or was stopped again prints nothing: its
    // totals would be short.
    if (!list.readWhole() || (side && !side->readWhole()))
        return;
    const QString error = PrintCardTicket(ReceiptSettingsOf(*dmDatabase, 0), kind, list.rows(),
                                          side ? side->rows() : TReportRows{}, period_);
    // PrintCardTicket returns an empty text on success, so any text is the printer's refusal.
    if (!error.isEmpty())
        ui::showMessage(QStringLiteral("打印失败：") + error, this);
}

void TfrmCustomerRpt::BitBtn16Click() { printTicket(TCardTicket::Issue, *issue->grid, nullptr); }
void TfrmCustomerRpt::BitBtn17Click() { printTicket(TCardTicket::TopUp, *topUp->grid, nullptr); }
// Here the transactions are the main list and the type sums the side list; for the handheld ticket
// below it is the reverse, with the sums per operator as the main list.
void TfrmCustomerRpt::BitBtn18Click() { printTicket(TCardTicket::Spending, *spending->grid, spendingByType); }
void TfrmCustomerRpt::BitBtn19Click() { printTicket(TCardTicket::Handheld, *handheld->grid, handheldRows); }
