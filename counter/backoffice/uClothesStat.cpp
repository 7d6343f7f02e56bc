/*
 * Builds and runs the shop's statistics: order, void, refund and re-wash lists, grouped counts of
 * garments, revenue pies and monthly chart data. For the lists, a function ending in Pages makes a
 * TReportQuery with statement, bound values, sort keys and columns, and its Query counterpart runs
 * it and returns rows keyed by field name. The grouped counts assemble their statement from a
 * fixed name column and table part, and group and sort by that name. Chosen values such as the
 * cashier or place are bound as parameters, while table and column names come from literals here.
 * The year loaders first lay out twelve months and then fill in what the database returns.
 */
#include "counter/backoffice/uClothesStat.h"

#include "counter/core/uDatabase.h"
#include "counter/core/uDatabaseHelpers.h"
#include "counter/print/uReceiptInputs.h"
#include "counter/print/uReportTicket.h"
#include "counter/tables/uSystSal_Record.h"
#include "platform/db/Connection.h"

#include <QSqlQuery>

namespace {

using Fmt = TReportColumn::Fmt;

// Headings are Chinese and need UTF-8; field names are plain ASCII. The field must match a column
// name or alias of the statement, because the rows are looked up by it. The flag sum marks columns
// that get a total.
TReportColumn col(const char* heading, const char* field, Fmt fmt = Fmt::Text, bool sum = false, double w = 25)
{
    return {QString::fromUtf8(heading), QString::fromLatin1(field), fmt, sum, w};
}

db::Where withOperator(db::Where w, const QString& column, const TStatFilter& f)
{
    // An empty id means every cashier, so no condition is added. The text starts with " and ", so
    // the statement passed in must already have its where clause. The column is pasted in as it
    // stands and has to carry the table alias where the statement joins several tables.
    if (!f.operatorId.isEmpty()) {
        w.text += QStringLiteral(" and ") + column + QStringLiteral(" = :sOperator");
        w.params.push_back({QStringLiteral(":sOperator"), f.operatorId});
    }
    return w;
}

TReportQuery orders(const QString& base, const QString& dateColumn, const TStatFilter& f, const TReportColumns& cols)
{
    // The order of these steps matters for the text: the base with its where clause, then the day
    // range, then the cashier. Sorting is left out of the statement and given as keys instead; the
    // document number alone is enough to tell the orders apart.
    db::Where w(base);
    AppendDayRange(w, dateColumn, f.start, f.end);
    w = withOperator(w, QStringLiteral("sRecvEmployee"), f);
    TReportQuery q;
    q.select = w.text;
    q.params = w.params;
    q.keys = {{QStringLiteral("sDocNo"), QStringLiteral("sDocNo")}};
    q.columns = cols;
    return q;
}

} // namespace

const TReportColumns& UnpaidColumns()
{
    // Built on the first call and then shared, so callers get a reference that stays valid for the
    // whole run. The other column lists here work the same way.
    static const TReportColumns c = {
        col("单号", "sDocNo", Fmt::Text, false, 28),          col("衣物数量", "nClothesQty", Fmt::Int, true, 20),
        col("交易金额", "cTotalAmt", Fmt::Money, true, 24),   col("收衣时间", "dtYmd", Fmt::DateTime, false, 34),
        col("收银员", "sRecvEmployee", Fmt::Text, false, 22), col("收银点", "nPos", Fmt::Int, false, 16),
        col("挂衣号", "rHookNo", Fmt::Text, false, 18)};
    return c;
}

const TReportColumns& PaidAtPickupColumns()
{
    static const TReportColumns c = [] {
        TReportColumns r = UnpaidColumns();
        // Index 3 is the receiving time in UnpaidColumns. If columns are added or moved there,
        // this index has to follow, or another column would be replaced.
        r[3] = col("取衣时间", "dtRecvDate", Fmt::DateTime, false, 34);
        return r;
    }();
    return c;
}

const TReportColumns& ReceivedColumns()
{
    // The two rate fields do not come from the database; QueryReceived adds them to each row after
    // the totals are known.
    static const TReportColumns c = {col("名称", "sName", Fmt::Text, false, 50),
                                     col("件数", "fQty", Fmt::Int, true, 25), col("金额", "fAmt", Fmt::Money, true, 30),
                                     col("件数比率%", "fQtyRate", Fmt::Percent, false, 30),
                                     col("金额比率%", "fAmtRate", Fmt::Percent, false, 30)};
    return c;
}

