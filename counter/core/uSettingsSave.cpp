/*
 * Replaces the settings rows step by step inside one transaction. Each step passes through
 * require, which throws StepFailed with the step's name, so the first failure skips the rest.
 * Leaving the try block ends the transaction before the message box opens, so nothing stays locked
 * while the clerk reads it. Order counters and tag ranges are read back before their rows are
 * deleted, because stored progress is merged into the new rows.
 */
#include "counter/core/uSettingsSave.h"

#include "platform/db/Failure.h"
#include "platform/ui/Dialogs.h"

#include <QSqlQuery>
#include <algorithm>

namespace {

struct StepFailed {
    QString text;
};

void require(bool ok, const char* step)
{
    if (!ok)
        throw StepFailed{QString::fromUtf8(step)};
}

} // namespace

bool SaveShopSettings(db::Connection& c, int posNo, const TShopSettings& s, QString* failedStep)
{
    QString failure;
    QString cause; // the database's reason, when a write or the commit failed
    try {
        db::Transaction tx(c);
        counter::TtSys_GeneralSet general(c);
        require(general.DeleteRecords() && general.InsertRecord(s.general), "常设置失败");
        counter::TtSys_PrintSet print(c);
        require(print.DeleteRecords() && print.InsertRecord(s.print), "打印设置失败");

        counter::TtSys_DocSet doc(c);
        counter::TtSys_DocSetRec docRow = s.doc;
        // Keep the counters that other counters advanced meanwhile.
        c.select(QStringLiteral("select nSuffixStart,nRefundStart from tSys_DocSet") + c.dialect().lockForUpdate(), {},
                 [&](const QSqlQuery& q) {
                     // The larger value wins: with 120 in the settings and 125 stored meanwhile,
                     // 125 is written. Without a stored row the settings' value stands.
                     docRow.nSuffixStart = std::max(docRow.nSuffixStart, db::Connection::readInt(q.value(0)));
                     docRow.nRefundStart = std::max(docRow.nRefundStart, db::Connection::readInt(q.value(1)));
                 });
        require(doc.DeleteRecords() && doc.InsertRecord(docRow), "单号设置失败");

        counter::TtSys_IOSet io(c);
        counter::TtSys_IOSetRec ioRow = s.io;
        ioRow.nPosNo = posNo;
        require(io.DeleteRecords({" where nPosNo=:pos", {{"pos", posNo}}}) && io.InsertRecord(ioRow), "外设设置失败");

        counter::TtBas_BarcodeSet ranges(c);
        // A range whose end stays keeps the tags given out of it meanwhile.
        std::vector<counter::TtBas_BarcodeSetRec> stored;
        try {
            c.lockTableForWrite(QStringLiteral("tBas_BarcodeSet"));
            ranges.LoadRecords({" where nPosNo=:pos", {{"pos", posNo}}});
        } catch (const db::Error&) {
            // Turns the database error into a StepFailed, so the message names this step and the
            // outer handler adds the reason.
            require(false, "条码保存失败"); // the read's reason is the transaction's failure
        }
        for (int i = 0; i < ranges.Count(); ++i)
            stored.push_back(ranges.Record(i));
        bool ok = ranges.DeleteRecords({" where nPosNo=:pos", {{"pos", posNo}}});
        int seq = 0;
        for (counter::TtBas_BarcodeSetRec r : s.ranges) {
            r.nPosNo = posNo;
            r.nSeqNo = ++seq;
            // Ranges are matched by list position and end number. If range 1 ends at 500 in both,
            // a start of 100 against a stored 130 becomes 130; with a different end the start from
            // the settings is kept.
            for (const counter::TtBas_BarcodeSetRec& old : stored)
                if (old.nSeqNo == r.nSeqNo && old.nEndNo == r.nEndNo)
                    r.nStartNo = std::max(r.nStartNo, old.nStartNo);
            // Once ok is false, no further insert is attempted.
            ok = ok && ranges.InsertRecord(r);
        }
        require(ok, "条码保存失败");
        if (!tx.commit()) {
            failure = QStringLiteral("数据提交失败");
            cause = tx.failure();
        }
    } catch (const StepFailed& f) {
        failure = f.text;
        cause = c.transactionFailure();
    } catch (const db::Error& e) {
        failure = e.text();
    }
    if (failure.isEmpty())
        return true;
    if (failedStep)
        *failedStep = failure;
    ui::showMessage(db::failureMessage(QStringLiteral("保存失败：") + failure, cause));
    return false;
}
