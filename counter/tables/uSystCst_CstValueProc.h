#pragma once
// The log of points redemptions.

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtCst_CstValueProcRec {
    QString sCstNo;
    QString sCardNo;
    int nProcType = 0; // 0 cash, 1 voucher, 2 stored value, 3 card upgrade, 5 other
    QDateTime dtYmd;
    Currency cCstValue; // points used
    Currency cAmt;      // value given
    int nCardType = 0;
    QString sEmployeeNo;
    int nPos = 0;
    QString sRemarks;
    int nCID = 0; // numbered by the database; never written
    int nUpLoad = 0;
    QString sShopNo;
};

class TtCst_CstValueProc : public tables::TableFrame<TtCst_CstValueProcRec> {
public:
    explicit TtCst_CstValueProc(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtCst_CstValueProcRec>& Definition();

    using TableFrame::InsertRecord;

protected:
    const tables::TableDef<TtCst_CstValueProcRec>& Def() const override { return Definition(); }
};

} // namespace counter
