#pragma once
// The washing centre's work record: one row per garment and step entered,
// with the washer who did it and the garment's status (0 normal, 2 to be
// washed again, 3 damaged). Garments are read with their washer, step and
// garment names; a row whose garment has left the counter's garment table
// is not read.
//
// Conditions are written against the aliases of the joined select ("w." the
// work rows) for loads, and against the bare columns for deletes.

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtCenter_WorkFlowRec {
    QString sShopNo;
    QString sSeqNo;
    QString sEmployeeID;
    QString sEmployeeName; // joined
    int nWorkFlow = 0;
    QString sFlowName; // joined
    QString sClothesNo;
    QString sClothesName; // joined
    QDateTime dtFlowIn;
    QDateTime dtFlowOut;
    int nSts = 0;
    QString sRemarks;
};

// The statuses of a work row.
namespace WorkStatus {
constexpr int Normal = 0, ReWash = 2, Damaged = 3;
}

class TtCenter_WorkFlow : public tables::TableFrame<TtCenter_WorkFlowRec> {
public:
    explicit TtCenter_WorkFlow(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtCenter_WorkFlowRec>& Definition();

    using TableFrame::DeleteRecords;
    using TableFrame::InsertRecord; // every column but the remark

    // nSts of the garment's first row at the step; -1 when it has none.
    int GetStatus(const QString& seqNo, int flowNo);
    // The garment's row at the step; false (out untouched) when none.
    bool GetRecord(const QString& seqNo, int flowNo, TtCenter_WorkFlowRec& out);
    // Sets the status and remark of every row of the garment.
    bool SetGarmentStatus(const QString& seqNo, int status, const QString& remark);

protected:
    const tables::TableDef<TtCenter_WorkFlowRec>& Def() const override { return Definition(); }
};

} // namespace counter
