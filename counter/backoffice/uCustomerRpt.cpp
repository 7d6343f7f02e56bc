/*
 * Builds the SQL, column layouts and receipt tickets for reports on member card transactions.
 * Detail lists come back as TReportQuery objects that a grid reads later in pages, while summaries
 * run at once on the connection passed in and return finished rows. The selects end inside their
 * where clause, so that date, operator and type conditions can be appended before any grouping.
 * Column field names, select aliases and the names the ticket code looks up must agree, because
 * rows are keyed by field name. PrintCardTicket works on rows already read.
 */
#include "counter/backoffice/uCustomerRpt.h"

#include "counter/core/uDatabaseHelpers.h"
#include "counter/print/uReceiptInputs.h"
#include "counter/print/uReportTicket.h"
#include "platform/db/Connection.h"

#include <QSqlQuery>

#include <map>

namespace {

using Fmt = TReportColumn::Fmt;

// The heading holds Chinese text and is decoded as UTF-8. The field must match a column or alias
// of the select, or a name set on the row afterwards, as HandheldPages does with sKind.
TReportColumn col(const char* heading, const char* field, Fmt fmt = Fmt::Text, bool sum = false, double w = 22)
{
    return {QString::fromUtf8(heading), QString::fromLatin1(field), fmt, sum, w};
}

// Fields of the card journal with the names of the card type and the
// operator, and the rows that match where. The journal's number is unique in
// practice only (old or imported rows may repeat it or leave it empty): the
// pages allow for keys that repeat, an empty number sorting as one.
QString journalSelect(const QString& fields, const char* where)
{
    // Both joins are left joins, so a journal row whose card type or operator is not in its table
    // stays in the list with an empty name. The where text comes last, which lets callers append
    // further conditions.
    return QStringLiteral("select ") + fields +
           QStringLiteral(", coalesce(c.sExchID, '') as sExchKey, t.sTypeName, e.sEmployeeName "
                          "from tCst_CardExchange c left join tCst_CardType t on c.nCardType = t.nTypeNo "
                          "left join tSys_Operator e on c.sEmployee = e.sEmployeeID where ") +
           QString::fromLatin1(where);
}
// Pairs the SQL expression with the name the select gives it, so a query paged by this key has to
// deliver sExchKey, as journalSelect does. The coalesce matters because an ordinary comparison
// with null is not true in SQL, and a page continuing after the last key would lose such rows.
const TReportQuery::Key kExchKey = {QStringLiteral("coalesce(c.sExchID, '')"), QStringLiteral("sExchKey")};
// Two transactions may share a moment, so the queries here combine this key with another one.
const TReportQuery::Key kDateKey = {QStringLiteral("c.dtYmd"), QStringLiteral("dtYmd")};

// The spending rows, with the operator number for a ticket whose operator
// has no name.
QString spendingFields()
{
    // CardCost adds the paid and the free part: 30 in cCashPay and 5 in cFreeCost show as 35.
    // dtYmd has to stay in the list because it is a paging key.
    return QStringLiteral("c.dtYmd, c.sCardNo, c.sDocNo, c.nCardType, c.cCashPay + c.cFreeCost as CardCost, "
                          "c.cLeftAmt, c.sEmployee, c.nPos");
}

// The text must end inside a where clause, since each condition is added with a leading and.
// operatorColumn is a column of the table aliased c: sEmployee in the journal, sEmployeeNo for
// cleared cards. It is pasted into the SQL and must therefore be a constant of the code, whereas
// the operator number and card type travel as bound parameters.
db::Where filtered(QString text, const TCardFilter& f, const char* operatorColumn, bool withType)
{
    db::Where w(std::move(text));
    AppendDayRange(w, QStringLiteral("c.dtYmd"), f.start, f.end);
    if (!f.operatorId.isEmpty()) {
        w.text += QStringLiteral(" and c.") + QString::fromLatin1(operatorColumn) + QStringLiteral(" = :sOperator");
        w.params.push_back({QStringLiteral(":sOperator"), f.operatorId});
    }
    // Type number 0 counts as a real type; a negative number switches the condition off, and the
    // blank entry of the window's type box carries -1.
    if (withType && f.cardType >= 0) {
        w.text += QStringLiteral(" and c.nCardType = :nCardType");
        w.params.push_back({QStringLiteral(":nCardType"), f.cardType});
    }
    return w;
}

// The extra list names fields the rows must carry although no column shows them, such as the
// operator number that a ticket falls back on.
TReportQuery pages(db::Where w, std::vector<TReportQuery::Key> keys, const TReportColumns& cols, QStringList extra)
{
    TReportQuery q;
    q.select = std::move(w.text);
    q.params = std::move(w.params);
    q.keys = std::move(keys);
    q.keysMayRepeat = true;
    q.columns = cols;
    q.extra = std::move(extra);
    return q;
}

// A journal by its moment; the operator number stays for the tickets.
TReportQuery journal(const char* flagCondition, const TCardFilter& f, const TReportColumns& cols)
{
    // Taking c.* delivers cCardAmt, nInputType and the other fields the column sets name, so one
    // select serves issues, top-ups and returns. flagCondition must be a single comparison or
    // stand in brackets, because the conditions after it are joined with and.
    return pages(filtered(journalSelect(QStringLiteral("c.*"), flagCondition), f, "sEmployee", true),
                 {kDateKey, kExchKey}, cols, {QStringLiteral("sEmployee")});
}

// The operator condition in filtered accepts one value, so the operator is cleared in a copy of
// the filter and a condition accepting either form is added here. With operatorId 12 and
// operatorText Counter, rows holding 12 and rows holding Counter both pass. The card type in the
// filter is ignored.
db::Where handheldFilter(QString text, const TCardFilter& f, const QString& operatorText)
{
    TCardFilter noOperator = f;
    noOperator.operatorId.clear();
    db::Where w = filtered(std::move(text), noOperator, "sEmployee", false);
    if (!f.operatorId.isEmpty()) {
        // The brackets are needed because and binds tighter than or: without them the second
        // comparison would let in rows of any date and kind.
        w.text += QStringLiteral(" and (c.sEmployee = :sOperator or c.sEmployee = :sOperatorText)");
        w.params.push_back({QStringLiteral(":sOperator"), f.operatorId});
        w.params.push_back({QStringLiteral(":sOperatorText"), operatorText});
    }
    return w;
}

} // namespace

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid for windows and queries. The other column functions work the same way.
const TReportColumns& CardIssueColumns()
{
    static const TReportColumns c = {col("发卡时间", "dtYmd", Fmt::DateTime, false, 32),
                                     col("卡号", "sCardNo"),
                                     col("卡类型", "sTypeName"),
                                     col("工本费", "cCardAmt", Fmt::Money, true),
                                     col("充值金额", "cCashPay", Fmt::Money, true),
                                     col("赠送金额", "cFreeCost", Fmt::Money, true),
                                     col("收银员", "sEmployeeName"),
                                     col("收银点", "nPos", Fmt::Int, false, 14)};
    return c;
}

