#include "exchange/uSystCst_CstValueProc1.h"

namespace exchange {

using R = TtCst_CstValueProcRec;

const ExchangeDef<R>& TtCst_CstValueProc::Definition()
{
    static const ExchangeDef<R> def("tCst_CstValueProc",
                                    {
                                        col("sCstNo", &R::sCstNo),
                                        col("sCardNo", &R::sCardNo),
                                        col("nProcType", &R::nProcType),
                                        col("dtYmd", &R::dtYmd),
                                        col("cCstValue", &R::cCstValue),
                                        col("cAmt", &R::cAmt),
                                        col("nCardType", &R::nCardType),
                                        col("sEmployeeNo", &R::sEmployeeNo),
                                        col("nPos", &R::nPos),
                                        col("sRemarks", &R::sRemarks),
                                        col("nCID", &R::nCID),
                                        col("nUpLoad", &R::nUpLoad),
                                        col("sShopNo", &R::sShopNo),
                                    },
                                    {"nCID", "sShopNo"}, {"nCID"});
    return def;
}

} // namespace exchange
