/*
 * Turns an order and the shop's settings into rows of named fields and prints them through one of
 * two layouts. A print method first fills Data, then lets a template file replace the layout, then
 * passes both to reports::Print and returns its message. Layout and data meet only by pipeline and
 * field name, so a name used in a layout has to match a key written by the corresponding Fill
 * method. Data, Report1 and Report2 outlive a print, so on a shared instance one receipt has to go
 * from fill to output before the next one starts.
 */
#include "counter/print/uReceiptReports.h"

#include "counter/print/uReceiptInputs.h"
#include "counter/print/uReceiptText.h"
#include "platform/printers/Printers.h"
#include "platform/text/Gbk.h"

#include <QFileInfo>

#include <cmath>

using reports::Band;
using reports::Element;
using reports::Template;

namespace {

// Millimetres in an inch. The layouts are measured in millimetres while the paper height is worked
// out in inches, so both directions of the conversion use this.
constexpr double kInch = 25.4;

Element label(double x, double y, double w, double h, const QString& text, double size = 9, const char* align = "left")
{
    Element e;
    e.type = QStringLiteral("label");
    e.x = x, e.y = y, e.w = w, e.h = h;
    e.text = text;
    e.size = size;
    e.align = QString::fromLatin1(align);
    return e;
}

// Starts from a label with empty text, so position, size and alignment are set in one place. An
// empty format leaves the value without a number or date pattern.
Element field(double x, double y, double w, double h, const QString& pipeline, const QString& name, double size = 9,
              const QString& format = {}, const char* align = "left")
{
    Element e = label(x, y, w, h, {}, size, align);
    e.type = QStringLiteral("field");
    e.pipeline = pipeline;
    e.field = name;
    e.format = format;
    return e;
}

// A horizontal line is a shape of height 0: shape("line", 18, 39.5, 50, 0) runs from x 18 to x 68.
Element shape(const char* type, double x, double y, double w, double h, bool dotted = false)
{
    Element e;
    e.type = QString::fromLatin1(type);
    e.x = x, e.y = y, e.w = w, e.h = h;
    e.dotted = dotted;
    return e;
}

// What a band lists, in drawing order: one element, or a caption with its
// field (see captioned).
struct Items {
    std::vector<Element> elements;