const TReportColumns& InShopColumns()
{
    static const TReportColumns c = {col("名称", "ColName", Fmt::Text, false, 60),
                                     col("数量", "qty", Fmt::Int, true, 30)};
    return c;
}

const TReportColumns& VoidColumns()
{
    static const TReportColumns c = {
        col("单号", "sSalNo", Fmt::Text, false, 26),         col("撤单日期", "dtCancelDate", Fmt::DateTime, false, 32),
        col("撤单金额", "cAmt", Fmt::Money, true, 22),       col("原因", "sRemarks", Fmt::Text, false, 40),
        col("收银点", "nPosNo", Fmt::Int, false, 14),        col("收银员", "sEmployeeName", Fmt::Text, false, 20),
        col("批准人", "sPermiterName", Fmt::Text, false, 20)};
    return c;
}

const TReportColumns& VoidPrintColumns()
{
    // The printed page shows the ids of cashier and approver where the list shows their names.
    // Both read the same rows: VoidPages selects the names through its joins and asks for the two
    // id fields as extra.
    static const TReportColumns c = {col("单号", "sSalNo", Fmt::Text, false, 26),
                                     col("交易金额", "cAmt", Fmt::Money, true, 22),
                                     col("撤单日期", "dtCancelDate", Fmt::DateTime, false, 32),
                                     col("收银员", "sEmployeeID", Fmt::Text, false, 18),
                                     col("收银点", "nPosNo", Fmt::Int, false, 14),
                                     col("批准人", "sPermiter", Fmt::Text, false, 18),
                                     col("原因", "sRemarks", Fmt::Text, false, 50)};
    return c;
}

const TReportColumns& ReWashColumns()
{
    static const TReportColumns c = {
        col("交易单号", "sDocNo", Fmt::Text, false, 24),       col("衣物编号", "sSeqNo", Fmt::Text, false, 26),
        col("衣物名称", "sClothesName", Fmt::Text, false, 22), col("单位", "sUnitName", Fmt::Text, false, 10),
        col("数量", "nClothesQty", Fmt::Int, true, 10),        col("单价", "cTruePrice", Fmt::Money, true, 16),
        col("服务", "sServiceName", Fmt::Text, false, 16),     col("颜色", "sColorName", Fmt::Text, false, 14),
        col("品牌", "sBrandName", Fmt::Text, false, 16),       col("返洗日期", "dtDate", Fmt::DateTime, false, 30),
        col("洗衣店号", "sWashShopNo", Fmt::Text, false, 16)};
    return c;
}

const TReportColumns& ReWashPrintColumns()
{
    // Differs from the list on screen: the unit is dropped, quantity and price move behind the
    // brand, and the re-wash date is printed without its time to fit a narrower column.
    static const TReportColumns c = {
        col("交易单号", "sDocNo", Fmt::Text, false, 24),       col("衣物编号", "sSeqNo", Fmt::Text, false, 26),
        col("衣物名称", "sClothesName", Fmt::Text, false, 22), col("服务", "sServiceName", Fmt::Text, false, 16),
        col("颜色", "sColorName", Fmt::Text, false, 14),       col("品牌", "sBrandName", Fmt::Text, false, 16),
        col("数量", "nClothesQty", Fmt::Int, true, 10),        col("单价", "cTruePrice", Fmt::Money, true, 16),
        col("返洗日期", "dtDate", Fmt::Date, false, 22),       col("洗衣店号", "sWashShopNo", Fmt::Text, false, 16)};
    return c;
}

const TReportColumns& RefundColumns()
{
    static const TReportColumns c = {
        col("单号", "sSalNo", Fmt::Text, false, 24),          col("退赔日期", "dtYmd", Fmt::DateTime, false, 32),
        col("退赔现金", "cCash", Fmt::Money, true, 20),       col("退赔券", "cTicket", Fmt::Money, true, 20),
        col("原因", "sRemarks", Fmt::Text, false, 36),        col("收银点", "nPosNo", Fmt::Int, false, 14),
        col("收银员", "sEmployeeName", Fmt::Text, false, 20), col("批准人", "sPermiterName", Fmt::Text, false, 20)};
    return c;
}

