/*
 * Answers the viewer's lookups by running parameterised selects on a borrowed connection and
 * copying the rows into Qt values. Ticket and tag lists go through one helper that keeps the first
 * column; the garment and photo lookups collect rows in their own callbacks. No results are kept
 * between calls, so the ticket and tag numbers must be passed in again each time. The connection
 * must outlive the object, which holds only a reference.
 */
#include "viewer/uYwdrData.h"

#include "platform/db/Connection.h"

namespace viewer {

namespace {

// The callback appends one entry per row to a local list, so no matching row gives an empty list.
QStringList firstColumn(db::Connection& conn, const QString& sql, const db::Params& params)
{
    QStringList out;
    conn.select(sql, params, [&](const QSqlQuery& q) { out << db::Connection::readText(q.value(0)); });
    return out;
}

} // namespace

QStringList TYwdrData::FindTickets(const QString& cardNo, const QString& tel, const QString& name) const
{
    if (!cardNo.isEmpty()) {
        const QStringList customers = firstColumn(
            conn_, QStringLiteral("select sCstNo from tCst_Card where sCardNo = :sCardNo"), {{":sCardNo", cardNo}});
        // A card without a row has no customer: it must not list the walk-in
        // tickets, which carry an empty customer number too.
        if (customers.isEmpty() || customers.first().isEmpty())
            return {};
        // If several rows carry the card number, only the first one's customer is used.
        return firstColumn(conn_,
                           QStringLiteral("select sDocNo from tSal_RecMast where sCstNo = :sCstNo order by sDocNo"),
                           {{":sCstNo", customers.first()}});
    }
    // Reached only with an empty card number; an unknown card has already returned an empty list.
    if (!tel.isEmpty())
        return firstColumn(conn_, QStringLiteral("select sDocNo from tSal_RecMast where sTel = :sTel order by sDocNo"),
                           {{":sTel", tel}});
    return firstColumn(conn_,
                       QStringLiteral("select sDocNo from tSal_RecMast where sCstName = :sCstName order by sDocNo"),
                       {{":sCstName", name}});
}

QStringList TYwdrData::TicketTags(const QString& docNo) const
{
    return firstColumn(conn_, QStringLiteral("select sSeqNo from tSal_Clothes where sDocNo = :sDocNo order by sSeqNo"),
                       {{":sDocNo", docNo}});
}

bool TYwdrData::Garment(const QString& docNo, const QString& seqNo, TGarmentInfo& out) const
{
    bool found = false;
    // Without a match, out stays untouched; with several, the last row wins.
    conn_.select(QStringLiteral("select sClothesName, sFlawName from tSal_Clothes"
                                " where sDocNo = :sDocNo and sSeqNo = :sSeqNo"),
                 {{":sDocNo", docNo}, {":sSeqNo", seqNo}}, [&](const QSqlQuery& q) {
                     out.sClothesName = db::Connection::readText(q.value(0));
                     out.sFlawName = db::Connection::readText(q.value(1));
                     found = true;
                 });
    return found;
}

std::vector<QByteArray> TYwdrData::Photos(const QString& docNo, const QString& seqNo) const
{
    std::vector<QByteArray> out;
    conn_.select(QStringLiteral("select Photo from tSal_ClothesPhoto where sDocNo = :sDocNo and sSeqNo = :sSeqNo"
                                " order by nID"),
                 {{":sDocNo", docNo}, {":sSeqNo", seqNo}}, [&](const QSqlQuery& q) {
                     // Six rows give entries 0 to 3 and the rest are dropped; a null second
                     // picture leaves entry 1 empty.
                     if (out.size() < kPhotoBoxes)
                         out.push_back(q.value(0).isNull() ? QByteArray() : q.value(0).toByteArray());
                 });
    return out;
}

} // namespace viewer