    // Has to stay implicit: band lists mix plain elements with captioned pairs, and each plain
    // Element is converted here.
    Items(Element e) { elements.push_back(std::move(e)); }
    Items(Element first, Element second)
    {
        elements.push_back(std::move(first));
        elements.push_back(std::move(second));
    }
};

// Flattens the items into one element list and keeps their order, so a box listed before its text
// is also drawn before it. The detail bands name the pipeline whose rows they print; title, header
// and summary bands leave it empty.
Band band(const char* kind, double height, const std::vector<Items>& items, const QString& pipeline = {})
{
    Band b;
    b.kind = QString::fromLatin1(kind);
    b.height = height;
    for (const Items& i : items)
        b.elements.insert(b.elements.end(), i.elements.begin(), i.elements.end());
    b.pipeline = pipeline;
    return b;
}

// Pipeline names, used both by the layouts and as keys of Data. A template file refers to them by
// the same text, so changing one here cuts existing templates off from their rows.
const QString M = QStringLiteral("Mast");
const QString D = QStringLiteral("Detail");
const QString P = QStringLiteral("PayDetail");
const QString F = QStringLiteral("PayDetail1");
const QString kMoney = QStringLiteral("0.00");

// A caption and, on the same row right after it, its field of the order
// ("Mast") in the caption's font size.
Items captioned(double x, double y, double captionW, double fieldW, double h, const QString& caption,
                const QString& name, double size = 9, const QString& format = {})
{
    return {label(x, y, captionW, h, caption, size), field(x + captionW, y, fieldW, h, M, name, size, format)};
}

QString money(Currency v) { return Money(v); }
// An amount handed to the report as a number: to the fen, so that the
// report's own "0.00" and its sums print what the receipt's other lines do.
double fen(Currency v) { return ToFen(v).toDouble(); }

// The remarks of the page layout: at most 40 bytes on the garment's row, cut
// before a double-byte character that would not fit, and the rest, whole, on
// a continuation row.
void splitRemarks(const QString& text, QString& first, QString& rest)
{
    const QByteArray bytes = gbk::fromUnicode(text);
    const QByteArray head = gbk::copyBytes(bytes, 40);
    first = gbk::toUnicode(head);
    // Continues at the real length of the head, not at byte 40, so that no character is lost. With
    // 39 single-byte characters and then two double-byte ones, the head takes 39 bytes and the
    // rest gets the other 4. Text that fits leaves rest empty.
    rest = gbk::toUnicode(bytes.mid(head.size()));
}

// An order marked paid may have no positive amount of any kind; the order amount then stands in
// the payment cell so that it is not blank.
QString payTypes(const counter::TtSal_RecMastRec& m)
{
    const QString t = PayKindsText(m);
    return t.isEmpty() ? money(m.cTotalAmt) : t;
}

// The order cells that both layouts fill alike. cTotalAmt and cTotalCost are left out because each
// Fill method computes them differently. Amounts go in as numbers and dates as date values, so the
// format given in the layout decides how they look.
QVariantMap mastCommon(const TReceiptInputs& in, const TReceiptSettings& s)
{
    const auto& m = in.Mast;
    return {
        {"sBillName", QStringLiteral("洗  衣  单")},
        {"sShopName", s.CompanyShortName},
        {"sCstName", m.sCstName},
        {"sDocNo", m.sDocNo},
        {"sTel", m.sTel},
        {"sAddress", m.sAddress},
        {"sCardNo", m.sCardNo},
        {"nClothesQty", m.nClothesQty},
        {"nPayFlag", m.nPayFlag},
        {"dtPlanDate", m.dtPlanDate},
        {"cPlusCost", fen(m.cPlusCost)},
        {"cCash", fen(m.cCash)},
        {"cFavAmt", fen(m.cFavAmt)},
        {"cTicketCost", fen(m.cTicketCost)},
        {"cCardPay", fen(m.cCardPay)},
        {"cKeepCost", fen(m.cKeepCost)},
        {"cCredit", fen(m.cCredit)},
        {"cPDAPay", fen(m.cPDAPay)},
        {"cLeftAmt", fen(in.Balance())},
        {"sHandNo", m.sHangNo},
        {"sShopAddress", s.sAddress},
        {"sShopTel", s.sTel},
        {"dtDate", s.Now},
        {"sHello", s.sHello},
        {"sTakeDis", s.sTakeDis},
        // Each advertisement keeps its own line.
        {"sAd1", s.sAd1},
        {"sAd2", s.sAd2},
        {"sAd3", s.sAd3},
        {"sLogo1", s.sLogo1},
        {"sLogo2", QString()},
        {"sLogo3", QString()},
    };
}

// Extras run parallel to Details but may be shorter; a garment past the end has none. The empty
// list is static because a reference to it is returned and must outlive the call.
const std::vector<TReceiptExtra>& extrasOf(const TReceiptInputs& in, size_t i)
{
    static const std::vector<TReceiptExtra> none;
    return i < in.Extras.size() ? in.Extras[i] : none;
}

// Same rule as for extras: a detail line without a matching garment record gets a default one, so
// the line still prints, with its garment cells at their defaults.
counter::TtSal_ClothesRec garmentOf(const TReceiptInputs& in, size_t i)
{
    return i < in.Clothes.size() ? in.Clothes[i] : counter::TtSal_ClothesRec{};
}

// A garment's row of a layout: the layout's own cells and those both
// layouts print alike.
QVariantMap garmentRow(const counter::TtSal_RecDetlRec& d, const counter::TtSal_ClothesRec& g, QVariantMap row)
{
    row.insert(QStringLiteral("sDocNo"), d.sDocNo);
    row.insert(QStringLiteral("sSeqNo"), d.sSeqNo);
    row.insert(QStringLiteral("sClothesName"), g.sClothesName);
    row.insert(QStringLiteral("sColor"), g.sColorName);
    row.insert(QStringLiteral("sService"), d.sServiceName);
    row.insert(QStringLiteral("fQty"), d.nClothesQty);
    return row;
}

} // namespace

QString ReceiptTemplateFileName() { return QStringLiteral("洗衣单据.rtm"); }

