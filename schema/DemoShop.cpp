/*
 * Writes the first rows of a shop database: either the few a new shop needs, or a whole demo with
 * prices, members, cards and a rail. fillNewShop and fillDemoShop each open one transaction, and
 * both go through fillShopRows for the operator, the settings and the rights. The helpers work on
 * the same connection and never commit. Those that write through table classes return false when a
 * record is refused, and the caller then throws db::Error instead of committing.
 */
#include "schema/DemoShop.h"

#include "counter/tables/uSystBas_ClothesPrice.h"
#include "counter/tables/uSystCst_Card.h"
#include "counter/tables/uSystFunction.h"
#include "counter/tables/uSystGroup.h"
#include "counter/tables/uSystGroupRight.h"
#include "counter/tables/uSystModule.h"
#include "counter/tables/uSystSys_DocSet.h"
#include "counter/tables/uSystSys_GeneralSet.h"
#include "counter/tables/uSystCardUse.h"
#include "counter/tables/uSystSys_IOSet.h"
#include "counter/tables/uSystSys_PrintSet.h"
#include "platform/db/Connection.h"
#include "platform/secret/Secret.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <tuple>
#include <vector>

namespace schema {

namespace {

// The thousands of id are the module the function belongs to, so the number cannot be chosen
// freely; fillRights works the module out from it.
struct FunctionDef {
    int id;
    // UTF-8 text, to be read with fromUtf8; fromLatin1, used in this code for plain digits and
    // codes, would garble it.
    const char* name;
};

// The rights catalogue of the demo installation: every function the program checks.
const FunctionDef kFunctions[] = {
    {1001, "代码设置"},
    {1002, "衣物类别设置"},
    {1003, "衣物设置"},
    {1004, "服务设置"},
    {1005, "服务价格"},
    {1006, "附加服务"},
    {1007, "折扣设置"},
    {1008, "存放设置"},
    {1009, "卡类型设置"},
    {1010, "券类型设置"},
    {1011, "卡折扣设置"},
    {1012, "会员类型设置"},
    {2001, "收衣"},
    {2002, "送洗"},
    {2003, "上挂"},
    {2004, "取衣"},
    {2005, "收银员交班"},
    {2006, "衣物转移"},
    {2007, "衣物盘点"},
    {2008, "每日提醒"},
    {2009, "钱箱"},
    {2010, "返洗"},
    {2011, "撤单"},
    {2012, "退赔"},
    {2013, "挂失"},
    {2014, "折让金额"},
    {2015, "单件打折"},
    {3001, "发卡"},
    {3002, "黑名单"},
    {3003, "补卡"},
    {3004, "退卡"},
    {3005, "客户档案"},
    {3006, "会员卡查询"},
    {3007, "对账单"},
    {3008, "积分兑换"},
    {3010, "修改充值金额"},
    {3011, "直接扣款"},
    {3012, "清卡"},
    {3014, "手持机导入"},
    {3016, "修改充值赠送金额"},
    {3017, "充值"},
    {3018, "强制修改卡密码"},
    {4001, "营业汇总"},
    {4002, "结账单查询"},
    {4003, "单据查询"},
    {4004, "衣物存放查询"},
    {4005, "衣物查询"},
    {4006, "会员报表"},
    {4007, "衣物报表"},
    {5001, "系统设置"},
    {5002, "企业信息"},
    {5003, "连锁设置"},
    {5004, "用户组设置"},
    {5005, "权限设置"},
    {5006, "操作员设置"},
    {5007, "数据备份"},
    {5008, "数据恢复"},
    {5009, "数据清空"},
    {5010, "直接修改附加服务价格"},
    {5011, "上传下载"},
    {5012, "电脑时间校验"},
    {5013, "读卡器设置"},
    {6001, "洗衣工设置"},
    {6002, "工序设置"},
    {6003, "洗衣操作"},
    {6004, "洗衣工业绩"},
};

// The position is the module's number less one: the first entry is module 1 and holds the
// functions from 1001. Putting a name in the middle would shift the later modules away from their
// functions, and the loop in fillRights has its count of six written out.
const char* const kModules[] = {"基础资料", "业务管理", "会员管理", "统计查询", "系统维护", "洗衣管理"};

// The demo's manager group may do everything.
bool fillRights(db::Connection& c)
{
    // Once an insert is refused, the && keeps the later InsertRecord calls from running. The loops
    // still go round, but write nothing more, and the caller gets false.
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
        // Whole-number division: 3017 / 1000 is 3, which is 会员管理. An id below 1000 or from 7000 up
        // would name a module that the loop above has not made.
        fn.fModuleID = f.id / 1000;
        fn.fActionName = fn.fName = QString::fromUtf8(f.name);
        fn.fRun = fn.fInsert = fn.fEdit = fn.fDelete = fn.fPrint = true;
        ok = ok && counter::TtFunction(c).InsertRecord(fn);
        // The right is made in the same pass as its function, so an entry added to kFunctions is
        // granted to group 1 without a further change here.
        counter::TtGroupRightRec right;
        right.fGroupID = 1;
        right.fFunctionID = f.id;
        right.fRun = right.fInsert = right.fEdit = right.fDelete = right.fPrint = true;
        ok = ok && counter::TtGroupRight(c).InsertRecord(right);
    }
    return ok;
}

// Base data for receiving: garment types and kinds, services with their
// express levels, prices, extras (insured washing among them) and the code
// lists the attribute pickers offer. Values are bound; tables without a
// writing table class are filled by plain statements.
// The rows of the reader simulator's example member cards (D0001 on a
// contact chip, D0002 on Mifare), so that what a card or a handheld terminal
// brings has a card to go to.
bool fillDemoCards(db::Connection& c)
{
    counter::TtCst_Card cards(c);
    // Each pair is the card number and the value of nICCard: 1 for the contact chip, 2 for Mifare.
    // The cards of fillDemoMembers have 0 there, as they are read by their number.
    for (const auto& [no, medium] : {std::pair{"D0001", 1}, std::pair{"D0002", 2}}) {
        counter::TtCst_CardRec r;
        r.sCardNo = QString::fromLatin1(no);
        // Card type 1 is added to tCst_CardType by fillDemoMembers, which fillDemoShop runs later
        // in the same transaction.
        r.nCardType = 1;
        r.cInputCash = Currency::fromInt(100);
        r.cSumInput = Currency::fromInt(100);
        r.nICCard = medium;
        r.sShopNo = QString::fromLatin1(kDemoShopNo);
        r.sCstName = QStringLiteral("Demo");
        r.sTel = QStringLiteral("13800000000");
        // Fixed dates, so these rows come out the same on whatever day the demo is made;
        // fillDemoMembers uses the current day instead.
        r.dtRegDate = QDateTime(QDate(2025, 1, 1), QTime(9, 0));
        r.dtValidity = QDateTime(QDate(2030, 12, 31), QTime(0, 0));
        if (!cards.InsertRecord(r))
            return false;
    }
    return true;
}

// Garment types, services and kinds refer to each other by their codes, so a code changed in one
// table below must be changed in the others too. Only the price rows go through a table class, and
// the returned value tells whether they were all accepted.
bool fillDemoBaseData(db::Connection& c)
{
    struct TypeDef {
        const char* no;
        const char* name;
    };
    const TypeDef types[] = {{"01", "上衣"}, {"02", "裤裙"}, {"03", "外套"}, {"04", "家纺"}, {"05", "鞋帽"}};
    for (const TypeDef& t : types)
        c.exec(QStringLiteral("insert into tBas_ClothesType(sTypeNo,sTypeName,sStkNo) values(:no,:name,'')"),
               {{"no", QString::fromLatin1(t.no)}, {"name", QString::fromUtf8(t.name)}});

    // speed and hours run side by side: index 0 to 3 is the same express level in both. For 干洗,
    // level 1 is speed 130 with 48 hours. The hours are bound as they stand to nDays0 to nDays3.
    struct ServiceDef {
        const char* no;
        const char* name;
        double speed[4];
        int hours[4];
    };
    // The order counts: prices[i] of a garment kind below is its price for services[i]. A fourth
    // service would also need a longer prices array and a higher bound in the loop that writes the
    // prices.
    const ServiceDef services[] = {
        {"01", "干洗", {100, 130, 150, 200}, {72, 48, 24, 6}},
        {"02", "水洗", {100, 120, 150, 180}, {48, 24, 12, 4}},
        {"03", "熨烫", {100, 150, 180, 200}, {24, 12, 6, 2}},
    };
    for (const ServiceDef& sv : services)
        c.exec(QStringLiteral("insert into tBas_Service(sServiceNo,sServiceName,fSpeed0,fSpeed1,fSpeed2,fSpeed3,"
                              "nDays0,nDays1,nDays2,nDays3) values(:no,:name,:s0,:s1,:s2,:s3,:d0,:d1,:d2,:d3)"),
               {{"no", QString::fromLatin1(sv.no)},
                {"name", QString::fromUtf8(sv.name)},
                {"s0", sv.speed[0]},
                {"s1", sv.speed[1]},
                {"s2", sv.speed[2]},
                {"s3", sv.speed[3]},
                {"d0", sv.hours[0]},
                {"d1", sv.hours[1]},
                {"d2", sv.hours[2]},
                {"d3", sv.hours[3]}});

    // Kind, type, unit, and its price per service (0: not offered), the
    // special price of the first service and whether the clerk may change it.
    struct KindDef {
        const char* no;
        const char* name;
        const char* type;
        const char* unit;
        double prices[3];
        double special;
        bool priceFlag;
    };
    // The third value must be one of the type codes above, and the units are spelled as in the
    // 计量单位 lists further down.
    const KindDef kinds[] = {
        {"0101", "衬衫", "01", "件", {15, 10, 5}, 0, false},
        {"0102", "T恤", "01", "件", {12, 8, 4}, 0, false},
        {"0103", "毛衣", "01", "件", {25, 18, 0}, 0, false},
        {"0104", "真丝衬衫", "01", "件", {30, 0, 8}, 0, true},
        {"0201", "西裤", "02", "件", {18, 12, 6}, 0, false},
        {"0202", "牛仔裤", "02", "件", {20, 12, 0}, 0, false},
        {"0203", "连衣裙", "02", "件", {28, 20, 8}, 0, false},
        {"0301", "西服上衣", "03", "件", {35, 0, 10}, 30, false},
        {"0302", "羽绒服", "03", "件", {60, 45, 0}, 0, false},
        {"0303", "大衣", "03", "件", {50, 0, 12}, 0, false},
        {"0304", "皮衣", "03", "件", {180, 0, 0}, 0, true},
        {"0401", "被罩", "04", "件", {25, 18, 0}, 0, false},
        {"0402", "窗帘", "04", "平方米", {12, 8, 0}, 0, false},
        {"0403", "地毯", "04", "平方米", {30, 25, 0}, 0, false},
        {"0501", "运动鞋", "05", "双", {0, 25, 0}, 0, false},
        {"0502", "皮鞋护理", "05", "双", {0, 0, 15}, 0, false},
        {"0503", "帽子", "05", "件", {15, 10, 0}, 0, false},
    };
    bool ok = true;
    counter::TtBas_ClothesPrice prices(c);
    for (const KindDef& k : kinds) {
        c.exec(QStringLiteral("insert into tBas_Clothes(sClothesNo,sClothesName,sClothesType,sUnitName,Area1f,Area2f,"
                              "Area3f,Area1b,Area2b) values(:no,:name,:type,:unit,:f1,:f2,:f3,:b1,:b2)"),
               {{"no", QString::fromLatin1(k.no)},
                {"name", QString::fromUtf8(k.name)},
                {"type", QString::fromLatin1(k.type)},
                {"unit", QString::fromUtf8(k.unit)},
                {"f1", QStringLiteral("领口")},
                {"f2", QStringLiteral("前襟")},
                {"f3", QStringLiteral("袖口")},
                {"b1", QStringLiteral("后背")},
                {"b2", QStringLiteral("下摆")}});
        // Marks the first service the kind is offered for, which need not be services[0]. 运动鞋 has
        // prices 0, 25, 0, so its first row is the one for service 02.
        bool first = true;
        for (int i = 0; i < 3; ++i) {
            // A service that is not offered gets no row at all, rather than a row with price 0.
            // Skipping it leaves first as it is, so the next offered service still counts as the
            // first.
            if (k.prices[i] <= 0)
                continue;
            counter::TtBas_ClothesPriceRec p;
            p.sClothesNo = QString::fromLatin1(k.no);
            p.sServiceNo = QString::fromLatin1(services[i].no);
            p.nDiscountMk = true;
            p.cPrice = Currency::fromDouble(k.prices[i]);
            // Only the first row takes the special price and the price flag. 西服上衣 (35, 0, 10,
            // special 30) gives two rows: service 01 at 35 with special price 30, and service 03
            // at 10 with special price zero.
            p.cSpecPrice = first ? Currency::fromDouble(k.special) : Currency();
            // The limits follow from the price, twice and half of it: a price of 35 gives a top of
            // 70 and a bottom of 17.5.
            p.cTopPrice = p.cPrice * 2;
            p.cBottomPrice = p.cPrice * 0.5;
            p.nPriceFlag = first && k.priceFlag;
            ok = ok && prices.InsertRecord(p);
            first = false;
        }
    }

    struct PlusDef {
        const char* no;
        const char* name;
        double price;
    };
    const PlusDef extras[] = {
        {"01", "去渍", 5}, {"02", "上浆", 3}, {"03", "织补", 10}, {"04", "钉扣", 2}, {"05", "保值洗", 2},
    };
    for (const PlusDef& e : extras)
        c.exec(QStringLiteral("insert into tBas_ServicePlus(sPlusNo,sPlusName,cPrice) values(:no,:name,:price)"),
               {{"no", QString::fromLatin1(e.no)}, {"name", QString::fromUtf8(e.name)}, {"price", e.price}});

    // names are written in the order given, which decides their numbers. An entry that leaves flag
    // out gets 0.
    struct ListDef {
        const char* list;
        std::vector<const char*> names;
        int flag = 0;
    };
    const ListDef lists[] = {
        {"颜色", {"白色", "黑色", "红色", "蓝色", "灰色", "米色", "花色"}},
        {"品牌", {"雅戈尔", "七匹狼", "海澜之家", "波司登", "其它品牌"}},
        {"瑕疵", {"污渍", "油渍", "破洞", "褪色", "起球", "缺扣", "开线"}},
        {"洗后效果", {"可能褪色", "可能缩水", "污渍难除", "可能变形"}},
        {"附件", {"腰带", "帽子", "毛领", "内胆", "纽扣"}},
        {"客户要求", {"加急", "不要折叠", "单独洗", "手洗", "低温熨烫"}},
        {"计量单位", {"件", "双", "套"}, 0},
        {"计量单位", {"平方米", "公斤"}, 1},
    };
    // The last number used in each list, kept by list name and not by entry, because 计量单位 comes
    // twice with different flags. Its second entry goes on counting: 件, 双 and 套 get 1 to 3, 平方米
    // and 公斤 get 4 and 5. A counter started again for each entry would give two units the same
    // number.
    QHash<QString, int> nextId;
    for (const ListDef& l : lists) {
        const QString list = QString::fromUtf8(l.list);
        // A name not yet in the hash starts from 0, so the increment before use makes the first
        // number of every list 1.
        for (const char* name : l.names)
            c.exec(QStringLiteral("insert into tBas_Dataset(sType,nID,sName,nFlag) values(:type,:id,:name,:flag)"),
                   {{"type", list}, {"id", ++nextId[list]}, {"name", QString::fromUtf8(name)}, {"flag", l.flag}});
    }
    return ok;
}
} // namespace

