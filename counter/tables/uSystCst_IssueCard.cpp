#include "counter/tables/uSystCst_IssueCard.h"

#include <QSqlQuery>

namespace counter {

using R = TtCst_IssueCardRec;
using namespace tables;

const TableDef<R>& TtCst_IssueCard::Definition()
{
    static const TableDef<R> def("tCst_IssueCard", {},
                                 {
                                     col("sCardNo1", &R::sCardNo1, NoFlags, nullptr, 20),
                                     col("sCardNo2", &R::sCardNo2, NoFlags, nullptr, 20),
                                     col("nCardType", &R::nCardType),
                                     col("cCashPay", &R::cCashPay),
                                     col("dtYmd", &R::dtYmd),
                                     col("sEmployeeID", &R::sEmployeeID, NoFlags, nullptr, 10),
                                     col("nPosNo", &R::nPosNo),
                                     col("nID", &R::nID),
                                 },
                                 {}, "sCardNo1", {}, {Column{"nUpLoad", ColType::Integer, 0, NoFlags, {}, "0"}});
    return def;
}

bool TtCst_IssueCard::FindRecord(const db::Where& where, R& r)
{
    return ReadFirst(Def().selectSql + where.text, where.params, r);
}

} // namespace counter
