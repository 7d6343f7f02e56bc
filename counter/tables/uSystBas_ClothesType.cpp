/*
 * Maps garment types to records and looks up the storage place of one type directly in the
 * database, without needing a loaded list.
 */
#include "counter/tables/uSystBas_ClothesType.h"

namespace counter {

using R = TtBas_ClothesTypeRec;
using namespace tables;

const TableDef<R>& TtBas_ClothesType::Definition()
{
    static const TableDef<R> def("tBas_ClothesType", {},
                                 {
                                     col("sTypeNo", &R::sTypeNo, NoFlags, nullptr, 5),
                                     col("sTypeName", &R::sTypeName, NoFlags, nullptr, 50),
                                     col("sStkNo", &R::sStkNo, NoFlags, nullptr, 10),
                                 },
                                 {"sTypeNo"});
    return def;
}

QString TtBas_ClothesType::GetStkNo(const QString& typeNo)
{
    // An empty result can also come from a type that is stored without a place, so it does not
    // prove that the type is missing.
    return db::Connection::readText(Connection.scalar(
        QStringLiteral("select sStkNo from tBas_ClothesType where sTypeNo=:sTypeNo"), {{"sTypeNo", typeNo}}));
}

} // namespace counter
