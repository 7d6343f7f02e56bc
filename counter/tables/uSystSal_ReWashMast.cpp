/*
 * Describes the header table of re-washes and draws their document numbers. A caller gets a number
 * from NextRefundNo(), puts it in sDocNo, which is the key, and then inserts the record; sSalNo
 * points back to the order being re-washed.
 */
#include "counter/tables/uSystSal_ReWashMast.h"

#include "counter/tables/uSystSal_RecMast.h"
#include "counter/tables/uSystSal_RefundMast.h"

namespace counter {

using R = TtSal_ReWashMastRec;
using namespace tables;

const TableDef<R>& TtSal_ReWashMast::Definition()
{
    static const TableDef<R> def("tSal_ReWashMast", {},
                                 {
                                     col("sDocNo", &R::sDocNo, NoFlags, nullptr, kMaxDocNoLength),
                                     col("sSalNo", &R::sSalNo, NoFlags, nullptr, kMaxDocNoLength),
                                     col("dtDate", &R::dtDate),
                                     col("sPayMethod", &R::sPayMethod, NoFlags, nullptr, 20),
                                     col("cCash", &R::cCash),
                                     col("cTicket", &R::cTicket),
                                     col("sRemarks", &R::sRemarks, NoFlags, nullptr, 200),
                                     col("nPosNo", &R::nPosNo),
                                     col("sEmployeeID", &R::sEmployeeID, NoFlags, nullptr, 10),
                                     col("sPermiter", &R::sPermiter, NoFlags, nullptr, 10),
                                     col("nUpLoad", &R::nUpLoad, UploadZero, nullptr, 0, "0"),
                                 },
                                 {"sDocNo"});
    return def;
}

// Passes on this table's connection, so the number is taken on the same connection as the insert
// that uses it. Refunds draw from the same counter, so the numbers of successive re-washes need
// not be consecutive.
QString TtSal_ReWashMast::NextRefundNo() { return TakeRefundNo(Connection); }

} // namespace counter
