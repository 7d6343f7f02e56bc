/*
 * Turns the raw bytes a terminal sends into a header, converted records and an end mark. Chunks
 * are first joined into received lines; the parser then runs those lines together in one buffer
 * and cuts finished items off its front, so an item may span several lines. Each parse starts
 * again from the first line and keeps nothing from an earlier one.
 */
#include "counter/members/uHandheldProtocol.h"

#include "platform/text/Gbk.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace counter {

namespace {

// A plain decimal of zero or more: a terminal never sends an exponent or a
// negative amount, so such a field is a garbled one.
bool money(const QByteArray& text, Currency& value)
{
    std::optional<Currency> v;
    try {
        v = Currency::parse(QString::fromLatin1(text.trimmed()));
    } catch (const std::overflow_error&) {
        return false;
    }
    if (!v || *v < Currency())
        return false;
    value = *v;
    return true;
}

qsizetype firstOf(const QByteArray& text, qsizetype a, qsizetype b, qsizetype c)
{
    qsizetype best = -1;
    for (qsizetype p : {a, b, c})
        if (p >= 0 && (best < 0 || p < best))
            best = p;
    return best;
}

} // namespace

void AppendReceived(std::vector<QByteArray>& lines, const QByteArray& chunk)
{
    const qsizetype zero = chunk.indexOf('\0');
    const QByteArray bytes = zero < 0 ? chunk : chunk.left(zero);
    if (!lines.empty() && (!lines.back().contains('#') || lines.back().size() < 2))
        lines.back() += bytes;
    else
        lines.push_back(bytes);
}

// The body starts with the comma after "*HQ", so f[0] is the text before it and f[1] is f1. f[2]
// and f[10] must be present but are not read. r is written only on success.
bool ParseHandheldRecord(const QByteArray& body, THandheldRecord& r)
{
    const QList<QByteArray> f = body.split(',');
    if (f.size() < 11) // fewer than 10 commas
        return false;
    THandheldRecord out;
    const QByteArray kind = f[1].trimmed();
    if (kind == "1")
        out.nFlag = 4;
    else if (kind == "2")
        out.nFlag = 3;
    else
        return false;
    const QByteArray cardNo = f[3].trimmed();
    // The size is taken in bytes before the GBK conversion: ten two-byte characters already fill
    // the 20.
    if (cardNo.isEmpty() || cardNo.size() > kCardNoBytes)
        return false;
    out.sCardNo = gbk::toUnicode(cardNo);
    const QByteArray time = f[4].trimmed();
    if (time.size() == 12)
        out.dtYmd = QDateTime::fromString(QString::fromLatin1(time), QStringLiteral("yyyyMMddHHmm"));
    else if (time.size() == 14)
        out.dtYmd = QDateTime::fromString(QString::fromLatin1(time), QStringLiteral("yyyyMMddHHmmss"));
    // A time that is not 12 or 14 bytes long leaves dtYmd unset and is refused here, as is an
    // impossible date such as month 13.
    if (!out.dtYmd.isValid())
        return false;
    if (!money(f[5], out.cCashPay) || !money(f[6], out.cFreeCost) || !money(f[7], out.cPrincipal) ||
        !money(f[8], out.cBonus))
        return false;
    try { // the window shows these sums
        (void)(out.cCashPay + out.cFreeCost);
        (void)(out.cPrincipal + out.cBonus);
    } catch (const std::overflow_error&) {
        return false;
    }
    bool ok = false;
    out.nCounter = f[9].trimmed().toInt(&ok);
    if (!ok)
        return false;
    r = out;
    return true;
}

THandheldText ParseHandheld(const std::vector<QByteArray>& lines)
{
    THandheldText t;
    QByteArray text;
    int lineNo = 0;
    for (const QByteArray& line : lines) {
        ++lineNo;
        text += line;
        for (;;) {
            const qsizetype nm = text.indexOf("*NM");
            const qsizetype hq = text.indexOf("*HQ");
            const qsizetype end = text.indexOf("##");
            const qsizetype first = firstOf(text, nm, hq, end);
            if (first < 0) {
                // Nothing begun: keep only a '*' or '#' that may start an item.
                const qsizetype keep = std::max(text.lastIndexOf('*'), text.lastIndexOf('#'));
                // A marker may be cut after one or two characters. "ab*N" has its '*' at 2, which
                // is size 4 less 2, so "*N" is kept; in "*NX" the '*' is too far back and all is
                // dropped.
                text = keep < 0 || keep < text.size() - 2 ? QByteArray() : text.mid(keep);
                break;
            }
            // In "*HQ,...###" the "##" is found at the record's own '#', but "*HQ" stands before
            // it, so the record is taken first and the "##" left over ends the parse.
            if (first == end && end != nm && end != hq) {
                t.endMark = true;
                return t;
            }
            const qsizetype hash = text.indexOf('#', first + 3);
            if (hash < 0) {
                text.remove(0, first); // wait for the rest
                break;
            }
            if (first == nm) {
                const QByteArray header = text.mid(nm + 3, hash - nm - 3);
                const qsizetype comma = header.indexOf(',');
                // A header without a comma still counts as seen, but leaves count and shop number
                // as they were.
                t.headerSeen = true;
                if (comma >= 0) {
                    bool ok = false;
                    t.count = header.left(comma).toInt(&ok);
                    if (!ok || t.count < 0)
                        t.count = 0;
                    t.shopNo = gbk::toUnicode(header.mid(comma + 1)).trimmed();
                }
                t.headerLine = gbk::toUnicode(text.mid(nm, hash - nm + 1));
            } else {
                THandheldRecord r;
                if (ParseHandheldRecord(text.mid(hq + 3, hash - hq - 3), r)) {
                    r.nLine = lineNo;
                    t.records.push_back(r);
                } else {
                    t.rejectedLines.push_back(lineNo);
                }
            }
            text.remove(0, hash + 1);
        }
    }
    return t;
}

} // namespace counter
