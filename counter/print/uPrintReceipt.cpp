/*
 * Lays out order receipts for 58, 88 and 75 mm rolls and sends each copy to the printer that the
 * shop's print style selects. An order is loaded into TReceiptInputs, the settings are gathered
 * into one TReceiptSettings, and PrintOrderReceipts runs the copies, each through the style switch
 * in PrintOrderReceipt. The roll layouts draw nothing themselves: they append lines to a
 * TReceiptPage, where a size or bold setting holds until the next one, and the finished page goes
 * out as one job. Results travel back as text, and an empty string means that no failure was
 * reported.
 */
#include "counter/print/uPrintReceipt.h"

#include "counter/core/uDatabase.h"
#include "counter/core/uDatabaseHelpers.h"
#include "counter/print/uPosReceipt.h"
#include "counter/print/uPrintHelpers.h"
#include "counter/print/uReceiptInputs.h"
#include "counter/print/uReceiptPage.h"
#include "counter/print/uReceiptText.h"
#include "counter/print/uReceiptReports.h"
#include "counter/tables/uSystSal_Clothes.h"
#include "platform/printers/Printers.h"
#include "platform/text/Gbk.h"

namespace {

enum class Style { R58, R88, Tp75 };

const QString kDateTime = QStringLiteral("yyyy-MM-dd hh:mm");

QString price(Currency printed) { return Fmt("%6.2f", printed).trimmed(); }

// A closed order shows when it was closed, any other order the planned date.
QString pickupTime(const counter::TtSal_RecMastRec& m)
{
    return (m.nIsClose == 1 ? m.dtCloseDate : m.dtPlanDate).toString(kDateTime);
}

// The remarks of a garment, one part per remark, so that wrapping never cuts
// an amount in two.
QStringList remarks58(const counter::TtSal_RecDetlRec& d, const counter::TtSal_ClothesRec& g,
                      const TReceiptSettings& s, bool withSeqNo)
{
    QStringList r;
    // Adds a remark only when it has a value. The prefix must bring its own opening bracket, since
    // only the closing one is added here.
    auto part = [&r](const char* prefix, const QString& value) {
        if (!value.isEmpty())
            r << QString::fromUtf8(prefix) + value + u')';
    };
    // The 58 mm layout asks for the tag number here because its garment line has no column for it;
    // the 88 mm line starts with it.
    if (withSeqNo)
        r << QStringLiteral("编号(") + d.sSeqNo + u')';
    // A quantity of exactly 1 goes unsaid; 2.5 prints as 2.50 followed by the unit.
    if (d.nClothesQty != 1)
        r << QStringLiteral("数量(") + QString::number(d.nClothesQty, 'f', 2) + d.sUnitName + u')';
    // Hook -1 means that the garment hangs nowhere. Hook 0 still counts as a hook.
    if (g.nHookNo != -1 && s.nHangNo == 1)
        r << QStringLiteral("挂(") + g.sStkName + QStringLiteral("  ") + QString::number(g.nHookNo) + u')';
    part("品牌(", g.sBrandName);
    part("附件(", g.sAdjunctName);
    part("瑕疵(", g.sFlawName);
    if (d.cValue > 0)
        r << QStringLiteral("保值价(") + Money(d.cValue) + u')';
    part("客户要求(", g.sCustomerRequest);
    part("洗后效果(", g.sEffName);
    // This part has no condition, so the list is never empty: each garment states at least whether
    // it was taken.
    r << (g.nTakeFlag == 1 ? QStringLiteral(" 已取") : QStringLiteral(" 未取"));
    return r;
}

// The garment's extras with what they charged, the insured-washing fee of
// its line included, so that the printed lines add up to the due.
void extras(TReceiptPage& page, const std::vector<TReceiptExtra>& list, const counter::TtSal_RecDetlRec& d,
            TPrintedLines& printed)
{
    // Without names the amount is not printed either, and printed is left as it was. Otherwise the
    // amount goes through the same TPrintedLines as the garment line before it, so the calls must
    // stay in print order.
    const QString names = LineExtrasNames(list, d);
    if (names.isEmpty())
        return;
    page.Line(QStringLiteral("附加服务") + Money(printed.Next(LineExtrasTotal(list, d))));
    page.Pieces(WrapText(names, 30));
}

const std::vector<TReceiptExtra>& extrasOf(const TReceiptInputs& in, size_t i)
{
    // The function returns a reference, so the empty list has to outlive the call; a local one
    // would dangle.
    static const std::vector<TReceiptExtra> none;
    return i < in.Extras.size() ? in.Extras[i] : none;
}

counter::TtSal_ClothesRec garmentOf(const TReceiptInputs& in, size_t i)
{
    // A garment list shorter than the order lines yields a default record instead of a read past
    // its end.
    return i < in.Clothes.size() ? in.Clothes[i] : counter::TtSal_ClothesRec{};
}

// "12/A架"; a garment on no hook shows its place alone.
QString hookAndPlace(const counter::TtSal_ClothesRec& g)
{
    return g.nHookNo < 0 ? g.sStkName : counter::HookNoText(g.nHookNo) + u'/' + g.sStkName;
}

// The number on the card record wins; the one in the order header is the fallback.
QString cardNoOf(const TReceiptInputs& in) { return in.Card.sCardNo.isEmpty() ? in.Mast.sCardNo : in.Card.sCardNo; }

// 58 mm and 88 mm share one layout with the differences of the wide roll.
void build5888(TReceiptPage& page, const TReceiptInputs& in, const TReceiptSettings& s, bool wide)
{
    const auto& m = in.Mast;
    const int big = wide ? 20 : 14;
    const Currency change = m.cChange;
    const QString cardNo = cardNoOf(in);
    if (s.nBarcode == 1)
        page.Barcode(m.sDocNo);
    // The title and the two lines after it share this size, until the switch to 9 below.
    page.SetSize(big);
    if (wide ? !s.sTitle.isEmpty() : !s.CompanyShortName.isEmpty())
        page.Title(s.CompanyShortName);
    page.Line(QStringLiteral("交易单号:") + m.sDocNo);
    page.Line(QStringLiteral("件数:") + QString::number(in.Details.size()) + u'件');
    page.SetSize(9);
    if (s.nTakeDate == 1)
        page.Line(QStringLiteral("取衣时间:") + pickupTime(m));
    if (s.nCstAndTel == 1) {
        page.Blank();
        QString name = QStringLiteral("顾客姓名:") + m.sCstName;
        if (!m.sIDCard.isEmpty())
            name += QStringLiteral("  车牌号:") + m.sIDCard;
        page.Line(name);
        // The narrow roll shows card and balance here, whatever the payment state, but only when
        // customer data is switched on. The wide roll shows them in the payment section instead.
        if (!wide && !cardNo.isEmpty()) {
            page.SetSize(14);
            page.Line(QStringLiteral("卡号:") + cardNo);
            page.Line(QStringLiteral("余额:") + Money(in.Balance()) + u'元');
            // Back to the small size, or the phone number and everything after it would print at
            // 14.
            page.SetSize(9);
        }
        if (!m.sTel.isEmpty())
            page.Line(QStringLiteral("顾客电话:") + m.sTel);
    }
    if (!m.sAddress.isEmpty())
        page.Pieces(WrapText(QStringLiteral("顾客地址:") + m.sAddress, 30));
    page.Rule();
    if (wide)
        page.Line(s.PrintServiceName == 1 ? QStringLiteral(" 编号         名称    颜色 服务      价格")
                                          : QStringLiteral(" 编号         名称    颜色           价格"));
    else
        page.Line(s.PrintServiceName == 1 ? QStringLiteral(" 名称    颜色 服务      价格")
                                          : QStringLiteral(" 名称    颜色           价格"));
    page.Rule();
    // One object serves the whole receipt, garment prices and extras alike, because the printed
    // amounts must add up across all lines.
    TPrintedLines printed;
    for (size_t i = 0; i < in.Details.size(); ++i) {
        const auto& d = in.Details[i];
        const auto g = garmentOf(in, i);
        // The narrow columns take 10+4+1+8+6 = 29 places, exactly the 29 columns of the 58 mm
        // page. The tag number adds 12 on the wide roll, which makes 41 of its 42. Widening a
        // column means checking both sums and the headings above.
        QString line = wide ? FitText(g.sSeqNo, 12) : QString();
        line += FitText(g.sClothesName, 10) + FitText(g.sColorName, 4) + u' ' +
                FitText(s.PrintServiceName == 1 ? d.sServiceName : d.sGradeName, 8) +
                FitText(price(printed.Next(d.cServicePrice + d.cHurryPrice)), 6, 1);
        page.Line(line);
        page.Pieces(WrapParts(remarks58(d, g, s, !wide), 30));
        extras(page, extrasOf(in, i), d, printed);
    }
    page.Line(QStringLiteral("交易总额:") + Money(m.cTotalCost) + QStringLiteral("(附加费") + Money(m.cPlusCost) +
              u')');
    page.Rule();
    // Flag 0 is an unpaid order and 1 a paid one. Any other value prints neither section, so not
    // even the amount due appears.
    if (m.nPayFlag == 0) {
        page.SetSize(big);
        page.Line(QStringLiteral("应收金额:") + Money(m.cTotalAmt) + u'元');
        page.Line(QStringLiteral("付款方式:(未付款) "));
        if (wide && !cardNo.isEmpty()) {
            page.SetSize(14);
            page.Line(QStringLiteral("卡号:") + cardNo);
            page.Line(QStringLiteral("余额:") + Money(in.Balance()) + u'元');
        }
    } else if (m.nPayFlag == 1) {
        page.SetSize(big);
        page.Line(QStringLiteral("应收金额:") + Money(m.cTotalAmt) + u'元');
        page.SetSize(9);
        // Zero and negative amounts are left out, so only the means of payment really used are
        // listed.
        auto amount = [&page](const QString& label, Currency v) {
            if (v > 0)
                page.Line(label + Money(v) + u'元');
        };
        amount(QStringLiteral("保管费: "), m.cKeepCost);
        amount(QStringLiteral("优惠金额: "), m.cFavAmt);
        // cCash is stored without the change, so the change is added back to show what the
        // customer handed over: cCash 42 with change 8 prints 50 paid and 8 returned. With no cash
        // kept, the change is not printed either.
        if (m.cCash > 0) {
            page.Line(QStringLiteral("现金支付: ") + Money(m.cCash + change) + u'元');
            if (change > 0)
                page.Line(QStringLiteral("找零: ") + Money(change) + u'元');
        }
        amount(QStringLiteral("券支付: "), m.cTicketCost);
        amount(wide ? QStringLiteral("手持机支付: ") : QStringLiteral("手持机: "), m.cPDAPay);
        amount(QStringLiteral("银行卡付: "), m.cCredit);
        if (m.cCardPay > 0) {
            page.Line(QStringLiteral("卡支付: ") + Money(m.cCardPay) + u'元');
            // On the narrow roll this leaves the size at 14; the reset after the payment section
            // covers it.
            page.SetSize(wide ? 9 : 14);
            page.Line(QStringLiteral("卡号:") + cardNo);
            page.Line(QStringLiteral("余额:") + Money(in.Balance()) + u'元');
        }
    }
    // The branches above end in different sizes, so the footer sets its own.
    page.SetSize(9);
    page.Rule();
    if (!m.sHangNo.isEmpty())
        page.Line(QStringLiteral("手工单号:") + m.sHangNo);
    if (!s.sAddress.isEmpty()) {
        const QString line = QStringLiteral("本店地址:") + s.sAddress;
        // The label takes 9 GBK bytes, which leaves 20 for the address on a 29-column line. Ten
        // hanzi still fit beside it; eleven make 31 bytes and move to wrapped lines below the
        // label.
        if (gbk::byteLength(line) > 29) {
            page.Line(QStringLiteral("本店地址:"));
            page.Pieces(WrapText(s.sAddress, 30));
        } else {
            page.Line(line);
        }
    }
    if (!s.sTel.isEmpty())
        page.Line(QStringLiteral("服务热线:") + s.sTel);
    page.Line(QStringLiteral("店    员:") + s.OperatorID + QStringLiteral("  店号:") + s.ShopNo);
    page.Line(QStringLiteral("打印时间:") + s.Now.toString(kDateTime));
    page.Rule();
    for (const QString* t : {&s.sHello, &s.sTakeDis})
        if (!t->isEmpty())
            page.Pieces(WrapText(*t, wide ? 40 : 30));
    // The wide roll prints each advert as a single piece without wrapping; the narrow one wraps it
    // at 30.
    for (const QString* t : {&s.sAd1, &s.sAd2, &s.sAd3})
        if (!t->isEmpty()) {
            if (wide)
                page.Piece(*t);
            else
                page.Pieces(WrapText(*t, 30));
        }
    page.Rule();
    const QString caption = CopyCaption(s);
    if (!caption.isEmpty())
        page.Piece(caption);
}

// The 75 mm layout has a section order close to the other rolls, but it adds up quantities, has a
// signature line, shows the hook in the garment line and prints the payment section in bold. A
// change to the shared parts of build5888 has to be repeated here by hand.
void buildTp75(TReceiptPage& page, const TReceiptInputs& in, const TReceiptSettings& s)
{
    const auto& m = in.Mast;
    const Currency change = m.cChange;
    const QString cardNo = cardNoOf(in);
    if (s.nBarcode == 1)
        page.Barcode(m.sDocNo);
    page.SetSize(14);
    if (!s.CompanyShortName.isEmpty())
        page.Title(s.CompanyShortName);
    page.Line(QStringLiteral("交易单号:") + m.sDocNo);
    // Adds the quantities instead of counting lines: lines of 1 and 2.5 print 3.50 here, while the
    // other rolls would print 2.
    double qty = 0;
    for (const auto& d : in.Details)
        qty += d.nClothesQty;
    page.Line(QStringLiteral("衣物数量:") + QString::number(qty, 'f', 2));
    page.SetSize(9);
    if (s.nTakeDate == 1)
        page.Line(QStringLiteral("取衣时间:") + pickupTime(m));
    if (s.nCstAndTel == 1) {
        page.Blank();
        page.Line(QStringLiteral("顾客签名:") + m.sCstName + QStringLiteral(" ________________"));
        if (!cardNo.isEmpty()) {
            page.SetSize(14);
            page.Line(QStringLiteral("卡号:") + cardNo);
            page.Line(QStringLiteral("余额:") + Money(in.Balance()) + u'元');
            page.SetSize(9);
        }
        if (!m.sTel.isEmpty())
            page.Line(QStringLiteral("顾客电话:") + m.sTel);
    }
    if (!m.sAddress.isEmpty())
        page.Line(QStringLiteral("顾客地址:") + m.sAddress);
    page.Rule();
    page.Line(QStringLiteral(" 名称    服务  数量   价格  挂衣号"));
    page.Rule();
    TPrintedLines printed;
    for (size_t i = 0; i < in.Details.size(); ++i) {
        const auto& d = in.Details[i];
        const auto g = garmentOf(in, i);
        // The columns take 8+8+3+5+1+10 = 35 of the page's 37 places.
        page.Line(FitText(g.sClothesName, 8) + FitText(d.sServiceName, 8) + FitText(QString::number(d.nClothesQty), 3) +
                  FitText(price(printed.Next(d.cServicePrice + d.cHurryPrice)), 5, 1) + u' ' +
                  FitText(hookAndPlace(g), 10));
        extras(page, extrasOf(in, i), d, printed);
    }
    // The total before the discount is rebuilt from the due: 90 due with 10 off prints 100. The
    // other rolls print cTotalCost here.
    page.Line(QStringLiteral("交易总额:") + Money(m.cTotalAmt + m.cFavAmt) + QStringLiteral("(附加费") +
              Money(m.cPlusCost) + u')');
    page.Rule();
    page.SetSize(14);
    // Bold and size 14 hold for the whole payment section and are both undone after it.
    page.SetBold(true);
    if (m.nPayFlag == 0) {
        page.Line((m.cFavAmt > 0 ? QStringLiteral("优惠金额:") + Money(m.cFavAmt) + QStringLiteral("元 ") : QString()) +
                  QStringLiteral("应收金额:") + Money(m.cTotalAmt) + u'元');
        page.Line(QStringLiteral("付款方式:(未付款) "));
    } else if (m.nPayFlag == 1) {
        page.Line(
            (m.cFavAmt > 0 ? QStringLiteral("优惠金额: ") + Money(m.cFavAmt) + QStringLiteral("元 ") : QString()) +
            QStringLiteral("应收金额:") + Money(m.cTotalAmt) + u'元');
        auto amount = [&page](const QString& label, Currency v) {
            if (v > 0)
                page.Line(label + Money(v) + u'元');
        };
        amount(QStringLiteral("保管费: "), m.cKeepCost);
        if (m.cCash > 0) {
            page.Line(QStringLiteral("现金支付: ") + Money(m.cCash + change) + u'元');
            if (change > 0)
                page.Line(QStringLiteral("找零: ") + Money(change) + u'元');
        }
        amount(QStringLiteral("券支付: "), m.cTicketCost);
        amount(QStringLiteral("手持机: "), m.cPDAPay);
        amount(QStringLiteral("银行卡付: "), m.cCredit);
        amount(QStringLiteral("卡支付: "), m.cCardPay);
    }
    page.SetBold(false);
    page.SetSize(9);
    page.Rule();
    if (!m.sHangNo.isEmpty())
        page.Line(QStringLiteral("手工单号:") + m.sHangNo);
    if (!s.sAddress.isEmpty())
        page.Line(QStringLiteral("本店地址:") + s.sAddress);
    if (!s.sTel.isEmpty())
        page.Line(QStringLiteral("服务热线:") + s.sTel);
    page.Line(QStringLiteral("店    员:") + s.OperatorID + QStringLiteral("  店号:") + s.ShopNo);
    page.Line(QStringLiteral("打印时间:") + s.Now.toString(kDateTime));
    page.Rule();
    for (const QString* t : {&s.sHello, &s.sTakeDis, &s.sAd1, &s.sAd2, &s.sAd3})
        if (!t->isEmpty())
            page.Piece(*t);
    page.Rule();
    // Passing false leaves the pickup reprint, copy 3, without a caption on this roll.
    const QString caption = CopyCaption(s, false);
    if (!caption.isEmpty())
        page.Piece(caption);
}

// The copy number keeps the jobs of one order apart: the first copy of order 1001 is
// "receipt-1001-copy0".
QString jobName(const TReceiptInputs& in, const TReceiptSettings& s)
{
    return QStringLiteral("receipt-%1-copy%2").arg(in.Mast.sDocNo).arg(s.CopyNo);
}

} // namespace

