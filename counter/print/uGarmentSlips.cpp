/*
 * Lays out the counter's short slips as text lines and sends them to the receipt printer. The page
 * slips share one path: PrintsSlips turns away other styles, pageFor picks the roll, title and the
 * small helpers add lines in the order they appear on paper, and Print hands the page to
 * ReceiptQueue under a job name. The stock-take receipt goes another way, through TReportTicket,
 * which spreads a long list over several jobs. Nothing is kept between calls, and printed times
 * come from the settings' Now.
 */
#include "counter/print/uGarmentSlips.h"

#include "counter/core/uDatabaseHelpers.h"
#include "counter/print/uPrintReceipt.h"
#include "counter/print/uReceiptInputs.h"
#include "counter/print/uReceiptPage.h"
#include "counter/print/uReportTicket.h"
#include "counter/tables/uSystSal_Clothes.h"
#include "counter/tables/uSystSal_RecMast.h"
#include "platform/text/Gbk.h"

namespace {

const QString kDateTime = QStringLiteral("yyyy-MM-dd hh:mm");
const QString kSignLine = QStringLiteral("顾客签字:______________________");
const QString kGarmentHeading = QStringLiteral("衣物编号   名称    颜色     服务");

// Stock-take jobs hold at most this many rows; the printer rests between jobs.
constexpr int kStockTakeRowsPerJob = 50;
constexpr int kStockTakePauseMs = 3000;

bool wide(const TReceiptSettings& s) { return s.nPrintor == 1; }

// Anything but style 1 gets the 58mm roll, so callers ask PrintsSlips first; without that check a
// style such as 5 would be laid out as 58mm.
TReceiptPage pageFor(const TReceiptSettings& s) { return wide(s) ? TReceiptPage(88, 42) : TReceiptPage(58, 32); }

// Size 20 centred at the top, then size 9 after a gap of one line.
void title(TReceiptPage& page, const QString& text)
{
    page.SetSize(20);
    page.Title(text);
    page.SetSize(9);
    page.Blank();
}

// The label with the reason's first line, then each further line alone.
void reasonLines(TReceiptPage& page, const QString& label, const QString& reason)
{
    // A reason "a\r\nb" splits into "a\r" and "b", and chopping the carriage return leaves "a" and
    // "b". An empty reason still yields one empty entry, so the label prints alone.
    QStringList lines = reason.split(u'\n');
    for (QString& l : lines)
        if (l.endsWith(u'\r'))
            l.chop(1);
    page.Line(label + lines.value(0));
    for (qsizetype i = 1; i < lines.size(); ++i)
        page.Line(lines.at(i));
}

QString money(Currency v) { return QString::number(v.toDouble(), 'f', 2); } // printed as the double it was

// The widths 10 + 10 + 6 + 6 add up to the 32 columns of the 58mm page, so the same table serves
// both rolls. Widening one field means narrowing another.
void garmentTable(TReceiptPage& page, const std::vector<TSlipGarment>& garments)
{
    page.Rule();
    page.Line(kGarmentHeading);
    page.Rule();
    for (const TSlipGarment& g : garments)
        page.Line(FitText(g.sSeqNo, 10) + FitText(g.sClothesName, 10) + FitText(g.sColorName, 6) +
                  FitText(g.sServiceName, 6));
    page.Rule();
    page.Line(kSignLine);
    page.Rule();
}

// Prints s.Now, not the clock at this moment, so slips made from the same settings carry the same
// time.
void shopAndTime(TReceiptPage& page, const TReceiptSettings& s)
{
    page.Line(QStringLiteral("店号:") + s.ShopNo);
    page.Line(QStringLiteral("打印时间:") + s.Now.toString(kDateTime));
}

} // namespace

// The page slips call this before they build a page. Their empty answer for a refused style looks
// the same as success, so a caller that must tell the two apart has to ask here.
bool PrintsSlips(int nPrintor) { return nPrintor == 0 || nPrintor == 1; }

