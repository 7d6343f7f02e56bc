#pragma once
// What the garment statistics compute, without widgets: the lists of the
// order and garment tabs and the monthly chart data of a year.

#include "counter/backoffice/uReportGrid.h"
#include "platform/types/Currency.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

namespace db {
class Connection;
}

// A query's period, both days whole; an empty operator means every operator.
struct TStatFilter {
    QDate start;
    QDate end;
    QString operatorId;
};

// The columns of the lists, as the grids, pages and spreadsheets show them.
const TReportColumns& UnpaidColumns();
const TReportColumns& PaidAtPickupColumns();
const TReportColumns& ReceivedColumns();
const TReportColumns& InShopColumns();
// Voids, re-washed garments and refunds: the grid's columns and, where the
// printed page differs, the page's.
const TReportColumns& VoidColumns();
const TReportColumns& VoidPrintColumns();
const TReportColumns& ReWashColumns();
const TReportColumns& ReWashPrintColumns();
const TReportColumns& RefundColumns();
const TReportColumns& RefundPrintColumns();

// Unpaid orders received in the period, void ones left out.
TReportRows QueryUnpaidOrders(db::Connection& c, const TStatFilter& f);
TReportQuery UnpaidOrderPages(const TStatFilter& f);
// Orders paid at pickup, by their pickup date.
TReportRows QueryPaidAtPickup(db::Connection& c, const TStatFilter& f);
TReportQuery PaidAtPickupPages(const TStatFilter& f);

// Voids by their void date, with the names of the cashier and the approver.
TReportRows QueryVoids(db::Connection& c, const TStatFilter& f);
TReportQuery VoidPages(const TStatFilter& f);
// One row per garment of each re-wash document in the period.
TReportRows QueryReWashes(db::Connection& c, const TStatFilter& f);
TReportQuery ReWashPages(const TStatFilter& f);
// Refunds by their date, with the names of the cashier and the approver.
TReportRows QueryRefunds(db::Connection& c, const TStatFilter& f);
TReportQuery RefundPages(const TStatFilter& f);

// The unpaid-orders ticket on the receipt printer: one line per order and
// the sum of their amounts. The printer's refusal, else empty.
struct TReceiptSettings;
QString PrintUnpaidTicket(const TReceiptSettings& s, const TReportRows& rows);

// The two pies of the revenue page over a period's takings: the income by
// means of payment, and the prepaid money against the business income.
struct TRevenuePies {
    QStringList incomeNames;
    std::vector<double> income;
    QStringList advanceNames;
    std::vector<double> advance;
};
namespace counter {
struct TtSal_RecordRec;
}
TRevenuePies RevenuePiesOf(const counter::TtSal_RecordRec& r);
// The takings of every POS and operator from start to the end of the end day.
TRevenuePies LoadRevenuePies(db::Connection& c, const QDate& start, const QDate& end);

enum class TReceivedKind { ByService, ByType, ByName };
// Garments received in the period grouped by kind, with each group's share
// of the pieces and of the amount in percent (0 when the period is empty).
TReportRows QueryReceived(db::Connection& c, const TStatFilter& f, TReceivedKind kind);
// Its statement and bound values, without the shares.
db::Where ReceivedStatement(const TStatFilter& f, TReceivedKind kind);

// The garments in the shop: not taken, of orders not void.
enum class TInShopState { All, NotSent, Sent, Hung };
TReportRows QueryInShop(db::Connection& c, TInShopState state, const QString& place, bool byType);

struct TtYearStatRec {
    QString sMonth; // "yyyy-MM"
    Currency cAmt;
};

// Revenue per month of a year: payments of orders not void, by the order's
// payment date, and the handheld amounts of the month.
class TtYearStat {
public:
    explicit TtYearStat(db::Connection& c) : c_(c) {}
    void ClearRecords() { records.clear(); }
    // The record of that month made current; -1 when absent.
    int IndexOfMonth(const QString& month);
    void LoadYear(int year);

    std::vector<TtYearStatRec> records;
    int current = -1;

private:
    db::Connection& c_;
};

struct TtCardYearStatRec {
    QString sName; // month "yyyy-MM" or card type name
    int nQty = 0;
    Currency cAmt;
};

// Valid cards per card type of a period and new cards per month of a year.
class TtCardYearStat {
public:
    explicit TtCardYearStat(db::Connection& c) : c_(c) {}
    void ClearRecords()
    {
        months.clear();
        types.clear();
    }
    int IndexOfMonth(const QString& month);
    void LoadTypeStat(const QDateTime& start, const QDateTime& end);
    void LoadYear(int year);

    std::vector<TtCardYearStatRec> months;
    std::vector<TtCardYearStatRec> types;
    int current = -1;

private:
    db::Connection& c_;
};
