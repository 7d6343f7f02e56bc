#pragma once
// Order lines: one row per garment line of an order.

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtSal_RecDetlRec {
    QString sDocNo;
    QString sSeqNo;
    QString sClothesNo;
    QString sClothesName;
    double nClothesQty = 0;
    QString sUnitName;
    QString sServiceNo;
    QString sServiceName; // joined from tBas_Service; empty when the service is gone
    QString sGradeName;
    Currency cServicePrice;
    int nPriceType = 0;
    int nSpeedIndex = 0;
    QString sSpeedName;
    int nHurryHours = 0;
    Currency cHurryPrice;
    int nFreeFlag = 0;
    double fCardRate = 0;
    double fGradeRate = 0;
    double fRatioRate = 0;
    int nCanDiscount = 0;
    QString sPlusService;
    Currency cPlusCost;
    Currency cTruePrice;
    Currency cValuePrice;
    Currency cValue;
    int nUpLoad = 0;
};

class TtSal_RecDetl : public tables::TableFrame<TtSal_RecDetlRec> {
public:
    explicit TtSal_RecDetl(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtSal_RecDetlRec>& Definition();

    // Lines are not deleted, checked or read one by one through this class.
    using TableFrame::InsertRecord;
    using TableFrame::UpdateRecord;

protected:
    const tables::TableDef<TtSal_RecDetlRec>& Def() const override { return Definition(); }
};

} // namespace counter