// The page layout is 203 mm wide. The column header and the garment rows are generated from one
// table; the title and summary bands are placed by hand.
Template BuiltInReceiptA4()
{
    Template t; // Letter paper, margins 6.35 mm
    t.bands.push_back(
        band("title", 36,
             {
                 field(0, 0, 203, 6, M, "sShopName", 12, {}, "center"),
                 field(0, 7, 203, 7, M, "sBillName", 14, {}, "center"),
                 captioned(0, 16, 20, 48, 5, QStringLiteral("洗衣单号："), "sDocNo"),
                 captioned(70, 16, 20, 60, 5, QStringLiteral("付款方式："), "sPayType"),
                 captioned(0, 22, 20, 48, 5, QStringLiteral("收衣日期："), "dtDate", 9, QStringLiteral("yyyy-MM-dd")),
                 captioned(70, 22, 20, 60, 5, QStringLiteral("取衣时间："), "dtPlanDate", 9,
                           QStringLiteral("yyyy-MM-dd  hh:mm")),
                 captioned(0, 28, 20, 48, 5, QStringLiteral("顾客姓名："), "sCstName"),
                 captioned(70, 28, 20, 38, 5, QStringLiteral("顾客电话："), "sTel"),
                 captioned(130, 28, 20, 53, 5, QStringLiteral("顾客地址："), "sAddress"),
             }));
    struct Col {
        double x, w;
        const char* caption;
        const char* field;
        const char* format;
    };
    // Each column starts where the one before it ends (0 + 25 = 25, 25 + 35 = 60) and the last
    // ends at 135 + 68 = 203, the full width. Widening one column means moving those to its right.
    const Col cols[] = {{0, 25, "服务", "sService", ""},
                        {25, 35, "衣物名称", "sClothesName", ""},
                        {60, 20, "颜色", "sColor", ""},
                        {80, 15, "数量", "fQty", ""},
                        {95, 20, "保值费", "cValuePrice", "0.00"},
                        {115, 20, "价格", "cPrice", "0.00"},
                        {135, 68, "备注", "sRemarks", ""}};
    std::vector<Items> header, detail;
    for (const Col& c : cols) {
        // The box takes the whole cell and the text is inset by 1 mm on each side: the garment
        // name column at 25 with width 35 holds text from 26 to 59.
        header.push_back(shape("box", c.x, 0, c.w, 6));
        header.push_back(label(c.x + 1, 0, c.w - 2, 6, QString::fromUtf8(c.caption), 9, "center"));
        detail.push_back(shape("box", c.x, 0, c.w, 6));
        detail.push_back(
            field(c.x + 1, 0, c.w - 2, 6, D, QString::fromLatin1(c.field), 9, QString::fromLatin1(c.format)));
    }
    t.bands.push_back(band("header", 6, header));
    t.bands.push_back(band("detail", 6, detail, D));
    // The frame spans 2 to 36 mm and the five text lines below it start at 37, 5 mm apart. The
    // last ends at 57 + 5 = 62, exactly the band height, so another line needs a taller band.
    t.bands.push_back(band("summary", 62,
                           {
                               shape("box", 0, 2, 203, 34),
                               captioned(2, 3, 22, 30, 7, QStringLiteral("应收金额："), "cTotalAmt", 15, kMoney),
                               captioned(56, 4, 20, 20, 5, QStringLiteral("优惠金额："), "cFavAmt", 9, kMoney),
                               captioned(100, 4, 20, 20, 5, QStringLiteral("现金支付："), "cCash", 9, kMoney),
                               captioned(150, 4, 16, 30, 5, QStringLiteral("券支付："), "cTicketCost", 9, kMoney),
                               captioned(2, 11, 22, 30, 5, QStringLiteral("卡  支  付："), "cCardPay", 9, kMoney),
                               captioned(56, 11, 12, 30, 5, QStringLiteral("卡号："), "sCardNo"),
                               captioned(100, 11, 12, 30, 5, QStringLiteral("余额："), "cLeftAmt", 9, kMoney),
                               captioned(2, 17, 22, 30, 5, QStringLiteral("银行卡付："), "cCredit", 9, kMoney),
                               captioned(56, 17, 16, 30, 5, QStringLiteral("手持机："), "cPDAPay", 9, kMoney),
                               captioned(100, 17, 16, 30, 5, QStringLiteral("保管费："), "cKeepCost", 9, kMoney),
                               captioned(2, 23, 12, 60, 5, QStringLiteral("店名："), "sShopName"),
                               captioned(100, 23, 20, 60, 5, QStringLiteral("服务热线："), "sShopTel"),
                               captioned(2, 29, 12, 84, 5, QStringLiteral("地址："), "sShopAddress"),
                               label(100, 29, 20, 5, QStringLiteral("客户签名：")),
                               field(0, 37, 203, 5, M, "sTakeDis"),
                               field(0, 42, 203, 5, M, "sAd1"),
                               field(0, 47, 203, 5, M, "sAd2"),
                               field(0, 52, 203, 5, M, "sAd3"),
                               field(0, 57, 203, 5, M, "sLogo1"),
                           }));
    return t;
}

