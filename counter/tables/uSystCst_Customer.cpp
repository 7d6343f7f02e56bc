#include "counter/tables/uSystCst_Customer.h"

#include "counter/tables/uDayNumber.h"

namespace counter {

using R = TtCst_CustomerRec;
using namespace tables;

const TableDef<R>& TtCst_Customer::Definition()
{
    static const TableDef<R> def = [] {
        TableDef<R> d("tCst_Customer", {},
                      {
                          col("sNo", &R::sNo, NoFlags, nullptr, 20),
                          col("sName", &R::sName, NoFlags, nullptr, 40),
                          col("nSex", &R::nSex),
                          col("dtBirthDay", &R::dtBirthDay),
                          col("sIDCard", &R::sIDCard, NoFlags, nullptr, 20),
                          col("sAddress", &R::sAddress, NoFlags, nullptr, 200),
                          col("sPostCode", &R::sPostCode, NoFlags, nullptr, 10),
                          col("sTel1", &R::sTel1, NoFlags, nullptr, 20),
                          col("sTel2", &R::sTel2, NoFlags, nullptr, 20),
                          col("sMobile", &R::sMobile, NoFlags, nullptr, 20),
                          col("sJob", &R::sJob, NoFlags, nullptr, 50),
                          col("dtRegDate", &R::dtRegDate),
                          col("dtLastTime", &R::dtLastTime),
                          col("nUpLoad", &R::nUpLoad, NoFlags, nullptr, 0, "0"),
                          col("nSmsMk", &R::nSmsMk, NoFlags, nullptr, 0, "0"),
                          col("sCustomerType", &R::sCustomerType, NoFlags, nullptr, 50),
                      },
                      {"sNo"});
        d.schema.indexes << QStringLiteral("dtBirthDay"); // the birthday lists read a range of days
        // The birthday lists read every column they show from the index, in
        // the order of the days, without visiting the rows one by one.
        d.schema.indexes << QStringLiteral("dtBirthDay,sNo,sName,sTel1,sAddress");
        return d;
    }();
    return def;
}

QString TtCst_Customer::NextCustomerNo(const QString& shopNo, const QDateTime& date)
{
    lockForNumbers();
    // A full day (999 numbers) continues under the next day's prefix.
    return NextDayNumber(Connection, Def().schema.table, QStringLiteral("sNo"), shopNo, date.date(), 3,
                         QStringLiteral("客户编号已用完"));
}

bool TtCst_Customer::SetLastVisit(const QString& no, const QDateTime& when)
{
    return write([&] {
        Connection.exec(QStringLiteral("update tCst_Customer set dtLastTime=:dtLastTime,nUpLoad=0 where sNo=:sNo"),
                        {{"dtLastTime", when}, {"sNo", no}});
    });
}

} // namespace counter