// The top-up type appears as its stored number; no text is looked up for it.
const TReportColumns& TopUpColumns()
{
    static const TReportColumns c = {col("充值时间", "dtYmd", Fmt::DateTime, false, 32),
                                     col("卡号", "sCardNo"),
                                     col("卡类型", "sTypeName"),
                                     col("充值类型", "nInputType", Fmt::Int, false, 16),
                                     col("充值金额", "cCashPay", Fmt::Money, true),
                                     col("赠送金额", "cFreeCost", Fmt::Money, true),
                                     col("收银员", "sEmployeeName"),
                                     col("收银点", "nPos", Fmt::Int, false, 14)};
    return c;
}

// CardCost is the alias computed in spendingFields, so this layout suits queries that select
// through it, which SpendingPages and OtherShopRowPages do.
const TReportColumns& SpendingColumns()
{
    static const TReportColumns c = {col("交易时间", "dtYmd", Fmt::DateTime, false, 32),
                                     col("卡号", "sCardNo"),
                                     col("卡类型", "sTypeName"),
                                     col("单号", "sDocNo"),
                                     col("消费金额", "CardCost", Fmt::Money, true),
                                     col("余额", "cLeftAmt", Fmt::Money, true),
                                     col("收银员", "sEmployeeName"),
                                     col("收银点", "nPos", Fmt::Int, false, 14)};
    return c;
}