const TReportColumns& RefundPrintColumns()
{
    // As with the voids, ids stand in for names here, and the reason moves to the last and widest
    // column. RefundPages supplies the ids as extra fields.
    static const TReportColumns c = {
        col("单号", "sSalNo", Fmt::Text, false, 24),        col("退赔日期", "dtYmd", Fmt::DateTime, false, 32),
        col("退赔现金", "cCash", Fmt::Money, true, 20),     col("退赔券", "cTicket", Fmt::Money, true, 20),
        col("收银员", "sEmployeeID", Fmt::Text, false, 18), col("收银点", "nPosNo", Fmt::Int, false, 14),
        col("批准人", "sPermiter", Fmt::Text, false, 18),   col("原因", "sRemarks", Fmt::Text, false, 40)};
    return c;
}

// Only the fields the lists show are read: each further column of the order
// header costs a conversion on every row. The hook number has no column in
// the header and stays empty.
TReportQuery UnpaidOrderPages(const TStatFilter& f)
{
    return orders(QStringLiteral("select sDocNo, nClothesQty, cTotalAmt, dtYmd, sRecvEmployee, nPos from tSal_RecMast "
                                 "where nIsClose <> -1 and nPayFlag = 0"),
                  QStringLiteral("dtYmd"), f, UnpaidColumns());
}

TReportQuery PaidAtPickupPages(const TStatFilter& f)
{
    // The day range works on the pickup date here, not on the date the order was taken in. An
    // order received in March and collected in April is therefore listed under April, which is
    // also why the column list swaps the date field.
    return orders(QStringLiteral("select sDocNo, nClothesQty, cTotalAmt, dtRecvDate, sRecvEmployee, nPos "
                                 "from tSal_RecMast where nIsClose <> -1 and nPayFlag = 1 and nPayTime = 1"),
                  QStringLiteral("dtRecvDate"), f, PaidAtPickupColumns());
}

TReportRows QueryUnpaidOrders(db::Connection& c, const TStatFilter& f)
{
    return SelectReportTable(c, UnpaidOrderPages(f)).toMaps();
}

TReportRows QueryPaidAtPickup(db::Connection& c, const TStatFilter& f)
{
    return SelectReportTable(c, PaidAtPickupPages(f)).toMaps();
}

namespace {

// A document table with the names of its cashier and approver, by its own
// date column then its own key; the numbers stay in the rows for the printed
// page.
TReportQuery afterSales(const char* table, const char* dateColumn, const char* keyColumn, const TStatFilter& f,
                        const TReportColumns& cols)
{
    // Left joins keep a document whose cashier or approver is not found among the operators; its
    // name is then empty. The operator table is joined twice, so the approver's name needs its own
    // alias. "where 1 = 1" gives the conditions added below something to attach to with "and".
    db::Where w(QStringLiteral("select a.*, e.sEmployeeName, p.sEmployeeName as sPermiterName from ") +
                QString::fromLatin1(table) +
                QStringLiteral(" a left join tSys_Operator e on a.sEmployeeID = e.sEmployeeID "
                               "left join tSys_Operator p on a.sPermiter = p.sEmployeeID where 1 = 1"));
    const QString date = QStringLiteral("a.") + QString::fromLatin1(dateColumn);
    AppendDayRange(w, date, f.start, f.end);
    w = withOperator(w, QStringLiteral("a.sEmployeeID"), f);
    TReportQuery q;
    q.select = w.text;
    q.params = w.params;
    // Several documents can share a date, so the document's own key follows to give a fixed order.
    // Each pair holds the expression used in SQL and the name of the same value in the result.
    q.keys = {{date, QString::fromLatin1(dateColumn)},
              {QStringLiteral("a.") + QString::fromLatin1(keyColumn), QString::fromLatin1(keyColumn)}};
    q.columns = cols;
    // These ids are not in the on-screen column lists. Without naming them here, the printed
    // lists, which show ids, would have no declared source for them.
    q.extra = {QStringLiteral("sEmployeeID"), QStringLiteral("sPermiter")};
    return q;
}

} // namespace

TReportQuery VoidPages(const TStatFilter& f)
{
    return afterSales("tSal_CancelMast", "dtCancelDate", "nIndexNo", f, VoidColumns());
}

