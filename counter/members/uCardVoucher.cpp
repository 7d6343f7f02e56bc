/*
 * Builds the issue and top-up vouchers as plain lists of text lines and sends such a list to the
 * receipt printer. HeadOf takes the login and print settings, IssueLines or TopUpLines puts the
 * card's data between the shared head and foot, and Print lays the lines out by position. The
 * first two lines must therefore stay the title and the caption.
 */
#include "counter/members/uCardVoucher.h"

#include "counter/core/uDatabase.h"
#include "counter/print/uReceiptPage.h"
#include "platform/printers/Printers.h"
#include "platform/types/Clock.h"

#include <algorithm>

namespace cardvoucher {

namespace {

// Pads the number to six places so that small amounts line up: 5 gives ":  5.00元", 120 gives
// ":120.00元".
QString amount(Currency c) { return QString::asprintf(":%6.2f元", c.toDouble()); }

QString dashes(const THead& h) { return QString(h.printStyle == 1 ? 42 : 32, u'-'); }

QStringList head(const THead& h, const QString& caption)
{
    return {h.title,
            caption,
            QStringLiteral("  "),
            QStringLiteral("经办人：") + h.operatorId,
            QStringLiteral("收银点：") + QString::number(h.posNo),
            dashes(h),
            QStringLiteral("客户资料:")};
}

QString printed(const THead& h)
{
    return QStringLiteral("打印日期") + h.printed.toString(QStringLiteral(":yyyy-MM-dd hh:mm"));
}

// The text with blanks before it to stand in the middle of a line of columns
// (a hanzi takes two).
QString centred(const QString& text, int columns)
{
    // The caption 会员卡充值凭据 is seven hanzi, so 14 columns; on a line of 32 it gets (32 - 14) / 2 = 9
    // blanks. A text wider than the line gets none.
    int width = 0;
    for (QChar c : text)
        width += c.unicode() > 0x7F ? 2 : 1;
    return QString(std::max(0, (columns - width) / 2), u' ') + text;
}

} // namespace

THead HeadOf(const TdmDatabase& dm)
{
    // The values go in by position and must follow the field order of THead.
    return {dm.sTitle, dm.OperatorID, dm.PosNo, dm.ShopNo, dm.nPrintor, Clock::now()};
}

// The gift counts in the balance but not in the money received, the fee the other way round: fee
// 10, deposit 100 and gift 20 print a balance of 120 and 110 received.
QStringList IssueLines(const THead& h, const TIssue& v)
{
    QStringList l = head(h, QStringLiteral("会员卡办卡凭据"));
    l << QStringLiteral("姓名:") + v.name.trimmed() + QStringLiteral("     ") + QStringLiteral("性别") +
             QStringLiteral(":") + v.sex.trimmed()
      << QStringLiteral("电话:") + v.tel.trimmed() << QStringLiteral("地址:") + v.address.trimmed() << dashes(h)
      << QStringLiteral("卡号:") + v.cardNo.trimmed() << QStringLiteral("名称:") + v.typeName.trimmed()
      << QStringLiteral("工本费") + amount(v.fee) << QStringLiteral("卡内余额") + amount(v.deposit + v.gift)
      << dashes(h) << QStringLiteral("实收金额") + amount(v.deposit + v.fee) << QStringLiteral("店号:") + h.shopNo
      << printed(h);
    return l;
}

// The balance is printed as the caller passes it, not worked out from deposit and gift.
QStringList TopUpLines(const THead& h, const TTopUp& v)
{
    QStringList l = head(h, QStringLiteral("会员卡充值凭据"));
    l << QStringLiteral("姓名:") + v.name.trimmed() << QStringLiteral("电话:") + v.tel.trimmed() << dashes(h)
      << QStringLiteral("卡号:") + v.cardNo.trimmed() << QStringLiteral("名称:") + v.typeName.trimmed()
      << QStringLiteral("充值金额") + amount(v.deposit) << QStringLiteral("赠送金额") + amount(v.gift) << dashes(h)
      << QStringLiteral("实收金额") + amount(v.deposit) << QStringLiteral("卡内余额") + amount(v.balanceAfter)
      << dashes(h) << QStringLiteral("店号:") + h.shopNo << printed(h);
    return l;
}

QString Print(const QStringList& lines, int copies, int printStyle, const QString& jobName)
{
    const bool wide = printStyle == 1;
    const QString queue = printers::queueOf(PosPrinterName, PosPrinterIndex);
    for (int copy = 0; copy < copies; ++copy) {
        TReceiptPage page(wide ? 80 : 58, wide ? 42 : 32);
        for (int i = 0; i < lines.size(); ++i) {
            if (i == 0)
                page.Title(lines[i]);
            else if (i == 1)
                page.Line(centred(lines[i], page.Columns()));
            else
                page.Line(lines[i]);
        }
        // The first refusal ends the run; copies sent before it are not taken back.
        const QString error = page.Print(queue, jobName + QStringLiteral("-%1").arg(copy + 1));
        if (!error.isEmpty())
            return error;
    }
    return {};
}

} // namespace cardvoucher
