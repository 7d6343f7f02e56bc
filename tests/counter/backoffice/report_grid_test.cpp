// The report grid in a window of the counter's screen (1366 wide): a long
// footer of sums beside the progress bar and "停止" never widens its window
// past the screen, where "停止" could no longer be reached. Counting a long
// list for its progress bar never holds "停止" nor the closing of the window.

#include "counter/backoffice/uReportGrid.h"
#include "counter/backoffice/uSal_ClothesQuery.h"
#include "platform/db/Connection.h"
#include "tests/support/EventsUntil.h"
#include "tests/support/ModalRobot.h"
#include "tests/support/ShopDb.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

TEST(ReportGrid, ALongFooterBesideTheProgressBarFitsTheScreen)
{
    using Fmt = TReportColumn::Fmt;
    TReportColumns columns;
    for (const char* heading : {"衣物数量", "保管费", "附加服务费", "总金额", "现金支付", "银行卡", "卡支付", "券支付",
                                "折让金额", "找零折让", "优惠金额", "欠款金额", "退赔金额"})
        columns.push_back({QString::fromUtf8(heading), QString::fromUtf8(heading), Fmt::Money, true});
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* grid = new TReportGrid(columns, QStringLiteral("总计："));
    layout->addWidget(grid);
    TReportRows rows(1);
    for (const TReportColumn& c : columns)
        rows[0].insert(c.field, 99999999.99);
    grid->setRows(rows);
    grid->progress->show();
    grid->btnStop->show();
    window.show();
    ASSERT_GT(grid->footer->fontMetrics().horizontalAdvance(grid->footer->text()), 1366)
        << "the footer is not long enough to show the fault";
    EXPECT_LE(window.minimumSizeHint().width(), 1000);
    window.resize(1000, 600);
    EXPECT_LE(window.width(), 1000);
    EXPECT_LE(grid->btnStop->geometry().right(), grid->width());
}

// A count of the list that does not end until the test lets it (a count of
// millions of garments takes seconds).
struct HeldCount {
    std::shared_ptr<std::atomic<bool>> release = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> started = std::make_shared<std::atomic<bool>>(false);
    TReportGrid::RowCounter counter()
    {
        return [release = release, ended = ended, started = started](db::Connection& c, const TReportQuery& q) {
            *started = true;
            while (!*release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const int n = CountReportRows(c, q);
            *ended = true;
            return n;
        };
    }
    ~HeldCount()
    {
        *release = true;
        // The count owns what it uses; it is let end before the shop goes.
        QElapsedTimer t;
        t.start();
        while (*started && !*ended && t.elapsed() < 10000)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
};

class ReportGridCount : public testsupport::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (int i = 1; i <= 6; ++i) {
            const QString doc = QStringLiteral("D%1").arg(i);
            db().exec(QStringLiteral("insert into tSal_RecMast(sDocNo, dtYmd, nIsClose) values(:d, :t, 0)"),
                      {{":d", doc}, {":t", QDateTime(QDate(2026, 5, i), QTime(9, 0))}});
            db().exec(QStringLiteral("insert into tSal_RecDetl(sDocNo, sSeqNo) values(:d, :s)"),
                      {{":d", doc}, {":s", doc + QStringLiteral("-1")}});
            db().exec(QStringLiteral("insert into tSal_Clothes(sDocNo, sSeqNo, nTakeFlag) values(:d, :s, 0)"),
                      {{":d", doc}, {":s", doc + QStringLiteral("-1")}});
        }
    }
};

TEST_P(ReportGridCount, StopAndCloseNeverWaitForTheCount)
{
    HeldCount count;
    auto grid = std::make_unique<TReportGrid>(ClothesQueryColumns(), QString());
    grid->FirstPage = 1;
    grid->Page = 1;
    grid->CountRows = count.counter();
    bool ended = false;
    QObject::connect(grid.get(), &TReportGrid::filled, [&](const QString&) { ended = true; });
    grid->start(ClothesQueryPages(TClothesSearch{}, db().dialect()), shop().settings());
    ASSERT_TRUE(testsupport::eventsUntil([&] { return *count.started && grid->rowCount() >= 1; }));
    grid->btnStop->click();
    EXPECT_TRUE(testsupport::eventsUntil([&] { return ended; })) << "停止 waited for the count";
    EXPECT_FALSE(grid->filling());

    // A new query, and the window closes while its count runs.
    HeldCount again;
    grid->CountRows = again.counter();
    grid->start(ClothesQueryPages(TClothesSearch{}, db().dialect()), shop().settings());
    ASSERT_TRUE(testsupport::eventsUntil([&] { return bool(*again.started); }));
    std::atomic<bool> closed{false};
    std::thread closing([&] {
        // Closing must not wait for the count: it is let go only afterwards.
        for (int i = 0; i < 400 && !closed; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        *again.release = true;
    });
    grid.reset();
    const bool countEndedFirst = *again.ended;
    closed = true;
    closing.join();
    EXPECT_FALSE(countEndedFirst) << "closing the window waited for the count";
}

// While a long list fills, its "停止" is one Tab from the list and Enter on
// it stops the filling; the rows read stay and the footer says it stopped.
TEST_P(ReportGridCount, StopIsOneTabFromTheFillingList)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* grid = new TReportGrid(ClothesQueryColumns(), QString());
    layout->addWidget(grid);
    grid->FirstPage = 1;
    grid->Page = 1;
    testsupport::showActive(window);
    // The keys as the first page shows: the reader is at most two pages ahead.
    bool filling = false;
    QWidget* afterTab = nullptr;
    QMetaObject::Connection firstPage;
    firstPage = QObject::connect(grid->grid->model(), &QAbstractItemModel::rowsInserted, [&] {
        QObject::disconnect(firstPage);
        filling = grid->filling();
        grid->grid->setFocus(Qt::TabFocusReason);
        testsupport::keyAtFocus(Qt::Key_Tab);
        afterTab = QApplication::focusWidget();
        testsupport::keyAtFocus(Qt::Key_Return);
    });
    grid->start(ClothesQueryPages(TClothesSearch{}, db().dialect()), shop().settings());
    ASSERT_TRUE(testsupport::eventsUntil([&] { return !grid->filling(); }));
    ASSERT_TRUE(filling);
    EXPECT_EQ(afterTab, grid->btnStop);
    EXPECT_LT(grid->rowCount(), 6u);
    EXPECT_TRUE(grid->footer->text().startsWith(QStringLiteral("已停止，已读 %1 行合计：").arg(grid->rowCount())))
        << grid->footer->text().toStdString();
}

} // namespace

RUN_ON_BOTH_ENGINES(ReportGridCount);