// The receipt-roll layout: a title, then three detail bands for garments, payment lines and footer
// lines, each closed by its own summary band.
Template BuiltInReceiptCustom()
{
    Template t;
    t.pageWidth = 93.98;
    // Counts only when the template is used directly: PrintReceiptCustom sets a height computed
    // from the rows on its copy.
    t.pageHeight = 200;
    // Usable width, 3.2 inches on a page of 3.7 inches.
    const double w = 81.28;
    t.bands.push_back(band("title", 64,
                           {
                               field(10, 0, w - 20, 10, M, "sDocNo", 9, {}, "center"),
                               field(0, 11, w, 7, M, "sShopName", 15, {}, "center"),
                               captioned(0, 19, 22, w - 22, 6, QStringLiteral("交易单号:"), "sDocNo", 12),
                               captioned(0, 25, 18, 30, 5, QStringLiteral("衣物件数:"), "nClothesQty"),
                               captioned(0, 30, 18, 50, 5, QStringLiteral("取衣时间:"), "dtPlanDate", 9,
                                         QStringLiteral("yyyy-MM-dd hh:mm")),
                               label(0, 35, 18, 5, QStringLiteral("顾客签名:")),
                               shape("line", 18, 39.5, 50, 0),
                               captioned(0, 40, 12, 30, 6, QStringLiteral("卡号:"), "sCardNo", 12),
                               captioned(44, 40, 12, 25, 6, QStringLiteral("余额:"), "cLeftAmt", 12, kMoney),
                               captioned(0, 46, 18, 60, 5, QStringLiteral("顾客电话:"), "sTel"),
                               captioned(0, 51, 18, 63, 5, QStringLiteral("顾客地址:"), "sAddress"),
                               shape("line", 0, 57, w, 0, true),
                               label(0, 58, 24, 4, QStringLiteral("名称")),
                               label(24, 58, 16, 4, QStringLiteral("服务")),
                               label(40, 58, 10, 4, QStringLiteral("数量"), 9, "right"),
                               label(50, 58, 14, 4, QStringLiteral("价格"), 9, "right"),
                               label(66, 58, 15, 4, QStringLiteral("挂衣号")),
                               shape("line", 0, 62.5, w, 0, true),
                           }));
    // The order number's first element is built as a field, which gives it its pipeline and name,
    // and becomes a barcode here. It is found by position, so it has to stay the first element of
    // the first band.
    t.bands.front().elements.front().type = QStringLiteral("barcode");
    // The heights of the three detail bands (0.1667, 0.2604 and 0.1771 inches) appear again as row
    // heights in CustomPaperHeight. Change them in both places, or the paper no longer fits the
    // rows.
    t.bands.push_back(band("detail", 0.1667 * kInch,
                           {
                               field(0, 0, 24, 4.2, D, "sClothesName"),
                               field(24, 0, 16, 4.2, D, "sService"),
                               field(40, 0, 10, 4.2, D, "fQty", 9, {}, "right"),
                               field(50, 0, 14, 4.2, D, "cPrice", 9, kMoney, "right"),
                               field(66, 0, 6, 4.2, D, "nHookNo", 9, {}, "right"),
                               label(72, 0, 2, 4.2, QStringLiteral("/")),
                               field(74, 0, 7, 4.2, D, "sStkName"),
                           },
                           D));
    // Totals the garments' fQty. It is prepared outside the list because the type has to be
    // changed after field() has set it.
    Element qty = field(16, 1, 30, 5, D, "fQty");
    qty.type = QStringLiteral("sum");
    t.bands.push_back(band("summary", 13,
                           {
                               label(0, 1, 16, 5, QStringLiteral("总数量:")),
                               qty,
                               captioned(0, 6, 22, 18, 6, QStringLiteral("交易总额:"), "cTotalCost", 12, kMoney),
                               captioned(40, 6, 18, 18, 6, QStringLiteral("(附加费"), "cPlusCost", 12, kMoney),
                               label(76, 6, 4, 6, QStringLiteral(")"), 12),
                               shape("line", 0, 12.5, w, 0, true),
                           }));
    t.bands.push_back(band("detail", 0.2604 * kInch, {field(0, 0, w, 6.6, P, "sPayMent", 11)}, P));
    // A 1 mm band with a dotted line through its middle separates payments from footer. With the
    // 13 mm band above and the one after the footer, the summary bands come to 15 mm.
    t.bands.push_back(band("summary", 1, {shape("line", 0, 0.5, w, 0, true)}));
    t.bands.push_back(band("detail", 0.1771 * kInch, {field(0, 0, w, 4.5, F, "sLogo")}, F));
    t.bands.push_back(band("summary", 1, {shape("line", 0, 0.5, w, 0, true)}));
    return t;
}

