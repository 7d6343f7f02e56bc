/*
 * Builds the list of back-office forms the main window can open and registers an opener for each
 * one under its action name. Simple code tables are described as data (query, grid columns, edit
 * boxes, required fields, key check) and shown by the one shared class TfrmTableForm; the others
 * have a form class of their own. Both kinds end up as list entries with a create function, so
 * nothing of a form is built until its action is run. Opening goes through the rights check with
 * the entry's function number. The descriptions and the list are function-local statics, made at
 * first use and kept for the rest of the program, and the registered openers rely on that by
 * holding references into the list.
 */
#include "counter/backoffice/uBackOfficeForms.h"

#include "counter/backoffice/uBas_CardRate.h"
#include "counter/backoffice/uCenter_Washer.h"
#include "counter/backoffice/uCenter_WorkFlowIn.h"
#include "counter/backoffice/uCenter_WorkFlowSet.h"
#include "counter/backoffice/uEmpWorkStat.h"
#include "counter/backoffice/uBas_Clothes.h"
#include "counter/backoffice/uBas_ClothesPrice.h"
#include "counter/backoffice/uBas_DataSet.h"
#include "counter/backoffice/uBas_ServiceRate.h"
#include "counter/backoffice/uBas_Store.h"
#include "counter/backoffice/uGroupRight.h"
#include "counter/backoffice/uIconFile.h"
#include "counter/backoffice/uSys_Corporation.h"
#include "counter/backoffice/uSysSet.h"
#include "counter/backoffice/uSys_Employee.h"
#include "counter/tables/uSystBas_ShopInfo.h"
#include "counter/tables/uSystCst_CardType.h"
#include "counter/tables/uSystGroup.h"
#include "platform/db/Connection.h"
#include "schema/ShopSchema.h"
#include "counter/core/uFormRegistry.h"
#include "counter/core/uRights.h"
#include "counter/core/uTableForm.h"
#include "counter/tables/uSystBas_ClothesPrice.h"
#include "counter/tables/uSystBas_ClothesType.h"
#include "counter/tables/uSystBas_Service.h"
#include "counter/tables/uSystBas_ServicePlus.h"