TReportQuery RefundPages(const TStatFilter& f) { return afterSales("tSal_RefundMast", "dtYmd", "sDocNo", f, RefundColumns()); }

TReportQuery ReWashPages(const TStatFilter& f)
{
    // Each garment row of a re-wash document ties the garment to its own
    // re-wash, so an order re-washed twice lists each garment with the date
    // of the re-wash that took it.
    db::Where w(QStringLiteral(
        "select c.sDocNo, c.sSeqNo, c.sClothesName, s2.sServiceName, c.sColorName, c.sBrandName, s.sStkName, "
        "c.nHookNo, d.sUnitName, d.nClothesQty, d.cTruePrice, rm.dtDate, c.sWashShopNo, rm.sDocNo as sReWashNo "
        "from tSal_ReWashMast rm "
        "inner join tSal_ReWashDetl rd on rd.sDocNo = rm.sDocNo "
        "inner join tSal_Clothes c on c.sDocNo = rm.sSalNo and c.sSeqNo = rd.sSeqNo "
        "left join tBas_Store s on c.sStkNo = s.sStkNo "
        "left join tSal_RecDetl d on d.sDocNo = c.sDocNo and d.sSeqNo = c.sSeqNo "
        "left join tBas_Service s2 on d.sServiceNo = s2.sServiceNo "
        "where d.nFreeFlag > 0"));
    // The condition on d.nFreeFlag also drops garments without an order line, even though that
    // table is left joined, because a null flag never passes the comparison. Store and service
    // remain optional: a garment without them is still listed, with those fields empty.
    AppendDayRange(w, QStringLiteral("rm.dtDate"), f.start, f.end);
    w = withOperator(w, QStringLiteral("rm.sEmployeeID"), f);
    TReportQuery q;
    q.select = w.text;
    q.params = w.params;
    // A re-wash document and its garment row are one row of the list.
    q.keys = {{QStringLiteral("rm.dtDate"), QStringLiteral("dtDate")},
              {QStringLiteral("rm.sDocNo"), QStringLiteral("sReWashNo")},
              {QStringLiteral("rd.sSeqNo"), QStringLiteral("sSeqNo")}};
    q.columns = ReWashColumns();
    return q;
}

TReportRows QueryVoids(db::Connection& c, const TStatFilter& f) { return SelectReportTable(c, VoidPages(f)).toMaps(); }

TReportRows QueryRefunds(db::Connection& c, const TStatFilter& f)
{
    return SelectReportTable(c, RefundPages(f)).toMaps();
}

TReportRows QueryReWashes(db::Connection& c, const TStatFilter& f)
{
    return SelectReportTable(c, ReWashPages(f)).toMaps();
}

QString PrintUnpaidTicket(const TReceiptSettings& s, const TReportRows& rows)
{
    TReportTicket ticket(s, QStringLiteral("unpaid"));
    ticket.Head(QStringLiteral("未付款查询"), s.OperatorName);
    ticket.Rule();
    // The heading is spaced by hand to the widths used in the rows below: 10 for the number, 6 for
    // the quantity, 8 for the amount, a blank, and 10 for the cashier. A change to one needs the
    // other.
    ticket.Line(QStringLiteral(" 单号    件数   金额   收银员 "));
    // 80 orders a job; the orders of a later job start at line 1.
    ticket.BeginBlocks(80, 0, 1);
    for (const QVariantMap& r : rows)
        ticket.Row(FitText(r.value(QStringLiteral("sDocNo")).toString(), 10) +
                   FitText(r.value(QStringLiteral("nClothesQty")).toString(), 6) +
                   FitText(QString::number(r.value(QStringLiteral("cTotalAmt")).toDouble(), 'f', 2), 8) + u' ' +
                   FitText(r.value(QStringLiteral("sRecvEmployee")).toString(), 10));
    ticket.EndBlocks();
    ticket.Rule();
    // The total is summed over the rows passed in, so it covers exactly the orders printed above
    // and not a new query.
    ticket.Line(QStringLiteral("合计金额:") + QString::number(SumOf(rows, QStringLiteral("cTotalAmt")), 'f', 2));
    return ticket.Finish();
}