// Lists the names a layout may refer to, not what each print supplies: nSeqNo is written only by
// FillA4, nHookNo only by FillCustom.
reports::DataSet EmptyReceiptData()
{
    reports::DataSet d;
    d[M].fields = QStringList{
        "sBillName", "sShopName",  "sCstName",  "sDocNo",     "sTel",      "sAddress",    "sCardNo",      "nClothesQty",
        "nPayFlag",  "dtPlanDate", "cPlusCost", "cCash",      "cFavAmt",   "cTicketCost", "cCardPay",     "cKeepCost",
        "cCredit",   "cPDAPay",    "cTotalAmt", "cTotalCost", "cLeftAmt",  "sHandNo",     "sShopAddress", "sShopTel",
        "dtDate",    "sHello",     "sTakeDis",  "sAd1",       "sAd2",      "sAd3",        "sLogo1",       "sLogo2",
        "sLogo3",    "sOperator",  "cNeedPay",  "sPayType",   "sPlusName", "RecId"};
    d[D].fields =
        QStringList{"nSeqNo",   "sDocNo",      "sSeqNo",     "sClothesName", "sColor",    "sService",         "fQty",
                    "cPrice",   "cValuePrice", "sRemarks",   "sAdjunctName", "sPlusName", "sTakekTime",       "nHookNo",
                    "sStkName", "sBrandName",  "sSpeedName", "sFlawName",    "cValue",    "sCustomerRequest", "RecId"};
    d[P].fields = QStringList{"sPayMent", "RecId"};
    d[F].fields = QStringList{"sLogo", "RecId"};
    return d;
}

TReceiptReports::TReceiptReports()
    : Report1(BuiltInReceiptA4()), Report2(BuiltInReceiptCustom()), Data(EmptyReceiptData())
{
}

// Built on first use and kept until the program ends. Callers share the rows and any template
// loaded earlier, not just the built-in layouts.
TReceiptReports& TReceiptReports::Shared()
{
    static TReceiptReports shared;
    return shared;
}

// Writes one order row and, for each garment, one row plus a continuation row when its remarks are
// too long. The payment and footer pipelines are not touched, and the built-in page layout has no
// band for them.
void TReceiptReports::FillA4(const TReceiptInputs& in, const TReceiptSettings& s)
{
    const auto& m = in.Mast;
    Data[M].Clear();
    Data[D].Clear();
    QVariantMap mast = mastCommon(in, s);
    // In this layout cTotalAmt carries the order's cTotalCost and cTotalCost the sum of the five
    // payments. FillCustom gives both keys other values, so a template written for one layout
    // shows different amounts in the other.
    mast["cTotalAmt"] = fen(m.cTotalCost);
    mast["cTotalCost"] = fen(m.cCash + m.cCardPay + m.cTicketCost + m.cCredit + m.cPDAPay);
    mast["sOperator"] = s.OperatorName;
    // Any flag other than 1 counts as unpaid here: the whole order amount is still due, and the
    // payment cell shows that amount instead of the kinds of money.
    mast["cNeedPay"] = m.nPayFlag == 1 ? 0.0 : fen(m.cTotalAmt);
    mast["sPayType"] = m.nPayFlag == 1 ? payTypes(m) : money(m.cTotalAmt);
    mast["sPlusName"] = AllExtrasNames(in);
    Data[M].Append(mast);
    // One running sum covers both amount columns, so prices and fees together add up to their
    // exact total rounded once. A price of 10.005 and a fee of 5.005 print as 10.01 and 5.00,
    // which makes 15.01. A braced list is evaluated from left to right, so the price is always
    // taken before the fee.
    TPrintedLines printed;
    for (size_t i = 0; i < in.Details.size(); ++i) {
        const auto& d = in.Details[i];
        const auto g = garmentOf(in, i);
        QString remarks;
        // Each part that is present gets a leading blank, which also counts towards the 40 bytes
        // of the first row.
        for (const QString* t : {&g.sFlawName, &g.sCustomerRequest, &g.sEffName})
            if (!t->isEmpty())
                remarks += u' ' + *t;
        QString first, rest;
        splitRemarks(remarks, first, rest);
        Data[D].Append(garmentRow(d, g,
                                  {
                                      {"nSeqNo", int(i) + 1},
                                      {"cPrice", fen(printed.Next(d.cServicePrice))},
                                      // The insured fee the order charged.
                                      {"cValuePrice", fen(printed.Next(d.cValuePrice))},
                                      {"sRemarks", first},
                                      {"sAdjunctName", g.sAdjunctName},
                                      {"sPlusName", ExtrasNames(extrasOf(in, i))},
                                      {"sTakekTime", m.dtPlanDate.toString(QStringLiteral("MM/dd"))},
                                  }));
        // The continuation row holds remarks only, so its other cells have no value and garment
        // numbers stay tied to Details, not to printed rows.
        if (!rest.isEmpty())
            Data[D].Append({{"sRemarks", rest}});
    }
}

