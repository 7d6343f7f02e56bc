/*
 * Counts each washer's garments per step over a period and shows them in a grid with a footer of
 * sums. BuildColumns reads the steps and sets both StepColumns and the grid's headers, and the
 * rest relies on the two having the same order. A query click passes StepColumns to
 * CountWasherWork, which merges three grouped queries over tCenter_WorkFlow into one row per
 * washer. The form keeps these rows in Result and fills the grid from them. Export uses the filled
 * grid, so it needs a query first.
 */
#include "counter/backoffice/uEmpWorkStat.h"

#include "counter/core/uDatabase.h"
#include "counter/tables/uSystCenter_WorkFlowSet.h"
#include "platform/db/Connection.h"
#include "platform/ui/Keys.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>


// The normal entries build the rows first; the two marked counts are then merged in by washer
// number, adding a row only where a washer has none yet.
std::vector<TWasherStatRow> CountWasherWork(db::Connection& c, const std::vector<int>& stepColumns, const QDate& start,
                                            const QDate& end, const QString& washer,
                                            const std::function<QString(const QString&)>& nameOf)
{
    // The end is midnight after the last day, compared with <. From the 1st to the 31st, an entry
    // at 23:59 on the 31st still counts and one at 0:00 on the next day does not.
    db::Params params{{"dtStart", QDateTime(start, QTime(0, 0))}, {"dtEnd", QDateTime(end.addDays(1), QTime(0, 0))}};
    QString byWasher;
    if (!washer.isEmpty()) {
        byWasher = QStringLiteral(" and sEmployeeID=:sEmployeeID");
        params.push_back({"sEmployeeID", washer});
    }
    std::vector<TWasherStatRow> rows;
    // The returned reference points into rows and holds only until the next push_back, which may
    // move the elements.
    const auto newRow = [&](const QString& id) -> TWasherStatRow& {
        TWasherStatRow r;
        r.sEmployeeNo = id;
        r.sEmployeeName = nameOf ? nameOf(id) : QString();
        rows.push_back(std::move(r));
        return rows.back();
    };
    // The order by is needed: the callback starts a new row whenever the number differs from the
    // last row's, so a washer's steps must arrive one after another.
    c.select(QStringLiteral("select sEmployeeID,nWorkFlow,sum(1) as Qty from tCenter_WorkFlow where "
                            "dtFlowIn>=:dtStart and dtFlowIn<:dtEnd and nSts < 2") +
                 byWasher + QStringLiteral(" group by sEmployeeID,nWorkFlow order by sEmployeeID"),
             params, [&](const QSqlQuery& q) {
                 const QString id = db::Connection::readText(q.value(0));
                 if (rows.empty() || rows.back().sEmployeeNo != id) {
                     TWasherStatRow& r = newRow(id);
                     r.normal = true;
                     r.steps.assign(stepColumns.size(), 0);
                 }
                 TWasherStatRow& r = rows.back();
                 const int step = db::Connection::readInt(q.value(1));
                 const int qty = db::Connection::readInt(q.value(2));
                 r.total += qty;
                 // A step without a column counts in the total only. With columns 1 and 2 and
                 // quantities of 5 for step 1, 3 for step 2 and 4 for step 9, steps becomes 5, 3
                 // and total 12.
                 for (size_t i = 0; i < stepColumns.size(); ++i)
                     if (stepColumns[i] == step)
                         r.steps[i] = qty;
             });
    const auto marked = [&](int status, std::optional<int> TWasherStatRow::*cell) {
        // Works on a copy, so that the status of one call is not still among the parameters of the
        // next.
        db::Params p = params;
        p.push_back({"nSts", status});
        c.select(QStringLiteral("select sEmployeeID,sum(1) as qty from tCenter_WorkFlow where dtFlowIn>=:dtStart "
                                "and dtFlowIn<:dtEnd and nSts = :nSts") +
                     byWasher + QStringLiteral(" group by sEmployeeID"),
                 p, [&](const QSqlQuery& q) {
                     const QString id = db::Connection::readText(q.value(0));
                     TWasherStatRow* row = nullptr;
                     for (TWasherStatRow& r : rows)
                         if (r.sEmployeeNo == id)
                             row = &r;
                     // A washer without normal work gets a row whose normal stays false and whose
                     // steps stays empty, so readers must test normal before they index steps.
                     if (!row)
                         row = &newRow(id);
                     row->*cell = db::Connection::readInt(q.value(1));
                 });
    };
    marked(2, &TWasherStatRow::rewash);
    marked(3, &TWasherStatRow::damaged);
    return rows;
}

