/*
 * Compares garments as a list showed them with the rows now in the database, locking those rows on
 * the way. ChangedSinceListed first reads the order headers, then the garments, and only then
 * compares, so all locks are held before the first verdict. It must run inside the caller's
 * transaction, since the locks and therefore the answer hold only until that ends.
 */
#include "counter/sales/uGarmentState.h"

#include "counter/tables/uSystSal_Clothes.h"
#include "platform/db/Connection.h"

#include <QSqlQuery>
#include <map>
#include <set>
#include <utility>

namespace flow {

QString GarmentChangedText(const QString& seqNo) { return QStringLiteral("衣物状态已改变，请重新查询：") + seqNo; }

QString ChangedSinceListed(db::Connection& c, const std::vector<const counter::TtSal_ClothesRec*>& listed,
                           bool withPlace)
{
    std::map<QString, int> orderState; // nIsClose by order number
    // Starting from -1 makes an order whose row is not found fail the comparison below, just like
    // one stored with -1.
    for (const counter::TtSal_ClothesRec* g : listed)
        orderState.emplace(g->sDocNo, -1);
    // The map iterates in sorted order and holds each order once, which gives the fixed lock order
    // whatever the order of the list.
    for (auto& order : orderState) // an order that is gone counts as void
        c.selectForUpdate(QStringLiteral("select nIsClose from tSal_RecMast where sDocNo=:sDocNo"),
                          {{"sDocNo", order.first}},
                          [&](const QSqlQuery& q) { order.second = db::Connection::readInt(q.value(0)); });
    // Sorts the garments by order and tag and drops duplicates, so each row is locked and read
    // once.
    std::set<std::pair<QString, QString>> keys;
    for (const counter::TtSal_ClothesRec* g : listed)
        keys.emplace(g->sDocNo, g->sSeqNo);
    struct Stored {
        int send, hang, take, hook;
        QString stkNo;
    };
    std::map<std::pair<QString, QString>, Stored> stored;
    for (const auto& key : keys)
        c.selectForUpdate(QStringLiteral("select nSendFlag, nHangFlag, nTakeFlag, sStkNo, nHookNo from tSal_Clothes "
                                         "where sDocNo = :sDocNo and sSeqNo = :sSeqNo"),
                          {{"sDocNo", key.first}, {"sSeqNo", key.second}}, [&](const QSqlQuery& q) {
                              // The select lists the place before the hook, but Stored keeps the
                              // numbers together, hence index 4 before index 3.
                              stored[key] = {db::Connection::readInt(q.value(0)), db::Connection::readInt(q.value(1)),
                                             db::Connection::readInt(q.value(2)), db::Connection::readInt(q.value(4)),
                                             db::Connection::readText(q.value(3))};
                          });
    for (const counter::TtSal_ClothesRec* g : listed) {
        // A garment deleted since the list was loaded has no entry here and counts as changed.
        const auto it = stored.find({g->sDocNo, g->sSeqNo});
        const bool same = it != stored.end() && orderState.at(g->sDocNo) != -1 && it->second.send == g->nSendFlag &&
                          it->second.hang == g->nHangFlag && it->second.take == g->nTakeFlag &&
                          (!withPlace || (it->second.stkNo == g->sStkNo && it->second.hook == g->nHookNo));
        if (!same)
            return GarmentChangedText(g->sSeqNo);
    }
    return {};
}

} // namespace flow
