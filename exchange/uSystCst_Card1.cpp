/*
 * Defines how member cards are matched and which columns are exchanged, and adds two direct
 * statements on tCst_Card. Reading the exchange count works on whichever connection is passed,
 * while setting the validity works on the object's own Connection.
 */
#include "exchange/uSystCst_Card1.h"

namespace exchange {

using R = TtCst_CardRec;

const ExchangeDef<R>& TtCst_Card::Definition()
{
    static const ExchangeDef<R> def(counter::TtCst_Card::Definition(), CentreTable<R>{
                                                                           .key = {"sCardNo"},
                                                                           .markKey = {"sCardNo"},
                                                                           .shopOnly = {"nValue"},
                                                                           .carried = {col("sPsw", &R::sPsw)},
                                                                           .moves = {{"sPsw", "nUpLoad"}},
                                                                           .centreColumns = {centreOnly("nValue", "0")},
                                                                       });
    return def;
}

int TtCst_Card::exchCount(db::Connection& c, const QString& sCardNo)
{
    const QVariant v = c.scalar(QStringLiteral("select nExchCount from tCst_Card where sCardNo=:sCardNo"),
                                {{QStringLiteral("sCardNo"), sCardNo}});
    // An invalid value means no such card; -1 keeps that apart from a stored count of 0.
    return v.isValid() ? db::Connection::readInt(v) : -1;
}

bool TtCst_Card::SetValid(const QString& sCardNo, int value)
{
    // The lambda does not look at how many rows changed, so the result cannot tell a missing card
    // from a changed one.
    return write([&] {
        Connection->exec(QStringLiteral("Update tCst_Card Set nValid=:nValid where sCardNo=:sCardNo"),
                         {{QStringLiteral("nValid"), value}, {QStringLiteral("sCardNo"), sCardNo}});
    });
}

} // namespace exchange