TfrmEmpWorkStat::TfrmEmpWorkStat(QWidget* owner, int functionId, const QString& titleText)
    : TfrmBase(owner, functionId, titleText)
{
    FiltersOnly = true;
    setObjectName(QStringLiteral("frmEmpWorkStat"));
    setWindowTitle(titleText);
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    dtpStart = new QDateEdit(this);
    dtpEnd = new QDateEdit(this);
    for (QDateEdit* d : {dtpStart, dtpEnd}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    lkcbEmployee = new QComboBox(this);
    lkcbEmployee->setObjectName(QStringLiteral("lkcbEmployee"));
    sbQuery = new QPushButton(QStringLiteral("查询"), this);
    top->addWidget(new QLabel(QStringLiteral("质检日期"), this));
    top->addWidget(dtpStart);
    top->addWidget(new QLabel(QStringLiteral("至"), this));
    top->addWidget(dtpEnd);
    top->addWidget(new QLabel(QStringLiteral("洗衣工"), this));
    top->addWidget(lkcbEmployee);
    top->addWidget(sbQuery);
    top->addStretch();
    outer->addLayout(top);
    grdStat = new QTableWidget(this);
    grdStat->setObjectName(QStringLiteral("grdStat"));
    grdStat->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdStat->verticalHeader()->hide();
    ui::ShowByKeys(grdStat);
    outer->addWidget(grdStat, 1);
    auto* bottom = new QHBoxLayout;
    BitBtn15 = new QPushButton(QStringLiteral("导出"), this);
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    bottom->addStretch();
    bottom->addWidget(BitBtn15);
    bottom->addWidget(btnClose);
    outer->addLayout(bottom);
    for (QPushButton* b : {sbQuery, BitBtn15, btnClose})
        b->setAutoDefault(false);

    // Every washer, or one chosen by name and number.
    lkcbEmployee->addItem(QString(), QString());
    // The number is kept as item data because the query filters by it. The blank first item has
    // empty data, which CountWasherWork takes as no filter.
    dmDatabase->adoCnn.select(QStringLiteral("select * from tCenter_Washer"), {}, [&](const QSqlQuery& q) {
        const QString id = db::Connection::readText(q.value(QStringLiteral("sEmployeeID")));
        lkcbEmployee->addItem(
            db::Connection::readText(q.value(QStringLiteral("sEmployeeName"))) + QStringLiteral("  ") + id, id);
    });
    // The current month, its last day counted whole.
    QDateTime first, next;
    const QDate today = QDate::currentDate();
    TdmDatabase::MonthRange(today.year(), today.month(), first, next);
    dtpStart->setDate(first.date());
    dtpEnd->setDate(next.date().addDays(-1));
    BuildColumns();

    connect(sbQuery, &QPushButton::clicked, this, &TfrmEmpWorkStat::sbQueryClick);
    connect(BitBtn15, &QPushButton::clicked, this, &TfrmEmpWorkStat::BitBtn15Click);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    resize(820, 480);
}

// The columns are number, name, one per step, total, re-wash and damaged. With 4 steps that makes
// 9: the steps in 2 to 5, the total in 6, the marked counts in 7 and 8.
void TfrmEmpWorkStat::BuildColumns()
{
    counter::TtCenter_WorkFlowSet steps(dmDatabase->adoCnn);
    // Steps 9 and 10 get no column, yet their normal entries are in the total, so a row's step
    // cells may add up to less than it.
    steps.LoadRecords({QStringLiteral(" where nFlowNo <> 9 and nFlowNo <> 10 order by nFlowNo ")});
    StepColumns.clear();
    QStringList headers{QStringLiteral("工号"), QStringLiteral("姓名")};
    for (int i = 0; i < steps.Count(); ++i) {
        StepColumns.push_back(steps.Record(i).nFlowNo);
        headers << steps.Record(i).sFlowName;
    }
    headers << QStringLiteral("合计") << QStringLiteral("返洗") << QStringLiteral("洗坏");
    grdStat->clear();
    grdStat->setRowCount(0);
    grdStat->setColumnCount(int(headers.size()));
    grdStat->setHorizontalHeaderLabels(headers);
    for (int c = 0; c < headers.size(); ++c)
        grdStat->setColumnWidth(c, 64);
}

void TfrmEmpWorkStat::sbQueryClick()
{
    // Emptied before the query, because a query that throws never reaches the assignment and the
    // previous period's rows must not stay.
    Result.clear();
    grdStat->setRowCount(0);
    ResultOpen = true;
    TdmDatabase& dm = *dmDatabase;
    RunShowingDbError([&] {
        Result = CountWasherWork(dm.adoCnn, StepColumns, dtpStart->date(), dtpEnd->date(),
                                 lkcbEmployee->currentData().toString(),
                                 [&](const QString& id) { return dm.GetWasherName(id); });
    });
    const int n = int(StepColumns.size());
    // Slot i sums grid column 2 + i. With 4 steps, slot 4 holds the total and ends up in column 6.
    std::vector<long long> sums(size_t(n) + 3, 0);
    grdStat->setRowCount(int(Result.size()) + 1);
    const auto put = [&](int row, int col, const QString& text) {
        grdStat->setItem(row, col, new QTableWidgetItem(text));
    };
    for (size_t r = 0; r < Result.size(); ++r) {
        const TWasherStatRow& w = Result[r];
        const int row = int(r);
        put(row, 0, w.sEmployeeNo);
        put(row, 1, w.sEmployeeName);
        // Cells that do not apply stay blank instead of showing 0, here and for the two optional
        // counts below.
        if (w.normal) {
            for (int i = 0; i < n; ++i) {
                put(row, 2 + i, QString::number(w.steps[size_t(i)]));
                sums[size_t(i)] += w.steps[size_t(i)];
            }
            put(row, 2 + n, QString::number(w.total));
            sums[size_t(n)] += w.total;
        }
        if (w.rewash) {
            put(row, 3 + n, QString::number(*w.rewash));
            sums[size_t(n) + 1] += *w.rewash;
        }
        if (w.damaged) {
            put(row, 4 + n, QString::number(*w.damaged));
            sums[size_t(n) + 2] += *w.damaged;
        }
    }
    const int footer = int(Result.size());
    put(footer, 0, QStringLiteral("合计:"));
    for (int i = 0; i < n + 3; ++i)
        put(footer, 2 + i, QString::number(sums[size_t(i)]));
}

void TfrmEmpWorkStat::BitBtn15Click()
{
    if (!ResultOpen)
        return;
    dmDatabase->SaveGridAsXls(QStringLiteral("员工业绩"), *grdStat);
}
