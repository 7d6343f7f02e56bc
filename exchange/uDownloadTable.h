#pragma once
// One base-data table taken over from the centre in one local transaction:
// every centre row put over the shop's row of its key (a garment is deleted
// and inserted again), or, replacing, the shop's rows deleted first inside
// the same transaction, but never when the centre has none. Whatever else
// belongs to the table (its pictures) runs inside that transaction too.

#include "exchange/uDownloadRun.h"
#include "platform/db/Connection.h"

#include <functional>

namespace exchange {

class TtBas_Clothes;

// False (the observer told) when the table was not taken over; its rows are
// then as they were. db::Error when the centre's rows cannot be read.
template <class C>
bool DownloadTable(db::Connection& shop, db::Connection& centre, bool replace, DownloadObserver& observer,
                   const QString& failure, const std::function<void()>& alsoInside = {})
{
    C obj(centre);
    obj.LoadRecords();
    obj.Connection = &shop;
    observer.RowsLoaded(obj.Count());
    if (replace && obj.Count() == 0) {
        observer.StepFailed(QStringLiteral("中心没有%1的数据，本地资料保留").arg(C::Definition().schema.table));
        return false;
    }
    db::Transaction tx(shop);
    QString refused;
    try {
        if (replace)
            shop.exec(C::Definition().texts.remove);
        for (int i = 0; i < obj.Count() && refused.isEmpty(); ++i) {
            auto& r = obj.Record(i);
            bool ok;
            if constexpr (std::is_same_v<C, TtBas_Clothes>) {
                if (!replace && obj.RecordExists(obj.KeyOf(r)))
                    obj.DeleteRecords(obj.KeyCondition(r));
                ok = obj.InsertRecord(r);
            } else {
                if (!replace && obj.RecordExists(obj.KeyOf(r)))
                    ok = obj.UpdateRecord(r, obj.KeyCondition(r));
                else
                    ok = obj.InsertRecord(r);
            }
            if (!ok)
                refused = failure;
            else
                observer.RowDone();
        }
        if (refused.isEmpty() && alsoInside)
            alsoInside();
        if (refused.isEmpty() && tx.commit())
            return true;
        if (refused.isEmpty())
            refused = QStringLiteral("本地数据库提交失败");
    } catch (const db::Error& e) {
        refused = e.text();
    }
    tx.rollback();
    observer.StepFailed(refused);
    return false;
}

} // namespace exchange
