/*
 * Describes the blacklist table and looks up a card's entry by its number, giving either the kind
 * of entry or the centre's remark.
 */
#include "counter/tables/uSystCst_CardHanged.h"

namespace counter {

using R = TtCst_CardHangedRec;
using namespace tables;

const TableDef<R>& TtCst_CardHanged::Definition()
{
    static const TableDef<R> def = [] {
        TableDef<R> d("tCst_CardHanged", {},
                      {
                          col("sCardNo", &R::sCardNo, NoFlags, nullptr, 20),
                          col("sShopNo", &R::sShopNo, NoFlags, nullptr, 4),
                          col("dtYmd", &R::dtYmd),
                          col("sRemarks", &R::sRemarks, NoFlags, nullptr, 100),
                          col("nUpLoad", &R::nUpLoad, NoFlags, nullptr, 0, "0"),
                          col("nType", &R::nType),
                      },
                      {}, "sCardNo");
        d.schema.indexes << QStringLiteral("sCardNo");
        return d;
    }();
    return def;
}

int TtCst_CardHanged::GetHangType(const QString& cardNo)
{
    // Validity is tested before the conversion because 0 already means reported lost; a card
    // without a row must give -1 instead.
    const QVariant v = Connection.scalar(QStringLiteral("select nType from tCst_CardHanged where sCardNo=:sCardNo"),
                                         {{"sCardNo", cardNo}});
    return v.isValid() ? db::Connection::readInt(v) : -1;
}

QString TtCst_CardHanged::HotListReason(const QString& cardNo)
{
    // The nType filter keeps the remark of a lost or returned card from passing as a hot-list
    // reason. A hot-listed card with an empty remark also gives empty text, so GetHangType is the
    // test for being listed.
    return db::Connection::readText(
        Connection.scalar(QStringLiteral("select sRemarks from tCst_CardHanged where sCardNo=:sCardNo and nType=2"),
                          {{"sCardNo", cardNo}}));
}

} // namespace counter
