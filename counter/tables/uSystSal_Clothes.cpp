#include "counter/tables/uSystSal_Clothes.h"

namespace counter {

using R = TtSal_ClothesRec;
using namespace tables;

namespace {

// The garment with its store, order line, service and header; lineJoin is
// how the line, service and header are joined ("inner" or "left").
QString garmentFrom(const char* lineJoin)
{
    return QStringLiteral("(((tSal_Clothes c left join tBas_Store s on c.sStkNo = s.sStkNo) "
                          " %1 join tSal_RecDetl d on c.sDocNo=d.sDocNo and c.sSeqNo=d.sSeqNo) "
                          " %1 join tBas_Service s2 on d.sServiceNo=s2.sServiceNo) "
                          " %1 join tSal_RecMast m on m.sDocNo=d.sDocNo ")
        .arg(QLatin1String(lineJoin));
}

} // namespace

const TableDef<R>& TtSal_Clothes::Definition()
{
    // A garment without its order line, service or header is not listed.
    static const TableDef<R> def = [] {
        TableDef<R> d("tSal_Clothes", garmentFrom("inner"),
                      {
                          col("sDocNo", &R::sDocNo, NoFlags, "c.sDocNo", 20),
                          col("sSeqNo", &R::sSeqNo, NoFlags, "c.sSeqNo", 30),
                          col("sClothesType", &R::sClothesType, NoFlags, "c.sClothesType", 10),
                          col("sClothesNo", &R::sClothesNo, NoFlags, "c.sClothesNo", 20), // as wide as tBas_Clothes
                          col("sClothesName", &R::sClothesName, NoFlags, "c.sClothesName", 50),
                          col("sColorName", &R::sColorName, NoFlags, "c.sColorName", 50),
                          // The picker texts grow with every choice: unbounded, so a long one never fails a save.
                          col("sFlawName", &R::sFlawName),
                          col("sCustomerRequest", &R::sCustomerRequest),
                          col("sBrandName", &R::sBrandName, NoFlags, nullptr, 50),
                          col("sAdjunctName", &R::sAdjunctName),
                          col("dtTakeDate", &R::dtTakeDate),
                          col("dtHangDate", &R::dtHangDate),
                          col("dtSendDate", &R::dtSendDate),
                          col("nTakeFlag", &R::nTakeFlag),
                          col("nHangFlag", &R::nHangFlag),
                          col("nSendFlag", &R::nSendFlag),
                          col("sEffName", &R::sEffName),
                          col("nRecFlag", &R::nRecFlag),
                          col("sStkNo", &R::sStkNo, NoFlags, "c.sStkNo", 10),
                          col("sStkName", &R::sStkName, Joined, "s.sStkName"),
                          col("nHookNo", &R::nHookNo),
                          col("nUpLoad", &R::nUpLoad, UploadZeroOnUpdate, "c.nUpLoad", 0, "0"),
                          col("nFlowSts", &R::nFlowSts),
                          col("dtFlowTime", &R::dtFlowTime),
                          col("sWashShopNo", &R::sWashShopNo, NoFlags, nullptr, 10),
                          col("sBarcode", &R::sBarcode, NoFlags, nullptr, 100),
                          col("sServiceNo", &R::sServiceNo, Joined, "d.sServiceNo"),
                          col("sServiceName", &R::sServiceName, Joined, "s2.sServiceName"),
                          col("nFreeFlag", &R::nFreeFlag, Joined, "d.nFreeFlag"),
                          col("cTruePrice", &R::cTruePrice, Joined, "d.cTruePrice"),
                          col("sCardNo", &R::sCardNo, Joined, "m.sCardNo"),
                          col("sAddress", &R::sAddress, Joined, "m.sAddress"),
                          col("sTel", &R::sTel, Joined, "m.sTel"),
                          col("sCstName", &R::sCstName, Joined, "m.sCstName"),
                          col("sGradeName", &R::sGradeName, Joined, "d.sGradeName"),
                          col("sSpeedName", &R::sSpeedName, Joined, "d.sSpeedName"),
                          col("nClothesQty", &R::nClothesQty, Joined, "d.nClothesQty"),
                      },
                      // A typed tag number may come back on a later order once its garment
                      // was handed out, so the tag number alone keys no row.
                      {"sDocNo", "sSeqNo"}, "sSeqNo", "c.sSeqNo");
        d.schema.indexes << QStringLiteral("sSeqNo"); // garments are looked up by tag number
        return d;
    }();
    return def;
}

void TtSal_Clothes::InitMemoryFields(R& r) const
{
    r.sNewStkNo.clear();
    r.sNewStkName.clear();
    r.nNewHookNo = -1;
    r.nHookHeld = 0;
}

const QString& TtSal_Clothes::LeftJoinedSelect()
{
    static const QString sql = [] {
        TableSchema s = Definition().schema;
        s.from = garmentFrom("left");
        return s.selectText();
    }();
    return sql;
}

bool TtSal_Clothes::GetRecord(const QString& seqNo, R& out)
{
    // Keyed by the order line's tag number.
    static const QString sql = LeftJoinedSelect() + QStringLiteral(" where d.sSeqNo=:sSeqNo");
    R got = out;
    if (!ReadFirst(sql, {{"sSeqNo", seqNo}}, got))
        return false;
    // The header's customer fields, grade, express level and quantity stay the caller's.
    got.sCardNo = out.sCardNo;
    got.sAddress = out.sAddress;
    got.sTel = out.sTel;
    got.sCstName = out.sCstName;
    got.sGradeName = out.sGradeName;
    got.sSpeedName = out.sSpeedName;
    got.nClothesQty = out.nClothesQty;
    out = std::move(got);
    return true;
}

int TtSal_Clothes::IndexOfDocSeq(const QString& docNo, const QString& seqNo)
{
    return IndexOf([&](const R& r) { return r.sDocNo == docNo && r.sSeqNo == seqNo; });
}

int TtSal_Clothes::IndexOfSeqNo(const QString& seqNo)
{
    return IndexOf([&](const R& r) { return r.sSeqNo == seqNo; });
}

} // namespace counter