namespace {

// Settings, counters, devices, rights and the first operator. demo: the
// demo's own receipt texts.
bool fillShopRows(db::Connection& c, const FirstOperator& first, int posNo, bool demo,
                  const QString& shopNo = QString::fromLatin1(kDemoShopNo))
{
    // Hashed before this function writes anything. An empty result counts as failure and throws,
    // so no operator is stored with an empty sPsw; the caller's transaction is then left without a
    // commit.
    const QString hash = secret::HashPassword(first.password);
    if (hash.isEmpty())
        throw db::Error(QStringLiteral("密码无法保存"));
    // The role number 1 is also the id of the group that fillRights makes and gives all the rights
    // to. Changing one without the other would part the first operator from that group.
    c.exec(QStringLiteral("insert into tSys_Operator(sEmployeeID,sEmployeeName,nSex,nDisplay,nRoleID,sPsw) "
                          "values(:id,:name,1,1,1,:psw)"),
           {{"id", first.id}, {"name", first.name}, {"psw", hash}});

    // This record and the three after it are only filled here and are written together at the end.
    // Fields not named keep what their record class starts with.
    counter::TtSys_GeneralSetRec general;
    general.nFreeDays = 30;
    general.cPricePerDay = Currency::fromInt(1);
    general.nDayLimit = 30;
    general.fTicketRate = 100;
    general.nDisType = 4;
    general.cCostValue = Currency::fromInt(1);
    general.cInputValue = Currency::fromInt(1);
    general.nSend = 1;
    general.nCheck = 1;
    general.nHang = 1;
    counter::TtSys_PrintSetRec print;
    // For a new shop the title and the greeting stay as the record class starts them; the two copy
    // labels below are set in both cases.
    if (demo) {
        print.sTitle = QStringLiteral("示范洗衣店");
        print.sHello = QStringLiteral("欢迎光临");
    }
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
    io.nPosNo = posNo;
    io.nICMk = 1; // magnetic cards: works without a reader

    if (demo) {
        // The demo's cards are read by their number: number entry on, the
        // contact reader (port 3, where the reader simulator is linked) and
        // the Mifare reader off until the reader settings switch them on.
        for (const auto& [kind, port, on] : {std::tuple{0, 0, 1}, std::tuple{1, 2, 0}, std::tuple{2, 0, 0}}) {
            counter::TtCardUseRec use;
            use.nType = kind;
            use.nPort = port;
            use.nBaud = kind == 1 ? 9600 : 0;
            use.nSts = on;
            use.nPosNo = posNo;
            use.sShopNo = shopNo;
            // Leaves before the settings and rights are written. That does no harm to the result,
            // as the caller does not commit after a false.
            if (!counter::TtCardUse(c).InsertRecord(use))
                return false;
        }
    }
    // Written from left to right up to the first refusal, with the rights last. True therefore
    // means that all four settings records, the group, its functions and its rights were accepted.
    return counter::TtSys_GeneralSet(c).InsertRecord(general) && counter::TtSys_PrintSet(c).InsertRecord(print) &&
           counter::TtSys_DocSet(c).InsertRecord(doc) && counter::TtSys_IOSet(c).InsertRecord(io) && fillRights(c);
}

// A few members with cards, one of them with a birthday this week, so the
// lookup and the birthday list show something. Birthdays are kept in the
// year 2000. The cards are read by their number, and such a card is used
// only at the shop that issued it: a demo shop made under another shop
// number has its own numbers, the demo's with the shop number in front
// (0002 makes 000280000001 to 000280000003).
void fillDemoMembers(db::Connection& c, const QString& shopNo)
{
    // The numbers 1 and 2 are the ones used as type in the members below and as nCardType in
    // fillDemoCards.
    c.exec(QStringLiteral("insert into tCst_CardType(nTypeNo,sTypeName) values(1,:a)"),
           {{"a", QStringLiteral("普通卡")}});
    c.exec(QStringLiteral("insert into tCst_CardType(nTypeNo,sTypeName) values(2,:a)"),
           {{"a", QStringLiteral("金卡")}});
    // Read once, so that the birthday and the registration dates agree even if midnight passes
    // while the rows are written.
    const QDate today = QDate::currentDate();
    const QDate soon = today; // shows under "今天生日的会员" on the day the demo is made
    struct MemberDef {
        const char* card;
        const char* name;
        const char* tel;
        QDate birthday;
        int type;
        double cash;
        double free;
        int points;
    };
    // The year 2000 is a leap year, so the first birthday is a valid date on any day the demo is
    // made, 29 February included.
    const MemberDef members[] = {
        {"80000001", "张伟", "13800000001", QDate(2000, soon.month(), soon.day()), 2, 500, 100, 120},
        {"80000002", "李娜", "13800000002", QDate(2000, 3, 8), 1, 200, 20, 35},
        {"80000003", "王芳", "13900000003", QDate(2000, 9, 18), 1, 88.5, 0, 8},
    };
    int n = 0;
    for (const MemberDef& m : members) {
        // The shop number followed by a count of nine digits: shop 0002 makes 0002000000001 for
        // the first member. Unlike the card number, it has the shop number in front for the demo's
        // own shop too. n is raised here, and the address below uses the raised value, giving
        // house numbers 10, 20 and 30.
        const QString customer = shopNo + QStringLiteral("%1").arg(++n, 9, 10, QLatin1Char('0'));
        const QString card = (shopNo == QLatin1String(kDemoShopNo) ? QString() : shopNo) + QLatin1String(m.card);
        c.exec(QStringLiteral("insert into tCst_Customer(sNo,sName,nSex,sTel1,dtBirthDay,sAddress,dtRegDate) "
                              "values(:no,:name,0,:tel,:birthday,:address,:reg)"),
               {{"no", customer},
                {"name", QString::fromUtf8(m.name)},
                {"tel", QString::fromLatin1(m.tel)},
                {"birthday", QDateTime(m.birthday, QTime(0, 0))},
                {"address", QStringLiteral("中山路%1号").arg(n * 10)},
                {"reg", QDateTime(today, QTime(0, 0))}});
        // The card repeats the member's name and telephone and points to the member through
        // sCstNo, so both rows must be given the same customer number.
        c.exec(QStringLiteral("insert into tCst_Card(sCardNo,nCardType,sCstNo,sCstName,sTel,nValid,cInputCash,"
                              "cFreeCost,nValue,nICCard,dtRegDate,sShopNo) "
                              "values(:card,:type,:no,:name,:tel,1,:cash,:free,:points,0,:reg,:shop)"),
               {{"card", card},
                {"type", m.type},
                {"no", customer},
                {"name", QString::fromUtf8(m.name)},
                {"tel", QString::fromLatin1(m.tel)},
                {"cash", m.cash},
                {"free", m.free},
                {"points", m.points},
                {"reg", QDateTime(today, QTime(0, 0))},
                {"shop", shopNo}});
    }
}

} // namespace

