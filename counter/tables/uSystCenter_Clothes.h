#pragma once
// Where each garment is in the washing centre: the step entered last, by
// whom and when, and when it first arrived (or was last sent off at step 0).

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtCenter_ClothesRec {
    QString sShopNo;
    QString sSeqNo;
    int nWorkFlow = 0;
    int nSts = 0;
    QString sEmployeeID;
    QDateTime dtOutTime;
    QDateTime dtSendDate;
};

class TtCenter_Clothes : public tables::TableFrame<TtCenter_ClothesRec> {
public:
    explicit TtCenter_Clothes(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtCenter_ClothesRec>& Definition();

    using TableFrame::InsertRecord;
    using TableFrame::UpdateRecord;

    // The garment's row of this shop; false (out untouched) when none.
    bool GetRecord(const QString& seqNo, const QString& shopNo, TtCenter_ClothesRec& out);
    // Moves the garment to the step: updates its row (the send date only at
    // step 0) or makes it with status 1. The write's result.
    bool SavePosition(const QString& seqNo, const QString& shopNo, int flowNo, const QString& employeeId);

protected:
    const tables::TableDef<TtCenter_ClothesRec>& Def() const override { return Definition(); }
};

} // namespace counter