const TReportColumns& SpendingByTypeColumns()
{
    static const TReportColumns c = {col("卡类型", "sTypeName", Fmt::Text, false, 40),
                                     col("金额", "Amt", Fmt::Money, true, 30)};
    return c;
}

// Cash, Card and Input are not table fields but the three conditional sums of
// QueryHandheldByOperator.
const TReportColumns& HandheldByOperatorColumns()
{
    static const TReportColumns c = {
        col("操作员", "sEmployeeName", Fmt::Text, false, 30), col("员工编号", "sEmployee", Fmt::Text, false, 24),
        col("消费现金", "Cash", Fmt::Money, true, 26), col("卡消费", "Card", Fmt::Money, true, 26),
        col("充值", "Input", Fmt::Money, true, 26)};
    return c;
}

// sKind is filled in by the finish step of HandheldPages. Amt has no footer sum because the rows
// mix top-ups and spending: 100 topped up and 30 spent would give 130, which is neither.
const TReportColumns& HandheldColumns()
{
    static const TReportColumns c = {col("时间", "dtYmd", Fmt::DateTime, false, 32),
                                     col("类型", "sKind"),
                                     col("卡号", "sCardNo"),
                                     col("卡类型", "sTypeName"),
                                     col("金额", "Amt", Fmt::Money, false),
                                     col("操作员", "sEmployeeName")};
    return c;
}

// The amount returned is read from cCashPay, the field that holds the money paid in on issue and
// top-up rows; nFlag alone tells these rows apart.
const TReportColumns& CardReturnColumns()
{
    static const TReportColumns c = {col("退卡时间", "dtYmd", Fmt::DateTime, false, 32),
                                     col("卡号", "sCardNo"),
                                     col("卡类型", "sTypeName"),
                                     col("退卡金额", "cCashPay", Fmt::Money, true),
                                     col("收银员", "sEmployeeName"),
                                     col("收银点", "nPos", Fmt::Int, false, 14)};
    return c;
}

// These rows come from tCst_ClearCard, whose names differ from the journal's: cInputCash instead
// of cCashPay and nPosNo instead of nPos. Its select joins no card types, hence no type column.
const TReportColumns& ClearedCardColumns()
{
    static const TReportColumns c = {col("清卡时间", "dtYmd", Fmt::DateTime, false, 32),
                                     col("卡号", "sCardNo"),
                                     col("充值金额", "cInputCash", Fmt::Money, true),
                                     col("赠送金额", "cFreeCost", Fmt::Money, true),
                                     col("收银员", "sEmployeeName"),
                                     col("收银点", "nPosNo", Fmt::Int, false, 14)};
    return c;
}

// fTotalRest is left out of the footer because every row repeats the same balance: three days at
// 500 would add up to 1500.
const TReportColumns& DailyCardColumns()
{
    static const TReportColumns c = {col("日期", "fYmd", Fmt::Date, false, 22),
                                     col("发卡张数", "fNewCardQty", Fmt::Int, true, 17),
                                     col("充值次数", "fInputQty", Fmt::Int, true, 17),
                                     col("充值现金", "fInputCash", Fmt::Money, true, 22),
                                     col("馈赠金额", "fFreeCost", Fmt::Money, true, 22),
                                     col("消费次数", "fCostQty", Fmt::Int, true, 17),
                                     col("消费金额", "fCostAmt", Fmt::Money, true, 22),
                                     col("差额", "fDisAmt", Fmt::Money, true, 22),
                                     col("总可消费金额", "fTotalRest", Fmt::Money, false, 26)};
    return c;
}

