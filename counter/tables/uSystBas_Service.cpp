/*
 * Reads services with their four levels of days and speed rates. GetDays and GetSpeedRate each
 * fetch one value from the database by service and level, and fall back to a fixed default when
 * the level or the service is unknown.
 */
#include "counter/tables/uSystBas_Service.h"

namespace counter {

using R = TtBas_ServiceRec;
using namespace tables;

const TableDef<R>& TtBas_Service::Definition()
{
    static const TableDef<R> def("tBas_Service", {},
                                 {
                                     col("sServiceNo", &R::sServiceNo, NoFlags, nullptr, 10),
                                     col("sServiceName", &R::sServiceName, NoFlags, nullptr, 50),
                                     col("fSpeed0", &R::fSpeed0),
                                     col("fSpeed1", &R::fSpeed1),
                                     col("fSpeed2", &R::fSpeed2),
                                     col("fSpeed3", &R::fSpeed3),
                                     col("nDays0", &R::nDays0),
                                     col("nDays1", &R::nDays1),
                                     col("nDays2", &R::nDays2),
                                     col("nDays3", &R::nDays3),
                                 },
                                 {"sServiceNo"});
    return def;
}

int TtBas_Service::GetDays(const QString& serviceNo, int level)
{
    // Must come before the query, because the level becomes part of a column name: level 2 reads
    // nDays2, while 4 would name a column that the definition does not have.
    if (level < 0 || level > 3)
        return 24;
    // The column name comes from the level number alone, never from input text.
    const QVariant v =
        Connection.scalar(QStringLiteral("select nDays%1 from tBas_Service where sServiceNo=:sServiceNo").arg(level),
                          {{"sServiceNo", serviceNo}});
    // Only a missing service gives 24 here; a stored 0 is returned as 0.
    return v.isValid() ? db::Connection::readInt(v) : 24;
}

double TtBas_Service::GetSpeedRate(const QString& serviceNo, int level)
{
    // Same level range as GetDays, but the default is 100: level 1 reads fSpeed1, and level -1
    // returns 100 without a query.
    if (level < 0 || level > 3)
        return 100;
    const QVariant v =
        Connection.scalar(QStringLiteral("select fSpeed%1 from tBas_Service where sServiceNo=:sServiceNo").arg(level),
                          {{"sServiceNo", serviceNo}});
    // A service that is not in the table gets the same 100 as an unknown level, so the caller
    // cannot tell the two cases apart.
    return v.isValid() ? db::Connection::readDouble(v) : 100;
}

} // namespace counter
