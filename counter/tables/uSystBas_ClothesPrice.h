#pragma once
// The price of a garment kind for a service, one line per (garment, service).

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtBas_ClothesPriceRec {
    QString sClothesNo;
    QString sClothesName;     // joined from tBas_Clothes
    bool nDiscountMk = false; // the line may be discounted
    QString sServiceNo;
    QString sServiceName; // joined from tBas_Service
    Currency cPrice;
    Currency cExaPrice;
    Currency cSpecPrice; // used instead of cPrice when above 0
    double fSpecRate = 0;
    Currency cTopPrice;
    Currency cBottomPrice;
    bool nPriceFlag = false; // the clerk may change the price
};

class TtBas_ClothesPrice : public tables::TableFrame<TtBas_ClothesPriceRec> {
public:
    explicit TtBas_ClothesPrice(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtBas_ClothesPriceRec>& Definition();

    using TableFrame::DeleteRecords;
    using TableFrame::InsertRecord;

    // Position of the line of both keys in the loaded list, -1 when absent.
    int IndexOfPrice(const QString& clothesNo, const QString& serviceNo);
    // The joined line of both keys into r; false (r untouched) when none.
    bool GetRecord(const QString& clothesNo, const QString& serviceNo, TtBas_ClothesPriceRec& r);
    // The unit price; 0 when there is no line.
    Currency GetPrice(const QString& clothesNo, const QString& serviceNo);

protected:
    const tables::TableDef<TtBas_ClothesPriceRec>& Def() const override { return Definition(); }
};

} // namespace counter
