#include "counter/tables/uSystCst_CardRate.h"

#include <QSqlQuery>

namespace counter {

using R = TtCst_CardRateRec;
using namespace tables;

namespace {
// A rate of 0 is a rate nobody set: full price.
double effectiveRate(double stored) { return stored == 0 ? 100.0 : stored; }
} // namespace

const TableDef<R>& TtCst_CardRate::Definition()
{
    static const TableDef<R> def(
        "tCst_CardRate",
        "tCst_CardRate r left join tCst_CardType t on r.nCardType=t.nTypeNo left join tBas_Service s on "
        "r.sServiceNo=s.sServiceNo",
        {
            col("nCardType", &R::nCardType, NoFlags, "r.nCardType"),
            col("sTypeName", &R::sTypeName, Joined, "t.sTypeName"),
            col("sServiceNo", &R::sServiceNo, NoFlags, "r.sServiceNo", 10),
            col("sServiceName", &R::sServiceName, Joined, "s.sServiceName"),
            col("fRate", &R::fRate, NoFlags, "r.fRate"),
        },
        {"nCardType", "sServiceNo"});
    return def;
}

void TtCst_CardRate::LoadRates(int cardType, bool all)
{
    ClearRecords();
    QString sql;
    db::Params params;
    if (all) {
        sql =
            QStringLiteral("Select s.sServiceNo,s.sServiceName,r.nCardType,t.sTypeName,r.fRate from (tBas_Service s "
                           "inner join tCst_CardRate r on s.sServiceNo=r.sServiceNo) left join tCst_CardType t on "
                           "r.nCardType=t.nTypeNo where r.fRate<100 and r.fRate<>0 order by r.nCardType,s.sServiceNo");
    } else {
        sql = QStringLiteral("Select s.sServiceNo,s.sServiceName,r.nCardType,t.sTypeName,r.fRate from (tBas_Service s "
                             "left join (select nCardType,sServiceNo,fRate from tCst_CardRate where "
                             "nCardType=:nCardType) r on s.sServiceNo=r.sServiceNo) left join tCst_CardType t on "
                             "r.nCardType=t.nTypeNo order by s.sServiceNo");
        params.push_back({"nCardType", cardType});
    }
    Connection.select(sql, params, [&](const QSqlQuery& q) {
        auto rec = std::make_unique<R>();
        rec->sServiceNo = db::Connection::readText(rowValue(q, 0));
        rec->sServiceName = db::Connection::readText(rowValue(q, 1));
        rec->nCardType = all ? db::Connection::readInt(rowValue(q, 2)) : cardType;
        rec->sTypeName = db::Connection::readText(rowValue(q, 3));
        rec->fRate = effectiveRate(db::Connection::readDouble(rowValue(q, 4)));
        CurrentRecord = rec.get();
        Records.push_back(std::move(rec));
    });
}

bool TtCst_CardRate::RecordExists(int cardType, const QString& serviceNo)
{
    return Connection
        .scalar(QStringLiteral("select 1 from tCst_CardRate where nCardType=:nCardType and sServiceNo=:sServiceNo"),
                {{"nCardType", cardType}, {"sServiceNo", serviceNo}})
        .isValid();
}

double TtCst_CardRate::GetRate(int cardType, const QString& serviceNo, int& dateRule)
{
    double rate = 100;
    int rule = 0;
    bool found = false;
    Connection.select(QStringLiteral("select r.fRate,t.nDateType from tCst_CardRate r inner join tCst_CardType t on "
                                     "r.nCardType=t.nTypeNo where r.nCardType=:nCardType and r.sServiceNo=:sServiceNo"),
                      {{"nCardType", cardType}, {"sServiceNo", serviceNo}}, [&](const QSqlQuery& q) {
                          if (found)
                              return;
                          found = true;
                          rate = effectiveRate(db::Connection::readDouble(rowValue(q, 0)));
                          rule = db::Connection::readInt(rowValue(q, 1));
                      });
    dateRule = rule;
    return rate;
}

} // namespace counter
