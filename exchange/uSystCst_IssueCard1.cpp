#include "exchange/uSystCst_IssueCard1.h"

namespace exchange {

using R = TtCst_IssueCardRec;

const ExchangeDef<R>& TtCst_IssueCard::Definition()
{
    static const ExchangeDef<R> def("tCst_IssueCard",
                                    {
                                        col("sCardNo1", &R::sCardNo1),
                                        col("sCardNo2", &R::sCardNo2),
                                        col("nCardType", &R::nCardType),
                                        col("cCashPay", &R::cCashPay),
                                        col("dtYmd", &R::dtYmd),
                                        col("sEmployeeID", &R::sEmployeeID),
                                        col("nPosNo", &R::nPosNo),
                                        col("nID", &R::nID),
                                        col("sShopNo", &R::sShopNo, Stamped),
                                    },
                                    {"nID", "sShopNo"}, {"nID"}, {centreOnly("nUpLoad", "0")});
    return def;
}

} // namespace exchange