TRevenuePies RevenuePiesOf(const counter::TtSal_RecordRec& r)
{
    TRevenuePies p;
    p.incomeNames = {QStringLiteral("现金"), QStringLiteral("银行卡"), QStringLiteral("券"), QStringLiteral("卡")};
    // The pies are drawn from doubles.
    p.income = {(r.cSaleCash + r.cSaleCash1).toDouble(), (r.cSaleCredit + r.cSaleCredit1).toDouble(),
                (r.cSaleTicket + r.cSaleTicket1).toDouble(), (r.cSaleCard + r.cSaleCard1).toDouble()};
    p.advanceNames = {QStringLiteral("预收款"), QStringLiteral("营业收入")};
    // The first slice is money paid in on cards, including the cCardReturn field, and the second
    // is revenue from sales. The second also takes in the cPda amounts, which the income pie
    // leaves out, so the two pies need not have the same total.
    p.advance = {(r.cCardInput + r.cPdaCardInput + r.cCardReturn).toDouble(),
                 (r.cSaleCash + r.cSaleCard + r.cSaleTicket + r.cSaleCash1 + r.cSaleCard1 + r.cSaleTicket1 + r.cPdaCash +
                  r.cPdaCard + r.cSaleCredit + r.cSaleCredit1)
                     .toDouble()};
    return p;
}

TRevenuePies LoadRevenuePies(db::Connection& c, const QDate& start, const QDate& end)
{
    counter::TtSal_Record records(c);
    records.ClearRecords();
    // The end passed is midnight after the last day, so that the whole last day falls inside the
    // period. For 1 to 31 March it is 1 April 00:00. The pies are computed into plain values
    // before the local records go out of scope.
    records.ComputeShift(-1, QString(), QDateTime(start, QTime(0, 0)), QDateTime(end.addDays(1), QTime(0, 0)), 0);
    return RevenuePiesOf(*records.CurrentRecord);
}

db::Where ReceivedStatement(const TStatFilter& f, TReceivedKind kind)
{
    QString name, from;
    // Each case supplies the column to group by and the tables that provide it. The aliases d for
    // the order line and m for the order header must exist in every case, because the common part
    // below uses them.
    switch (kind) {
    case TReceivedKind::ByService:
        name = QStringLiteral("s.sServiceName");
        from = QStringLiteral("tSal_RecDetl d inner join tSal_RecMast m on m.sDocNo = d.sDocNo "
                              "left join tBas_Service s on d.sServiceNo = s.sServiceNo");
        break;
    case TReceivedKind::ByType:
        name = QStringLiteral("t.sTypeName");
        from = QStringLiteral("tSal_RecDetl d inner join tSal_RecMast m on m.sDocNo = d.sDocNo "
                              "left join tBas_Clothes c on d.sClothesNo = c.sClothesNo "
                              "left join tBas_ClothesType t on c.sClothesType = t.sTypeNo");
        break;
    case TReceivedKind::ByName:
        name = QStringLiteral("d.sClothesName");
        from = QStringLiteral("tSal_RecDetl d inner join tSal_RecMast m on m.sDocNo = d.sDocNo");
        break;
    }
    // Lines of orders with nIsClose -1 are left out. Where the name comes from a left join, lines
    // without a match are kept and gathered in one row with an empty name. Of the filter only the
    // day range is used.
    db::Where w(QStringLiteral("select ") + name +
                QStringLiteral(" as sName, sum(d.nClothesQty) as fQty, "
                               "sum(d.cTruePrice) as fAmt from ") +
                from + QStringLiteral(" where m.nIsClose <> -1"));
    AppendDayRange(w, QStringLiteral("m.dtYmd"), f.start, f.end);
    // Grouping is by the name and not by its number, so two services or types with the same name
    // appear as a single row. This text has to come after the day range, since a where condition
    // cannot follow the grouping.
    w.text += QStringLiteral(" group by ") + name + QStringLiteral(" order by ") + name;
    return w;
}

