/*
 * Records which garment went through which step and reads the rows back with the names of washer,
 * step and garment. Loads and GetRecord go through the joined select, while GetStatus and
 * SetGarmentStatus use the bare work table, so the two ways can differ on which rows they see.
 */
#include "counter/tables/uSystCenter_WorkFlow.h"

namespace counter {

using R = TtCenter_WorkFlowRec;
using namespace tables;

const TableDef<R>& TtCenter_WorkFlow::Definition()
{
    static const TableDef<R> def = [] {
        // The left joins keep a row whose washer or step is no longer listed, just without the
        // name; the inner join drops one without a garment. The column expressions need the
        // aliases because sSeqNo and sEmployeeID occur in more than one of the tables.
        TableDef<R> d("tCenter_WorkFlow",
                      "((tCenter_WorkFlow w left join tCenter_Washer e on w.sEmployeeID = e.sEmployeeID) "
                      " left join tCenter_WorkFlowSet s on w.nWorkFlow = s.nFlowNo) "
                      " inner join tSal_Clothes c on w.sSeqNo = c.sSeqNo",
                      {
                          col("sShopNo", &R::sShopNo, NoFlags, "w.sShopNo", 10),
                          col("sSeqNo", &R::sSeqNo, NoFlags, "w.sSeqNo", 30),
                          col("sEmployeeID", &R::sEmployeeID, NoFlags, "w.sEmployeeID", 10),
                          col("sEmployeeName", &R::sEmployeeName, Joined, "e.sEmployeeName"),
                          col("nWorkFlow", &R::nWorkFlow, NoFlags, "w.nWorkFlow"),
                          col("sFlowName", &R::sFlowName, Joined, "s.sFlowName"),
                          col("sClothesNo", &R::sClothesNo, NoFlags, "w.sClothesNo", 20),
                          col("sClothesName", &R::sClothesName, Joined, "c.sClothesName"),
                          col("dtFlowIn", &R::dtFlowIn, NoFlags, "w.dtFlowIn"),
                          col("dtFlowOut", &R::dtFlowOut, NoFlags, "w.dtFlowOut"),
                          col("nSts", &R::nSts, NoFlags, "w.nSts"),
                          col("sRemarks", &R::sRemarks, NotInsertedByDefault, "w.sRemarks", 200),
                      },
                      {});
        // The first index serves the lookups by garment and step below, the second those by time
        // of entry.
        d.schema.indexes << QStringLiteral("sSeqNo,nWorkFlow") << QStringLiteral("dtFlowIn");
        return d;
    }();
    return def;
}

int TtCenter_WorkFlow::GetStatus(const QString& seqNo, int flowNo)
{
    // Without the join this also finds a row whose garment has left tSal_Clothes, where GetRecord
    // returns false. -1 keeps "no row" apart from status 0, which is normal.
    const QVariant v = Connection.scalar(
        QStringLiteral("select nSts from tCenter_WorkFlow where sSeqNo=:sSeqNo and nWorkFlow=:nWorkFlow") +
            Connection.dialect().limit(1),
        {{"sSeqNo", seqNo}, {"nWorkFlow", flowNo}});
    return v.isValid() ? db::Connection::readInt(v) : -1;
}

bool TtCenter_WorkFlow::GetRecord(const QString& seqNo, int flowNo, R& out)
{
    return ReadFirst(Def().selectSql + QStringLiteral(" where w.sSeqNo=:sSeqNo and w.nWorkFlow=:nWorkFlow"),
                     {{"sSeqNo", seqNo}, {"nWorkFlow", flowNo}}, out);
}

bool TtCenter_WorkFlow::SetGarmentStatus(const QString& seqNo, int status, const QString& remark)
{
    // There is no condition on the step: a garment with three rows gets the status and remark on
    // all three, and an empty remark wipes the earlier ones.
    return write([&] {
        Connection.exec(
            QStringLiteral("Update tCenter_WorkFlow set nSts = :nSts,sRemarks=:sRemarks where sSeqNo=:sSeqNo"),
            {{"nSts", status}, {"sRemarks", remark}, {"sSeqNo", seqNo}});
    });
}

} // namespace counter
