/*
 * Closes a cash period: Run works out the time from the last close up to one common moment for an
 * operator at this counter, an operator at each counter, or each operator at this counter, and
 * puts the result in shown_. With save equal to 1 it holds a transaction and the drawer locks,
 * stores the records and zeroes the drawers; otherwise the same steps only compute. The run
 * methods report trouble by throwing, and Run turns that into a message. Lines formats shown_ as
 * text, and the print functions at the end send text to the receipt printer.
 */
#include "counter/sales/uSal_ShiftClose.h"

#include "counter/core/uDatabase.h"
#include "counter/print/uPosPrint.h"
#include "counter/print/uReceiptInputs.h"
#include "counter/tables/uSystSal_MoneyBox.h"
#include "counter/tables/uSystSys_Employee.h"
#include "platform/posprinter/PosPrinter.h"
#include "platform/text/Gbk.h"
#include "platform/types/Clock.h"
#include "platform/ui/Dialogs.h"

#include <algorithm>
#include <optional>
#include <vector>

using namespace counter;

// Records uses the same connection as the transaction in Run, so saved periods and zeroed drawers
// commit or fail together.
TShiftClose::TShiftClose(TdmDatabase& dm) : Records(dm.adoCnn), dm_(dm) {}

// True means computed, and with save 1 also committed. On failure shown_ is blank again, so Lines
// cannot show a half-finished sum.
bool TShiftClose::Run(TShiftCloseMode mode, int save)
{
    Records.ClearRecords();
    shown_ = TtSal_RecordRec();
    QString failure;
    try {
        // Declared inside the try block, so it has ended before a message box opens and no drawer
        // stays locked while the clerk reads.
        std::optional<db::Transaction> tx;
        if (save == 1) {
            tx.emplace(dm_.adoCnn);
            lockDrawers(mode);
        }
        // Ends every period of this close. Taken once the drawers are held: a
        // sale that got its drawer first has committed and is summed here,
        // even one of this very millisecond; one that waits for the drawer
        // adds to it after it was zeroed.
        const QDateTime now = TtSal_Record::CloseMoment();
        switch (mode) {
        case TShiftCloseMode::PosAndEmployee: runPosAndEmployee(now, save); break;
        case TShiftCloseMode::Employee: runEmployee(now, save); break;
        case TShiftCloseMode::Pos: runPos(now, save); break;
        }
        if (tx && !tx->commit())
            throw db::Error(QStringLiteral("提交失败"));
    } catch (const Failure& f) {
        failure = f.text;
    } catch (const db::Error& e) {
        failure = e.text();
    }
    if (!failure.isNull()) {
        shown_ = TtSal_RecordRec();
        ui::showMessage(mode == TShiftCloseMode::PosAndEmployee ? QStringLiteral("结账失败")
                                                                : QStringLiteral("结账失败:") + failure);
        return false;
    }
    if (save == 1)
        ui::showMessage(QStringLiteral("结账完毕"));
    return true;
}

void TShiftClose::lockDrawers(TShiftCloseMode mode)
{
    // The close record's number before the drawers: numbers come before the
    // drawer in the one lock order of the money paths. The same lock keeps
    // sales out (TtSal_Record::MomentAfterCloses).
    TtSal_Record::LockForClose(dm_.adoCnn);
    TtSal_MoneyBox boxes(dm_.adoCnn);
    // The employee close zeroes the drawer of each counter and so locks them all; the other two
    // modes touch only this counter's.
    std::vector<int> positions{dm_.PosNo};
    if (mode == TShiftCloseMode::Employee) {
        // In order of number, so two closes running at once take the drawers in the same sequence
        // and cannot each hold one the other waits for.
        boxes.LoadRecords({QStringLiteral(" order by nPosNo"), {}});
        positions.clear();
        for (const auto& box : boxes.Records)
            positions.push_back(box->nPosNo);
    }
    for (int pos : positions)
        if (!boxes.Lock(pos))
            throw Failure{QStringLiteral("提取现金出错")};
}

