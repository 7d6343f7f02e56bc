#pragma once
// What the member card reports select, without widgets: the card journal
// by kind of transaction, cleared cards, a daily summary and the spending
// with cards of other shops.

#include "counter/backoffice/uReportGrid.h"

#include <QDate>
#include <QString>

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

TReportRows QueryCardIssue(db::Connection& c, const TCardFilter& f);
TReportRows QueryTopUps(db::Connection& c, const TCardFilter& f);
TReportRows QuerySpending(db::Connection& c, const TCardFilter& f);
TReportRows QuerySpendingByType(db::Connection& c, const TCardFilter& f);
// The operator matches the row's operator number or the text shown for the
// operator (operatorText), as handhelds may record either.
TReportRows QueryHandheldByOperator(db::Connection& c, const TCardFilter& f, const QString& operatorText);
TReportRows QueryHandheld(db::Connection& c, const TCardFilter& f, const QString& operatorText);
TReportRows QueryCardReturns(db::Connection& c, const TCardFilter& f);
TReportRows QueryClearedCards(db::Connection& c, const TCardFilter& f);
// One row per day with card business; the balance of all cards on every row.
TReportRows QueryDailyCards(db::Connection& c, const QDate& start, const QDate& end);
// Spending here with cards of other home shops, per home shop, and the rows
// of one of them.
TReportRows QueryOtherShops(db::Connection& c, const QDate& start, const QDate& end, const QString& thisShop);
TReportRows QueryOtherShopRows(db::Connection& c, const QDate& start, const QDate& end, const QString& homeShop);
