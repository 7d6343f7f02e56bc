#include "schema/DemoShop.h"

#include "counter/tables/uSystSys_DocSet.h"
#include "counter/tables/uSystSys_GeneralSet.h"
#include "counter/tables/uSystSys_IOSet.h"
#include "counter/tables/uSystSys_PrintSet.h"
#include "platform/db/Connection.h"
#include "platform/secret/Secret.h"

namespace schema {

void fillDemoShop(db::Connection& c)
{
    db::Transaction tx(c);
    c.exec(QStringLiteral("insert into tBas_Corporation(sComName,sShortName,sShopNo,sPrincipal,sAddress,sTel) "
                          "values(:sComName,:sShortName,:sShopNo,:sPrincipal,:sAddress,:sTel)"),
           {{"sComName", QStringLiteral("示范洗衣有限公司")},
            {"sShortName", QStringLiteral("示范洗衣店")},
            {"sShopNo", QString::fromLatin1(kDemoShopNo)},
            {"sPrincipal", QStringLiteral("王经理")},
            {"sAddress", QStringLiteral("中山路1号")},
            {"sTel", QStringLiteral("010-12345678")}});
    c.exec(QStringLiteral("insert into tSys_Operator(sEmployeeID,sEmployeeName,nSex,nDisplay,nRoleID,sPsw) "
                          "values(:id,:name,1,1,1,:psw)"),
           {{"id", QString::fromLatin1(kDemoOperatorId)},
            {"name", QStringLiteral("店长")},
            {"psw", secret::HashPassword(QString::fromLatin1(kDemoOperatorPassword))}});

    counter::TtSys_GeneralSetRec general;
    general.nFreeDays = 30;
    general.cPricePerDay = 1;
    general.nDayLimit = 30;
    general.fTicketRate = 100;
    general.nDisType = 4;
    general.cCostValue = 1;
    general.cInputValue = 1;
    general.nSend = 1;
    general.nCheck = 1;
    general.nHang = 1;
    counter::TtSys_PrintSetRec print;
    print.sTitle = QStringLiteral("示范洗衣店");
    print.sHello = QStringLiteral("欢迎光临");
    print.sLogo1 = QStringLiteral("第一联");
    print.sLogo2 = QStringLiteral("第二联");
    print.nRecPrints = 1;
    print.nTakePrints = 1;
    counter::TtSys_DocSetRec doc;
    doc.sEXPrefix = QStringLiteral("AA");
    doc.nSuffixLong = 5;
    doc.nSuffixStart = 1;
    doc.sRefundPrefix = QStringLiteral("RF");
    doc.nRefundSuff = 5;
    doc.nRefundStart = 1;
    counter::TtSys_IOSetRec io;
    io.nPosNo = kDemoPosNo;
    io.nICMk = 1; // magnetic cards: the demo needs no reader

    const bool ok = counter::TtSys_GeneralSet(c).InsertRecord(general) &&
                    counter::TtSys_PrintSet(c).InsertRecord(print) && counter::TtSys_DocSet(c).InsertRecord(doc) &&
                    counter::TtSys_IOSet(c).InsertRecord(io);
    if (!ok || !tx.commit())
        throw db::Error(QStringLiteral("示范数据写入失败"));
}

} // namespace schema
