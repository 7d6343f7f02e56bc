/*
 * Describes tSal_CancelMast, which stores the void of an order under the running number nIndexNo.
 * A caller takes that number from NextIndexNo() and then inserts the record in the same write
 * transaction.
 */
#include "counter/tables/uSystSal_CancelMast.h"

#include "counter/tables/uSystSal_RecMast.h"

namespace counter {

using R = TtSal_CancelMastRec;
using namespace tables;

const TableDef<R>& TtSal_CancelMast::Definition()
{
    // The key is nIndexNo alone; sSalNo is an ordinary column, so the key does not make the order
    // number unique. UploadZero has an insert store nUpLoad as 0 whatever the record holds.
    static const TableDef<R> def("tSal_CancelMast", {},
                                 {
                                     col("nIndexNo", &R::nIndexNo),
                                     col("sSalNo", &R::sSalNo, NoFlags, nullptr, kMaxDocNoLength),
                                     col("dtCancelDate", &R::dtCancelDate),
                                     col("cAmt", &R::cAmt),
                                     col("sRemarks", &R::sRemarks, NoFlags, nullptr, 200),
                                     col("nPosNo", &R::nPosNo),
                                     col("sEmployeeID", &R::sEmployeeID, NoFlags, nullptr, 10),
                                     col("sPermiter", &R::sPermiter, NoFlags, nullptr, 10),
                                     col("nUpLoad", &R::nUpLoad, UploadZero, nullptr, 0, "0"),
                                 },
                                 {"nIndexNo"});
    return def;
}

} // namespace counter
