#include "counter/tables/uSystCst_CardType.h"

namespace counter {

using R = TtCst_CardTypeRec;
using namespace tables;

const TableDef<R>& TtCst_CardType::Definition()
{
    static const TableDef<R> def("tCst_CardType", {},
                                 {
                                     col("nTypeNo", &R::nTypeNo),
                                     col("sTypeName", &R::sTypeName, NoFlags, nullptr, 50),
                                     col("sPrefix", &R::sPrefix, NoFlags, nullptr, 10),
                                     col("nDayLong", &R::nDayLong),
                                     col("nUnit", &R::nUnit),
                                     col("cCost", &R::cCost),
                                     col("cInputCash", &R::cInputCash),
                                     col("cFreeCost", &R::cFreeCost),
                                     col("nNewCard", &R::nNewCard),
                                     col("nModifyAmt", &R::nModifyAmt),
                                     col("nHanged", &R::nHanged),
                                     col("nShopShare", &R::nShopShare),
                                     col("nType", &R::nType),
                                 },
                                 {"nTypeNo"}, {}, {},
                                 // What an expired card may still do: 0 not pay, 1 pay without discount.
                                 {Column{"nDateType", ColType::Integer, 0, NoFlags, {}, "0"}});
    return def;
}

int TtCst_CardType::IndexOfTypeNo(int typeNo)
{
    return IndexOf([&](const R& r) { return r.nTypeNo == typeNo; });
}

int TtCst_CardType::NextIndexNo() { return NextNumber(QStringLiteral("nTypeNo")); }

QString TtCst_CardType::GetTypeName(int typeNo)
{
    return db::Connection::readText(Connection.scalar(
        QStringLiteral("select sTypeName from tCst_CardType where nTypeNo=:nTypeNo"), {{"nTypeNo", typeNo}}));
}

} // namespace counter
