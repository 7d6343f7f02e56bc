/*
 * Keeps several code lists in one table, told apart by sType. IndexOfItem searches the loaded
 * entries, while IsPieceUnit asks the database about one unit of measure.
 */
#include "counter/tables/uSystBas_Dataset.h"

namespace counter {

using R = TtBas_DatasetRec;
using namespace tables;

const TableDef<R>& TtBas_Dataset::Definition()
{
    static const TableDef<R> def("tBas_Dataset", {},
                                 {
                                     col("sType", &R::sType, NoFlags, nullptr, 20),
                                     col("nID", &R::nID),
                                     col("sName", &R::sName, NoFlags, nullptr, 50),
                                     col("nFlag", &R::nFlag, NoFlags, nullptr, 0, "0"),
                                 },
                                 {}, {}, {},
                                 // The entry's picture (colours, brands), read by the pickers themselves.
                                 {Column{"bIcon", ColType::Blob, 0, NoFlags, {}, {}}});
    return def;
}

int TtBas_Dataset::IndexOfItem(const QString& list, int id)
{
    // Both parts are compared because entry numbers repeat from list to list.
    return IndexOf([&](const R& r) { return r.sType == list && r.nID == id; });
}

bool TtBas_Dataset::IsPieceUnit(const QString& unitName)
{
    const QVariant v =
        Connection.scalar(QStringLiteral("select nFlag from tBas_Dataset where sType=:sType and sName=:sName"),
                          {{"sType", QStringLiteral("计量单位")}, {"sName", unitName}});
    // An invalid value means no row was found, and such a unit counts as a piece. A stored flag of
    // 0 gives true, a flag of 1 gives false.
    return !v.isValid() || db::Connection::readInt(v) == 0;
}

} // namespace counter