namespace {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// Gives a box of the default kind; callers that need a check box, a memo or a choice change kind
// on the returned copy.
TTableFormBox edit(const char* caption, const char* field) { return TTableFormBox::Of(caption, field); }

// A pointer to the function, so a call through it has to give every argument: default arguments do
// not apply through a pointer.
const auto lookup = TTableFormBox::LookupOf;

// The storage place is picked from the rows of tBas_Store instead of being typed, and it appears
// only among the boxes, not in the grid.
const TTableFormDesc& clothesTypeForm()
{
    // The values are matched to the members of TTableFormDesc by position alone: objectName,
    // table, sql, grid, boxes, required, keyField, keySql, duplicateMessage. Reordering those
    // members means changing every description written this way; groupForm shows the same members
    // set by name.
    static const TTableFormDesc d{
        QStringLiteral("frmBas_ClothesType"),
        counter::TtBas_ClothesType::Definition().schema,
        QStringLiteral("Select * from tBas_ClothesType order by sTypeNo"),
        {{S("编号"), QStringLiteral("sTypeNo"), 60}, {S("名称"), QStringLiteral("sTypeName"), 140}},
        {edit("编号", "sTypeNo"), edit("名称", "sTypeName"),
         lookup("存放处", "sStkNo", "Select * from tBas_Store", "sStkName", "sStkNo")},
        {{QStringLiteral("sTypeNo"), S("类别编号不能为空，请重新输入！")},
         {QStringLiteral("sTypeName"), S("类别名称不能为空，请重新输入！")}},
        QStringLiteral("sTypeNo"),
        QStringLiteral("Select * from tBas_ClothesType where sTypeNo=:sTypeNo"),
        S("类别编号重复，请重新输入"),
        {},
    };
    return d;
}

// Starts with the number and name boxes and adds a pair of boxes for each speed level, so the form
// has 2 + 4 * 2 = 10 boxes.
const TTableFormDesc& serviceForm()
{
    // Built in a lambda that is called at once, so the boxes can be added in a loop while the
    // finished description is still const.
    static const TTableFormDesc d = [] {
        TTableFormDesc f{
            QStringLiteral("frmBas_Service"),
            counter::TtBas_Service::Definition().schema,
            QStringLiteral("Select * from tBas_Service order by sServiceNo"),
            {{S("服务编号"), QStringLiteral("sServiceNo"), 70}, {S("服务名称"), QStringLiteral("sServiceName"), 140}},
            {edit("编号", "sServiceNo"), edit("名称", "sServiceName")},
            {{QStringLiteral("sServiceNo"), S("服务编号不能为空，请重新输入！")},
             {QStringLiteral("sServiceName"), S("服务名称不能为空，请重新输入！")}},
            QStringLiteral("sServiceNo"),
            QStringLiteral("Select * from tBas_Service where sServiceNo=:sServiceNo"),
            S("服务编号重复，请重新输入"),
            {},
        };
        // The level is also the digit at the end of the column names: level 2 edits nDays2 and
        // fSpeed2. Raising the limit needs the matching columns in the table first.
        for (int level = 0; level < 4; ++level) {
            // Level 0 is the ordinary service and has no number in its caption; levels 1 to 3 read
            // 加快1 to 加快3.
            const QString kind = level == 0 ? S("普通") : S("加快%1").arg(level);
            // Filled in member by member because edit takes plain character strings, while these
            // captions and field names are put together at run time.
            TTableFormBox days;
            // The caption asks for hours until collection, although the column is called nDays.
            days.caption = kind + S(" 小时取衣");
            days.field = QStringLiteral("nDays%1").arg(level);
            TTableFormBox speed;
            // The percent sign is plain text here: the level was already filled into kind, and no
            // arg call follows that could take it for a placeholder.
            speed.caption = kind + S(" 价格%");
            speed.field = QStringLiteral("fSpeed%1").arg(level);
            f.boxes.push_back(days);
            f.boxes.push_back(speed);
        }
        return f;
    }();
    return d;
}

const TTableFormDesc& servicePlusForm()
{
    static const TTableFormDesc d{
        QStringLiteral("frmBas_ServicePlus"),
        counter::TtBas_ServicePlus::Definition().schema,
        QStringLiteral("Select * from  tBas_ServicePlus order by sPlusNo"),
        {{S("编号"), QStringLiteral("sPlusNo"), 60},
         {S("名称"), QStringLiteral("sPlusName"), 140},
         {S("价格"), QStringLiteral("cPrice"), 70}},
        {edit("编号", "sPlusNo"), edit("名称", "sPlusName"), edit("价格", "cPrice")},
        {{QStringLiteral("sPlusNo"), S("编号不能为空，请重新输入！")},
         {QStringLiteral("sPlusName"), S("名称不能为空，请重新输入！")}},
        QStringLiteral("sPlusNo"),
        QStringLiteral("Select * from tBas_ServicePlus where sPlusNo=:sPlusNo"),
        S("编号重复，请重新输入"),
        {{QStringLiteral("sPlusName"), QString(QLatin1String(""))}},
    };
    return d;
}

// The operator types fCode, which is the key checked for duplicates; fID has no box and is set by
// newRowFrom below.
const TTableFormDesc& groupForm()
{
    static const TTableFormDesc d = [] {
        TTableFormDesc f;
        f.objectName = QStringLiteral("frmBaseGroup");
        f.table = counter::TtGroup::Definition().schema;
        f.sql = QStringLiteral("Select * from tGroup");
        f.grid = {{S("组编号"), QStringLiteral("fCode"), 70}, {S("组名称"), QStringLiteral("fName"), 120}};
        TTableFormBox notes = edit("备注", "fNotes");
        notes.kind = TTableFormBox::Memo;
        // The braces copy notes, so its kind has to be set before this line; a later change would
        // not reach the form.
        f.boxes = {edit("组编号", "fCode"), edit("名称", "fName"), notes};
        f.required = {{QStringLiteral("fCode"), S("编号不能为空，请重新输入！")},
                      {QStringLiteral("fName"), S("名称不能为空，请重新输入！")}};
        f.keyField = QStringLiteral("fCode");
        f.keySql = QStringLiteral("Select * from tGroup where fCode=:fCode");
        f.duplicateMessage = S("编号重复，请重新输入");
        // The group id operators and rights refer to: the next after the largest.
        f.newRowFrom = [](TInfoDataSet& rows) {
            // Takes the maximum and not the number of rows, so gaps left by deleted groups do no
            // harm: with ids 1, 2 and 5 the new one is 6, where a count plus one would give 4.
            const QVariant top = rows.Connection().scalar(QStringLiteral("select max(fID) from tGroup"));
            rows.AssignField(QStringLiteral("fID"), db::Connection::readInt(top) + 1);
        };
        return f;
    }();
    return d;
}

const TTableFormDesc& shopInfoForm()
{
    static const TTableFormDesc d = [] {
        TTableFormDesc f;
        f.objectName = QStringLiteral("frmBas_ShopInfo");
        f.table = counter::TtBas_ShopInfo::Definition().schema;
        f.sql = QStringLiteral("Select * from tBas_ShopInfo");
        f.grid = {{S("店号"), QStringLiteral("sShopNo"), 60}, {S("店名"), QStringLiteral("sShopName"), 140}};
        TTableFormBox wash = edit("洗涤单位", "nWashMk");
        wash.kind = TTableFormBox::Check;
        f.boxes = {edit("店号", "sShopNo"),  edit("店名", "sShopName"), edit("联系人", "sContact"),
                   edit("联系电话", "sTel"), edit("地址", "sAddress"),  wash};
        f.required = {{QStringLiteral("sShopNo"), S("店号不能为空，请重新输入！")},
                      {QStringLiteral("sShopName"), S("店名不能为空，请重新输入！")}};
        f.keyField = QStringLiteral("sShopNo");
        f.keySql = QStringLiteral("Select * from tBas_ShopInfo where sShopNo=:sShopNo");
        f.duplicateMessage = S("店号重复，请重新输入");
        // Gives the check box's column a definite starting value for a new shop.
        f.newRow = {{QStringLiteral("nWashMk"), 0}};
        f.showFind = true;
        return f;
    }();
    return d;
}

// Makes a choice box with fixed texts instead of a query. Each text is paired with its position
// from 0, so for 无限期, 天, 周, 月, 年 the last one is 4. The order is therefore part of the data: add
// new texts at the end, since inserting or moving one changes what the numbers already stored
// mean.
TTableFormBox list(const char* caption, const char* field, std::initializer_list<const char*> texts)
{
    TTableFormBox b = edit(caption, field);
    b.kind = TTableFormBox::Lookup;
    int i = 0;
    for (const char* t : texts)
        b.items.emplace_back(S(t), i++);
    return b;
}

const TTableFormDesc& cardTypeForm()
{
    static const TTableFormDesc d = [] {
        TTableFormDesc f;
        f.objectName = QStringLiteral("frmBas_CardType");
        // The class keeps the expiry kind to itself; this form edits it.
        f.table = WithColumnShown(counter::TtCst_CardType::Definition().schema, QStringLiteral("nDateType"));
        f.sql = QStringLiteral("Select * from tCst_CardType order by nTypeNo");
        // Two columns are worded differently here and in the boxes: cInputCash is 充值金额 in the grid
        // and 底金 in its box, cFreeCost is 赠送金额 and 赠送.
        f.grid = {{S("编号"), QStringLiteral("nTypeNo"), 50},        {S("名称"), QStringLiteral("sTypeName"), 100},
                  {S("前缀"), QStringLiteral("sPrefix"), 50},        {S("工本费"), QStringLiteral("cCost"), 60},
                  {S("充值金额"), QStringLiteral("cInputCash"), 70}, {S("赠送金额"), QStringLiteral("cFreeCost"), 70}};
        f.boxes = {edit("卡编号", "nTypeNo"),
                   edit("卡名称", "sTypeName"),
                   edit("前缀", "sPrefix"),
                   edit("工本费", "cCost"),
                   edit("底金", "cInputCash"),
                   edit("赠送", "cFreeCost"),
                   edit("有效期", "nDayLong"),
                   list("有效期单位", "nUnit", {"无限期", "天", "周", "月", "年"}),
                   list("有效期类型", "nDateType", {"超期无法消费", "超期无法打折"}),
                   list("卡介质", "nType", {"磁卡", "IC卡", "M1卡"}),
                   list("店员发行", "nNewCard", {"店员可以发行", "店员不可发行"}),
                   list("修改金额", "nModifyAmt", {"充值时可修改金额", "充值时不可修改金额"}),
                   list("挂失", "nHanged", {"可挂失", "不可挂失"})};
        f.required = {{QStringLiteral("nTypeNo"), S("卡类型不能为空，请重新输入！")},
                      {QStringLiteral("sTypeName"), S("类型名称不能为空，请重新输入！")}};
        f.keyField = QStringLiteral("nTypeNo");
        f.keySql = QStringLiteral("Select * from tCst_CardType where nTypeNo=:nTypeNo");
        f.duplicateMessage = S("类型编号重复，请重新输入");
        // For the six columns that have a choice box, 0 is the first text of its list, such as 无限期
        // for nUnit, so reordering a list also changes what a new card type starts with.
        // nShopShare has no box on this form and gets its value only here.
        f.newRow = {{QStringLiteral("nUnit"), 0},      {QStringLiteral("nNewCard"), 0},
                    {QStringLiteral("nModifyAmt"), 0}, {QStringLiteral("nHanged"), 0},
                    {QStringLiteral("nShopShare"), 0}, {QStringLiteral("nDateType"), 0},
                    {QStringLiteral("nType"), 0}};
        return f;
    }();
    return d;
}

// Finds a table's schema by name for tables described here without a class of their own. The
// comparison is case-sensitive, so the name must be spelled as in the schema.
tables::TableSchema shopTable(const char* name)
{
    // The match is returned as a copy, so the description that holds it does not depend on the
    // list searched here.
    for (const tables::TableSchema& t : schema::shopTables())
        if (t.table == QLatin1String(name))
            return t;
    // An unknown name gives an empty schema and no error, so check the spelling when adding a
    // table.
    return {};
}

// Here cFreeCost is the voucher's face value and cBaseMoney its price; in the card type table a
// column also called cFreeCost is the bonus amount.
const TTableFormDesc& ticketTypeForm()
{
    static const TTableFormDesc d{
        QStringLiteral("frmBas_TicketType"),
        shopTable("tBas_TicketType"),
        QStringLiteral("Select * from tBas_TicketType order by nTypeNo"),
        {{S("编号"), QStringLiteral("nTypeNo"), 50},
         {S("名称"), QStringLiteral("sTypeName"), 120},
         {S("价格"), QStringLiteral("cBaseMoney"), 60},
         {S("面值"), QStringLiteral("cFreeCost"), 60}},
        {edit("编号", "nTypeNo"), edit("名称", "sTypeName"), edit("价格", "cBaseMoney"), edit("面值", "cFreeCost")},
        {{QStringLiteral("nTypeNo"), S("券类型不能为空，请重新输入！")},
         {QStringLiteral("sTypeName"), S("类型名称不能为空，请重新输入！")}},
        QStringLiteral("nTypeNo"),
        QStringLiteral("Select * from tBas_TicketType where nTypeNo=:nTypeNo"),
        S("类型编号重复，请重新输入"),
        {},
    };
    return d;
}

const TTableFormDesc& customerTypeForm()
{
    static const TTableFormDesc d = [] {
        TTableFormDesc f{
            QStringLiteral("frmCst_CustomerType"),
            shopTable("tCst_CustomerType"),
            QStringLiteral("Select * from tCst_CustomerType order by sTypeNo"),
            {{S("编号"), QStringLiteral("sTypeNo"), 60}, {S("名称"), QStringLiteral("sTypeName"), 140}},
            {edit("编号", "sTypeNo"), edit("名称", "sTypeName")},
            {{QStringLiteral("sTypeNo"), S("编号不能为空，请重新输入！")},
             {QStringLiteral("sTypeName"), S("类型名称不能为空，请重新输入！")}},
            QStringLiteral("sTypeNo"),
            QStringLiteral("select * from tCst_CustomerType where sTypeNo=:sTypeNo"),
            S("类型编号重复，请重新输入"),
            {},
        };
        // Set by name because the positional list above does not give it.
        f.showFind = true;
        return f;
    }();
    return d;
}

// Makes the list entry for a table described as data. It takes the function that returns the
// description, not the description itself, and calls it only when the form is created, so
// registering the forms does not build the table descriptions.
TBackOfficeForm tableForm(const char* action, int functionId, const char* caption, const TTableFormDesc& (*desc)())
{
    const QString title = S(caption);
    // The title and the function pointer are captured by value, because the entry is used long
    // after this call has returned.
    return {action, functionId, title, [functionId, title, desc](QWidget* owner) -> TfrmBase* {
                return new TfrmTableForm(owner, functionId, title, desc());
            }};
}

// Makes the list entry for a form with its own class. TForm must derive from TfrmBase and have a
// constructor taking the owner, function number and title in that order; anything else fails to
// compile at the entry that names it.
template <class TForm>
TBackOfficeForm form(const char* action, int functionId, const char* caption)
{
    const QString title = S(caption);
    return {action, functionId, title,
            [functionId, title](QWidget* owner) -> TfrmBase* { return new TForm(owner, functionId, title); }};
}

} // namespace

