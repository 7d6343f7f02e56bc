#include "exchange/uSystSal_RecMast1.h"

namespace exchange {

using R = TtSal_RecMastRec;

const ExchangeDef<R>& TtSal_RecMast::Definition()
{
    static const ExchangeDef<R> def("tSal_RecMast",
                                    {
                                        col("sDocNo", &R::sDocNo),
                                        col("sHangNo", &R::sHangNo),
                                        col("sBackNo", &R::sBackNo),
                                        col("dtYmd", &R::dtYmd),
                                        col("sCstNo", &R::sCstNo),
                                        col("sCstName", &R::sCstName),
                                        col("nSex", &R::nSex),
                                        col("sAddress", &R::sAddress),
                                        col("sTel", &R::sTel),
                                        col("sMobile", &R::sMobile),
                                        col("nClothesQty", &R::nClothesQty),
                                        col("nPayType", &R::nPayType),
                                        col("dtPayDate", &R::dtPayDate),
                                        col("dtPlanDate", &R::dtPlanDate),
                                        col("dtCloseDate", &R::dtCloseDate),
                                        col("dtRecvDate", &R::dtRecvDate),
                                        col("nPayFlag", &R::nPayFlag),
                                        col("sRecvEmployee", &R::sRecvEmployee),
                                        col("sSendEmployee", &R::sSendEmployee),
                                        col("nIsClose", &R::nIsClose),
                                        col("nLoseFlag", &R::nLoseFlag),
                                        col("sCardNo", &R::sCardNo),
                                        col("nKeepDays", &R::nKeepDays),
                                        col("cKeepCost", &R::cKeepCost),
                                        col("cPlusCost", &R::cPlusCost),
                                        col("cTotalAmt", &R::cTotalAmt),
                                        col("cCash", &R::cCash),
                                        col("cCardPay", &R::cCardPay),
                                        col("cTicketCost", &R::cTicketCost),
                                        col("cChgTicket", &R::cChgTicket),
                                        col("nPayTime", &R::nPayTime),
                                        col("sMemo", &R::sMemo),
                                        col("cFavAmt", &R::cFavAmt),
                                        col("cRatioAmt", &R::cRatioAmt),
                                        col("cDisAmt", &R::cDisAmt),
                                        col("nSpecFlag", &R::nSpecFlag),
                                        col("nPos", &R::nPos),
                                        col("nUpLoad", &R::nUpLoad),
                                        col("sDiscountName", &R::sDiscountName),
                                        col("sIDCard", &R::sIDCard),
                                        col("cTotalCost", &R::cTotalCost),
                                        col("sShopNo", &R::sShopNo, Stamped),
                                    },
                                    {"sDocNo", "sShopNo"}, {"sDocNo"});
    return def;
}

} // namespace exchange
