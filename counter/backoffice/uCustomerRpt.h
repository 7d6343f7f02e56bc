#pragma once
// What the member card reports select, without widgets: the card journal
// by kind of transaction, cleared cards, a daily summary and the spending
// with cards of other shops.

#include "counter/backoffice/uReportGrid.h"

#include <QDate>
#include <QString>

#include <functional>

namespace db {
class Connection;
}

// A report's period (both days whole), operator (empty: every one) and card
// type (-1: every one).
struct TCardFilter {
    QDate start;
    QDate end;
    QString operatorId;
    int cardType = -1;
};

const TReportColumns& CardIssueColumns();
const TReportColumns& TopUpColumns();
const TReportColumns& SpendingColumns();
const TReportColumns& SpendingByTypeColumns();
const TReportColumns& HandheldByOperatorColumns();
const TReportColumns& HandheldColumns();
const TReportColumns& CardReturnColumns();
const TReportColumns& ClearedCardColumns();
const TReportColumns& DailyCardColumns();
const TReportColumns& OtherShopColumns();

// The journals read in pages (by moment, then journal number).
TReportQuery CardIssuePages(const TCardFilter& f);
TReportQuery TopUpPages(const TCardFilter& f);
TReportQuery SpendingPages(const TCardFilter& f);
// The operator matches the row's operator number or the text shown for the
// operator (operatorText), as handhelds may record either.
TReportQuery HandheldPages(const TCardFilter& f, const QString& operatorText);
TReportQuery CardReturnPages(const TCardFilter& f);
TReportQuery ClearedCardPages(const TCardFilter& f);
// By card, then moment and journal number.
TReportQuery OtherShopRowPages(const QDate& start, const QDate& end, const QString& homeShop);

TReportRows QuerySpendingByType(db::Connection& c, const TCardFilter& f);
// The operator matches the row's operator number or the text shown for the
// operator (operatorText), as handhelds may record either.
TReportRows QueryHandheldByOperator(db::Connection& c, const TCardFilter& f, const QString& operatorText);
// One row per day with card business; the balance of all cards on every row.
TReportRows QueryDailyCards(db::Connection& c, const QDate& start, const QDate& end);
// Spending here with cards of other home shops, per home shop (the rows of
// one of them: OtherShopRowPages).
TReportRows QueryOtherShops(db::Connection& c, const QDate& start, const QDate& end, const QString& thisShop);

// The tickets of the first four tabs on the receipt printer. The period of
// the last query on any of those tabs is printed at the end when set.
struct TReceiptSettings;
struct TTicketPeriod {
    QString start, end; // "开始日期 yyMMdd hh:mm", "截止日期 yyMMdd hh:mm"
};
TTicketPeriod TicketPeriodOf(const QDate& start, const QDate& end);
enum class TCardTicket { Issue, TopUp, Spending, Handheld };
// rows: the tab's list; side: the per-card-type rows (spending) or the
// transactions (handheld). wait receives the pause between jobs in
// milliseconds (empty: the window keeps working). The printer's refusal,
// else empty.
QString PrintCardTicket(const TReceiptSettings& s, TCardTicket kind, const TReportRows& rows, const TReportRows& side,
                        const TTicketPeriod& period, const std::function<void(int ms)>& wait = {});
