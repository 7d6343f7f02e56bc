/*
 * Keeps the drawer row of a POS: reading it, locking it, adding takings and zeroing them at a
 * shift close. AddAmounts changes the stored sums in place and inserts a row for a POS that has
 * none. Lock() and AddAmounts belong inside the caller's transaction, because the row stays locked
 * until that ends.
 */
#include "counter/tables/uSystSal_MoneyBox.h"

#include "platform/types/Clock.h"

namespace counter {

using R = TtSal_MoneyBoxRec;
using namespace tables;

const TableDef<R>& TtSal_MoneyBox::Definition()
{
    static const TableDef<R> def("tSal_MoneyBox", {},
                                 {
                                     col("nPosNo", &R::nPosNo),
                                     col("cBakAmt", &R::cBakAmt),
                                     col("cCash", &R::cCash),
                                     col("cTicket", &R::cTicket),
                                     col("dtStartDate", &R::dtStartDate),
                                     col("EmployeeNo", &R::EmployeeNo, NoFlags, nullptr, 10),
                                     col("dtYmd", &R::dtYmd),
                                     col("nSts", &R::nSts),
                                 },
                                 {"nPosNo"});
    return def;
}

bool TtSal_MoneyBox::GetRecord(int posNo, R& out)
{
    // Reset before the read, so a POS without a row leaves -1 and zero sums instead of the amounts
    // of a record used earlier.
    out.nPosNo = -1;
    out.cBakAmt = out.cCash = out.cTicket = Currency();
    return TableFrame::GetRecord(posNo, out);
}

bool TtSal_MoneyBox::Lock(int posNo)
{
    return write([&] {
        R r;
        // r is a throwaway: the caller gets the lock but no values.
        LockRecord(posNo, r);
    });
}

bool TtSal_MoneyBox::AddAmounts(int posNo, const Currency& cash, const Currency& ticket, const QString& employeeId)
{
    // Relative to the sums as stored when the row's lock is granted: a counter
    // adding at the same moment, or a shift close zeroing the drawer, is
    // never written over.
    const int changed = AddToColumns({{"cCash", boundCurrency(cash)}, {"cTicket", boundCurrency(ticket)}},
                                     {QStringLiteral(" where nPosNo=:keyPosNo"), {{"keyPosNo", posNo}}});
    // A positive count means the row was updated and a negative one is returned as failure; 0
    // means there is no such row. Adding cash 50 for a new POS changes 0 rows, so a row with cCash
    // 50 is inserted below.
    if (changed != 0)
        return changed > 0;
    // One clock reading serves both dates, so they cannot fall on different days around midnight.
    const QDateTime now = Clock::now();
    R r;
    r.nPosNo = posNo;
    r.cCash = cash;
    r.cTicket = ticket;
    r.dtStartDate = now;
    r.EmployeeNo = employeeId;
    r.dtYmd = QDateTime(now.date(), QTime(0, 0));
    r.nSts = 1;
    return InsertRecord(r);
}

bool TtSal_MoneyBox::ResetAmounts(int posNo)
{
    return write([&] {
        Connection.exec(QStringLiteral("Update tSal_MoneyBox set cTicket=0,cCash=0 where nPosNo =:nPosNo"),
                        {{"nPosNo", posNo}});
    });
}

} // namespace counter
