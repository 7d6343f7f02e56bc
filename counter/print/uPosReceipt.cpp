/*
 * Lays out one order receipt for ESC/POS printers at 32 or 42 columns. The Build functions only
 * append lines to the TPrint they are given; the Print functions make their own, set its target
 * from the settings and send it. Both end in build, which writes heading, customer, garments,
 * payment and footer in paper order, with the width deciding the columns and a few lines. Details,
 * Clothes and Extras are parallel lists: one index means the same garment in all three.
 */
#include "counter/print/uPosReceipt.h"

#include "counter/core/uDatabaseHelpers.h"
#include "counter/print/uPosPrint.h"
#include "counter/print/uPrintHelpers.h"
#include "counter/print/uReceiptInputs.h"
#include "counter/print/uReceiptText.h"
#include "counter/tables/uSystBas_ServicePlus.h"
#include "platform/posprinter/PosPrinter.h"
#include "platform/text/Gbk.h"

namespace {

// The values are column counts: build makes its rule that many dashes long, besides choosing the
// layout by name.
enum Width { Narrow = 32, Wide = 42 };

// Add takes height before width, so 2, 1 is double height here and 1, 2 is double width in wide().
void tall(TPrint& p, const QString& t) { p.Add(t, 2, 1); }
void wide(TPrint& p, const QString& t) { p.Add(t, 1, 2); }

// Keeps the column at ten bytes without halving a character. "A" followed by five Chinese
// characters is 11 bytes and byte ten falls inside the fifth, so the name is cut at 9 and a space
// fills the column.
QString nameColumn(const QString& name)
{
    return NameCutLength(name) == 9 ? FitText(name, 9) + u' ' : FitText(name, 10);
}

// The garment's extras on this printer: every entry of quantity 1 or more,
// insured washing included at the fee the order line charged for it.
struct PosExtras {
    QString names;
    Currency sum;
};
// Insured washing is recognised by its name and adds the order line's cValuePrice; its own price
// and quantity do not enter the sum. An entry of 5.00 with quantity 2 and insured washing charged
// at 8.00 give 18.00. An entry below quantity 1 gives neither name nor money.
PosExtras posExtras(const std::vector<TReceiptExtra>& extras, const counter::TtSal_RecDetlRec& d)
{
    PosExtras out;
    QStringList names;
    Currency sum;
    for (const TReceiptExtra& e : extras) {
        if (e.nQty < 1)
            continue;
        names << e.sPlusName;
        sum += e.sPlusName == counter::InsuredWashingName() ? d.cValuePrice : e.cPrice * e.nQty;
    }
    out.names = names.join(u' ');
    out.sum = sum;
    return out;
}

// One part per remark, so that wrapping never cuts an amount in two.
QStringList remarks(const counter::TtSal_RecDetlRec& d, const counter::TtSal_ClothesRec& g, const TReceiptSettings& s)
{
    QStringList r;
    // The prefix carries the opening bracket and this adds the closing one; an empty value adds
    // nothing, so no empty brackets print.
    auto part = [&r](const QString& prefix, const QString& value) {
        if (!value.isEmpty())
            r << prefix + value + u')';
    };
    if (d.nClothesQty > 1)
        r << QStringLiteral(" \\数量(") + QString::number(d.nClothesQty, 'f', 2) + d.sUnitName + u')';
    // All three must hold: a hook number above 0, the garment's hang flag at 1 and the setting
    // switched on. A number whose flag is not 1 stays off the receipt.
    if (g.nHookNo > 0 && g.nHangFlag == 1 && s.nHangNo > 0)
        r << QStringLiteral(" \\挂(") + QString::number(g.nHookNo) + u')';
    part(QStringLiteral(" \\品牌("), g.sBrandName);
    // Orders saved with the list's old entry "一般 " are normal speed too.
    if (d.sSpeedName.trimmed() != QStringLiteral("一般"))
        part(QStringLiteral(" \\快慢("), d.sSpeedName);
    part(QStringLiteral(" \\附件("), g.sAdjunctName);
    part(QStringLiteral(" \\瑕疵("), g.sFlawName);
    part(QStringLiteral("\\效果("), g.sEffName);
    // The condition tests the fee, but the text shows the insured value: cValuePrice 8.00 with
    // cValue 1000.00 prints 保值价(1000.00).
    if (d.sPlusService == counter::InsuredWashingName() && d.cValuePrice > 0)
        r << QStringLiteral(" \\保值价(") + Money(d.cValue) + u')';
    if (d.nPriceType == 2)
        r << QStringLiteral("\\特价");
    return r;
}

void indented(TPrint& p, const QStringList& parts)
{
    for (const QString& piece : WrapParts(parts, 30))
        p.Add(QStringLiteral("      ") + piece);
}

void build(TPrint& p, const TReceiptInputs& in, const TReceiptSettings& s, Width width)
{
    const auto& m = in.Mast;
    const QString rule(width, u'-');
    const Currency change = m.cChange;
    p.Add(QStringLiteral(" "));
    if (s.nBarcode == 1)
        p.Add(m.sDocNo, 1, 1, 1);
    if (!s.CompanyShortName.isEmpty()) {
        const int len = int(gbk::byteLength(s.CompanyShortName));
        // The field ends half the name's length past column 16, the middle of 32 columns: a name
        // of 8 bytes gets a width of 4 + 16 = 20.
        tall(p, FitText(s.CompanyShortName, (len + 1) / 2 + 16, 1));
    } else {
        // Without a company name the logo takes its place; PrintAll has stored the image before it
        // reaches this line.
        p.Add(QString(), 1, 1, 2);
    }
    wide(p, QStringLiteral("    ") + s.sTitle);
    p.Add(QStringLiteral(" "));
    tall(p, QStringLiteral("交易单号:") + m.sDocNo + QStringLiteral("    衣物件数:") + QString::number(m.nClothesQty) +
                QStringLiteral("件"));
    p.Add(QStringLiteral("  "));
    if (s.nTakeDate == 1)
        p.Add(QStringLiteral("取衣时间:") + m.dtPlanDate.toString(QStringLiteral("yyyy-MM-dd hh:mm")));
    if (s.nCstAndTel == 1) {
        p.Add(QStringLiteral(" "));
        p.Add(QStringLiteral("顾客签字:") + m.sCstName + QStringLiteral(" ________________"));
        if (!m.sTel.isEmpty())
            p.Add(QStringLiteral("顾客电话:") + m.sTel);
    }
    if (!m.sAddress.isEmpty()) {
        p.Add(QStringLiteral(" "));
        p.Add(QStringLiteral(" "));
        p.Add(QStringLiteral("顾客地址:") + m.sAddress);
    }
    p.Add(rule);
    p.Add(width == Narrow ? QStringLiteral("名称      颜色  档次  价格")
                          : QStringLiteral(" 编号         名称    颜色 服务档次  价格"));
    p.Add(rule);

    Currency extrasTotal;
    TPrintedLines printed;
    for (size_t i = 0; i < in.Details.size(); ++i) {
        const auto& d = in.Details[i];
        // A Clothes or Extras list shorter than Details gives this garment a blank record or no
        // extras instead of a read past the end.
        const counter::TtSal_ClothesRec g = i < in.Clothes.size() ? in.Clothes[i] : counter::TtSal_ClothesRec{};
        const PosExtras x = posExtras(i < in.Extras.size() ? in.Extras[i] : std::vector<TReceiptExtra>{}, d);
        const bool extrasLine = x.sum > 0 || !x.names.isEmpty();
        // The narrow roll prints the extras as a line of their own; the wide
        // one in the garment's price, with their names below.
        if (width == Narrow)
            p.Add(nameColumn(d.sClothesName) + FitText(g.sColorName, 4) + QStringLiteral("  ") +
                  FitText(d.sGradeName, 6) + FitText(Money(printed.Next(d.cServicePrice + d.cHurryPrice)), 6, 1));
        else
            p.Add(FitText(d.sSeqNo, 12) + nameColumn(d.sClothesName) + FitText(g.sColorName, 4) +
                  FitText(d.sServiceName, 4) + FitText(d.sGradeName, 6) +
                  FitText(Money(printed.Next(d.cServicePrice + d.cHurryPrice + d.cPlusCost)), 6, 1));
        indented(p, remarks(d, g, s));
        if (extrasLine) {
            // On the narrow roll the extras are an amount of their own and go through printed; on
            // the wide one the garment's price already holds cPlusCost, so this line only informs.
            // Service 20.00, hurry 5.00 and extras 3.00 print as 25.00 and 3.00 on the narrow
            // roll, as 28.00 with 3.00 below on the wide one.
            const Currency shown = width == Narrow ? printed.Next(x.sum) : x.sum;
            p.Add(QStringLiteral("       \\附加服务:") + FitText(Fmt("%6.2f", shown), 25, 1));
            indented(p, {x.names});
        }
        extrasTotal += x.sum;
    }
    p.Add(QStringLiteral(" "));
    p.Add(QStringLiteral("交易总额:") + Fmt("%6.2f", m.cTotalCost) + QStringLiteral("元(附加费") +
          Fmt("%6.2f", extrasTotal) + QStringLiteral("元)"));
    p.Add(rule);
    // The card record's number comes first; the one saved with the order is used when the record
    // has none.
    const QString cardNo = in.Card.sCardNo.isEmpty() ? m.sCardNo : in.Card.sCardNo;
    // Flag 0 prints the unpaid block and 1 the paid one; with another value one rule follows
    // straight on the other.
    if (m.nPayFlag == 0) {
        tall(p, QStringLiteral("应收金额:") + Fmt("%6.2f", m.cTotalAmt) + u'元');
        tall(p, QStringLiteral("付款方式:(未付款)"));
        if (!cardNo.isEmpty()) {
            p.Add(QStringLiteral("卡号") + cardNo);
            p.Add(QStringLiteral("余额") + Money(in.Balance()) + u'元');
        }
    } else if (m.nPayFlag == 1) {
        // The narrow roll shows the keeping fee in brackets here even at 0; the wide one gives it
        // a line of its own, and only above 0.
        tall(p, width == Narrow ? QStringLiteral("应收金额:") + Money(m.cTotalAmt) + QStringLiteral("元(保管费") +
                                      Money(m.cKeepCost) + QStringLiteral("元)")
                                : QStringLiteral("应收金额:") + Money(m.cTotalAmt) + u'元');
        if (width == Wide && m.cKeepCost > 0)
            p.Add(QStringLiteral("保管费:") + Fmt("%10.2f", m.cKeepCost) + u'元');
        // Tested for not being zero, so a negative amount prints as well.
        if (m.cFavAmt != 0)
            tall(p, QStringLiteral("优惠金额:") + Fmt("%6.2f", m.cFavAmt) + u'元');
        if (m.cCash > 0) {
            // cCash is taken as net of change, so the sum is what the customer handed over: 30.00
            // kept and 20.00 change print as 50.00 paid and 20.00 back.
            p.Add(QStringLiteral("现金支付:") + Fmt("%10.2f", m.cCash + change) + u'元');
            if (change > 0)
                p.Add(QStringLiteral("找零:") + Fmt("%10.2f", change) + u'元');
        }
        if (m.cTicketCost > 0)
            p.Add(QStringLiteral("券支付:") + Fmt("%10.2f", m.cTicketCost) + u'元');
        if (m.cCredit > 0)
            p.Add(QStringLiteral("银行卡付:") + Fmt("%10.2f", m.cCredit) + u'元');
        if (m.cCardPay > 0) {
            p.Add(QStringLiteral("卡支付:") + Fmt("%10.2f", m.cCardPay) + u'元');
            p.Add(QStringLiteral("卡号") + cardNo);
            p.Add(QStringLiteral("余额") + Money(in.Balance()) + u'元');
        }
        if (m.nIsClose == 1)
            tall(p, QStringLiteral("已结单"));
    }
    p.Add(rule);
    p.Add(QStringLiteral("手工单号: ") + m.sHangNo);
    p.Add(QStringLiteral("本店地址:") + s.sAddress);
    p.Add(QStringLiteral("服务热线:") + s.sTel);
    p.Add(QStringLiteral("店    员:") + s.OperatorID + QStringLiteral("      店号:") + s.ShopNo);
    p.Add(QStringLiteral("打印时间:") + s.Now.toString(QStringLiteral("yyyy-MM-dd hh:mm")));
    p.Add(rule);
    for (const QString* t : {&s.sHello, &s.sTakeDis, &s.sAd1, &s.sAd2, &s.sAd3})
        if (!t->isEmpty())
            p.Add(*t);
    p.Add(rule);
    const QString caption = CopyCaption(s);
    if (!caption.isEmpty())
        p.Add(caption);
}

QString print(const TReceiptInputs& in, const TReceiptSettings& s, Width width)
{
    TPrint p;
    // Set before PrintAll, which turns to the default device of LPT1 when Target is empty.
    p.Target = posprinter::resolveTarget(s.PosPort, s.PosPortDevice);
    build(p, in, s, width);
    return p.PrintAll();
}

} // namespace

void BuildReceiptBtp2001(TPrint& p, const TReceiptInputs& in, const TReceiptSettings& s) { build(p, in, s, Narrow); }
void BuildReceiptBtp2002(TPrint& p, const TReceiptInputs& in, const TReceiptSettings& s) { build(p, in, s, Wide); }
QString PrintReceiptBtp2001(const TReceiptInputs& in, const TReceiptSettings& s) { return print(in, s, Narrow); }
QString PrintReceiptBtp2002(const TReceiptInputs& in, const TReceiptSettings& s) { return print(in, s, Wide); }