QString PrintReWashSlip(const TReceiptSettings& s, const TAfterSalesSlip& slip)
{
    if (!PrintsSlips(s.nPrintor))
        return {};
    TReceiptPage page = pageFor(s);
    title(page, QStringLiteral("返 洗 单 据"));
    page.Line(QStringLiteral("经办人:") + s.OperatorName);
    page.Rule();
    page.Line(QStringLiteral("交易单号:") + slip.sSalNo);
    reasonLines(page, QStringLiteral("返洗原因:"), slip.sReason);
    page.Line(QStringLiteral("批准人:") + slip.sPermiter);
    garmentTable(page, slip.garments);
    shopAndTime(page, s);
    return page.Print(ReceiptQueue(s), QStringLiteral("rewash-") + slip.sSalNo);
}

QString PrintRefundSlip(const TReceiptSettings& s, const TAfterSalesSlip& slip)
{
    if (!PrintsSlips(s.nPrintor))
        return {};
    TReceiptPage page = pageFor(s);
    title(page, QStringLiteral("退 赔 单 据"));
    page.Line(QStringLiteral("经办人:") + s.OperatorName);
    page.Rule();
    page.Line(QStringLiteral("交易单号:") + slip.sSalNo);
    page.Line(QStringLiteral("退赔方式:") + slip.sType);
    // Both amounts go out as typed, without money(): "50" prints as 50, not 50.00.
    page.Line(QStringLiteral("退赔现金:") + slip.sCashText);
    page.Line(QStringLiteral("退 赔 券:") + slip.sTicketText);
    reasonLines(page, QStringLiteral("退陪原因:"), slip.sReason);
    page.Line(QStringLiteral("批准人:") + slip.sPermiter);
    garmentTable(page, slip.garments);
    shopAndTime(page, s);
    return page.Print(ReceiptQueue(s), QStringLiteral("refund-") + slip.sSalNo);
}

QString PrintVoidVoucher(const TReceiptSettings& s, const counter::TtSal_RecMastRec& order, const QString& reason,
                         const QString& permiter)
{
    if (!PrintsSlips(s.nPrintor))
        return {};
    TReceiptPage page = pageFor(s);
    title(page, QStringLiteral("单据撤销凭证"));
    page.Line(QStringLiteral("经办人:") + s.OperatorName);
    reasonLines(page, QStringLiteral("撤单原因:"), reason);
    page.Line(QStringLiteral("批准人:") + permiter);
    page.Rule();
    page.Line(QStringLiteral("交易单号:") + order.sDocNo);
    page.Line(QStringLiteral("衣物件数:") + QString::number(order.nClothesQty));
    page.Line(QStringLiteral("交易时间:") + order.dtYmd.toString(kDateTime));
    page.Rule();
    page.Line(QStringLiteral("总金额:") + money(order.cTotalAmt));
    if (order.cFavAmt > 0)
        page.Line(QStringLiteral("优惠金额:") + money(order.cFavAmt));
    if (order.cCash > 0)
        page.Line(QStringLiteral("现金支付:") + money(order.cCash));
    if (order.cTicketCost > 0)
        page.Line(QStringLiteral("券支付:") + money(order.cTicketCost));
    // Money the shop hands back by another way than cash: the slip names it.
    if (order.cCredit > Currency())
        page.Line(QStringLiteral("银行卡付:") + money(order.cCredit));
    if (order.cPDAPay > Currency())
        page.Line(QStringLiteral("手持机:") + money(order.cPDAPay));
    if (order.cCardPay > 0) {
        page.Line(QStringLiteral("卡支付:") + money(order.cCardPay));
        page.Line(QStringLiteral("卡号:") + order.sCardNo);
    }
    if (!order.sCstName.isEmpty())
        page.Line(QStringLiteral("顾客姓名:") + order.sCstName);
    if (!order.sTel.isEmpty())
        page.Line(QStringLiteral("顾客电话:") + order.sTel);
    if (!order.sAddress.isEmpty())
        page.Line(QStringLiteral("顾客地址:") + order.sAddress);
    page.Rule();
    page.Line(kSignLine);
    shopAndTime(page, s);
    return page.Print(ReceiptQueue(s), QStringLiteral("void-") + order.sDocNo);
}

