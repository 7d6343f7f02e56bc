#pragma once
// Garment kinds with the names of their defect areas (13 front, 13 back).

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtBas_ClothesRec {
    QString sClothesNo; // the key
    QString sClothesName;
    QString sClothesType; // tBas_ClothesType.sTypeNo
    QString sUnitName;    // a unit of measure of the code lists
    QByteArray bIcon;     // in memory only: left empty here (receiving reads the picture itself)
    QString Area1f, Area2f, Area3f, Area4f, Area5f, Area6f, Area7f, Area8f, Area9f, Area10f, Area11f, Area12f, Area13f;
    QString Area1b, Area2b, Area3b, Area4b, Area5b, Area6b, Area7b, Area8b, Area9b, Area10b, Area11b, Area12b, Area13b;
};

class TtBas_Clothes : public tables::TableFrame<TtBas_ClothesRec> {
public:
    explicit TtBas_Clothes(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtBas_ClothesRec>& Definition();

    using TableFrame::GetRecord; // by sClothesNo

    // Position of the kind in the loaded list, -1 when absent (exact compare).
    int IndexOfClothesNo(const QString& clothesNo);

protected:
    const tables::TableDef<TtBas_ClothesRec>& Def() const override { return Definition(); }
};

} // namespace counter