void BuildReceipt58(TReceiptPage& page, const TReceiptInputs& in, const TReceiptSettings& s)
{
    build5888(page, in, s, false);
}
void BuildReceipt88(TReceiptPage& page, const TReceiptInputs& in, const TReceiptSettings& s)
{
    build5888(page, in, s, true);
}
void BuildReceiptTp75(TReceiptPage& page, const TReceiptInputs& in, const TReceiptSettings& s)
{
    buildTp75(page, in, s);
}

QString ReceiptQueue(const TReceiptSettings& s)
{
    return printers::queueOf(s.PosPrinterName, s.PosPrinterIndex);
}

QString ReportQueue(const TReceiptSettings& s)
{
    return printers::queueOf(s.ReportPrinterName, s.ReportPrinterIndex);
}

QString PrintReceipt58(const TReceiptInputs& in, const TReceiptSettings& s)
{
    // The column count sets the length of the ruled lines; the wrap widths are fixed separately in
    // the layout.
    TReceiptPage page(58, 29);
    BuildReceipt58(page, in, s);
    return page.Print(ReceiptQueue(s), jobName(in, s));
}

QString PrintReceipt88(const TReceiptInputs& in, const TReceiptSettings& s)
{
    TReceiptPage page(88, 42);
    BuildReceipt88(page, in, s);
    return page.Print(ReceiptQueue(s), jobName(in, s));
}

