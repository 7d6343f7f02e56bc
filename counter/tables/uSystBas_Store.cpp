/*
 * Maps the storage places onto their record, finds a loaded one by its code and stores the last
 * hook given out. nChanged has no column, so it is lost when the records are loaded again.
 */
#include "counter/tables/uSystBas_Store.h"

namespace counter {

using R = TtBas_StoreRec;
using namespace tables;

const TableDef<R>& TtBas_Store::Definition()
{
    static const TableDef<R> def("tBas_Store", {},
                                 {
                                     col("sStkNo", &R::sStkNo, NoFlags, nullptr, 10),
                                     col("sStkName", &R::sStkName, NoFlags, nullptr, 50),
                                     col("nStartPoint", &R::nStartPoint),
                                     col("nEndPoint", &R::nEndPoint),
                                     col("nCanHangQty", &R::nCanHangQty),
                                     col("nAutoBelt", &R::nAutoBelt),
                                     col("nWaitLong", &R::nWaitLong),
                                     col("nPointQty", &R::nPointQty),
                                     col("nBeltFlag", &R::nBeltFlag),
                                     col("nCom", &R::nCom),
                                     col("nLastHook", &R::nLastHook),
                                     col("nType", &R::nType),
                                 },
                                 {"sStkNo"});
    return def;
}

int TtBas_Store::IndexOfStkNo(const QString& code)
{
    // Searches the loaded records only and sends no query, so the list must have been loaded
    // first.
    return IndexOf([&](const R& r) { return r.sStkNo == code; });
}

bool TtBas_Store::SetLastHook(const QString& code, int hookNo)
{
    // Writes this one column, so changes made elsewhere to the rest of the row survive. The loaded
    // records are not touched: their nLastHook stays as it was until the caller sets it or loads
    // again.
    return write([&] {
        Connection.exec(QStringLiteral("Update tBas_Store Set nLastHook=:nLastHook where sStkNo=:sStkNo"),
                        {{"nLastHook", hookNo}, {"sStkNo", code}});
    });
}

} // namespace counter
