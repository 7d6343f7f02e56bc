#pragma once
// The member card reports: card issue, top-ups, card spending, handheld
// transactions, returns, cleared cards, the daily summary and the spending
// with cards of other shops, each listed with footer sums, printable and
// exportable.

#include "counter/backoffice/uCustomerRpt.h"
#include "counter/core/uBase.h"

class QComboBox;
class QPushButton;
class QTabWidget;
class TReportGrid;
class TReportPage;

class TfrmCustomerRpt : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmCustomerRpt(QWidget* owner = nullptr, int functionId = 0, const QString& titleText = QString());

    QTabWidget* pages = nullptr;
    TReportPage* issue = nullptr;
    TReportPage* topUp = nullptr;
    TReportPage* spending = nullptr;
    TReportGrid* spendingByType = nullptr;
    TReportPage* handheld = nullptr;
    TReportGrid* handheldRows = nullptr;
    TReportPage* returns = nullptr;
    TReportPage* cleared = nullptr;
    TReportPage* daily = nullptr;
    TReportPage* otherShops = nullptr;
    TReportGrid* otherShopRows = nullptr;
    // Operator and card type boxes of the tabs that have them, by tab.
    QComboBox* cbOperator[6] = {};
    QComboBox* cbCardType[6] = {};
    // "打印小票" of the first four tabs.
    QPushButton* btnTicket[4] = {};

public slots:
    void sbQueryClick();       // card issue
    void SpeedButton10Click(); // top-ups
    void SpeedButton9Click();  // spending
    void SpeedButton8Click();  // handheld
    void SpeedButton11Click(); // returns
    void SpeedButton12Click(); // cleared cards
    void SpeedButton13Click(); // daily summary
    void sbShopStatClick();    // other shops
    void DBGridEh8CellClick(int row);
    void BitBtn16Click(); // card issue ticket
    void BitBtn17Click(); // top-up ticket
    void BitBtn18Click(); // spending ticket
    void BitBtn19Click(); // handheld ticket

private:
    // Reads the rest of the tab's lists first (those stopped part way too).
    void printTicket(TCardTicket kind, TReportGrid& list, TReportGrid* side);
    // The period of the last query on the first four tabs, for their tickets.
    TTicketPeriod period_;
};
