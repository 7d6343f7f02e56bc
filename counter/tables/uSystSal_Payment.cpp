/*
 * Describes tSal_Payment, keyed by order and line number, and finds the next line number within an
 * order. A line is saved by calling NextIndexNo() and then InsertRecord() while the order's header
 * stays locked, so two counters cannot take the same number.
 */
#include "counter/tables/uSystSal_Payment.h"

namespace counter {

using R = TtSal_PaymentRec;
using namespace tables;

const TableDef<R>& TtSal_Payment::Definition()
{
    static const TableDef<R> def = [] {
        TableDef<R> d("tSal_Payment", {},
                      {
                          col("sDocNo", &R::sDocNo, NoFlags, nullptr, 20),
                          col("nIndexNo", &R::nIndexNo),
                          col("nPosNo", &R::nPosNo),
                          col("nPayType", &R::nPayType),
                          col("sCardNo", &R::sCardNo, NoFlags, nullptr, 20),
                          col("nInputType", &R::nInputType),
                          col("cAmt", &R::cAmt),
                          col("sEmployeeID", &R::sEmployeeID, NoFlags, nullptr, 10),
                          col("nUpLoad", &R::nUpLoad, NoFlags, nullptr, 0, "0"),
                          col("dtPayDate", &R::dtPayDate),
                      },
                      {"sDocNo", "nIndexNo"});
        d.schema.indexes << QStringLiteral("dtPayDate"); // the shift sums read lines by their moment
        return d;
    }();
    return def;
}

int TtSal_Payment::NextIndexNo(const QString& docNo)
{
    return NextNumberInGroup(QStringLiteral("nIndexNo"),
                             {QStringLiteral(" where sDocNo=:sDocNo "), {{"sDocNo", docNo}}});
}

} // namespace counter
