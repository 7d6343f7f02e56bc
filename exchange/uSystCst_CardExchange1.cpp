#include "exchange/uSystCst_CardExchange1.h"

namespace exchange {

using R = TtCst_CardExchangeRec;

const ExchangeDef<R>& TtCst_CardExchange::Definition()
{
    static const ExchangeDef<R> def("tCst_CardExchange",
                                    {
                                        col("sCardNo", &R::sCardNo),
                                        col("nCardType", &R::nCardType),
                                        col("cCashPay", &R::cCashPay),
                                        col("nInputType", &R::nInputType),
                                        col("cFreeCost", &R::cFreeCost),
                                        col("sDocNo", &R::sDocNo),
                                        col("dtYmd", &R::dtYmd),
                                        col("sEmployee", &R::sEmployee),
                                        col("nFlag", &R::nFlag),
                                        col("cLeftAmt", &R::cLeftAmt),
                                        col("sExchID", &R::sExchID),
                                        col("sNewShopNo", &R::sNewShopNo),
                                        col("sShopNo", &R::sShopNo),
                                        col("nPos", &R::nPos),
                                        col("nUpLoad", &R::nUpLoad),
                                        col("cCardAmt", &R::cCardAmt),
                                    },
                                    {"sExchID", "sShopNo"}, {"sExchID"});
    return def;
}

} // namespace exchange
