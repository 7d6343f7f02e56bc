/*
 * Moves the prices of one garment between the price table and a row list built from the services
 * table. Load makes the rows from the services first and then lays the stored lines over them,
 * while Save deletes the stored lines and writes the rows anew.
 */
#include "counter/backoffice/uBas_ClothesPrices.h"

#include "counter/tables/uSystBas_ClothesPrice.h"
#include "counter/tables/uSystBas_Service.h"

void TClothesPriceGrid::Load(const QString& clothesNo)
{
    Rows.clear();
    counter::TtBas_Service services(conn_);
    services.LoadRecords();
    for (int i = 0; i < services.Count(); ++i) {
        TClothesPriceRow r;
        r.sServiceNo = services.Record(i).sServiceNo;
        r.sServiceName = services.Record(i).sServiceName;
        Rows.push_back(r);
    }
    if (clothesNo.isEmpty())
        return;
    counter::TtBas_ClothesPrice prices(conn_);
    // The select behind LoadRecords knows the price table as p, hence the prefix; the delete in
    // Save has no alias.
    prices.LoadRecords(db::Where(QStringLiteral(" where p.sClothesNo=:sClothesNo"), {{"sClothesNo", clothesNo}}));
    for (int i = 0; i < prices.Count(); ++i) {
        const counter::TtBas_ClothesPriceRec& p = prices.Record(i);
        // Lines are matched by service number, not by position. With services 01 and 02 and a line
        // for 02 only, the first row keeps its defaults and the second is filled. A line whose
        // service is not in the list finds no row and is left out.
        for (TClothesPriceRow& r : Rows) {
            if (r.sServiceNo != p.sServiceNo)
                continue;
            r.bDiscount = p.nDiscountMk;
            r.cPrice = p.cPrice;
            r.cSpecPrice = p.cSpecPrice;
            r.bPriceFlag = p.nPriceFlag;
            r.cButtonPrice = p.cBottomPrice;
            r.cTopPrice = p.cTopPrice;
            break;
        }
    }
}

bool TClothesPriceGrid::Save(const QString& clothesNo) const
{
    counter::TtBas_ClothesPrice prices(conn_);
    if (!prices.DeleteRecords(db::Where(QStringLiteral(" where sClothesNo=:sClothesNo"), {{"sClothesNo", clothesNo}})))
        return false;
    for (const TClothesPriceRow& r : Rows) {
        // A highest price alone is no price the counter could charge.
        if (r.cPrice <= 0 && r.cSpecPrice <= 0 && r.cButtonPrice <= 0)
            continue;
        counter::TtBas_ClothesPriceRec p;
        p.sClothesNo = clothesNo;
        p.sServiceNo = r.sServiceNo;
        p.nDiscountMk = r.bDiscount;
        p.cPrice = r.cPrice;
        // The rows hold neither cExaPrice nor fSpecRate, so the first repeats the normal price and
        // the second is fixed at 100.
        p.cExaPrice = r.cPrice;
        p.cSpecPrice = r.cSpecPrice;
        p.fSpecRate = 100;
        p.cTopPrice = r.cTopPrice;
        p.cBottomPrice = r.cButtonPrice;
        p.nPriceFlag = r.bPriceFlag;
        if (!prices.InsertRecord(p))
            return false;
    }
    return true;
}