// Besides the order and garment rows, this builds the payment and footer sections as ready-made
// text, one row per line. The number of rows decides the paper length, so a line is added only
// when it has something to say.
void TReceiptReports::FillCustom(const TReceiptInputs& in, const TReceiptSettings& s)
{
    const auto& m = in.Mast;
    // All four have to be emptied: rows left from the receipt before would be printed again and
    // would lengthen the paper.
    for (const QString& p : {M, D, P, F})
        Data[p].Clear();
    QVariantMap mast = mastCommon(in, s);
    mast["cTotalAmt"] = fen(m.cTotalAmt);
    // The total before the discount: 90.00 due with 10.00 off gives 100.00.
    mast["cTotalCost"] = fen(m.cTotalAmt + m.cFavAmt);
    Data[M].Append(mast);

    auto pay = [this](const QString& line) { Data[P].Append({{"sPayMent", line}}); };
    // The parentheses limit the condition to the discount part. With 10.00 off and 90.00 due the
    // line reads "优惠金额: 10.00元 应收金额:90.00元"; without a discount only the second half remains.
    const QString due =
        (m.cFavAmt > 0 ? QStringLiteral("优惠金额: ") + money(m.cFavAmt) + QStringLiteral("元 ") : QString()) +
        QStringLiteral("应收金额:") + money(m.cTotalAmt) + u'元';
    pay(due);
    if (m.cKeepCost > 0)
        pay(QStringLiteral("保管费:") + money(m.cKeepCost) + u'元');
    // Flag 0 prints the unpaid line and flag 1 one line for each kind of money used, so cash plus
    // bank card gives two lines. Other values print no payment method.
    if (m.nPayFlag == 0) {
        pay(QStringLiteral("付款方式:(未付款)"));
    } else if (m.nPayFlag == 1) {
        const std::pair<const char*, Currency> amounts[] = {{"现金支付:", m.cCash},
                                                            {"券支付:", m.cTicketCost},
                                                            {"卡支付:", m.cCardPay},
                                                            {"银行卡付:", m.cCredit},
                                                            {"手持机:", m.cPDAPay}};
        for (const auto& [caption, amount] : amounts)
            if (amount > 0)
                pay(QString::fromUtf8(caption) + money(amount) + u'元');
    }
    TPrintedLines printed;
    for (size_t i = 0; i < in.Details.size(); ++i) {
        const auto& d = in.Details[i];
        const auto g = garmentOf(in, i);
        // The built-in roll layout has no cell for these remarks; a template file can place them
        // through sRemarks.
        QString remarks = QStringLiteral("附加服务:") + ExtrasNames(extrasOf(in, i));
        if (!g.sFlawName.isEmpty())
            remarks += QStringLiteral("瑕疵:") + g.sFlawName;
        if (!g.sCustomerRequest.isEmpty())
            remarks += QStringLiteral("客户要求:") + g.sCustomerRequest;
        if (!g.sAdjunctName.isEmpty())
            remarks += QStringLiteral("附件:") + g.sAdjunctName;
        Data[D].Append(garmentRow(d, g,
                                  {
                                      {"cPrice", fen(printed.Next(d.cServicePrice + d.cHurryPrice))},
                                      {"cValuePrice", fen(printed.Next(d.cValuePrice))},
                                      {"sRemarks", remarks},
                                      {"nHookNo", g.nHookNo},
                                      {"sStkName", g.sStkName},
                                  }));
    }
    auto footer = [this](const QString& line) { Data[F].Append({{"sLogo", line}}); };
    if (!m.sHangNo.isEmpty())
        footer(QStringLiteral("手工单号:") + m.sHangNo);
    if (!s.sAddress.isEmpty())
        footer(QStringLiteral("本店地址:") + s.sAddress);
    if (!s.sTel.isEmpty())
        footer(QStringLiteral("服务热线:") + s.sTel);
    // Staff, shop number and print time are printed on every receipt; the lines around them depend
    // on their text being present.
    footer(QStringLiteral("店    员:") + s.OperatorID + QStringLiteral("  店号:") + s.ShopNo);
    footer(QStringLiteral("打印时间:") + s.Now.toString(QStringLiteral("yyyy-MM-dd hh:mm")));
    for (const QString* t : {&s.sHello, &s.sTakeDis, &s.sAd1, &s.sAd2, &s.sAd3})
        if (!t->isEmpty())
            footer(*t);
    const QString caption = CopyCaption(s, false);
    if (!caption.isEmpty())
        footer(caption);
}