// sNewShopNo is more than a display column: the window reads it from the selected row to fetch
// that shop's transactions.
const TReportColumns& OtherShopColumns()
{
    static const TReportColumns c = {col("店名", "sShopName", Fmt::Text, false, 40),
                                     col("店号", "sNewShopNo", Fmt::Text, false, 20),
                                     col("金额", "Amt", Fmt::Money, true, 30)};
    return c;
}

// nFlag tells the kinds of journal row apart: 0 is an issue, 1 a top-up, 2 spending, 3 to 5
// handheld transactions and 9 a card return.
TReportQuery CardIssuePages(const TCardFilter& f) { return journal("c.nFlag = 0", f, CardIssueColumns()); }

TReportQuery TopUpPages(const TCardFilter& f) { return journal("c.nFlag = 1", f, TopUpColumns()); }

// Bypasses journal because the column CardCost has to be computed in the select, which c.* would
// not deliver.
TReportQuery SpendingPages(const TCardFilter& f)
{
    return pages(filtered(journalSelect(spendingFields(), "c.nFlag = 2"), f, "sEmployee", true), {kDateKey, kExchKey},
                 SpendingColumns(), {QStringLiteral("sEmployee")});
}

// Grouping goes by type name, so two types with the same name share one row, and spending without
// a matching type falls into a group with an empty name. Amt uses the same expression as CardCost,
// so this list and SpendingPages add up alike for the same filter.
TReportRows QuerySpendingByType(db::Connection& c, const TCardFilter& f)
{
    const db::Where w = filtered(QStringLiteral("select t.sTypeName, sum(c.cCashPay + c.cFreeCost) as Amt "
                                                "from tCst_CardExchange c left join tCst_CardType t "
                                                "on c.nCardType = t.nTypeNo where c.nFlag = 2"),
                                 f, "sEmployee", true);
    return SelectReportRows(c, w.text + QStringLiteral(" group by t.sTypeName order by t.sTypeName"), w.params,
                            SpendingByTypeColumns());
}

// Each journal row feeds one of the three sums: amounts of 20 with nFlag 5, 35 with nFlag 4 and
// 100 with nFlag 3 give Cash 20, Card 35 and Input 100 in a single pass. The else 0 keeps a kind
// the operator never used at 0 instead of null. Groups follow the stored sEmployee, so an operator
// recorded both by number and by text gets two rows.
TReportRows QueryHandheldByOperator(db::Connection& c, const TCardFilter& f, const QString& operatorText)
{
    const db::Where w = handheldFilter(
        QStringLiteral("select c.sEmployee, e.sEmployeeName, "
                       "sum(case when c.nFlag = 5 then c.cCashPay else 0 end) as Cash, "
                       "sum(case when c.nFlag = 4 then c.cCashPay else 0 end) as Card, "
                       "sum(case when c.nFlag = 3 then c.cCashPay else 0 end) as Input "
                       "from tCst_CardExchange c left join tSys_Operator e on c.sEmployee = e.sEmployeeID "
                       "where c.nFlag >= 3 and c.nFlag <= 5"),
        f, operatorText);
    return SelectReportRows(c, w.text + QStringLiteral(" group by c.sEmployee, e.sEmployeeName order by c.sEmployee"),
                            w.params, HandheldByOperatorColumns());
}

