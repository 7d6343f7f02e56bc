/*
 * Reads the price lines of garment kinds per service, joined with the names of both. IndexOfPrice
 * searches the loaded list, GetRecord fetches one joined line from the database, and GetPrice
 * fetches just the unit price without the joins.
 */
#include "counter/tables/uSystBas_ClothesPrice.h"

#include <QSqlQuery>

namespace counter {

using R = TtBas_ClothesPriceRec;
using namespace tables;

const TableDef<R>& TtBas_ClothesPrice::Definition()
{
    // The left joins keep a price line whose garment or service no longer exists; only its name is
    // missing then. nDefault has no member in the record and is given with the value 0.
    static const TableDef<R> def(
        "tBas_ClothesPrice",
        "tBas_ClothesPrice p left join tBas_Clothes c on p.sClothesNo=c.sClothesNo left join tBas_Service s on "
        "p.sServiceNo=s.sServiceNo",
        {
            col("sClothesNo", &R::sClothesNo, NoFlags, "p.sClothesNo", 20),
            col("sClothesName", &R::sClothesName, Joined, "c.sClothesName"),
            col("nDiscountMk", &R::nDiscountMk, NoFlags, "p.nDiscountMk"),
            col("sServiceNo", &R::sServiceNo, NoFlags, "p.sServiceNo", 10),
            col("sServiceName", &R::sServiceName, Joined, "s.sServiceName"),
            col("cPrice", &R::cPrice, NoFlags, "p.cPrice"),
            col("cExaPrice", &R::cExaPrice, NoFlags, "p.cExaPrice"),
            col("cSpecPrice", &R::cSpecPrice, NoFlags, "p.cSpecPrice"),
            col("fSpecRate", &R::fSpecRate, NoFlags, "p.fSpecRate"),
            col("cTopPrice", &R::cTopPrice, NoFlags, "p.cTopPrice"),
            col("cBottomPrice", &R::cBottomPrice, NoFlags, "p.cBottomPrice"),
            col("nPriceFlag", &R::nPriceFlag, NoFlags, "p.nPriceFlag"),
        },
        {"sClothesNo", "sServiceNo"}, {}, {}, {Column{"nDefault", ColType::Boolean, 0, NoFlags, {}, "0"}});
    return def;
}

int TtBas_ClothesPrice::IndexOfPrice(const QString& clothesNo, const QString& serviceNo)
{
    return IndexOf([&](const R& r) { return r.sClothesNo == clothesNo && r.sServiceNo == serviceNo; });
}

bool TtBas_ClothesPrice::GetRecord(const QString& clothesNo, const QString& serviceNo, R& r)
{
    // The p. prefix is needed: sClothesNo and sServiceNo also exist in the joined tables, and a
    // bare name would be ambiguous.
    return ReadFirst(Def().selectSql + QStringLiteral(" where p.sClothesNo=:sClothesNo and p.sServiceNo=:sServiceNo"),
                     {{"sClothesNo", clothesNo}, {"sServiceNo", serviceNo}}, r);
}

Currency TtBas_ClothesPrice::GetPrice(const QString& clothesNo, const QString& serviceNo)
{
    // Returns cPrice as stored and leaves cSpecPrice aside: with cPrice 30 and cSpecPrice 25 the
    // result is 30. A result of 0 may also be a stored price, so use GetRecord to tell that from a
    // missing line.
    return db::Connection::readCurrency(Connection.scalar(
        QStringLiteral("select cPrice from tBas_ClothesPrice where sClothesNo=:sClothesNo and sServiceNo=:sServiceNo"),
        {{"sClothesNo", clothesNo}, {"sServiceNo", serviceNo}}));
}

} // namespace counter