// Needs the rows of FillCustom and the layout that will be printed, so it has to run after both
// are in place. Title and summary heights come from Report2, but the row heights are constants and
// do not follow a loaded template.
double TReceiptReports::CustomPaperHeight() const
{
    auto rows = [this](const QString& p) {
        // Uses find because operator[] would insert a missing pipeline and cannot be called in a
        // const method; a missing one counts as no rows.
        const auto it = Data.find(p);
        return it == Data.end() ? 0.0 : double(it->second.rows.size());
    };
    // Two garments, three payment lines and five footer lines add 0.3334 + 0.7812 + 0.8855 =
    // 2.0001 inches to the bands and the fixed 0.75.
    const double inches = Report2.BandHeight(QStringLiteral("title")) / kInch + 0.1667 * rows(D) +
                          Report2.BandHeight(QStringLiteral("summary")) / kInch + 0.2604 * rows(P) + 0.1771 * rows(F) +
                          0.75;
    return std::round(inches * 100) / 100;
}

void TReceiptReports::loadTemplateFile(const TReceiptSettings& s, Template& report)
{
    // Read at every print, so a template saved while the program runs counts
    // from the next receipt on. A file that is no template leaves the layout
    // as it was: the receipt still prints.
    const QString path = s.ProgramFolder + ReceiptTemplateFileName();
    if (!QFileInfo::exists(path))
        return;
    // Loads into a local first, so a failed load cannot leave the report half changed. A layout
    // that was loaded stays in the report for later prints, even if the file is removed.
    Template loaded;
    if (reports::LoadTemplate(path, loaded))
        report = std::move(loaded);
}

QString TReceiptReports::PrintReceiptA4(const TReceiptInputs& in, const TReceiptSettings& s)
{
    FillA4(in, s);
    loadTemplateFile(s, Report1);
    return reports::Print(Report1, Data, printers::queueOf(s.ReportPrinterName, s.ReportPrinterIndex),
                          QStringLiteral("receipt-%1-copy%2").arg(in.Mast.sDocNo).arg(s.CopyNo));
}

QString TReceiptReports::PrintReceiptCustom(const TReceiptInputs& in, const TReceiptSettings& s)
{
    FillCustom(in, s);
    loadTemplateFile(s, Report2);
    // Works on a copy so that the height of this receipt does not stay in Report2. The height is
    // computed after the template is loaded because its title and summary bands count; 5.86 inches
    // become 148.84 mm.
    Template page = Report2;
    page.pageHeight = CustomPaperHeight() * kInch;
    return reports::Print(page, Data, printers::queueOf(s.PosPrinterName, s.PosPrinterIndex),
                          QStringLiteral("receipt-%1-copy%2").arg(in.Mast.sDocNo).arg(s.CopyNo));
}
