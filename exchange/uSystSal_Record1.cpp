#include "exchange/uSystSal_Record1.h"

namespace exchange {

using R = TtSal_RecordRec;

const ExchangeDef<R>& TtSal_Record::Definition()
{
    static const ExchangeDef<R> def("tSal_Record",
                                    {
                                        col("dtStart", &R::dtStart),
                                        col("dtEnd", &R::dtEnd),
                                        col("cSaleCash", &R::cSaleCash),
                                        col("cSaleCard", &R::cSaleCard),
                                        col("cSaleTicket", &R::cSaleTicket),
                                        col("cSaleCash1", &R::cSaleCash1),
                                        col("cSaleCard1", &R::cSaleCard1),
                                        col("cSaleTicket1", &R::cSaleTicket1),
                                        col("cPdaCash", &R::cPdaCash),
                                        col("cPdaCard", &R::cPdaCard),
                                        col("cHangAmt", &R::cHangAmt),
                                        col("cShopCard", &R::cShopCard),
                                        col("nNewCards", &R::nNewCards),
                                        col("cCardInput", &R::cCardInput),
                                        col("cPdaCardInput", &R::cPdaCardInput),
                                        col("cTicketSale", &R::cTicketSale),
                                        col("cFreeCard", &R::cFreeCard),
                                        col("cFreeTicket", &R::cFreeTicket),
                                        col("nRefundQty", &R::nRefundQty),
                                        col("cRefundCash", &R::cRefundCash),
                                        col("cRefundTicket", &R::cRefundTicket),
                                        col("nCancelQty", &R::nCancelQty),
                                        col("cCancelAmt", &R::cCancelAmt),
                                        col("nBackQty", &R::nBackQty),
                                        col("cBackAmt", &R::cBackAmt),
                                        col("nReNewQty", &R::nReNewQty),
                                        col("cReNewAmt", &R::cReNewAmt),
                                        col("nClothesQty", &R::nClothesQty),
                                        col("cFinalTicket", &R::cFinalTicket),
                                        col("cFinalCash", &R::cFinalCash),
                                        col("cInitialTicket", &R::cInitialTicket),
                                        col("cInitialCash", &R::cInitialCash),
                                        col("cCloseDate", &R::cCloseDate),
                                        col("sEmployeeID", &R::sEmployeeID),
                                        col("nPos", &R::nPos),
                                        col("nDocNo", &R::nDocNo),
                                        col("cTotalCash", &R::cTotalCash),
                                        col("cCardReturn", &R::cCardReturn),
                                        col("nBillQty", &R::nBillQty),
                                        col("nUpLoad", &R::nUpLoad),
                                        col("sShopNo", &R::sShopNo, Stamped),
                                    },
                                    {"nDocNo", "sShopNo"}, {"nDocNo"});
    return def;
}

} // namespace exchange
