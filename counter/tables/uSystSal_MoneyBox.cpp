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
    out.nPosNo = -1;
    out.cBakAmt = out.cCash = out.cTicket = Currency();
    return TableFrame::GetRecord(posNo, out);
}

bool TtSal_MoneyBox::AddAmounts(int posNo, const Currency& cash, const Currency& ticket, const QString& employeeId)
{
    R r;
    if (GetRecord(posNo, r)) { // the POS has its row
        r.cCash = r.cCash + cash;
        r.cTicket = r.cTicket + ticket;
        return UpdateRecord(r, {QStringLiteral(" where nPosNo=:keyPosNo"), {{"keyPosNo", posNo}}});
    }
    const QDateTime now = Clock::now();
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
