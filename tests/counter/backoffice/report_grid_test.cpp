// The report grid in a window of the counter's screen (1366 wide): a long
// footer of sums beside the progress bar and "停止" never widens its window
// past the screen, where "停止" could no longer be reached.

#include "counter/backoffice/uReportGrid.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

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

} // namespace