void TShiftClose::runPosAndEmployee(const QDateTime& now, int save)
{
    const QDateTime start = Records.LastCloseTime(dm_.PosNo, dm_.OperatorID);
    // When only computing, a false result is let through and the record is shown as it is.
    if (!Records.ComputeShift(dm_.PosNo, dm_.OperatorID, start, now, save) && save == 1)
        throw Failure{QStringLiteral("保存结账记录出错")};
    if (save == 1 && !TtSal_MoneyBox(dm_.adoCnn).ResetAmounts(dm_.PosNo))
        throw Failure{QStringLiteral("提取现金出错")};
    shown_ = Records.Record(0);
}

void TShiftClose::runEmployee(const QDateTime& now, int save)
{
    TtSal_MoneyBox boxes(dm_.adoCnn);
    boxes.LoadRecords();
    QDateTime earliest = now;
    for (const auto& box : boxes.Records) {
        const int pos = box->nPosNo;
        // The period starts per drawer, as the operator may have closed them at different times.
        // With last closes at 08:00 and 09:30, each drawer is computed from its own start, and the
        // summed record starts at 08:00.
        const QDateTime start = Records.LastCloseTime(pos, dm_.OperatorID);
        earliest = std::min(earliest, start);
        if (!Records.ComputeShift(pos, dm_.OperatorID, start, now, save))
            throw Failure{QStringLiteral("结账") + QString::number(pos) + QStringLiteral("号收银点出错")};
        if (save == 1 && !boxes.ResetAmounts(pos))
            throw Failure{QStringLiteral("提取现金出错")};
    }
    // The sum covers several drawers, so period, counter and operator are set afterwards; -1 takes
    // the place of a single counter number.
    Records.SumRecords(shown_);
    shown_.dtStart = earliest;
    shown_.dtEnd = shown_.cCloseDate = now;
    shown_.nPos = -1;
    shown_.sEmployeeID = dm_.OperatorID;
}

// The mirror of runEmployee: one drawer, and a period for each employee in the table, since each
// has a separate last close here. The operator stays empty in the sum, which belongs to no single
// one.
void TShiftClose::runPos(const QDateTime& now, int save)
{
    TtSys_Employee operators(dm_.adoCnn);
    operators.LoadRecords();
    TtSal_MoneyBox box(dm_.adoCnn);
    QDateTime earliest = now;
    for (const auto& op : operators.Records) {
        const QDateTime start = Records.LastCloseTime(dm_.PosNo, op->sEmployeeID);
        earliest = std::min(earliest, start);
        if (!Records.ComputeShift(dm_.PosNo, op->sEmployeeID, start, now, save))
            throw Failure{QStringLiteral("结账员工号") + op->sEmployeeID + QStringLiteral("出错")};
        if (save == 1 && !box.ResetAmounts(dm_.PosNo))
            throw Failure{QStringLiteral("提取现金出错")};
    }
    Records.SumRecords(shown_);
    shown_.dtStart = earliest;
    shown_.dtEnd = shown_.cCloseDate = now;
    shown_.nPos = dm_.PosNo;
    shown_.sEmployeeID.clear();
}

QStringList TShiftClose::Lines() const { return ShiftCloseLines(shown_, dm_.ShopNo, dm_.nPrintor, Clock::now()); }