// The one place to add a back-office form: an entry here is registered by RegisterBackOfficeForms
// without further changes. The action must be plain Latin-1 text, as it is converted that way when
// registered.
const std::vector<TBackOfficeForm>& BackOfficeForms()
{
    // Static so that the references handed out stay valid, and const so that no later insertion
    // can move the entries those references point to.
    static const std::vector<TBackOfficeForm> all = {
        form<TfrmBas_DataSet>("acDataset", FunctionNo::CodeLists, "代码设置"),
        tableForm("acClothesType", FunctionNo::GarmentTypes, "衣物类别设置", clothesTypeForm),
        form<TfrmBas_Clothes>("acClothes", FunctionNo::Garments, "衣物设置"),
        tableForm("acService", FunctionNo::Services, "服务设置", serviceForm),
        form<TfrmBas_ClothesPrice>("acClothesPrice", FunctionNo::GarmentPrices, "服务价格"),
        tableForm("acServicePlus", FunctionNo::Extras, "附加服务", servicePlusForm),
        form<TfrmBas_ServiceRate>("acRate", FunctionNo::Discounts, "折扣设置"),
        form<TfrmBas_Store>("acStore", FunctionNo::StoragePlaces, "存放设置"),
        tableForm("acCardType", FunctionNo::CardTypes, "卡类型设置", cardTypeForm),
        form<TfrmBas_CardRate>("acCardRate", FunctionNo::CardDiscounts, "卡折扣设置"),
        tableForm("acTicketType", FunctionNo::VoucherTypes, "券类型设置", ticketTypeForm),
        tableForm("acCustomerType", FunctionNo::CustomerTypes, "会员类型设置", customerTypeForm),
        form<TfrmSysSet>("acSysSet", FunctionNo::SystemSettings, "系统设置"),
        form<TfrmSys_Corporation>("acCorporation", FunctionNo::CompanyData, "企业信息设置"),
        tableForm("acShopInfo", FunctionNo::ChainShops, "连锁店设置", shopInfoForm),
        tableForm("acGroup", FunctionNo::UserGroups, "用户组", groupForm),
        form<TfrmGroupRight>("acRight", FunctionNo::Rights, "用户组权限设置"),
        form<TfrmSys_Employee>("acEmployee", FunctionNo::Operators, "操作员设置"),
        form<TfrmCenter_Washer>("acWasher", FunctionNo::Washers, "洗衣工设置"),
        form<TfrmCenter_WorkFlowSet>("acWorkFlowSet", FunctionNo::WorkSteps, "洗衣工序设置"),
        form<TfrmCenter_WorkFlowIn>("acWorkFlowIn", FunctionNo::StepEntry, "洗衣操作"),
        form<TfrmEmpWorkStat>("acEmpStat", FunctionNo::WasherPerformance, "洗衣工业绩"),
    };
    return all;
}

bool OpenBackOfficeForm(const TBackOfficeForm& form, QWidget* owner)
{
    // The create function is wrapped because it needs the owner, which the rights code does not
    // pass. The wrapper refers to this call's parameters, so it may be used only until this
    // function returns. The last callback is empty: these forms have nothing to do at that point.
    return rights_detail::OpenForm(
        form.functionId, [&]() -> TfrmBase* { return form.create(owner); }, [] {});
}

void RegisterBackOfficeForms()
{
    // Each opener keeps a reference to the list's own element, not a copy. That holds only because
    // the loop variable is a reference into the static list; looping by value would leave every
    // opener with a dangling reference. The result of opening is dropped here.
    for (const TBackOfficeForm& f : BackOfficeForms())
        forms::Register(QString::fromLatin1(f.action), [&f](QWidget* owner) { OpenBackOfficeForm(f, owner); });
    // Backup, restore, data clearing and the reports are not in the list above, so this call is
    // what makes one registration cover them too.
    RegisterSafetyAndReportForms();
}
