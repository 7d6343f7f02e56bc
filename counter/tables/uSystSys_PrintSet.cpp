/*
 * Maps the single row of receipt settings to tSys_PrintSet, so that the printer, the receipt texts
 * and the copy counts are read and saved together. The definition is built on the first call and
 * shared by every TtSys_PrintSet after that.
 */
#include "counter/tables/uSystSys_PrintSet.h"

namespace counter {

using R = TtSys_PrintSetRec;
using namespace tables;

const TableDef<R>& TtSys_PrintSet::Definition()
{
    // Name and member are paired by hand on each line, and the compiler does not check that they
    // belong together: &R::sLogo2 written beside sLogo1 would build and put the wrong text in the
    // column. The last number of a text column is its width: 100 for sTitle, sHello and sAd1 to
    // sAd3, 200 for sTakeDis, 50 for sLogo1 to sLogo5. An input form that is to accept longer
    // texts needs the width here raised as well.
    static const TableDef<R> def("tSys_PrintSet", {},
                                 {
                                     col("nPrintor", &R::nPrintor),
                                     col("nBarcode", &R::nBarcode),
                                     col("nHangNo", &R::nHangNo),
                                     col("nTakeDate", &R::nTakeDate),
                                     col("nCstAndTel", &R::nCstAndTel),
                                     col("sTitle", &R::sTitle, NoFlags, nullptr, 100),
                                     col("sHello", &R::sHello, NoFlags, nullptr, 100),
                                     col("sTakeDis", &R::sTakeDis, NoFlags, nullptr, 200),
                                     col("sAd1", &R::sAd1, NoFlags, nullptr, 100),
                                     col("sAd2", &R::sAd2, NoFlags, nullptr, 100),
                                     col("sAd3", &R::sAd3, NoFlags, nullptr, 100),
                                     col("sLogo1", &R::sLogo1, NoFlags, nullptr, 50),
                                     col("sLogo2", &R::sLogo2, NoFlags, nullptr, 50),
                                     col("sLogo3", &R::sLogo3, NoFlags, nullptr, 50),
                                     col("sLogo4", &R::sLogo4, NoFlags, nullptr, 50),
                                     col("sLogo5", &R::sLogo5, NoFlags, nullptr, 50),
                                     col("nBoxFlag", &R::nBoxFlag),
                                     col("nRecPrints", &R::nRecPrints),
                                     col("nTakePrints", &R::nTakePrints),
                                     col("nReturnPrints", &R::nReturnPrints),
                                     col("nTicketPrints", &R::nTicketPrints),
                                     col("nCancels", &R::nCancels),
                                     col("nNewCards", &R::nNewCards),
                                     col("nCardInputs", &R::nCardInputs),
                                     col("nReissues", &R::nReissues),
                                     col("nKeepCards", &R::nKeepCards),
                                 },
                                 {});
    return def;
}

} // namespace counter