TReportQuery HandheldPages(const TCardFilter& f, const QString& operatorText)
{
    // The three flag tests need their brackets, as the date and operator conditions are appended
    // with and and would otherwise bind to the last test alone.
    TReportQuery q = pages(
        handheldFilter(journalSelect(QStringLiteral("c.sCardNo, c.cCashPay + c.cFreeCost as Amt, c.dtYmd, c.nFlag"),
                                     "(c.nFlag = 3 or c.nFlag = 4 or c.nFlag = 5)"),
                       f, operatorText),
        {kDateKey, kExchKey}, HandheldColumns(), {QStringLiteral("nFlag")});
    // Turns the number into the text of the sKind column, which is why nFlag is requested as an
    // extra field. The last branch means 5, since the where clause admits only 3, 4 and 5.
    q.finish = [](TReportCells& r) {
        const int flag = r.get("nFlag").toInt();
        r.set("sKind", flag == 3   ? QStringLiteral("充值")
                       : flag == 4 ? QStringLiteral("卡消费")
                                   : QStringLiteral("现金消费"));
    };
    return q;
}

TReportQuery CardReturnPages(const TCardFilter& f) { return journal("c.nFlag = 9", f, CardReturnColumns()); }

// Cleared cards are not filtered by card type, whatever the filter holds. The condition 1 = 1
// gives the appended conditions a where clause to follow. With no journal number selected here,
// the card number is the second key, coalesced so that a null one still compares.
TReportQuery ClearedCardPages(const TCardFilter& f)
{
    TCardFilter noType = f;
    noType.cardType = -1;
    return pages(filtered(QStringLiteral("select c.*, coalesce(c.sCardNo, '') as sCardKey, e.sEmployeeName "
                                         "from tCst_ClearCard c "
                                         "left join tSys_Operator e on c.sEmployeeNo = e.sEmployeeID where 1 = 1"),
                          noType, "sEmployeeNo", false),
                 {kDateKey, {QStringLiteral("coalesce(c.sCardNo, '')"), QStringLiteral("sCardKey")}},
                 ClearedCardColumns(), {});
}