TReportRows QueryReceived(db::Connection& c, const TStatFilter& f, TReceivedKind kind)
{
    const db::Where w = ReceivedStatement(f, kind);
    TReportRows rows = SelectReportRows(c, w.text, w.params, ReceivedColumns());
    // The shares need the totals of the whole result, so they are worked out in a second pass.
    // With 12 pieces in total, a row of 3 gets 25. A total of zero gives a share of 0 instead of a
    // division by zero.
    const double qty = SumOf(rows, QStringLiteral("fQty"));
    const double amt = SumOf(rows, QStringLiteral("fAmt"));
    for (QVariantMap& r : rows) {
        r[QStringLiteral("fQtyRate")] = qty == 0 ? 0.0 : r.value(QStringLiteral("fQty")).toDouble() / qty * 100;
        r[QStringLiteral("fAmtRate")] = amt == 0 ? 0.0 : r.value(QStringLiteral("fAmt")).toDouble() / amt * 100;
    }
    return rows;
}

TReportRows QueryInShop(db::Connection& c, TInShopState state, const QString& place, bool byType)
{
    // Starts from garments not yet taken away whose order does not have nIsClose -1; the state
    // then narrows this down. The text begins with " where" because it is placed behind the table
    // part chosen further down.
    db::Where w(QStringLiteral(" where d.nTakeFlag = 0 and m.nIsClose <> -1"));
    QString placeColumn = QStringLiteral("d.sStkNo");
    switch (state) {
    case TInShopState::All: break;
    case TInShopState::NotSent: w.text += QStringLiteral(" and d.nSendFlag = 0"); break;
    case TInShopState::Sent:
        // A garment counts as sent only until it is hung, so one with both flags set is found
        // under Hung and not here. For sent garments the place means the washing shop; for the
        // other states it is the store the garment belongs to.
        w.text += QStringLiteral(" and d.nSendFlag = 1 and d.nHangFlag = 0");
        placeColumn = QStringLiteral("d.sWashShopNo");
        break;
    case TInShopState::Hung: w.text += QStringLiteral(" and d.nHangFlag = 1"); break;
    }
    if (!place.isEmpty()) {
        w.text += QStringLiteral(" and ") + placeColumn + QStringLiteral(" = :sPlace");
        w.params.push_back({QStringLiteral(":sPlace"), place});
    }
    // By type, the garment's type is looked up with a left join, so garments of an unknown type
    // still count, under an empty name. Each garment row counts as one, whatever the quantity on
    // its order line.
    const QString name = byType ? QStringLiteral("t.sTypeName") : QStringLiteral("d.sClothesName");
    const QString from =
        byType ? QStringLiteral(" from tSal_Clothes d left join tBas_ClothesType t on "
                                "d.sClothesType = t.sTypeNo inner join tSal_RecMast m on d.sDocNo = m.sDocNo")
               : QStringLiteral(" from tSal_Clothes d inner join tSal_RecMast m on d.sDocNo = m.sDocNo");
    return SelectReportRows(c,
                            QStringLiteral("select ") + name + QStringLiteral(" as ColName, count(*) as qty") + from +
                                w.text + QStringLiteral(" group by ") + name + QStringLiteral(" order by ") + name,
                            w.params, InShopColumns());
}

// --- monthly chart data ----------------------------------------------------

namespace {

QString monthText(int year, int month)
{
    // Pads to four and two digits, so March 2024 gives "2024-03". IndexOfMonth compares these
    // texts for equality with the month text of the database dialect, so both must have the same
    // form; a month written otherwise would not be found and its amount would be left out.
    return QStringLiteral("%1-%2").arg(year, 4, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0'));
}

db::Params yearParams(int year)
{
    QDateTime first, next;
    // Both ends are bound for a half-open range: the statements use >= for the first and < for the
    // second. A record at the very start of the next year is thus not counted in both years.
    TdmDatabase::YearRange(year, first, next);
    return {{QStringLiteral(":dtStart"), first}, {QStringLiteral(":dtEnd"), next}};
}

} // namespace

int TtYearStat::IndexOfMonth(const QString& month)
{
    // Besides returning the index, this leaves it in current, which the loaders use right after
    // the call. It is set to -1 first, so a month that is not found cannot leave the index of an
    // earlier search behind.
    current = -1;
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].sMonth == month)
            current = static_cast<int>(i);
    return current;
}

