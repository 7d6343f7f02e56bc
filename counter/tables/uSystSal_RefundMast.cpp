/*
 * Maps refund headers to tSal_RefundMast and hands out the numbers they are saved under. A number
 * comes from TakeRefundNo, which works on counter columns that TtSys_DocSet maps, while
 * RecordExists searches by the order and not by the document's own key.
 */
#include "counter/tables/uSystSal_RefundMast.h"

#include "counter/tables/uSystSal_RecMast.h"

namespace counter {

using R = TtSal_RefundMastRec;
using namespace tables;

const TableDef<R>& TtSal_RefundMast::Definition()
{
    // Built in a lambda because the index has to be added before the definition becomes const; the
    // static then keeps it for the rest of the run.
    static const TableDef<R> def = [] {
        TableDef<R> d("tSal_RefundMast", {},
                      {
                          col("sDocNo", &R::sDocNo, NoFlags, nullptr, kMaxDocNoLength),
                          col("sSalNo", &R::sSalNo, NoFlags, nullptr, kMaxDocNoLength),
                          col("dtYmd", &R::dtYmd),
                          col("sType", &R::sType, NoFlags, nullptr, 20),
                          col("cCash", &R::cCash),
                          col("cTicket", &R::cTicket),
                          col("sRemarks", &R::sRemarks, NoFlags, nullptr, 200),
                          col("nPosNo", &R::nPosNo),
                          col("sEmployeeID", &R::sEmployeeID, NoFlags, nullptr, 10),
                          col("sPermiter", &R::sPermiter, NoFlags, nullptr, 10),
                          col("nUpLoad", &R::nUpLoad, UploadZero, nullptr, 0, "0"),
                      },
                      {"sDocNo"}, QStringLiteral("sSalNo"));
        d.schema.indexes << QStringLiteral("sSalNo"); // a refund looks for an earlier one of the order
        return d;
    }();
    return def;
}

QString TakeRefundNo(db::Connection& c)
{
    // One digit more than the setting says: RF000001 with a length of 5.
    static const DocCounterColumns refundCounter{QStringLiteral("nRefundStart"), QStringLiteral("nRefundSuff"),
                                                 QStringLiteral("sRefundPrefix"), 1};
    return TakeCounterNumber(c, refundCounter);
}

// The qualified name is needed: without it the method would call itself without end. The table's
// key is sDocNo, yet this lookup goes by sSalNo, named after the key list above.
bool TtSal_RefundMast::RecordExists(const QString& salNo) { return TableFrame::RecordExists(salNo); }

} // namespace counter
