/*
 * Carries the receipt settings between the table and the code that uses them: TtSys_PrintSet reads
 * and saves TtSys_PrintSetRec records by the column list of Definition().
 */
#pragma once
// Receipt printer model, receipt texts, copies per document kind and the cash drawer switch. One row.

#include "counter/tables/TableFrame.h"

namespace counter {

// A new record holds zeros and empty texts, so load the saved row before changing single settings;
// replacing the row with a fresh record would blank the settings that were not filled in.
struct TtSys_PrintSetRec {
    int nPrintor = 0;
    int nBarcode = 0;
    int nHangNo = 0;
    int nTakeDate = 0;
    int nCstAndTel = 0;
    QString sTitle;
    QString sHello;
    QString sTakeDis;
    QString sAd1;
    QString sAd2;
    QString sAd3;
    QString sLogo1;
    QString sLogo2;
    QString sLogo3;
    QString sLogo4;
    QString sLogo5;
    int nBoxFlag = 0;
    int nRecPrints = 0;
    int nTakePrints = 0;
    int nReturnPrints = 0;
    int nTicketPrints = 0;
    int nCancels = 0;
    int nNewCards = 0;
    int nCardInputs = 0;
    int nReissues = 0;
    int nKeepCards = 0;
};

class TtSys_PrintSet : public tables::TableFrame<TtSys_PrintSetRec> {
public:
    explicit TtSys_PrintSet(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtSys_PrintSetRec>& Definition();

    using TableFrame::DeleteRecords;
    using TableFrame::InsertRecord;

protected:
    const tables::TableDef<TtSys_PrintSetRec>& Def() const override { return Definition(); }
};

} // namespace counter
