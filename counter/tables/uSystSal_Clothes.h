#pragma once
// Garments of the orders, one row per garment under its tag number. A load
// joins each garment with its order line, service, storage place and order
// header, so one load gives the forms all they show of a garment.

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtSal_ClothesRec {
    QString sDocNo;
    QString sSeqNo;
    QString sClothesType;
    QString sClothesNo;
    QString sClothesName;
    QString sColorName;
    QString sFlawName;
    QString sCustomerRequest;
    QString sBrandName;
    QString sAdjunctName;
    QDateTime dtTakeDate;
    QDateTime dtHangDate;
    QDateTime dtSendDate;
    int nTakeFlag = 0;
    int nHangFlag = 0;
    int nSendFlag = 0;
    QString sEffName;
    int nRecFlag = 0;
    QString sStkNo;
    QString sStkName; // joined from the storage place; empty when none
    int nHookNo = -1; // -1: no hook
    int nUpLoad = 0;
    int nFlowSts = 0;
    QDateTime dtFlowTime;
    QString sWashShopNo;
    QString sBarcode;
    // Joined from the order line and its service; never written.
    QString sServiceNo;
    QString sServiceName;
    int nFreeFlag = 0;
    Currency cTruePrice;
    QString sGradeName;
    QString sSpeedName;
    // In memory only: the target of a transfer between stores.
    QString sNewStkNo;
    QString sNewStkName;
    int nNewHookNo = -1;
    int nHookHeld = 0; // 1 while the transfer holds the target hook for this garment
    // Joined from the order header and line; never written.
    QString sCardNo;
    QString sAddress;
    QString sTel;
    QString sCstName;
    double nClothesQty = 0;
};

// A hook number as the clerk reads it: empty for a garment on no hook (-1).
inline QString HookNoText(int hookNo) { return hookNo < 0 ? QString() : QString::number(hookNo); }

class TtSal_Clothes : public tables::TableFrame<TtSal_ClothesRec> {
public:
    explicit TtSal_Clothes(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtSal_ClothesRec>& Definition();

    using TableFrame::InsertRecord; // nUpLoad from the record
    using TableFrame::RecordExists; // by tag number
    using TableFrame::UpdateRecord; // nUpLoad written 0

    // The garment whose order line has this tag number, with every join a left
    // join. Fills the table's columns and the order line's service, re-wash
    // count and amount, resets the transfer fields, and leaves the caller's
    // header fields, grade, express level and quantity as they were. False,
    // with the record untouched, when there is none.
    bool GetRecord(const QString& seqNo, TtSal_ClothesRec& out);

    // The table's select with every join a left join, so a garment without
    // its order line, service or header still comes; no where-text.
    static const QString& LeftJoinedSelect();

    int IndexOfDocSeq(const QString& docNo, const QString& seqNo);
    int IndexOfSeqNo(const QString& seqNo);

protected:
    const tables::TableDef<TtSal_ClothesRec>& Def() const override { return Definition(); }
    void InitMemoryFields(TtSal_ClothesRec& r) const override;
};

} // namespace counter