QString PrintReceiptTp75(const TReceiptInputs& in, const TReceiptSettings& s)
{
    TReceiptPage page(75, 37);
    BuildReceiptTp75(page, in, s);
    return page.Print(ReceiptQueue(s), jobName(in, s));
}

// An unknown style returns the same empty string as a successful print, so the caller goes on to
// the next copy without a message.
QString PrintOrderReceipt(const TReceiptInputs& in, const TReceiptSettings& s)
{
    switch (s.nPrintor) {
    case 0: return PrintReceipt58(in, s);
    case 1: return PrintReceipt88(in, s);
    case 2: return TReceiptReports::Shared().PrintReceiptA4(in, s);
    case 3: return PrintReceiptTp75(in, s);
    case 4: return TReceiptReports::Shared().PrintReceiptCustom(in, s);
    case 5: return PrintReceiptBtp2001(in, s);
    case 6: return PrintReceiptBtp2002(in, s);
    default: return {};
    }
}

QString PrinterFailureMessage(const QString& reason)
{
    return QStringLiteral("数据发送失败！") + reason + QStringLiteral("\n打印机可能没有打开电源！");
}

// The settings come in by value because the loop writes the copy number into them.
QString PrintOrderReceipts(const TReceiptInputs& in, TReceiptSettings s, int copies, bool reprint,
                           const TNextCopyQuestion& nextCopy)
{
    const int first = reprint ? 3 : 0;
    // Copies count from 0: 2 copies run 0 to 1, and 5 are cut to 0 to 2. With 0 copies last is -1
    // and nothing prints. A reprint runs copy 3 once and ignores copies.
    const int last = reprint ? 3 : qMin(copies, 3) - 1;
    for (int copy = first; copy <= last; ++copy) {
        // The question is skipped before the first copy. A "no" returns empty, so the caller
        // cannot tell it from a complete run.
        if (copy > first && nextCopy && !nextCopy())
            return {};
        s.CopyNo = copy;
        // The global is kept in step with s.CopyNo, and both must be set before the copy is
        // printed.
        ReceiptCopyNo = copy;
        const QString reason = PrintOrderReceipt(in, s);
        if (!reason.isEmpty())
            return PrinterFailureMessage(reason);
    }
    return {};
}

QString PrintSavedOrderReceipts(TdmDatabase& dm, const QString& docNo, Currency change, int copies, bool reprint,
                                const TNextCopyQuestion& nextCopy)
{
    TReceiptInputs in;
    QString error;
    if (!LoadReceiptInputs(dm.adoCnn, docNo, in, &error))
        return error;
    // Must follow the load, which clears the change. The copy number 0 passed below is only a
    // start value that the loop overwrites.
    in.Mast.cChange = change;
    return PrintOrderReceipts(in, ReceiptSettingsOf(dm, 0), copies, reprint, nextCopy);
}

QString PrintPickupReprint(TdmDatabase& dm, const QString& docNo, int keepDays, Currency keepCost)
{
    TReceiptInputs in;
    QString error;
    if (!LoadReceiptInputs(dm.adoCnn, docNo, in, &error))
        return error;
    // Set after the load, which fills the whole header. Only the record in memory changes; nothing
    // is written back to the order.
    in.Mast.nKeepDays = keepDays;
    in.Mast.cKeepCost = keepCost;
    return PrintOrderReceipts(in, ReceiptSettingsOf(dm, 3), 1, true);
}
