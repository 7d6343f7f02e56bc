#include "counter/sales/uGarmentState.h"

#include "counter/tables/uSystSal_Clothes.h"
#include "platform/db/Connection.h"

#include <QSqlQuery>

namespace flow {

QString ChangedSinceListed(db::Connection& c, const counter::TtSal_ClothesRec& listed, bool withPlace)
{
    bool same = false;
    c.select(QStringLiteral("select c.nSendFlag, c.nHangFlag, c.nTakeFlag, c.sStkNo, c.nHookNo, m.nIsClose"
                            " from tSal_Clothes c join tSal_RecMast m on m.sDocNo = c.sDocNo"
                            " where c.sDocNo = :sDocNo and c.sSeqNo = :sSeqNo") +
                 c.dialect().lockForUpdate(),
             {{"sDocNo", listed.sDocNo}, {"sSeqNo", listed.sSeqNo}}, [&](const QSqlQuery& q) {
                 same = db::Connection::readInt(q.value(0)) == listed.nSendFlag &&
                        db::Connection::readInt(q.value(1)) == listed.nHangFlag &&
                        db::Connection::readInt(q.value(2)) == listed.nTakeFlag &&
                        db::Connection::readInt(q.value(5)) != -1 &&
                        (!withPlace || (db::Connection::readText(q.value(3)) == listed.sStkNo &&
                                        db::Connection::readInt(q.value(4)) == listed.nHookNo));
             });
    return same ? QString() : QStringLiteral("衣物状态已改变，请重新查询：") + listed.sSeqNo;
}

} // namespace flow