namespace {
// Padded to ten places plus the unit, 12.5 becomes five spaces, 12.50 and 元: the 11 characters
// kAmountWidth counts on. From 10000000.00 up the text is longer and alignAmounts leaves the line
// as it is.
QString amount(double v) { return QString::asprintf("%10.2f", v) + QStringLiteral("元"); }
QString amount(const Currency& v) { return amount(v.toDouble()); }
// The first close of a counter starts at the system's zero date: no time to show.
QString stamp(const QDateTime& t)
{
    if (!t.isValid() || t.date() <= TtSal_Record::EarliestTime().date())
        return QStringLiteral("(无)");
    return t.toString(QStringLiteral("yyyy-MM-dd hh:mm"));
}
// The amount ending a "label:amount" line: ten places and "元".
constexpr qsizetype kAmountWidth = 11;

bool endsWithAmount(const QString& line)
{
    // The length test comes first, as it keeps the index of the colon from going below 0. Only the
    // plain colon counts, so lines with the wide one, such as the times, are left alone.
    if (line.size() <= kAmountWidth || !line.endsWith(u'元') || line[line.size() - kAmountWidth - 1] != u':')
        return false;
    bool number = false;
    line.mid(line.size() - kAmountWidth, kAmountWidth - 1).trimmed().toDouble(&number);
    return number;
}

// Labels differ in width, so their amounts would start in different columns:
// each label is set flush right against the widest one, in the columns the
// receipt counts (a Chinese character takes two).
void alignAmounts(QStringList& lines)
{
    qsizetype widest = 0;
    for (const QString& line : lines)
        if (endsWithAmount(line))
            widest = std::max(widest, gbk::byteLength(line.left(line.size() - kAmountWidth).trimmed()));
    for (QString& line : lines) {
        if (!endsWithAmount(line))
            continue;
        const QString label = line.left(line.size() - kAmountWidth).trimmed();
        // The spaces typed before a label were dropped and are counted anew. 异店卡消费金额: takes 15
        // columns and 卡消费: takes 7, so the latter gets at least 8 spaces in front.
        line = QString(widest - gbk::byteLength(label), u' ') + label + line.right(kAmountWidth);
    }
}
} // namespace

