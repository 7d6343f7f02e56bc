/*
 * Builds provisional tag numbers from a position in the order and tests tags against the garments
 * already in that order. FreeTagNumber steps through positions with a caller's generator; both it
 * and TypedTagRefusal compare whole tag strings through inOrder.
 */
#include "counter/sales/uTagNumbers.h"

#include "counter/tables/uSystBas_BarcodeSet.h"
#include "counter/tables/uSystSal_Clothes.h"
#include "counter/tables/uSystSys_DocSet.h"

namespace tagnumbers {

namespace {

bool inOrder(const counter::TtSal_Clothes& order, const QString& tag)
{
    for (const auto& g : order.Records)
        if (g->sSeqNo == tag)
            return true;
    return false;
}

} // namespace

QString MakeTagNumber(const counter::TtSys_DocSetRec* docSet, std::vector<counter::TtBas_BarcodeSetRec>& ranges,
                      const QString& provisionalDocNo, int n)
{
    if (!docSet || n < 0)
        return {};
    if (docSet->nClotherType != 0) {
        QString tag;
        // No break: a later range that reaches far enough replaces the earlier result. With ranges
        // 100-105 and 200-300, n = 3 marks both used and yields 203; n = 10 skips the first, as
        // 110 is past 105, and yields 210.
        for (counter::TtBas_BarcodeSetRec& r : ranges) {
            const qint64 number = qint64(r.nStartNo) + n;
            if (qint64(r.nEndNo) < number)
                continue;
            r.nUsed = 1;
            tag = docSet->sClothesPrefix + QStringLiteral("%1").arg(number, docSet->nClothesSuff, 10, QLatin1Char('0'));
        }
        return tag;
    }
    const QString three = QStringLiteral("%1").arg(n + 1, 3, 10, QLatin1Char('0'));
    if (docSet->nType1 != 0)
        return provisionalDocNo + QLatin1Char('-') + QString::number(n + 1) + QLatin1Char('-') + three;
    return provisionalDocNo + QLatin1Char('-') + three;
}

QString FreeTagNumber(int n, const std::function<QString(int)>& make, const counter::TtSal_Clothes& order)
{
    // Positions give distinct numbers (overlapping tag ranges aside), so one
    // of Count() + 1 positions is free.
    QString tag;
    // With 001 and 003 left after a deletion, n = 2 makes 003, which is taken, so position 3 gives
    // 004.
    for (int k = n; k <= n + order.Count(); ++k) {
        tag = make(k);
        if (tag.isEmpty() || !inOrder(order, tag))
            return tag;
    }
    return tag;
}

QString TypedTagRefusal(const QString& tag, bool untakenGarmentExists, const counter::TtSal_Clothes& order)
{
    if (untakenGarmentExists)
        return QStringLiteral("该条码对应的衣物未取走");
    if (inOrder(order, tag))
        return QStringLiteral("该条码已被占用");
    return {};
}

} // namespace tagnumbers
