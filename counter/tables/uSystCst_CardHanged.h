#pragma once
// The blacklist: cards reported lost or returned, and the issuing shop's
// cards on the centre's hot list. A card without a row is normal.

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtCst_CardHangedRec {
    QString sCardNo;
    QString sShopNo; // the shop that wrote the row
    QDateTime dtYmd;
    QString sRemarks;
    int nUpLoad = 0;
    int nType = 0; // 0 reported lost, 1 returned, 2 on the centre's hot list
};

class TtCst_CardHanged : public tables::TableFrame<TtCst_CardHangedRec> {
public:
    explicit TtCst_CardHanged(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtCst_CardHangedRec>& Definition();

    using TableFrame::DeleteRecords;
    using TableFrame::InsertRecord;
    using TableFrame::RecordExists; // by sCardNo: the card is lost or returned

    // 0 lost, 1 returned, 2 on the centre's hot list, -1 when the card has no row.
    int GetHangType(const QString& cardNo);
    // Why the centre put the card on its hot list; empty when it is not there.
    QString HotListReason(const QString& cardNo);

protected:
    const tables::TableDef<TtCst_CardHangedRec>& Def() const override { return Definition(); }
};

} // namespace counter