// Where the demo's garments go between receiving and pickup: a washing
// place to send them to and a rail of twenty hooks of three garments.
void fillDemoGarmentFlow(db::Connection& c)
{
    // Opens no transaction; fillDemoShop calls this inside its own, so the place, the rail and the
    // hooks are kept or dropped with the rest of the demo.
    c.exec(QStringLiteral("insert into tBas_ShopInfo(sShopNo,sShopName,nWashMk) values('9001','中心洗衣厂',:wash)"),
           {{"wash", true}});
    c.exec(QStringLiteral("insert into tBas_Store(sStkNo,sStkName,nStartPoint,nEndPoint,nCanHangQty,nAutoBelt,"
                          "nWaitLong,nPointQty,nBeltFlag,nCom,nLastHook,nType) "
                          "values('A','一号衣架',1,20,3,0,0,20,0,0,0,0)"));
    // One row for each hook, from the rail's nStartPoint 1 to its nEndPoint 20, all with a
    // quantity of 0. With three garments to a hook the rail takes 60. A change to the range or to
    // nPointQty above must be made in this loop as well.
    for (int hook = 1; hook <= 20; ++hook)
        c.exec(QStringLiteral("insert into tBas_HangPoint(sStkNo,nHookNo,nQty,nHangFlag,sDocNo) "
                              "values('A',:hook,0,1,'')"),
               {{"hook", hook}});
}

