#include "schema/ShopSchema.h"

#include "counter/tables/uSystBas_BarcodeSet.h"
#include "counter/tables/uSystCardUse.h"
#include "counter/tables/uSystFunction.h"
#include "counter/tables/uSystGroup.h"
#include "counter/tables/uSystGroupRight.h"
#include "counter/tables/uSystModule.h"
#include "counter/tables/uSystBas_ServicePlus.h"
#include "counter/tables/uSystSal_Clothes.h"
#include "counter/tables/uSystSal_RecDetl.h"
#include "counter/tables/uSystSal_RecMast.h"
#include "counter/tables/uSystSal_ServicePlus.h"
#include "counter/tables/uSystSys_Employee.h"
#include "counter/tables/uSystSys_DocSet.h"
#include "counter/tables/uSystSys_GeneralSet.h"
#include "counter/tables/uSystSys_IOSet.h"
#include "counter/tables/uSystSys_PrintSet.h"
#include "platform/db/Connection.h"

namespace schema {

using tables::Column;
using tables::ColType;
using tables::TableSchema;

namespace {

// A table described by its column names alone; the type follows the prefix.
TableSchema plainTable(const char* name, std::initializer_list<std::pair<const char*, int>> cols,
                       QStringList key = {})
{
    TableSchema t;
    t.table = QString::fromLatin1(name);
    for (const auto& [col, len] : cols) {
        Column c;
        c.name = QString::fromLatin1(col);
        c.type = tables::typeFromPrefix(c.name);
        c.length = len;
        t.columns.push_back(c);
    }
    t.primaryKey = std::move(key);
    return t;
}

} // namespace

std::vector<TableSchema> shopTables()
{
    std::vector<TableSchema> t;
    // Tables read by the data module whose classes live elsewhere.
    t.push_back(plainTable("tBas_Corporation",
                           {{"sComName", 100}, {"sShortName", 50}, {"sShopNo", 10}, {"sPrincipal", 20},
                            {"sPostCode", 10}, {"sAddress", 200}, {"sTel", 20}, {"sFax", 20}, {"sEmail", 50}}));
    t.push_back(plainTable("tBas_Service",
                           {{"sServiceNo", 10}, {"sServiceName", 50}, {"fSpeed0", 0}, {"fSpeed1", 0}, {"fSpeed2", 0},
                            {"fSpeed3", 0}, {"nDays0", 0}, {"nDays1", 0}, {"nDays2", 0}, {"nDays3", 0}},
                           {"sServiceNo"}));
    // Tables the data module's lookups, password checks and clock check read.
    // Password columns hold salted hashes, so they have no width.
    t.push_back(plainTable("tCenter_Washer",
                           {{"sEmployeeID", 10}, {"sEmployeeName", 40}, {"nSex", 0}, {"sIDCard", 20},
                            {"sAddress", 200}, {"sPostCode", 10}, {"sTel", 20}, {"nDisplay", 0}, {"nRoleID", 0},
                            {"sPsw", 0}},
                           {"sEmployeeID"}));
    t.push_back(plainTable("tCst_CardType",
                           {{"nTypeNo", 0}, {"sTypeName", 50}, {"sPrefix", 10}, {"nDayLong", 0}, {"nUnit", 0},
                            {"cCost", 0}, {"cInputCash", 0}, {"cFreeCost", 0}, {"nNewCard", 0}, {"nModifyAmt", 0},
                            {"nHanged", 0}, {"nShopShare", 0}, {"nType", 0}, {"nDateType", 0}},
                           {"nTypeNo"}));
    t.push_back(plainTable("tCst_CardExchange",
                           {{"sCardNo", 20}, {"nCardType", 0}, {"cCashPay", 0}, {"nInputType", 0}, {"cFreeCost", 0},
                            {"sDocNo", 20}, {"dtYmd", 0}, {"sEmployee", 10}, {"nFlag", 0}, {"cLeftAmt", 0},
                            {"sExchID", 20}, {"sNewShopNo", 4}, {"sShopNo", 4}, {"nPos", 0}, {"nUpLoad", 0},
                            {"cCardAmt", 0}, {"cCash", 0}, {"cCredit", 0}}));
    t.push_back(counter::TtSal_Clothes::Definition().schema);
    t.push_back(plainTable("tCst_Card",
                           {{"sCardNo", 20}, {"nCardType", 0}, {"cCardCost", 0}, {"cInputCash", 0}, {"cFreeCost", 0},
                            {"dtValidity", 0}, {"nICCard", 0}, {"sCstNo", 20}, {"sCstName", 50}, {"sTel", 20},
                            {"sIDCard", 20}, {"sShopNo", 4}, {"dtRegDate", 0}, {"nValid", 0}, {"nUpLoad", 0},
                            {"sPsw", 0}, {"cSumCost", 0}, {"cSumInput", 0}, {"nExchCount", 0}, {"cCashValue", 0},
                            {"cInputValue", 0}, {"nValue", 0}},
                           {"sCardNo"}));
    t.push_back(plainTable("tSal_MoneyBox",
                           {{"nPosNo", 0}, {"cBakAmt", 0}, {"cCash", 0}, {"cTicket", 0}, {"dtStartDate", 0},
                            {"EmployeeNo", 10}, {"dtYmd", 0}, {"nSts", 0}},
                           {"nPosNo"}));
    t.push_back(counter::TtSys_Employee::Definition().schema);
    t.push_back(counter::TtSys_GeneralSet::Definition().schema);
    t.push_back(counter::TtSys_PrintSet::Definition().schema);
    t.push_back(counter::TtSys_DocSet::Definition().schema);
    t.push_back(counter::TtSys_IOSet::Definition().schema);
    t.push_back(counter::TtBas_BarcodeSet::Definition().schema);
    t.push_back(counter::TtCardUse::Definition().schema);
    t.push_back(counter::TtSal_RecDetl::Definition().schema);
    t.push_back(counter::TtSal_RecMast::Definition().schema);
    t.push_back(counter::TtBas_ServicePlus::Definition().schema);
    t.push_back(counter::TtSal_ServicePlus::Definition().schema);
    t.push_back(counter::TtGroup::Definition().schema);
    t.push_back(counter::TtModule::Definition().schema);
    t.push_back(counter::TtFunction::Definition().schema);
    t.push_back(counter::TtGroupRight::Definition().schema);
    return t;
}

void createShopDatabase(db::Connection& c)
{
    db::Transaction tx(c);
    for (const TableSchema& t : shopTables())
        for (const QString& sql : t.createStatements(c.dialect()))
            c.exec(sql);
    c.exec(counter::TtGroupRight::CreateUserRightViewText());
    if (!tx.commit())
        throw db::Error(QStringLiteral("建库失败"));
}

} // namespace schema
