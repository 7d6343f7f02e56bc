#include "counter/tables/uSystCst_TermRefused.h"

#include "counter/tables/uSystCst_CardExchange.h"

#include <QSqlQuery>

namespace counter {

using R = TtCst_TermRefusedRec;
using namespace tables;

const TableDef<R>& TtCst_TermRefused::Definition()
{
    static const TableDef<R> def = [] {
        TableDef<R> d("tCst_TermRefused", {},
                      {
                          col("nID", &R::nID, AutoNumbered),
                          col("sCardNo", &R::sCardNo, NoFlags, nullptr, 20),
                          col("nFlag", &R::nFlag),
                          col("dtYmd", &R::dtYmd),
                          col("cCashPay", &R::cCashPay),
                          col("cFreeCost", &R::cFreeCost),
                          col("cLeftAmt", &R::cLeftAmt),
                          col("cCashAfter", &R::cCashAfter),
                          col("cFreeAfter", &R::cFreeAfter),
                          col("nTermCount", &R::nTermCount),
                          col("sDocNo", &R::sDocNo, NoFlags, nullptr, 20),
                          col("sShopNo", &R::sShopNo, NoFlags, nullptr, 4),
                          col("nPos", &R::nPos),
                          col("nSource", &R::nSource),
                          col("sReason", &R::sReason, NoFlags, nullptr, 200),
                          col("dtRefused", &R::dtRefused),
                          col("sEmployee", &R::sEmployee, NoFlags, nullptr, 10),
                          col("nState", &R::nState),
                          col("dtSettled", &R::dtSettled),
                          col("sSettledBy", &R::sSettledBy, NoFlags, nullptr, 10),
                          col("sExchID", &R::sExchID, NoFlags, nullptr, 20),
                          col("sNote", &R::sNote, NoFlags, nullptr, 200),
                      },
                      {"nID"});
        // A record is looked for by its card and moment when it comes again;
        // the list reads those waiting.
        d.schema.indexes << QStringLiteral("sCardNo,dtYmd") << QStringLiteral("nState,dtRefused");
        return d;
    }();
    return def;
}

bool TtCst_TermRefused::Keep(const TtCst_CardExchangeRec& record, int source, const QString& reason,
                             const QString& employee, const QDateTime& now)
{
    const db::Params same{{"sCardNo", record.sCardNo},
                          {"nFlag", record.nFlag},
                          {"dtYmd", record.dtYmd},
                          {"sDocNo", record.sDocNo}};
    const QVariant kept = Connection.scalar(QStringLiteral("select nID from tCst_TermRefused where sCardNo=:sCardNo "
                                                           "and nFlag=:nFlag and dtYmd=:dtYmd and sDocNo=:sDocNo"),
                                            same);
    if (kept.isValid())
        return write([&] {
            Connection.exec(QStringLiteral("update tCst_TermRefused set sReason=:sReason where nID=:nID"),
                            {{"sReason", reason.left(200)}, {"nID", kept}});
        });
    R r;
    r.sCardNo = record.sCardNo;
    r.nFlag = record.nFlag;
    r.dtYmd = record.dtYmd;
    r.cCashPay = record.cCashPay;
    r.cFreeCost = record.cFreeCost;
    r.cLeftAmt = record.cLeftAmt;
    r.cCashAfter = record.cCashAfter;
    r.cFreeAfter = record.cFreeAfter;
    r.nTermCount = record.nTermCount;
    r.sDocNo = record.sDocNo;
    r.sShopNo = record.sShopNo;
    r.nPos = record.nPos;
    r.nSource = source;
    r.sReason = reason.left(200);
    r.dtRefused = now;
    r.sEmployee = employee;
    r.nState = kWaiting;
    return InsertRecord(r);
}

void TtCst_TermRefused::LoadList(bool all)
{
    LoadRecords({all ? QStringLiteral(" order by dtRefused desc, nID desc")
                     : QStringLiteral(" where nState=0 order by dtRefused desc, nID desc"),
                 {}});
}

TtCst_CardExchangeRec TtCst_TermRefused::JournalRow(const R& r)
{
    TtCst_CardExchangeRec x;
    x.sCardNo = r.sCardNo;
    x.nFlag = r.nFlag;
    x.dtYmd = r.dtYmd;
    x.cCashPay = r.cCashPay;
    x.cFreeCost = r.cFreeCost;
    x.cLeftAmt = r.cLeftAmt;
    x.cCashAfter = r.cCashAfter;
    x.cFreeAfter = r.cFreeAfter;
    x.nTermCount = r.nTermCount;
    x.sDocNo = r.sDocNo;
    x.sShopNo = r.sShopNo;
    x.sNewShopNo = r.sShopNo;
    x.nPos = r.nPos;
    return x;
}

} // namespace counter
