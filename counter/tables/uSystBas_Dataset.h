#pragma once
// The code lists: colours, brands, flaws, after-wash effects, accessories,
// customer requests, units of measure and notes, each entry numbered within its list.

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtBas_DatasetRec {
    QString sType; // the list, e.g. "颜色"
    int nID = 0;   // the entry's number within its list
    QString sName;
    int nFlag = 0; // units of measure: 0 counted (piece), 1 area (square metre)
};

class TtBas_Dataset : public tables::TableFrame<TtBas_DatasetRec> {
public:
    explicit TtBas_Dataset(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtBas_DatasetRec>& Definition();

    // Position of the entry of that list and number, -1 when absent.
    int IndexOfItem(const QString& list, int id);
    // True when the unit of measure is counted by piece, or is not in the list.
    bool IsPieceUnit(const QString& unitName);

protected:
    const tables::TableDef<TtBas_DatasetRec>& Def() const override { return Definition(); }
};

} // namespace counter