// Merges three grouped reads into one row per day. A day may be absent from any of them, and its
// figures from that read then stay at zero.
TReportRows QueryDailyCards(db::Connection& c, const QDate& start, const QDate& end)
{
    // Read once and without a date condition: it is the balance of all cards at the time of the
    // query, not at the end of each listed day.
    const double totalRest =
        db::Connection::readDouble(c.scalar(QStringLiteral("select sum(cInputCash + cFreeCost) from tCst_Card")));
    struct Day {
        int newCards = 0, inputs = 0, costs = 0;
        double cash = 0, free = 0, cost = 0;
    };
    // Keyed by the day as text. Year-month-day text sorts in date order, so the rows come out
    // chronologically without an order by.
    std::map<QString, Day> days;
    // Starts from an empty text so that it holds nothing but the appended conditions, which the
    // three statements below reuse with the same parameters.
    db::Where range(QString{});
    AppendDayRange(range, QStringLiteral("dtYmd"), start, end);
    const QString day = c.dialect().dateOf(QStringLiteral("dtYmd"));
    // One grouped pass per kind instead of three statements per day.
    c.select(QStringLiteral("select ") + day + QStringLiteral(", count(*) from tCst_CardExchange where nFlag = 0") +
                 range.text + QStringLiteral(" group by ") + day,
             range.params, [&](const QSqlQuery& q) {
                 days[db::Connection::readText(q.value(0))].newCards = db::Connection::readInt(q.value(1));
             });
    // Takes ordinary and handheld top-ups together, keeping the paid and the free amount apart
    // because they fill separate columns.
    c.select(QStringLiteral("select ") + day +
                 QStringLiteral(", count(*), sum(cCashPay), sum(cFreeCost) from tCst_CardExchange "
                                "where (nFlag = 1 or nFlag = 3)") +
                 range.text + QStringLiteral(" group by ") + day,
             range.params, [&](const QSqlQuery& q) {
                 Day& d = days[db::Connection::readText(q.value(0))];
                 d.inputs = db::Connection::readInt(q.value(1));
                 d.cash = db::Connection::readDouble(q.value(2));
                 d.free = db::Connection::readDouble(q.value(3));
             });
    // Covers ordinary and handheld card spending. Rows with nFlag 5, which HandheldPages labels as
    // cash spending, are not counted.
    c.select(QStringLiteral("select ") + day +
                 QStringLiteral(", count(*), sum(cCashPay + cFreeCost) from tCst_CardExchange "
                                "where (nFlag = 2 or nFlag = 4)") +
                 range.text + QStringLiteral(" group by ") + day,
             range.params, [&](const QSqlQuery& q) {
                 Day& d = days[db::Connection::readText(q.value(0))];
                 d.costs = db::Connection::readInt(q.value(1));
                 d.cost = db::Connection::readDouble(q.value(2));
             });
    TReportRows rows;
    for (const auto& [text, d] : days) {
        if (d.newCards <= 0 && d.inputs <= 0 && d.costs <= 0 && d.cash <= 0 && d.free <= 0 && d.cost <= 0)
            continue;
        // The first ten characters are the date even if the text goes on with a time. fDisAmt is
        // what came in less what was spent: 200 cash plus 20 free less 150 spent gives 70, and a
        // day with more spending than top-ups goes negative.
        rows.push_back({{QStringLiteral("fYmd"),
                         QDateTime(QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")), QTime(0, 0))},
                        {QStringLiteral("fNewCardQty"), d.newCards},
                        {QStringLiteral("fInputQty"), d.inputs},
                        {QStringLiteral("fInputCash"), d.cash},
                        {QStringLiteral("fFreeCost"), d.free},
                        {QStringLiteral("fCostQty"), d.costs},
                        {QStringLiteral("fCostAmt"), d.cost},
                        {QStringLiteral("fDisAmt"), d.cash + d.free - d.cost},
                        {QStringLiteral("fTotalRest"), totalRest}});
    }
    return rows;
}

// The <> test also drops rows without a home shop, since comparing null is not true in SQL. A shop
// number missing from tBas_ShopInfo keeps its row, with an empty name.
TReportRows QueryOtherShops(db::Connection& c, const QDate& start, const QDate& end, const QString& thisShop)
{
    db::Where w(QStringLiteral("select s.sShopName, c.sNewShopNo, sum(c.cCashPay + c.cFreeCost) as Amt "
                               "from tCst_CardExchange c left join tBas_ShopInfo s on c.sNewShopNo = s.sShopNo "
                               "where c.sNewShopNo <> :sShopNo and c.nFlag = 2"),
                {{QStringLiteral(":sShopNo"), thisShop}});
    AppendDayRange(w, QStringLiteral("c.dtYmd"), start, end);
    return SelectReportRows(c, w.text + QStringLiteral(" group by s.sShopName, c.sNewShopNo order by c.sNewShopNo"),
                            w.params, OtherShopColumns());
}

// The card number leads the keys so that one card's transactions stand together, and sCardKey is
// added to the select for that key. Selecting through spendingFields lets the rows use the
// spending layout.
TReportQuery OtherShopRowPages(const QDate& start, const QDate& end, const QString& homeShop)
{
    db::Where w(journalSelect(spendingFields() + QStringLiteral(", coalesce(c.sCardNo, '') as sCardKey"),
                              "c.sNewShopNo = :sHomeShop and c.nFlag = 2"),
                {{QStringLiteral(":sHomeShop"), homeShop}});
    AppendDayRange(w, QStringLiteral("c.dtYmd"), start, end);
    return pages(std::move(w),
                 {{QStringLiteral("coalesce(c.sCardNo, '')"), QStringLiteral("sCardKey")}, kDateKey, kExchKey},
                 SpendingColumns(), {QStringLiteral("sEmployee")});
}

// --- tickets -----------------------------------------------------------------

namespace {

// Card tickets send at most 50 rows a job and rest 3 s between jobs; a later
// job's rows start at line 2.
constexpr int kTicketRowsPerJob = 50;
constexpr int kTicketPauseMs = 3000;

QString text(const QVariantMap& r, const char* field) { return r.value(QString::fromLatin1(field)).toString(); }
QString money(double v) { return QString::number(v, 'f', 2); }
QString money(const QVariantMap& r, const char* field) { return money(r.value(QString::fromLatin1(field)).toDouble()); }
// The amount as the field holds it, without fixed decimals.
QString plain(const QVariantMap& r, const char* field)
{
    // 20 prints as 20, where two fixed decimals would make 20.00, five characters for the
    // four-wide fee column of the issue ticket.
    return QString::number(r.value(QString::fromLatin1(field)).toDouble());
}
QString shortDate(const QVariantMap& r)
{
    // 5 March 2024 becomes 240305.
    return r.value(QStringLiteral("dtYmd")).toDateTime().toString(QStringLiteral("yyMMdd"));
}
QString operatorName(const QVariantMap& r)
{
    // The fallback works only on rows that carry sEmployee, which the journal and spending queries
    // therefore request as an extra field.
    const QString name = text(r, "sEmployeeName");
    return name.isEmpty() ? text(r, "sEmployee") : name;
}
double sum(const TReportRows& rows, const char* field) { return SumOf(rows, QString::fromLatin1(field)); }

} // namespace

// For 1 to 3 March 2024 the two lines end in 240301 00:00 and 240303 00:00. Both texts are filled
// together, so PrintCardTicket tests just the first.
TTicketPeriod TicketPeriodOf(const QDate& start, const QDate& end)
{
    const QString f = QStringLiteral("yyMMdd hh:mm");
    return {QStringLiteral("开始日期 ") + QDateTime(start, QTime(0, 0)).toString(f),
            QStringLiteral("截止日期 ") + QDateTime(end, QTime(0, 0)).toString(f)};
}

QString PrintCardTicket(const TReceiptSettings& s, TCardTicket kind, const TReportRows& rows, const TReportRows& side,
                        const TTicketPeriod& period, const std::function<void(int)>& wait)
{
    // Chooses the layout with more columns; the narrow one merges or drops some of them.
    const bool wide = s.nPrintor == 1;
    // Both arrays are indexed by the value of TCardTicket, so their order must follow the enum,
    // and a new kind needs an entry in each as well as a case below.
    static const char* const titles[] = {"会员卡发卡记录", "会员卡充值记录", "会员卡消费记录", "手持机交易记录"};
    static const char* const jobs[] = {"cardissue", "cardtopup", "cardspending", "handheld"};
    const auto k = static_cast<size_t>(kind);
    TReportTicket t(s, QString::fromLatin1(jobs[k]), wait);
    t.Head(QString::fromUtf8(titles[k]), s.OperatorName);
    t.Rule();
    // A heading and one line per row; blocked rows go out in jobs of 50.
    const auto list = [&t](const char* heading, const TReportRows& items, bool blocked, auto&& line) {
        t.Line(QString::fromUtf8(heading));
        if (blocked)
            t.BeginBlocks(kTicketRowsPerJob, kTicketPauseMs, 2);
        for (const QVariantMap& r : items)
            t.Row(line(r));
        t.EndBlocks();
    };
    // Each case prints its lists and only collects its closing lines here; they are printed after
    // the switch, below a common rule.
    QStringList totals;
    switch (kind) {
    case TCardTicket::Issue:
        if (wide)
            list("卡号       类型   工本费 充值金额  操作员", rows, true, [](const QVariantMap& r) {
                return FitText(text(r, "sCardNo"), 10) + FitText(text(r, "sTypeName"), 10) +
                       FitText(plain(r, "cCardAmt"), 4) + u' ' + FitText(plain(r, "cCashPay"), 6) + u' ' +
                       FitText(operatorName(r), 10);
            });
        else
            list("卡号       类型   实收金额  操作员", rows, false, [](const QVariantMap& r) {
                // The narrow layout has one amount column for fee and top-up together: a fee of 20
                // and a top-up of 100 print as 120.0.
                const double paid =
                    r.value(QStringLiteral("cCashPay")).toDouble() + r.value(QStringLiteral("cCardAmt")).toDouble();
                return FitText(text(r, "sCardNo"), 10) + FitText(text(r, "sTypeName"), 10) +
                       FitText(QString::number(paid, 'f', 1), 6) + u' ' + FitText(operatorName(r), 10);
            });
        // Free amounts are left out of the income: cards with 100 paid in, 20 fee and 10 free
        // count 120.
        totals << QStringLiteral("合计:数量 ") + QString::number(rows.size()) + QStringLiteral(" 总收入:") +
                      money(sum(rows, "cCashPay") + sum(rows, "cCardAmt"));
        break;
    case TCardTicket::TopUp:
        // The wide layout puts the date in front of the same columns, and only there do the rows
        // go out in blocks.
        list(wide ? "充值日期  卡号      充值     赠送  操作员" : "卡号      充值     赠送  操作员", rows, wide,
             [wide](const QVariantMap& r) {
                 return (wide ? shortDate(r) + QStringLiteral("   ") : QString()) + FitText(text(r, "sCardNo"), 10) +
                        FitText(money(r, "cCashPay"), 8) + FitText(money(r, "cFreeCost"), 8) +
                        FitText(operatorName(r), 10);
             });
        // Counts the money paid in; the free amounts stand in their own column and are not added.
        totals << QStringLiteral("合计充值金额: ") + money(sum(rows, "cCashPay"));
        break;
    // Two lists are printed: side with the sums per card type first, then rows with the single
    // transactions.
    case TCardTicket::Spending:
        // The number column is not filled: it prints as blanks.
        list("序号   卡名称      总金额", side, true, [](const QVariantMap& r) {
            return FitText(QString(), 3) + QStringLiteral("   ") + FitText(text(r, "sTypeName"), 10) +
                   FitText(money(r, "Amt"), 8);
        });
        t.Rule();
        list("卡号      名称   金额    操作员", rows, false, [](const QVariantMap& r) {
            return FitText(text(r, "sCardNo"), 10) + FitText(text(r, "sTypeName"), 8) +
                   FitText(money(r, "CardCost"), 8) + FitText(operatorName(r), 8);
        });
        // Summed from the transactions rather than from side, so it belongs to the list printed
        // just above.
        totals << QStringLiteral("合计:") + money(sum(rows, "CardCost"));
        break;
    // Here rows holds the sums per operator and side the single transactions. The closing totals
    // come from rows, where the three kinds are already in separate fields.
    case TCardTicket::Handheld:
        list("操作员   消费现金  卡消费    充值", rows, true, [](const QVariantMap& r) {
            return FitText(operatorName(r), 10) + FitText(money(r, "Cash"), 8) + FitText(money(r, "Card"), 8) +
                   FitText(money(r, "Input"), 8);
        });
        t.Rule();
        list(wide ? "时间    类型   卡号       金额    操作员" : "类型   卡号       金额    操作员", side, false,
             [wide](const QVariantMap& r) {
                 return (wide ? shortDate(r) + u' ' : QString()) + FitText(text(r, "sKind"), 8) + u' ' +
                        FitText(text(r, "sCardNo"), 10) + FitText(money(r, "Amt"), 8) +
                        FitText(text(r, "sEmployeeName"), 8);
             });
        totals << QStringLiteral("现金消费合计:") + money(sum(rows, "Cash"))
               << QStringLiteral("卡消费合计:") + money(sum(rows, "Card"))
               << QStringLiteral("充值合计:") + money(sum(rows, "Input"));
        break;
    }
    t.Rule();
    for (const QString& line : totals)
        t.Line(line);
    if (!period.start.isEmpty()) {
        t.Line(period.start);
        t.Line(period.end);
    }
    return t.Finish();
}
