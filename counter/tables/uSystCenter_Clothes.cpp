/*
 * Keeps one row per shop and garment with the step entered last. SavePosition looks the row up
 * through GetRecord, then updates it or inserts a new one.
 */
#include "counter/tables/uSystCenter_Clothes.h"

namespace counter {

using R = TtCenter_ClothesRec;
using namespace tables;

const TableDef<R>& TtCenter_Clothes::Definition()
{
    static const TableDef<R> def("tCenter_Clothes", {},
                                 {
                                     col("sShopNo", &R::sShopNo, NoFlags, nullptr, 10),
                                     col("sSeqNo", &R::sSeqNo, NoFlags, nullptr, 30),
                                     col("nWorkFlow", &R::nWorkFlow),
                                     col("nSts", &R::nSts),
                                     col("sEmployeeID", &R::sEmployeeID, NoFlags, nullptr, 10),
                                     col("dtOutTime", &R::dtOutTime),
                                     col("dtSendDate", &R::dtSendDate),
                                 },
                                 {"sShopNo", "sSeqNo"});
    return def;
}

bool TtCenter_Clothes::GetRecord(const QString& seqNo, const QString& shopNo, R& out)
{
    return ReadFirst(Def().selectSql + QStringLiteral(" where sSeqNo = :sSeqNo and sShopNo=:sShopNo"),
                     {{"sSeqNo", seqNo}, {"sShopNo", shopNo}}, out);
}

bool TtCenter_Clothes::SavePosition(const QString& seqNo, const QString& shopNo, int flowNo, const QString& employeeId)
{
    const QDateTime now = QDateTime::currentDateTime();
    R r;
    bool found = false;
    // The lookup runs inside write so that a failed query ends here with false. It must not pass
    // for a missing row, which would lead on to the insert.
    if (!write([&] { found = GetRecord(seqNo, shopNo, r); }))
        return false;
    if (found) {
        r.nWorkFlow = flowNo;
        r.dtOutTime = now;
        r.sEmployeeID = employeeId;
        // Other steps keep the send date just read from the row.
        if (flowNo == 0)
            r.dtSendDate = now;
        // The key parameters have names of their own, apart from the sShopNo and sSeqNo columns of
        // the record being written.
        return UpdateRecord(r, {QStringLiteral(" where sShopNo=:keyShopNo and sSeqNo=:keySeqNo"),
                                {{"keyShopNo", shopNo}, {"keySeqNo", seqNo}}});
    }
    // GetRecord left r at its defaults, so each column is filled here. Both times get the same
    // moment, whatever the step.
    r.sShopNo = shopNo;
    r.sSeqNo = seqNo;
    r.nWorkFlow = flowNo;
    r.sEmployeeID = employeeId;
    r.dtOutTime = r.dtSendDate = now;
    r.nSts = 1;
    return InsertRecord(r);
}

} // namespace counter
