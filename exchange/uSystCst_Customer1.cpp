#include "exchange/uSystCst_Customer1.h"

namespace exchange {

using R = TtCst_CustomerRec;

const ExchangeDef<R>& TtCst_Customer::Definition()
{
    static const ExchangeDef<R> def("tCst_Customer",
                                    {
                                        col("sNo", &R::sNo),
                                        col("sName", &R::sName),
                                        col("nSex", &R::nSex),
                                        col("dtBirthDay", &R::dtBirthDay),
                                        col("sIDCard", &R::sIDCard),
                                        col("sAddress", &R::sAddress),
                                        col("sPostCode", &R::sPostCode),
                                        col("sTel1", &R::sTel1),
                                        col("sTel2", &R::sTel2),
                                        col("sMobile", &R::sMobile),
                                        col("sJob", &R::sJob),
                                        col("dtRegDate", &R::dtRegDate),
                                        col("dtLastTime", &R::dtLastTime),
                                        col("nUpLoad", &R::nUpLoad),
                                        col("nSmsMk", &R::nSmsMk),
                                        col("sCustomerType", &R::sCustomerType),
                                    },
                                    {"sNo"}, {"sNo"});
    return def;
}

} // namespace exchange
