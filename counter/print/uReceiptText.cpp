/*
 * Turns amounts, extras and payments into the text and figures that receipts show. Amounts are
 * rounded to the fen in ToFen, and TPrintedLines builds on it to keep a column of rounded lines
 * equal to its rounded total. The extras functions leave insured washing out, and the Line
 * variants add it back from the garment's own line.
 */
#include "counter/print/uReceiptText.h"

#include "counter/print/uReceiptInputs.h"
#include "counter/tables/uSystBas_ServicePlus.h"
#include "counter/tables/uSystSal_RecMast.h"

QString Money(double value) { return Currency::fromDouble(value).toString(2); }

QString Money(Currency value) { return value.toString(2); }

QString Fmt(const char* format, double value) { return QString::asprintf(format, value); }

QString Fmt(const char* format, Currency value) { return Fmt(format, ToFen(value).toDouble()); }

Currency ToFen(Currency value)
{
    // Dividing the raw value by this rounds it to whole fen, and multiplying scales it back: at
    // four decimals 16.555 is 165550, which gives 1656 fen and so 16.56.
    constexpr std::int64_t rawPerFen = Currency::kScale / 100;
    return Currency::fromRawQuotient(value.raw(), rawPerFen) * rawPerFen;
}

Currency TPrintedLines::Next(Currency exact)
{
    // Two lines of 1.005 print as 1.01 and then 2.01 - 1.01 = 1.00. Rounded one by one they would
    // show 2.02 in total.
    exactSum_ += exact;
    const Currency printed = ToFen(exactSum_) - printedSum_;
    printedSum_ += printed;
    return printed;
}

QString ExtrasNames(const std::vector<TReceiptExtra>& extras)
{
    QString names;
    for (const TReceiptExtra& e : extras)
        if (e.nQty != 0 && e.sPlusName != counter::InsuredWashingName())
            names += e.sPlusName + u' ';
    return names;
}

Currency ExtrasTotal(const std::vector<TReceiptExtra>& extras)
{
    Currency total;
    // No check for quantity 0 is needed, since such an extra adds nothing.
    for (const TReceiptExtra& e : extras)
        if (e.sPlusName != counter::InsuredWashingName())
            total += e.cPrice * e.nQty;
    return total;
}

QString LineExtrasNames(const std::vector<TReceiptExtra>& extras, const counter::TtSal_RecDetlRec& line)
{
    QString names = ExtrasNames(extras);
    if (line.cValuePrice > 0)
        names += counter::InsuredWashingName() + u' ';
    return names;
}

Currency LineExtrasTotal(const std::vector<TReceiptExtra>& extras, const counter::TtSal_RecDetlRec& line)
{
    return ExtrasTotal(extras) + line.cValuePrice;
}

QString AllExtrasNames(const TReceiptInputs& in)
{
    QString names;
    for (const auto& list : in.Extras)
        names += ExtrasNames(list);
    return names;
}

QString PayKindsText(const counter::TtSal_RecMastRec& m)
{
    QString t;
    if (m.cCash > 0)
        t += QStringLiteral("现金 ");
    if (m.cTicketCost > 0)
        t += QStringLiteral("券 ");
    if (m.cCardPay > 0)
        t += QStringLiteral("卡支付 ");
    if (m.cCredit > 0)
        t += QStringLiteral("银行卡 ");
    if (m.cPDAPay > 0)
        t += QStringLiteral("手持机 ");
    return t;
}
