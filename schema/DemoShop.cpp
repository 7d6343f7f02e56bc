#include "schema/DemoShop.h"

#include "counter/tables/uSystFunction.h"
#include "counter/tables/uSystGroup.h"
#include "counter/tables/uSystGroupRight.h"
#include "counter/tables/uSystModule.h"
#include "counter/tables/uSystSys_DocSet.h"
#include "counter/tables/uSystSys_GeneralSet.h"
#include "counter/tables/uSystSys_IOSet.h"
#include "counter/tables/uSystSys_PrintSet.h"
#include "platform/db/Connection.h"
#include "platform/secret/Secret.h"

namespace schema {

namespace {

struct FunctionDef {
    int id;
    const char* name;
};

// The rights catalogue of the demo installation: every function the program checks.
const FunctionDef kFunctions[] = {
    {1001, "代码设置"},     {1002, "衣物类别设置"}, {1003, "衣物设置"},     {1004, "服务设置"},
    {1005, "服务价格"},     {1006, "附加服务"},     {1007, "折扣设置"},     {1008, "存放设置"},
    {1009, "卡类型设置"},   {1010, "券类型设置"},   {1011, "卡折扣设置"},   {1012, "会员类型设置"},
    {2001, "收衣"},         {2002, "送洗"},         {2003, "上挂"},         {2004, "取衣"},
    {2005, "收银员交班"},   {2006, "衣物转移"},     {2007, "衣物盘点"},     {2008, "每日提醒"},
    {2009, "钱箱"},         {2010, "返洗"},         {2011, "撤单"},         {2012, "退赔"},
    {2013, "挂失"},         {2014, "折让金额"},     {2015, "单件打折"},     {3001, "发卡"},
    {3002, "黑名单"},       {3003, "补卡"},         {3004, "退卡"},         {3005, "客户档案"},
    {3006, "会员卡查询"},   {3007, "对账单"},       {3008, "积分兑换"},     {3010, "修改充值金额"},
    {3011, "直接扣款"},     {3012, "清卡"},         {3014, "手持机导入"},   {3016, "修改充值赠送金额"},
    {3017, "充值"},         {3018, "强制修改卡密码"}, {4001, "营业汇总"},   {4002, "结账单查询"},
    {4003, "单据查询"},     {4004, "衣物存放查询"}, {4005, "衣物查询"},     {4006, "会员报表"},
    {4007, "衣物报表"},     {5001, "系统设置"},     {5002, "企业信息"},     {5003, "连锁设置"},
    {5004, "用户组设置"},   {5005, "权限设置"},     {5006, "操作员设置"},   {5007, "数据备份"},
    {5008, "数据恢复"},     {5009, "数据清空"},     {5010, "直接修改附加服务价格"}, {5011, "上传下载"},
    {5012, "电脑时间校验"}, {5013, "读卡器设置"},   {6001, "洗衣工设置"},   {6002, "工序设置"},
    {6003, "洗衣操作"},     {6004, "洗衣工业绩"},
};

const char* const kModules[] = {"基础资料", "业务管理", "会员管理", "统计查询", "系统维护", "洗衣管理"};

// The demo's manager group may do everything.
bool fillRights(db::Connection& c)
{
    bool ok = true;
    for (int m = 1; m <= 6; ++m) {
        counter::TtModuleRec module;
        module.fID = m;
        module.fName = QString::fromUtf8(kModules[m - 1]);
        ok = ok && counter::TtModule(c).InsertRecord(module);
    }
    counter::TtGroupRec group;
    group.fID = 1;
    group.fCode = QStringLiteral("01");
    group.fName = QStringLiteral("管理员");
    ok = ok && counter::TtGroup(c).InsertRecord(group);
    for (const FunctionDef& f : kFunctions) {
        counter::TtFunctionRec fn;
        fn.fID = f.id;
        fn.fModuleID = f.id / 1000;
        fn.fActionName = fn.fName = QString::fromUtf8(f.name);
        fn.fRun = fn.fInsert = fn.fEdit = fn.fDelete = fn.fPrint = true;
        ok = ok && counter::TtFunction(c).InsertRecord(fn);
        counter::TtGroupRightRec right;
        right.fGroupID = 1;
        right.fFunctionID = f.id;
        right.fRun = right.fInsert = right.fEdit = right.fDelete = right.fPrint = true;
        ok = ok && counter::TtGroupRight(c).InsertRecord(right);
    }
    return ok;
}

} // namespace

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
                    counter::TtSys_IOSet(c).InsertRecord(io) && fillRights(c);
    if (!ok || !tx.commit())
        throw db::Error(QStringLiteral("示范数据写入失败"));
}

} // namespace schema