void TtYearStat::LoadYear(int year)
{
    ClearRecords();
    // All twelve months exist before the queries run, since the database returns no row for a
    // month without payments. Such months stay in the chart at zero, and the records are in
    // calendar order whatever order the rows arrive in.
    for (int m = 1; m <= 12; ++m)
        records.push_back({monthText(year, m), Currency()});
    const db::Params p = yearParams(year);
    const QString payMonth = c_.dialect().monthOf(QStringLiteral("m.dtPayDate"));
    c_.select(QStringLiteral("select ") + payMonth +
                  QStringLiteral(" as sMonth, sum(p.cAmt) as Amt from tSal_Payment p inner join tSal_RecMast m on "
                                 "p.sDocNo = m.sDocNo where m.dtPayDate >= :dtStart and m.dtPayDate < :dtEnd and "
                                 "m.nIsClose <> -1 group by ") +
                  payMonth,
              p, [&](const QSqlQuery& q) {
                  // Grouping gives one row per month, so the amount can be assigned. This query
                  // must stay ahead of the card query below, which adds to the amount; run the
                  // other way round, the assignment would wipe out the card money.
                  if (IndexOfMonth(db::Connection::readText(q.value(0))) >= 0)
                      records[static_cast<size_t>(current)].cAmt = db::Connection::readCurrency(q.value(1));
              });
    const QString exMonth = c_.dialect().monthOf(QStringLiteral("dtYmd"));
    c_.select(QStringLiteral("select ") + exMonth +
                  QStringLiteral(" as sMonth, sum(cCashPay) as Amt from tCst_CardExchange where (nFlag = 4 or nFlag = "
                                 "5) and dtYmd >= :dtStart and dtYmd < :dtEnd group by ") +
                  exMonth,
              p, [&](const QSqlQuery& q) {
                  // Adds the cash from card exchanges to the payments already in the month. A
                  // month with 300 in payments and 50 here ends at 350.
                  if (IndexOfMonth(db::Connection::readText(q.value(0))) >= 0)
                      records[static_cast<size_t>(current)].cAmt += db::Connection::readCurrency(q.value(1));
              });
}

int TtCardYearStat::IndexOfMonth(const QString& month)
{
    // Works like its namesake in TtYearStat, but searches months and leaves the list of card types
    // alone.
    current = -1;
    for (size_t i = 0; i < months.size(); ++i)
        if (months[i].sName == month)
            current = static_cast<int>(i);
    return current;
}

void TtCardYearStat::LoadTypeStat(const QDateTime& start, const QDateTime& end)
{
    ClearRecords();
    // Counts only cards with nValid 1. The inner join leaves out a card whose type no longer
    // exists, and a type without cards in the period gets no row. The end is exclusive and used as
    // given, so a caller who wants the whole last day passes the following midnight.
    c_.select(QStringLiteral("select t.sTypeName, count(*) as qty, sum(c.cInputCash + c.cFreeCost) as Amt "
                             "from tCst_Card c inner join tCst_CardType t on c.nCardType = t.nTypeNo "
                             "where c.nValid = 1 and c.dtRegDate >= :dtStart and c.dtRegDate < :dtEnd "
                             "group by t.sTypeName order by t.sTypeName"),
              {{QStringLiteral(":dtStart"), start}, {QStringLiteral(":dtEnd"), end}}, [&](const QSqlQuery& q) {
                  types.push_back({db::Connection::readText(q.value(0)), db::Connection::readInt(q.value(1)),
                                   db::Connection::readCurrency(q.value(2))});
              });
}

void TtCardYearStat::LoadYear(int year)
{
    ClearRecords();
    // The months are filled in beforehand for the same reason as in TtYearStat. This loader sets
    // only the number of cards; the Currency value of each month keeps its initial zero.
    for (int m = 1; m <= 12; ++m)
        months.push_back({monthText(year, m), 0, Currency()});
    const QString month = c_.dialect().monthOf(QStringLiteral("dtRegDate"));
    c_.select(QStringLiteral("select ") + month +
                  QStringLiteral(" as sMonth, count(*) as qty from tCst_Card where dtRegDate >= :dtStart and "
                                 "dtRegDate < :dtEnd and nValid = 1 group by ") +
                  month,
              yearParams(year), [&](const QSqlQuery& q) {
                  // The index must be tested before use: for a month outside the list current is
                  // -1, which would turn into a huge index after the cast to size_t.
                  if (IndexOfMonth(db::Connection::readText(q.value(0))) >= 0)
                      months[static_cast<size_t>(current)].nQty = db::Connection::readInt(q.value(1));
              });
}
