#pragma once
// Garment types and the storage place where garments of each type hang.

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtBas_ClothesTypeRec {
    QString sTypeNo; // the key
    QString sTypeName;
    QString sStkNo; // tBas_Store.sStkNo
};

class TtBas_ClothesType : public tables::TableFrame<TtBas_ClothesTypeRec> {
public:
    explicit TtBas_ClothesType(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtBas_ClothesTypeRec>& Definition();

    // The type's storage place; empty when there is no such type.
    QString GetStkNo(const QString& typeNo);

protected:
    const tables::TableDef<TtBas_ClothesTypeRec>& Def() const override { return Definition(); }
};

} // namespace counter