QString PrintGarmentList(const TReceiptSettings& s, TGarmentListKind kind, const std::vector<TSlipGarment>& rows,
                         const QString& lastLine)
{
    // An empty list returns before the page is made, so no heading with a count of 0 goes out.
    if (!PrintsSlips(s.nPrintor) || rows.empty())
        return {};
    const bool send = kind == TGarmentListKind::Send;
    TReceiptPage page = pageFor(s);
    title(page, send                             ? QStringLiteral("送洗衣物清单")
                : kind == TGarmentListKind::Hang ? QStringLiteral("上挂衣物清单")
                                                 : QStringLiteral("转移衣物清单"));
    page.Line(QStringLiteral("打印时间:") + s.Now.toString(kDateTime));
    page.Rule();
    const QString hookHeading = send ? QString() : QStringLiteral("挂衣号");
    page.Line((wide(s) ? QStringLiteral(" 编号        名称      颜色   服务  ")
                       : QStringLiteral(" 编号 名称  颜色    服务   ")) +
              hookHeading);
    page.Rule();
    for (const TSlipGarment& g : rows) {
        // The last column changes meaning with the kind: the send list has no hook heading and
        // marks re-washed garments there, the other two print the hook number.
        const QString tail = send ? (g.bReWash ? QStringLiteral(" 返洗") : QString()) : counter::HookNoText(g.nHookNo);
        const QString colourAndService =
            FitText(g.sColorName, wide(s) ? 6 : 5) + u' ' + FitText(g.sServiceName, 6) + u' ';
        // Wide row: 11 + 2 + 9 + 1 for number and name and 14 for colour and service make 37; the
        // five bytes of " 返洗" then fill the 42 columns exactly.
        if (wide(s)) {
            page.Line(FitText(g.sSeqNo, 11) + QStringLiteral("  ") + FitText(g.sClothesName, 9) + u' ' +
                      colourAndService + tail);
        } else {
            // The number goes in uncut, so the name starts right behind it and shifts with its
            // length. A number of up to 16 characters fits beside the name's 16 in 32 columns.
            page.Line(g.sSeqNo + FitText(g.sClothesName, 16));
            // Twelve spaces and 13 for colour and service reach 25, which leaves 7 of the 32
            // columns for the hook number or the re-wash mark.
            page.Line(QString(12, u' ') + colourAndService + tail);
        }
    }
    page.Rule();
    page.Line(QStringLiteral("总计：") + QString::number(rows.size()) + QStringLiteral("件"));
    page.Line(QStringLiteral("店号：") + s.ShopNo);
    if (send) {
        page.Line(QStringLiteral("洗衣处:") + lastLine);
        page.Blank();
        page.Line(QStringLiteral("验收签字:"));
    } else {
        page.Line(QStringLiteral("存放处:") + lastLine);
    }
    const QString job = send                             ? QStringLiteral("sendlist")
                        : kind == TGarmentListKind::Hang ? QStringLiteral("hanglist")
                                                         : QStringLiteral("translist");
    return page.Print(ReceiptQueue(s), job);
}

// Checks neither the style nor for empty rows: an empty stock-take still prints its heading and a
// count of 0.
QString PrintStockTakeReceipt(const TReceiptSettings& s, const std::vector<TStockTakeRow>& rows,
                              const std::function<void(int ms)>& wait)
{
    TReportTicket ticket(s, QStringLiteral("stocktake"), wait);
    const QString heading = QStringLiteral("衣物盘点");
    // Centres the heading by GBK bytes: its four characters take 8, so a 32-column ticket gets (32
    // - 8) / 2 = 12 spaces in front. The max keeps the count from going negative on a ticket
    // narrower than the heading.
    ticket.Head(QString(std::max(0, (ticket.Columns() - int(gbk::byteLength(heading))) / 2), u' ') + heading,
                s.OperatorID);
    ticket.Line(QStringLiteral("衣物件数：") + QString::number(rows.size()));
    ticket.Rule();
    ticket.Line(QStringLiteral(" 衣物编号       衣物名称    颜色 "));
    // The first row of a later job stands at line 1.
    ticket.BeginBlocks(kStockTakeRowsPerJob, kStockTakePauseMs, 1);
    // A row is 14 + 12 + 4 + 1 = 31 columns. At 50 rows per job, 120 rows need three jobs.
    for (const TStockTakeRow& r : rows)
        ticket.Row(FitText(r.sSeqNo, 14) + FitText(r.sClothesName, 12) + FitText(r.sColor, 4) + u' ');
    ticket.EndBlocks();
    ticket.Rule();
    return ticket.Finish();
}
