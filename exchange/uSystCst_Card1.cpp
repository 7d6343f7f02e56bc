#include "exchange/uSystCst_Card1.h"

namespace exchange {

using R = TtCst_CardRec;

const ExchangeDef<R>& TtCst_Card::Definition()
{
    static const ExchangeDef<R> def("tCst_Card",
                                    {
                                        col("sCardNo", &R::sCardNo),         col("nCardType", &R::nCardType),
                                        col("cCardCost", &R::cCardCost),     col("cInputCash", &R::cInputCash),
                                        col("cFreeCost", &R::cFreeCost),     col("dtValidity", &R::dtValidity),
                                        col("nICCard", &R::nICCard),         col("sCstNo", &R::sCstNo),
                                        col("sCstName", &R::sCstName),       col("sTel", &R::sTel),
                                        col("sIDCard", &R::sIDCard),         col("sShopNo", &R::sShopNo),
                                        col("dtRegDate", &R::dtRegDate),     col("nValid", &R::nValid),
                                        col("nUpLoad", &R::nUpLoad),         col("sPsw", &R::sPsw),
                                        col("cSumCost", &R::cSumCost),       col("cSumInput", &R::cSumInput),
                                        col("nExchCount", &R::nExchCount),   col("cCashValue", &R::cCashValue),
                                        col("cInputValue", &R::cInputValue),
                                    },
                                    {"sCardNo"}, {"sCardNo"}, {centreOnly("nValue", "0")});
    return def;
}

int TtCst_Card::exchCount(db::Connection& c, const QString& sCardNo)
{
    const QVariant v = c.scalar(QStringLiteral("select nExchCount from tCst_Card where sCardNo=:sCardNo"),
                                {{QStringLiteral("sCardNo"), sCardNo}});
    return v.isValid() ? db::Connection::readInt(v) : -1;
}

bool TtCst_Card::SetValid(const QString& sCardNo, int value)
{
    return write([&] {
        Connection->exec(QStringLiteral("Update tCst_Card Set nValid=:nValid where sCardNo=:sCardNo"),
                         {{QStringLiteral("nValid"), value}, {QStringLiteral("sCardNo"), sCardNo}});
    });
}

} // namespace exchange
