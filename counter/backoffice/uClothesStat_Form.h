#pragma once
// The garment statistics window: order and garment lists with footer sums,
// printing and export, and the revenue and member chart pages.

#include "counter/backoffice/uChart.h"
#include "counter/core/uBase.h"

#include <functional>

class QComboBox;
class QDateEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TReportPage;

namespace db {
class Connection;
}

// Runs a query on a connection of its own away from the window's thread,
// with a progress window; a database error is shown and false returned.
bool RunReportQuery(QWidget* parent, const std::function<void(db::Connection&)>& query);

class TfrmClothesStat : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmClothesStat(QWidget* owner = nullptr, int functionId = 0, const QString& titleText = QString());

    QTabWidget* pages = nullptr;
    TReportPage* unpaid = nullptr;
    TReportPage* paidAtPickup = nullptr;
    TReportPage* voids = nullptr;
    TReportPage* reWashes = nullptr;
    TReportPage* refunds = nullptr;
    TReportPage* received = nullptr;
    TReportPage* inShop = nullptr;
    QComboBox* cbUnpaidOperator = nullptr;
    QComboBox* cbPaidOperator = nullptr;
    QComboBox* cbVoidOperator = nullptr;
    QComboBox* cbReWashOperator = nullptr;
    QComboBox* cbRefundOperator = nullptr;
    QPushButton* btnUnpaidTicket = nullptr; // 打印小票
    QComboBox* cbKind = nullptr;            // received: by service, type or name
    QComboBox* cbState = nullptr;           // in shop: state
    QComboBox* cbPlace = nullptr;           // in shop: storage place
    QRadioButton* rbByType = nullptr;

    QDateEdit* dtpRevenueStart = nullptr;
    QDateEdit* dtpRevenueEnd = nullptr;
    QComboBox* cbAccountYear = nullptr;
    TChartView* chartIncome = nullptr;  // 收入组成分布图
    TChartView* chartAdvance = nullptr; // 预收款与营业收入对比图
    TChartView* chartRevenue = nullptr; // 年月度收入变化图
    QDateEdit* dtpCardStart = nullptr;
    QDateEdit* dtpCardEnd = nullptr;
    QComboBox* cbCardYear = nullptr;
    TChartView* chartCardQty = nullptr;  // 卡数量分布图
    TChartView* chartCardAmt = nullptr;  // 卡金额分布图
    TChartView* chartNewCards = nullptr; // 年新客户变化图

public slots:
    void sbQueryClick();       // unpaid
    void SpeedButton7Click();  // paid at pickup
    void SpeedButton8Click();  // voids
    void SpeedButton9Click();  // re-washes
    void SpeedButton10Click(); // refunds
    void BitBtn14Click();      // the unpaid-orders ticket
    void SpeedButton11Click(); // received
    void SpeedButton12Click(); // in shop
    void SpeedButton1Click();  // revenue
    void SpeedButton2Click();  // members
    void cbAccountYearCloseUp();
    void cbCardYearCloseUp();

private:
    QWidget* chartPage(QDateEdit*& start, QDateEdit*& end, QComboBox*& year, const std::vector<TChartView*>& charts,
                       const std::function<void()>& query, const std::function<void()>& yearChosen);
    void saveChart(TChartView* chart);
};
