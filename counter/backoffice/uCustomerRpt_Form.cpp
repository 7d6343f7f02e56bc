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
        box->addItem(QString(), -1);
        for (const CardType& t : types)
            box->addItem(t.name, t.no);
        page->addBox(QStringLiteral("卡 类 型"), box);
        return box;
    };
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
        if (t.filters >= 1)
            cbOperator[i] = t.page->addOperatorBox(operators);
        if (t.filters == 2)
            cbCardType[i] = typeBox(t.page);
        t.page->setOutput(QString::fromUtf8(t.printTitle), t.a4, QString::fromUtf8(t.exportName));
        pages->addTab(t.page, QString::fromUtf8(t.caption));
        ++i;
    }
    otherShops->print->setVisible(false); // the other shops' spending is not printed
    spendingByType = spending->addSideGrid(SpendingByTypeColumns(), QStringLiteral("合计:"));
    handheldRows = handheld->addSideGrid(HandheldColumns(), QString());
    otherShopRows = otherShops->addSideGrid(SpendingColumns(), QStringLiteral("合计："));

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
    connect(otherShops->grid, &TReportGrid::currentRowChanged, this, &TfrmCustomerRpt::DBGridEh8CellClick);
}

void TfrmCustomerRpt::sbQueryClick()
{
    const TCardFilter f = filterOf(issue, cbOperator[0], cbCardType[0]);
    TReportRows rows;
    period_ = TicketPeriodOf(f.start, f.end);
    if (RunReportQuery(this, [&](db::Connection& c) { rows = QueryCardIssue(c, f); }))
        issue->grid->setRows(std::move(rows));
}

void TfrmCustomerRpt::SpeedButton10Click()
{
    const TCardFilter f = filterOf(topUp, cbOperator[1], cbCardType[1]);
    TReportRows rows;
    period_ = TicketPeriodOf(f.start, f.end);
    if (RunReportQuery(this, [&](db::Connection& c) { rows = QueryTopUps(c, f); }))
        topUp->grid->setRows(std::move(rows));
}

void TfrmCustomerRpt::SpeedButton9Click()
{
    const TCardFilter f = filterOf(spending, cbOperator[2], cbCardType[2]);
    TReportRows rows, byType;
    period_ = TicketPeriodOf(f.start, f.end);
    if (!RunReportQuery(this, [&](db::Connection& c) {
            rows = QuerySpending(c, f);
            byType = QuerySpendingByType(c, f);
        }))
        return;
    spending->grid->setRows(std::move(rows));
    spendingByType->setRows(std::move(byType));
}

void TfrmCustomerRpt::SpeedButton8Click()
{
    const TCardFilter f = filterOf(handheld, cbOperator[3], nullptr);
    const QString shown = cbOperator[3]->currentData(TReportPage::OperatorNameRole).toString();
    TReportRows perOperator, rows;
    period_ = TicketPeriodOf(f.start, f.end);
    if (!RunReportQuery(this, [&](db::Connection& c) {
            perOperator = QueryHandheldByOperator(c, f, shown);
            rows = QueryHandheld(c, f, shown);
        }))
        return;
    handheld->grid->setRows(std::move(perOperator));
    handheldRows->setRows(std::move(rows));
}

void TfrmCustomerRpt::SpeedButton11Click()
{
    const TCardFilter f = filterOf(returns, cbOperator[4], cbCardType[4]);
    TReportRows rows;
    if (RunReportQuery(this, [&](db::Connection& c) { rows = QueryCardReturns(c, f); }))
        returns->grid->setRows(std::move(rows));
}

void TfrmCustomerRpt::SpeedButton12Click()
{
    const TCardFilter f = filterOf(cleared, cbOperator[5], nullptr);
    TReportRows rows;
    if (RunReportQuery(this, [&](db::Connection& c) { rows = QueryClearedCards(c, f); }))
        cleared->grid->setRows(std::move(rows));
}

void TfrmCustomerRpt::SpeedButton13Click()
{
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
    otherShopRows->setRows({});
}

void TfrmCustomerRpt::DBGridEh8CellClick(int row)
{
    if (row < 0 || row >= static_cast<int>(otherShops->grid->rows().size()))
        return;
    const QString home =
        otherShops->grid->rows()[static_cast<size_t>(row)].value(QStringLiteral("sNewShopNo")).toString();
    const QDate start = otherShops->dtpStart->date(), end = otherShops->dtpEnd->date();
    TReportRows rows;
    if (RunReportQuery(this, [&](db::Connection& c) { rows = QueryOtherShopRows(c, start, end, home); }))
        otherShopRows->setRows(std::move(rows));
}

void TfrmCustomerRpt::printTicket(TCardTicket kind, const TReportRows& rows, const TReportRows& side)
{
    const QString error = PrintCardTicket(ReceiptSettingsOf(*dmDatabase, 0), kind, rows, side, period_);
    if (!error.isEmpty())
        ui::showMessage(QStringLiteral("打印失败：") + error, this);
}

void TfrmCustomerRpt::BitBtn16Click() { printTicket(TCardTicket::Issue, issue->grid->rows(), {}); }
void TfrmCustomerRpt::BitBtn17Click() { printTicket(TCardTicket::TopUp, topUp->grid->rows(), {}); }
void TfrmCustomerRpt::BitBtn18Click()
{
    printTicket(TCardTicket::Spending, spending->grid->rows(), spendingByType->rows());
}
void TfrmCustomerRpt::BitBtn19Click()
{
    printTicket(TCardTicket::Handheld, handheld->grid->rows(), handheldRows->rows());
}
