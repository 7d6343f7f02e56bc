#include "counter/sales/uSal_CheckMastData.h"

#include "counter/tables/uSystSal_Clothes.h"
#include "platform/text/Gbk.h"

#include <QSet>

namespace counter {

db::Where CheckCondition(TCheckKind kind, const QString& place)
{
    db::Where w(QStringLiteral(" where m.nIsClose <> -1 and c.nTakeFlag <> 1"), {});
    switch (kind) {
    case TCheckKind::All: break;
    case TCheckKind::Counter: w.text += QStringLiteral(" and c.nSendFlag <> 1 and c.nHangFlag <> 1"); break;
    case TCheckKind::Workshop:
        w.text += QStringLiteral(" and c.nSendFlag = 1 and c.nHangFlag <> 1");
        if (!place.isEmpty()) {
            w.text += QStringLiteral(" and c.sWashShopNo = :sWashShopNo");
            db::SetParam(w.params, QStringLiteral(":sWashShopNo"), place);
        }
        break;
    case TCheckKind::Hooks:
        w.text += QStringLiteral(" and c.nHangFlag = 1");
        if (!place.isEmpty()) {
            w.text += QStringLiteral(" and c.sStkNo = :sStkNo");
            db::SetParam(w.params, QStringLiteral(":sStkNo"), place);
        }
        break;
    }
    return w;
}

std::vector<TCheckRow> CheckRowsOf(TtSal_Clothes& garments)
{
    std::vector<TCheckRow> rows;
    rows.reserve(static_cast<size_t>(garments.Count()));
    for (int i = 0; i < garments.Count(); ++i) {
        const TtSal_ClothesRec& g = garments.Record(i);
        TCheckRow r;
        r.sDocNo = g.sDocNo;
        r.sSeqNo = g.sSeqNo;
        r.sClothesName = g.sClothesName;
        r.sColor = g.sColorName;
        r.sBrand = g.sBrandName;
        r.sStkName = g.sStkName;
        r.nHookNo = g.nHookNo;
        r.fSts = g.nHangFlag == 1   ? QStringLiteral("上挂")
                 : g.nSendFlag == 1 ? QStringLiteral("送洗")
                                    : QStringLiteral("未送洗");
        rows.push_back(std::move(r));
    }
    return rows;
}

QStringList ScannedTags(const QByteArray& fileBytes)
{
    QStringList tags;
    for (QByteArray line : fileBytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        tags << gbk::toUnicode(line);
    }
    return tags;
}

void MarkScanned(std::vector<TCheckRow>& rows, const QStringList& tags)
{
    const QSet<QString> scanned(tags.begin(), tags.end());
    for (TCheckRow& r : rows)
        r.sIsExist = scanned.contains(r.sSeqNo) ? QStringLiteral("√") : QStringLiteral("X");
}

} // namespace counter
