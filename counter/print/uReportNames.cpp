/*
 * Translates between the code names used in templates and the Chinese captions shown for them.
 * Each kind of name has one table of code and caption pairs, and Caption, Code and Codes all
 * search or list that same table, so a new entry works in both directions at once. Names without
 * an entry pass through unchanged.
 */
#include "counter/print/uReportNames.h"

#include <utility>
#include <vector>

namespace reportnames {

namespace {

using Names = std::vector<std::pair<const char*, const char*>>;

// The tables are static because callers get a reference to them. Field is handled after the
// switch, so that every path returns a table.
const Names& names(Kind kind)
{
    static const Names bandKinds = {
        {"title", "标题"}, {"header", "页眉"}, {"detail", "明细"}, {"summary", "汇总"}};
    static const Names elementTypes = {{"label", "标签"}, {"field", "字段"},   {"sum", "合计"},
                                       {"line", "线条"},  {"box", "方框"},     {"barcode", "条码"}};
    static const Names pipelines = {
        {"Mast", "单据"}, {"Detail", "衣物明细"}, {"PayDetail", "付款明细"}, {"PayDetail1", "页脚文字"}};
    // One table serves all pipelines, so a field found in several of them, such as sDocNo in the
    // order and the garment rows, has a single caption.
    static const Names fields = {
        {"sBillName", "单据名称"},     {"sShopName", "店名"},          {"sCstName", "客户姓名"},
        {"sDocNo", "单号"},            {"sTel", "电话"},               {"sAddress", "地址"},
        {"sCardNo", "卡号"},           {"nClothesQty", "件数"},        {"nPayFlag", "付款标志"},
        {"dtPlanDate", "取衣日期"},    {"cPlusCost", "附加费"},        {"cCash", "现金支付"},
        {"cFavAmt", "折让"},           {"cTicketCost", "券支付"},      {"cCardPay", "卡支付"},
        {"cKeepCost", "保管费"},       {"cCredit", "银行卡支付"},      {"cPDAPay", "手持机支付"},
        {"cTotalAmt", "交易总额"},     {"cTotalCost", "应收金额"},     {"cLeftAmt", "卡余额"},
        {"sHandNo", "手工单号"},       {"sShopAddress", "本店地址"},   {"sShopTel", "本店电话"},
        {"dtDate", "日期"},            {"sHello", "问候语"},           {"sTakeDis", "取衣说明"},
        {"sAd1", "广告1"},             {"sAd2", "广告2"},              {"sAd3", "广告3"},
        {"sLogo1", "联名1"},           {"sLogo2", "联名2"},            {"sLogo3", "联名3"},
        {"sOperator", "收银员"},       {"cNeedPay", "还应支付"},       {"sPayType", "付款方式"},
        {"sPlusName", "附加服务"},     {"RecId", "行号"},              {"nSeqNo", "序号"},
        {"sSeqNo", "衣物编号"},        {"sClothesName", "衣物名称"},   {"sColor", "颜色"},
        {"sService", "服务"},          {"fQty", "数量"},               {"cPrice", "价格"},
        {"cValuePrice", "保值洗费"},   {"sRemarks", "备注"},           {"sAdjunctName", "附件"},
        {"sTakekTime", "取衣时间"},    {"nHookNo", "挂衣号"},          {"sStkName", "存放点"},
        {"sBrandName", "品牌"},        {"sSpeedName", "快慢"},         {"sFlawName", "瑕疵"},
        {"cValue", "保值价"},          {"sCustomerRequest", "客户要求"}, {"sPayMent", "付款行"},
        {"sLogo", "页脚行"},
    };
    switch (kind) {
    case Kind::BandKind: return bandKinds;
    case Kind::ElementType: return elementTypes;
    case Kind::Pipeline: return pipelines;
    case Kind::Field: break;
    }
    return fields;
}

} // namespace

QString Caption(Kind kind, const QString& code)
{
    for (const auto& [c, caption] : names(kind))
        if (code == QLatin1String(c))
            return QString::fromUtf8(caption);
    return code;
}

// The first match wins, so captions must be unique within a kind: with a duplicate, the later
// entry would turn into the earlier code when translated back.
QString Code(Kind kind, const QString& text)
{
    for (const auto& [c, caption] : names(kind))
        if (text == QString::fromUtf8(caption))
            return QString::fromLatin1(c);
    return text;
}

// Follows the order of the table, so moving an entry there also moves it in the list offered.
QStringList Codes(Kind kind)
{
    QStringList out;
    for (const auto& [c, caption] : names(kind))
        out << QString::fromLatin1(c);
    return out;
}

} // namespace reportnames