QStringList ShiftCloseLines(const TtSal_RecordRec& r, const QString& shopNo, int printStyle, const QDateTime& printTime,
                            TShiftText kind)
{
    const bool record = kind == TShiftText::ClosingRecord;
    const QString sep(printStyle == 1 ? 42 : 32, u'-');
    // A closing record leaves cSalePDA and cSalePDA1 out of the sum: 100 by bank card and 20 by
    // handheld give 100 there and 120 in the other texts.
    Currency bankAndHandheld = r.cSaleCredit + r.cSaleCredit1;
    if (!record)
        bankAndHandheld = bankAndHandheld + r.cSalePDA + r.cSalePDA1;
    const Currency takings = r.cSaleCash + r.cSaleTicket + r.cSaleCard + r.cPdaCash + r.cPdaCard + r.cSaleCash1 +
                           r.cSaleTicket1 + r.cSaleCard1 + bankAndHandheld;
    QStringList l;
    l << QStringLiteral("  营业收入  合计:") + amount(takings) << QStringLiteral("  其中:")
      << QStringLiteral("  [收  衣]  现金:") + amount(r.cSaleCash)
      << QStringLiteral("          卡消费:") + amount(r.cSaleCard)
      << QStringLiteral("          洗衣券:") + amount(r.cSaleTicket)
      << QStringLiteral("          银行卡:") + amount(r.cSaleCredit)
      << QStringLiteral("          手持机:") + amount(r.cSalePDA) << sep
      << (kind == TShiftText::ShiftClose ? QStringLiteral("  [取  衣]:  现金:")
                                         : QStringLiteral("  [取衣付款]:  现金:")) +
             amount(r.cSaleCash1)
      << QStringLiteral("          卡消费:") + amount(r.cSaleCard1)
      << QStringLiteral("          洗衣券:") + amount(r.cSaleTicket1)
      << QStringLiteral("          银行卡:") + amount(r.cSaleCredit1)
      << QStringLiteral("          手持机:") + amount(r.cSalePDA1) << sep
      << QStringLiteral("        应收挂帐:") + amount(r.cHangAmt)
      << QStringLiteral("  异店卡消费金额:") + amount(r.cShopCard) << sep
      << (record ? QStringLiteral("  [手持机]  现金:") : QStringLiteral("[手持机导入]  现金:")) + amount(r.cPdaCash)
      << QStringLiteral("          卡消费:") + amount(r.cPdaCard) << sep
      << QStringLiteral("  会员卡    合计:") + amount(r.cCardInput + r.cCardReturn) << QStringLiteral("  其中:")
      << QStringLiteral("          新发卡:") + QString::number(r.nNewCards);
    // A closing record has one line for card top-ups; the other texts split them into cash and
    // bank card and add the replacement cards, marked as no income.
    if (record)
        l << QStringLiteral("          卡充值:") + amount(r.cCardInput)
          << QStringLiteral("          退  卡:") + amount(r.cCardReturn)
          << QStringLiteral(" [手持机] 卡充值:") + amount(r.cPdaCardInput);
    else
        l << QStringLiteral("          现金充值:") + amount(r.cCardInputCash)
          << QStringLiteral("          银行卡充值:") + amount(r.cCardInputCredit)
          << QStringLiteral("          退  卡:") + amount(r.cCardReturn)
          << QStringLiteral(" [手持机] 卡充值:") + amount(r.cPdaCardInput)
          << QStringLiteral(" [不计收入] 补卡:") + amount(r.cRenewCash + r.cRenewFree);
    l << sep << QStringLiteral(" 洗衣券:") + amount(r.cTicketSale) << sep
      << QStringLiteral("  现金支出  合计:") + amount(r.cRefundCash) << QStringLiteral("  其中:")
      << QStringLiteral("        退赔次数:") + QString::number(r.nRefundQty) + QStringLiteral("次")
      << QStringLiteral("        退赔现金:") + amount(r.cRefundCash)
      << QStringLiteral("        退 赔 券:") + amount(r.cRefundTicket) << sep
      << QStringLiteral("    实际现金收入:") + amount(r.cTotalCash)
      << QStringLiteral("    银行卡收入:") + amount(r.cSaleCredit + r.cSaleCredit1) << QStringLiteral(" ")
      << QStringLiteral("(注: 撤单张数:") + QString::number(r.nCancelQty) + QStringLiteral("张  撤单金额:") +
             QString::asprintf("%6.2f", r.cCancelAmt.toDouble()) + QStringLiteral("元")
      << QStringLiteral("      收衣总数:  ") + QString::number(r.nClothesQty) + QStringLiteral("件  客单数:") +
             QString::number(r.nBillQty)
      << sep << QStringLiteral("    店号:") + shopNo
      << QStringLiteral("    收银点：") + QString::number(r.nPos) + QStringLiteral("  收银员：") + r.sEmployeeID
      << QStringLiteral("    开始时间：") + stamp(r.dtStart) << QStringLiteral("    结束时间：") + stamp(r.dtEnd)
      << QStringLiteral("    打印时间：") + stamp(printTime);
    alignAmounts(l);
    return l;
}

QString PrintShiftClose(const QStringList& lines, int printStyle, const TReceiptSettings& settings)
{
    // Styles other than 0 and 1 print nothing and return an empty text, which the caller takes as
    // no error.
    if (printStyle != 0 && printStyle != 1)
        return {};
    const qsizetype width = printStyle == 1 ? 42 : 32;
    const QString title = QStringLiteral("收银结账单");
    TPrint p;
    p.Target = posprinter::resolveTarget(settings.PosPort, settings.PosPortDevice);
    // Centred by receipt columns: the title takes 10, so it gets 16 spaces at width 42 and 11 at
    // width 32.
    p.Add(QString((width - gbk::byteLength(title)) / 2, u' ') + title);
    for (const QString& line : lines)
        p.Add(line);
    return p.PrintAll();
}

void PrintShiftCloseText(TdmDatabase& dm, const QString& text, QWidget* parent)
{
    // text must already be laid out for dm.nPrintor: it is split at the line breaks and nothing is
    // realigned here.
    const QString error = PrintShiftClose(text.split(u'\n'), dm.nPrintor, ReceiptSettingsOf(dm, 0));
    // What was computed or saved stays whatever the printer does; the clerk
    // learns that the paper copy is missing.
    if (!error.isEmpty())
        ui::showMessage(QStringLiteral("打印失败：") + error, parent);
}