void fillNewShop(db::Connection& c, const FirstOperator& first, int posNo)
{
    // Covers all the rows, so a shop is not left with settings but no operator or rights. The shop
    // number is not passed on, as fillShopRows reads it only for the demo.
    db::Transaction tx(c);
    if (!fillShopRows(c, first, posNo, false) || !tx.commit())
        throw db::Error(QStringLiteral("新数据库的基础数据写入失败"));
}

void fillDemoShop(db::Connection& c, const QString& shopNo)
{
    // Opened before the company row, because the helpers below write on this same connection and
    // count on this one commit.
    db::Transaction tx(c);
    c.exec(QStringLiteral("insert into tBas_Corporation(sComName,sShortName,sShopNo,sPrincipal,sAddress,sTel) "
                          "values(:sComName,:sShortName,:sShopNo,:sPrincipal,:sAddress,:sTel)"),
           {{"sComName", QStringLiteral("示范洗衣有限公司")},
            {"sShortName", QStringLiteral("示范洗衣店")},
            {"sShopNo", shopNo},
            {"sPrincipal", QStringLiteral("王经理")},
            {"sAddress", QStringLiteral("中山路1号")},
            {"sTel", QStringLiteral("010-12345678")}});
    // The password is handed over as plain text and hashed in fillShopRows, the same way as for a
    // new shop.
    const FirstOperator manager{QString::fromLatin1(kDemoOperatorId), QStringLiteral("店长"),
                                QString::fromLatin1(kDemoOperatorPassword)};
    // Each step runs only if the one before it succeeded. The two calls after this line run in any
    // case, but what they write is not committed when ok is false.
    const bool ok = fillShopRows(c, manager, kDemoPosNo, true, shopNo) && fillDemoBaseData(c) && fillDemoCards(c);
    fillDemoMembers(c, shopNo);
    fillDemoGarmentFlow(c);
    // ok is looked at first, so a refused record means the commit is not even tried. A failed
    // commit ends in the same error.
    if (!ok || !tx.commit())
        throw db::Error(QStringLiteral("示范数据写入失败"));
}

} // namespace schema
