/*
 * Works out the takings of one POS and operator over a period, optionally stores them as a row of
 * tSal_Record, and adds several such periods into one total. ComputeShift fills a fresh record by
 * passing it through the sum functions of the unnamed namespace, which read payments, the card
 * journal, orders, vouchers, refunds and voids, each under conditions built by filterOf. The
 * drawer's cash comes last because it draws on the sums before it. Every period includes its start
 * and excludes its end, so adjoining shifts share no row. Computed records stay in Records, which
 * SumRecords adds up; the remaining methods supply the locks, moments and numbers for a close.
 */
#include "counter/tables/uSystSal_Record.h"

#include "platform/types/Clock.h"

#include <QSqlQuery>

namespace counter {

using R = TtSal_RecordRec;
using namespace tables;

namespace {

// Adds the index that serves LastCloseTime: nPos and sEmployeeID are matched by equality and dtEnd
// comes last, so the latest close of one operator at one POS can be read from the end of its index
// range. Changing the column order would lose that.
TableDef<R> withCloseIndex(TableDef<R> d)
{
    d.schema.indexes << QStringLiteral("nPos,sEmployeeID,dtEnd");
    return d;
}

// Describes the column by name, type and default alone, without tying it to a record member as col
// does for the others. Definition passes it in a list of its own, apart from the mapped columns.
Column uploadMark()
{
    Column c;
    c.name = QStringLiteral("nUpLoad");
    c.type = ColType::Integer;
    c.defaultValue = QStringLiteral("0"); // a new record is not yet sent
    return c;
}

// The POS and operator conditions of one sum, with their values.
struct Filter {
    // Either empty or a run of conditions that each begin with " and ", so it has to be appended
    // after at least one existing where condition.
    QString text;
    // Holds dtStart and dtEnd in every case, and nPos or sEmployee only when the text names them.
    // The query using this filter must itself contain :dtStart and :dtEnd.
    db::Params params;
};

// The column names differ from table to table and are written into the SQL, so they must be fixed
// names from the code; the values are bound as parameters. With posNo 2, employee "07" and the
// columns nPos and sEmployee, the text becomes " and nPos = :nPos and sEmployee = :sEmployee".
Filter filterOf(int posNo, const QString& employeeId, const char* posColumn, const char* employeeColumn,
                const QDateTime& start, const QDateTime& end)
{
    Filter f;
    f.params = {{"dtStart", start}, {"dtEnd", end}};
    // -1 stands for every POS: no condition is added, and no parameter is bound that the SQL would
    // not mention.
    if (posNo != -1) {
        f.text += QStringLiteral(" and %1 = :nPos").arg(QLatin1String(posColumn));
        f.params.push_back({"nPos", posNo});
    }
    // An empty operator number means all operators, in the same way.
    if (!employeeId.isEmpty()) {
        f.text += QStringLiteral(" and %1 = :sEmployee").arg(QLatin1String(employeeColumn));
        f.params.push_back({"sEmployee", employeeId});
    }
    return f;
}

// Here and in money and addMoney, i is the zero-based position in the select list. Inserting a
// column into a query therefore shifts the index of every column read after it.
int count(const QSqlQuery& q, int i) { return db::Connection::readInt(q.value(i)); }
Currency money(const QSqlQuery& q, int i) { return db::Connection::readCurrency(q.value(i)); }
void addMoney(Currency& to, const QSqlQuery& q, int i) { to = to + money(q, i); }

// Payments of orders paid at receiving (nPayTime 0) or at pickup (1), each
// payment line in the period of its own payment moment and in the shift of
// the POS whose drawer took it. A line paid after
// the order's payment (a storage fee at pickup) is a pickup payment. Lines
// written before payment lines carried their moment fall back to the order's.
void sumPayments(db::Connection& c, R& r, int posNo, const QString& employeeId, const QDateTime& start,
                 const QDateTime& end)
{
    // The conditions test the payment line's own POS and operator, not the order's. An order
    // received at POS 1 and paid at POS 2 counts for POS 2.
    const Filter f = filterOf(posNo, employeeId, "p.nPosNo", "p.sEmployeeID", start, end);
    // Yields 1 for a pickup payment and 0 for one at receiving. An order with nPayTime 0 paid at
    // 10:00 gives 0 for its line of 10:00 and 1 for a storage fee of 15:00. A line without a
    // moment makes the comparison null, so nPayTime alone decides for it. The same expression has
    // to stand in both the select list and the group by.
    const QString pickup = QStringLiteral("case when m.nPayTime = 1 or p.dtPayDate > m.dtPayDate then 1 else 0 end");
    // Runs the sum for one way of dating a line. It is called twice on the same record, so the
    // amounts are added to the fields rather than assigned; assigning would let the second run
    // overwrite the first.
    auto run = [&](const QString& period) {
        c.select(QStringLiteral("select %1, p.nPayType, sum(p.cAmt)"
                                " from tSal_Payment p inner join tSal_RecMast m on p.sDocNo = m.sDocNo"
                                " where m.nIsClose <> -1 and m.nPayTime in (0, 1) and ")
                         .arg(pickup) +
                     period + f.text + QStringLiteral(" group by %1, p.nPayType").arg(pickup),
                 f.params, [&](const QSqlQuery& q) {
                     const bool atPickup = count(q, 0) == 1;
                     const Currency amount = money(q, 2);
                     // The payment type selects the pair of fields and atPickup the one within it,
                     // the names ending in 1 being the pickup side. A cash line (type 2) of 30 at
                     // pickup goes to cSaleCash1. Types outside 0 to 4 are left out of the record.
                     switch (count(q, 1)) {
                     case 0: (atPickup ? r.cSaleTicket1 : r.cSaleTicket) += amount; break;
                     case 1: (atPickup ? r.cSaleCard1 : r.cSaleCard) += amount; break;
                     case 2: (atPickup ? r.cSaleCash1 : r.cSaleCash) += amount; break;
                     case 3: addMoney(atPickup ? r.cSaleCredit1 : r.cSaleCredit, q, 2); break;
                     case 4: addMoney(atPickup ? r.cSalePDA1 : r.cSalePDA, q, 2); break;
                     default: break;
                     }
                 });
    };
    // A line stamped exactly at dtEnd belongs to the next shift, whose dtStart is that same
    // moment. This condition and the next exclude each other, since a moment is either null or
    // not, so no line is counted twice.
    run(QStringLiteral("p.dtPayDate >= :dtStart and p.dtPayDate < :dtEnd"));
    run(QStringLiteral("p.dtPayDate is null and m.dtPayDate >= :dtStart and m.dtPayDate < :dtEnd"));
}

// What the card desk's rows of each kind put into the drawer's cash: an
// issue its fee and its whole deposit (a re-issue's issue row carries its fee
// alone), a top-up its cash part. A return's refund is cCardReturn.
const char* const kCardDeskCash = "sum(case when nFlag = 0 then coalesce(cCashPay, 0) + coalesce(cCardAmt, 0)"
                                  " when nFlag = 1 then coalesce(cCash, 0) else 0 end)";

// The card journal of the period by kind of movement; returns the cash the
// card desk put into the drawer. Handheld deductions (nFlag 4) were stamped
// with the operator's number or name.
Currency sumCardJournal(db::Connection& c, R& r, int posNo, const QString& employeeId, const QDateTime& start,
                        const QDateTime& end)
{
    // Not const, because the operator condition may be widened below.
    Filter f = filterOf(posNo, employeeId, "nPos", "sEmployee", start, end);
    // The replacement finds the condition by its exact wording, so it must follow any change to
    // the text filterOf builds; otherwise nothing is replaced and handheld rows stamped with a
    // name drop out. The added parentheses keep the "or" from escaping the period and POS
    // conditions. Both uses of :sEmployee take the one bound value. Without an operator there is
    // no condition to widen.
    if (!employeeId.isEmpty())
        f.text.replace(QStringLiteral(" and sEmployee = :sEmployee"),
                       QStringLiteral(" and (sEmployee = :sEmployee or nFlag = 4 and sEmployee ="
                                      " (select sEmployeeName from tSys_Operator where sEmployeeID = :sEmployee))"));
    // Gives one row per nFlag. The callback reads by position: 1 to 5 are the amounts in the order
    // listed, 6 the number of rows, 7 the cCashPay of rows whose two shop numbers differ, and 8
    // the drawer cash.
    const QString sql =
        QStringLiteral("select nFlag, sum(cCashPay), sum(cCardAmt), sum(cFreeCost), sum(cCash), sum(cCredit), sum(1),"
                       " sum(case when sNewShopNo <> sShopNo then cCashPay else 0 end), ") +
        QLatin1String(kCardDeskCash) +
        QStringLiteral(" from tCst_CardExchange where dtYmd >= :dtStart and dtYmd < :dtEnd") + f.text +
        QStringLiteral(" group by nFlag");
    // Collected over all kinds, though kinds other than 0 and 1 contribute 0. An issue with a fee
    // (cCashPay) of 10 and a deposit (cCardAmt) of 200, plus a top-up with cCash 100, gives 210 +
    // 100 = 310.
    Currency drawerCash;
    c.select(sql, f.params, [&](const QSqlQuery& q) {
        addMoney(drawerCash, q, 8);
        switch (count(q, 0)) {
        // An issue counts as a new card and then falls through, because its money also belongs in
        // the card input totals. Without the fall-through those totals would hold top-ups only.
        case 0: r.nNewCards += count(q, 6); [[fallthrough]];
        case 1:
            r.cCardInput += money(q, 1) + money(q, 2);
            r.cFreeCard += money(q, 3);
            addMoney(r.cCardInputCash, q, 4);
            addMoney(r.cCardInputCredit, q, 5);
            break;
        // Takes only the part of this kind where the shops differ (column 7), not its whole
        // cCashPay.
        case 2: r.cShopCard += money(q, 7); break;
        case 3: r.cPdaCardInput += money(q, 1); break;
        case 4: r.cPdaCard += money(q, 1); break;
        case 5: r.cPdaCash += money(q, 1); break;
        case 7:
            addMoney(r.cRenewCash, q, 1);
            addMoney(r.cRenewFree, q, 3);
            break;
        case 9: r.cCardReturn += money(q, 1); break;
        default: break;
        }
    });
    return drawerCash;
}

// Orders received in the period: unpaid totals, returned and renewed
// orders; void orders are left out.
void sumOrders(db::Connection& c, R& r, int posNo, const QString& employeeId, const QDateTime& start,
               const QDateTime& end)
{
    // Orders are assigned to the POS and the employee that received them, whoever took the payment
    // later.
    const Filter f = filterOf(posNo, employeeId, "nPos", "sRecvEmployee", start, end);
    // One pass gathers five sums. The conditions are independent, so an unpaid order with nPayTime
    // 4 adds to both cHangAmt and cBackAmt. With no group by, the query gives a single row even
    // when no order matches, which is why the fields can be assigned instead of added to.
    c.select(QStringLiteral("select sum(case when nPayFlag = 0 then cTotalAmt else 0 end),"
                            " sum(case when nPayTime = 4 then 1 else 0 end),"
                            " sum(case when nPayTime = 4 then cTotalAmt else 0 end),"
                            " sum(case when nPayTime = 2 then 1 else 0 end),"
                            " sum(case when nPayTime = 2 then cTotalAmt else 0 end)"
                            " from tSal_RecMast where dtYmd >= :dtStart and dtYmd < :dtEnd and nIsClose > -1") +
                 f.text,
             f.params, [&](const QSqlQuery& q) {
                 r.cHangAmt = money(q, 0);
                 r.nBackQty = count(q, 1);
                 r.cBackAmt = money(q, 2);
                 r.nReNewQty = count(q, 3);
                 r.cReNewAmt = money(q, 4);
             });
    // The same conditions again with the columns qualified by m, because this query joins the
    // detail table to the order headers.
    const Filter g = filterOf(posNo, employeeId, "m.nPos", "m.sRecvEmployee", start, end);
    // Counts detail rows, not orders: an order with three rows in tSal_RecDetl adds 3 here and 1
    // to the bill count.
    r.nClothesQty = db::Connection::readInt(
        c.scalar(QStringLiteral("select sum(1) from tSal_RecDetl d inner join tSal_RecMast m on d.sDocNo = m.sDocNo"
                                " where m.nIsClose <> -1 and m.dtYmd >= :dtStart and m.dtYmd < :dtEnd") +
                     g.text,
                 g.params));
}

// Vouchers sold, refunds and voids of the period.
void sumAfterSales(db::Connection& c, R& r, int posNo, const QString& employeeId, const QDateTime& start,
                   const QDateTime& end)
{
    // The voucher table keeps its operator in sEmployeeNo, unlike the two tables read after it, so
    // this filter serves the first query only.
    Filter f = filterOf(posNo, employeeId, "nPosNo", "sEmployeeNo", start, end);
    // The part of a voucher's cost not covered by income counts as given free: a cost of 100 sold
    // for 80 adds 80 to cTicketSale and 20 to cFreeTicket.
    c.select(QStringLiteral("select sum(cIncome), sum(cCost - cIncome) from tSal_TicketSale"
                            " where dtYmd >= :dtStart and dtYmd < :dtEnd") +
                 f.text,
             f.params, [&](const QSqlQuery& q) {
                 r.cTicketSale = money(q, 0);
                 r.cFreeTicket = money(q, 1);
             });
    // Shared by the refund and the void query below, since both tables name their POS and operator
    // columns alike. The voids differ only in being dated by dtCancelDate.
    f = filterOf(posNo, employeeId, "nPosNo", "sEmployeeID", start, end);
    c.select(QStringLiteral("select sum(cCash), sum(cTicket), sum(1) from tSal_RefundMast"
                            " where dtYmd >= :dtStart and dtYmd < :dtEnd") +
                 f.text,
             f.params, [&](const QSqlQuery& q) {
                 r.cRefundCash = money(q, 0);
                 r.cRefundTicket = money(q, 1);
                 r.nRefundQty = count(q, 2);
             });
    c.select(QStringLiteral("select sum(1), sum(cAmt) from tSal_CancelMast"
                            " where dtCancelDate >= :dtStart and dtCancelDate < :dtEnd") +
                 f.text,
             f.params, [&](const QSqlQuery& q) {
                 r.nCancelQty = count(q, 0);
                 r.cCancelAmt = money(q, 1);
             });
}

// The cash voids moved in the period's drawers, beyond what the sums of sales
// show: a void gives the order's cash back from the drawer of the POS that
// voids it (less), while the sales of void orders are left out of the sums
// of the shift that took their cash (more). A sale voided in its own shift
// nets to nothing; one of an earlier shift comes out of this one.
Currency voidCashCorrection(db::Connection& c, int posNo, const QString& employeeId, const QDateTime& start,
                          const QDateTime& end)
{
    // First the cash going out: selected by the POS, operator and moment of the void, wherever and
    // whenever the order was paid.
    Filter f = filterOf(posNo, employeeId, "v.nPosNo", "v.sEmployeeID", start, end);
    const Currency paidBack = db::Connection::readCurrency(c.scalar(QStringLiteral("select sum(m.cCash) from tSal_CancelMast v inner join "
                                                         "tSal_RecMast m on v.sSalNo = m.sDocNo where "
                                                         "v.dtCancelDate >= :dtStart and v.dtCancelDate < :dtEnd") +
                                              f.text,
                                          f.params));
    // Then the cash that came in: selected by the POS, operator and moment of the payment line.
    // Only cash lines (type 2) of void orders with nPayTime 0 or 1 count, which are lines
    // sumPayments leaves out through its nIsClose condition.
    f = filterOf(posNo, employeeId, "p.nPosNo", "p.sEmployeeID", start, end);
    const Currency takenIn =
        db::Connection::readCurrency(c.scalar(QStringLiteral("select sum(p.cAmt) from tSal_Payment p inner join tSal_RecMast m on p.sDocNo = "
                                     "m.sDocNo where m.nIsClose = -1 and m.nPayTime in (0, 1) and p.nPayType = 2 and "
                                     "p.dtPayDate >= :dtStart and p.dtPayDate < :dtEnd") +
                          f.text,
                      f.params));
    // For an order paid with 50 in cash: voided in the shift that took it, 50 - 50 = 0; voided in
    // a later shift, that shift gets 0 - 50 = -50. If the shift that took the money is computed
    // again after the later void, it gets +50, which restores the cash it really held.
    return takenIn - paidBack;
}

} // namespace

// Built once, on the first call, and shared by reference from then on. nDocNo is the key.
const TableDef<R>& TtSal_Record::Definition()
{
    static const TableDef<R> def =
        withCloseIndex(TableDef<R>("tSal_Record", {},
                                   {
                                       col("dtStart", &R::dtStart),
                                       col("dtEnd", &R::dtEnd),
                                       col("cSaleCash", &R::cSaleCash),
                                       col("cSaleCard", &R::cSaleCard),
                                       col("cSaleTicket", &R::cSaleTicket),
                                       col("cSaleCash1", &R::cSaleCash1),
                                       col("cSaleCard1", &R::cSaleCard1),
                                       col("cSaleTicket1", &R::cSaleTicket1),
                                       col("cPdaCash", &R::cPdaCash),
                                       col("cPdaCard", &R::cPdaCard),
                                       col("cHangAmt", &R::cHangAmt),
                                       col("cShopCard", &R::cShopCard),
                                       col("nNewCards", &R::nNewCards),
                                       col("cCardInput", &R::cCardInput),
                                       col("cPdaCardInput", &R::cPdaCardInput),
                                       col("cTicketSale", &R::cTicketSale),
                                       col("cFreeCard", &R::cFreeCard),
                                       col("cFreeTicket", &R::cFreeTicket),
                                       col("nRefundQty", &R::nRefundQty),
                                       col("cRefundCash", &R::cRefundCash),
                                       col("cRefundTicket", &R::cRefundTicket),
                                       col("nCancelQty", &R::nCancelQty),
                                       col("cCancelAmt", &R::cCancelAmt),
                                       col("nBackQty", &R::nBackQty),
                                       col("cBackAmt", &R::cBackAmt),
                                       col("nReNewQty", &R::nReNewQty),
                                       col("cReNewAmt", &R::cReNewAmt),
                                       col("nClothesQty", &R::nClothesQty),
                                       col("cFinalTicket", &R::cFinalTicket),
                                       col("cFinalCash", &R::cFinalCash),
                                       col("cInitialTicket", &R::cInitialTicket),
                                       col("cInitialCash", &R::cInitialCash),
                                       col("nBillQty", &R::nBillQty),
                                       col("cCloseDate", &R::cCloseDate),
                                       col("sEmployeeID", &R::sEmployeeID, NoFlags, nullptr, 10),
                                       col("nPos", &R::nPos),
                                       col("nDocNo", &R::nDocNo),
                                       col("cTotalCash", &R::cTotalCash),
                                       col("cCardReturn", &R::cCardReturn),
                                       col("cRenewCash", &R::cRenewCash),
                                       col("cRenewFree", &R::cRenewFree),
                                       col("cSaleCredit", &R::cSaleCredit),
                                       col("cSaleCredit1", &R::cSaleCredit1),
                                       col("cCardInputCash", &R::cCardInputCash),
                                       col("cCardInputCredit", &R::cCardInputCredit),
                                       col("cSalePDA", &R::cSalePDA),
                                       col("cSalePDA1", &R::cSalePDA1),
                                   },
                                   {"nDocNo"}, {}, {}, {uploadMark()}));
    return def;
}

// Decides whether ComputeShift stores the shift, so it has to be asked after all sums and
// cTotalCash are filled in. Period, POS and operator do not count as business.
bool R::HasBusiness() const
{
    const Currency zero;
    if (cSaleTicket > zero || cSalePDA > zero || cSaleCredit > zero || cSaleCard > zero)
        return true;
    // Tested for being non-zero rather than positive, since an amount here can be negative: a
    // shift that only gives back 50 in cash for an earlier shift's order has a cTotalCash of -50.
    for (const Currency* v : {&cSaleCash, &cSaleCash1, &cSaleCard1, &cSaleTicket1, &cPdaCash, &cPdaCard, &cHangAmt,
                              &cShopCard, &cCardInput, &cFreeCard, &cCardReturn, &cPdaCardInput, &cTicketSale,
                              &cFreeTicket, &cRefundCash, &cRefundTicket, &cCancelAmt, &cBackAmt, &cReNewAmt,
                              &cTotalCash, &cSaleCredit1, &cSalePDA1})
        if (*v != zero)
            return true;
    for (int n : {nNewCards, nRefundQty, nCancelQty, nClothesQty, nBackQty, nReNewQty, nBillQty})
        if (n != 0)
            return true;
    return false;
}

// Stands for "never closed" in LastCloseTime. Being a valid date, it can be used directly as the
// start of a first shift, where a null start would match no row.
QDateTime TtSal_Record::EarliestTime() { return QDateTime(QDate(1899, 12, 30), QTime(0, 0)); }

// Takes the table name from Definition, so the lock always falls on the table the records are
// written to.
void TtSal_Record::LockForClose(db::Connection& c) { c.lockTableForWrite(Definition().schema.table); }

QDateTime TtSal_Record::MomentAfterCloses(db::Connection& c)
{
    // On SQLite the write transaction holds the whole file from its begin.
    c.lockTableShared(Definition().schema.table);
    // Read only after the lock is granted. A clock read before waiting could return a moment that
    // lies inside a period which a close has meanwhile finished.
    return Clock::now();
}

QDateTime TtSal_Record::CloseMoment() { return Clock::after(Clock::now()); }

int TtSal_Record::NextDocNo() { return NextNumber(QStringLiteral("nDocNo")); }

// Here posNo and employeeId are compared as they are: -1 and an empty operator do not mean "all",
// unlike in the sums.
QDateTime TtSal_Record::LastCloseTime(int posNo, const QString& employeeId)
{
    const QDateTime last = db::Connection::readDateTime(
        Connection.scalar(QStringLiteral("Select Max(dtEnd) as LastTime from tSal_Record"
                                         " where nPos = :nPos and sEmployeeID = :sEmployeeID"),
                          {{"nPos", posNo}, {"sEmployeeID", employeeId}}));
    // Max over no rows gives one row holding null, not an empty result, so a missing close shows
    // up as an invalid date and is replaced here.
    return last.isValid() ? last : EarliestTime();
}

// Counts the orders received in the period, void ones left out, by the same receiving POS and
// employee as sumOrders. An order counts once, however many garments it has.
int TtSal_Record::CountBills(int posNo, const QString& employeeId, const QDateTime& start, const QDateTime& end)
{
    const Filter f = filterOf(posNo, employeeId, "nPos", "sRecvEmployee", start, end);
    return db::Connection::readInt(
        Connection.scalar(QStringLiteral("Select Sum(1) as Qty from tSal_RecMast where dtYmd >= :dtStart"
                                         " and dtYmd < :dtEnd and nIsClose <> -1") +
                              f.text,
                          f.params));
}

// The caller settles start and end, and holds any lock a close needs; neither LockForClose nor
// CloseMoment is called here. A row is written only when save is 1 and there was business. The
// result is false only when that insert fails, so true does not prove that a row was stored. Each
// call adds a record to Records without removing earlier ones.
bool TtSal_Record::ComputeShift(int posNo, const QString& employeeId, const QDateTime& start, const QDateTime& end,
                                int save)
{
    auto rec = std::make_unique<R>();
    R& r = *rec;
    r.dtStart = start;
    r.dtEnd = end;
    r.cCloseDate = end;
    r.nPos = posNo;
    r.sEmployeeID = employeeId;
    sumPayments(Connection, r, posNo, employeeId, start, end);
    // Kept apart from the record because cCardInput cannot replace it: for top-ups that field adds
    // cCashPay and cCardAmt, while the drawer received cCash.
    const Currency cardDeskCash = sumCardJournal(Connection, r, posNo, employeeId, start, end);
    sumOrders(Connection, r, posNo, employeeId, start, end);
    sumAfterSales(Connection, r, posNo, employeeId, start, end);
    // The drawer total that follows reads fields filled by the calls above, so it must stay behind
    // them. Voucher refunds are subtracted there, while card returns enter with the sign their
    // journal rows carry.
    r.nBillQty = CountBills(posNo, employeeId, start, end);
    // Every cash movement the drawer took: the card desk's fees and whole
    // deposits too, so that the slip says what the clerk counts.
    r.cTotalCash = r.cSaleCash + r.cSaleCash1 + r.cPdaCash + cardDeskCash + r.cPdaCardInput +
                   r.cTicketSale - r.cRefundCash + r.cCardReturn +
                   voidCashCorrection(Connection, posNo, employeeId, start, end);
    bool ok = true;
    if (save == 1 && r.HasBusiness()) {
        // Asked for only once a row is certain to be written; a shift merely shown, or one without
        // business, keeps the nDocNo it was created with.
        r.nDocNo = NextDocNo();
        ok = InsertRecord(r);
    }
    // The pointer has to be taken before the move, which leaves rec empty. Moving a unique_ptr
    // does not move the record itself, so CurrentRecord stays valid as long as Records keeps the
    // entry. This happens even when the insert failed, so the figures can still be shown.
    CurrentRecord = rec.get();
    Records.push_back(std::move(rec));
    return ok;
}

// s is both input and output: six of its values survive, and the rest is cleared and rebuilt from
// Records. It must not be one of the entries of Records, because clearing it would erase figures
// the loop has yet to read. With no records, the totals stay at the defaults of a new record.
void TtSal_Record::SumRecords(R& s) const
{
    // Period, POS, operator and the always-zero values start at 0; the
    // returned and renewed orders are not totalled.
    const int backQty = s.nBackQty, reNewQty = s.nReNewQty;
    const Currency backAmt = s.cBackAmt, reNewAmt = s.cReNewAmt;
    const QDateTime closeDate = s.cCloseDate;
    const int docNo = s.nDocNo;
    // Clearing first makes the call repeatable: records with cSaleCash 100 and 50 give 150 each
    // time, whatever s held before.
    s = R();
    s.nBackQty = backQty;
    s.nReNewQty = reNewQty;
    s.cBackAmt = backAmt;
    s.cReNewAmt = reNewAmt;
    s.cCloseDate = closeDate;
    s.nDocNo = docNo;
    // Fields are listed one by one, so a new sum in the record needs its own line here to appear
    // in the total. cTotalCash is added up as computed for each shift, not derived again from the
    // summed fields.
    for (const auto& p : Records) {
        const R& r = *p;
        s.cSaleCash += r.cSaleCash;
        s.cSaleCard += r.cSaleCard;
        s.cSaleTicket += r.cSaleTicket;
        s.cSaleCredit = s.cSaleCredit + r.cSaleCredit;
        s.cSalePDA = s.cSalePDA + r.cSalePDA;
        s.cSaleCash1 += r.cSaleCash1;
        s.cSaleCard1 += r.cSaleCard1;
        s.cSaleTicket1 += r.cSaleTicket1;
        s.cSaleCredit1 = s.cSaleCredit1 + r.cSaleCredit1;
        s.cSalePDA1 = s.cSalePDA1 + r.cSalePDA1;
        s.cPdaCash += r.cPdaCash;
        s.cPdaCard += r.cPdaCard;
        s.cHangAmt += r.cHangAmt;
        s.cShopCard += r.cShopCard;
        s.nNewCards += r.nNewCards;
        s.cCardInput += r.cCardInput;
        s.cPdaCardInput += r.cPdaCardInput;
        s.cTicketSale += r.cTicketSale;
        s.cFreeCard += r.cFreeCard;
        s.cFreeTicket += r.cFreeTicket;
        s.nRefundQty += r.nRefundQty;
        s.cRefundCash += r.cRefundCash;
        s.cRefundTicket += r.cRefundTicket;
        s.nCancelQty += r.nCancelQty;
        s.cCancelAmt += r.cCancelAmt;
        s.nClothesQty += r.nClothesQty;
        s.nBillQty += r.nBillQty;
        s.cTotalCash += r.cTotalCash;
        s.cCardReturn += r.cCardReturn;
        s.cRenewCash = s.cRenewCash + r.cRenewCash;
        s.cRenewFree = s.cRenewFree + r.cRenewFree;
        s.cCardInputCash = s.cCardInputCash + r.cCardInputCash;
        s.cCardInputCredit = s.cCardInputCredit + r.cCardInputCredit;
    }
}

} // namespace counter
