/*
 * Turns a card record into the bytes of a chip and back, at fixed offsets. Both layout encoders
 * start from a zeroed buffer, hand text over with its field's width and refuse amounts that do not
 * fit; the decoders read fields up to a zero byte and report a number or date that does not
 * convert. No state is kept here: the text layouts pass through the caller's buffer, the compact
 * one through r.bCompact, which is read and filled in 16-byte blocks. The caller picks the
 * decoder, since no layout decoder rejects a wrong leading mark.
 */
#include "counter/cards/uCardLayouts.h"

#include "counter/tables/uSystCst_Card.h"
#include "platform/text/Gbk.h"
#include "platform/types/Currency.h"

#include <QDateTime>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <limits>

namespace counter {
namespace {

using R = TtCst_CardRec;

// The legacy zero date: what a card carries for "not set".
const QDate kZeroDate(1899, 12, 30);

// ---- writing -------------------------------------------------------------

// Text of at most `width` GBK bytes at `at`; the zeroed buffer ends a shorter
// one.
void putText(QByteArray& b, int at, int width, const QString& text)
{
    // memcpy checks no bound, so the width given to copyBytes is what keeps the text out of the
    // next field.
    const QByteArray bytes = gbk::copyBytes(text, width);
    std::memcpy(b.data() + at, bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Refuses a text that is too long instead of cutting it: card type 123456 cut to five bytes would
// read back as 12345. The field then stays zero.
bool putAscii(QByteArray& b, int at, int width, const QByteArray& text)
{
    if (text.size() > width)
        return false;
    std::memcpy(b.data() + at, text.constData(), static_cast<size_t>(text.size()));
    return true;
}

// "%6.2f" of the amount, rounded half away from zero at the cent.
QByteArray amountText(Currency v) { return v.toString(2).toLatin1().rightJustified(6, ' '); }

QByteArray dateText(const QDateTime& d, const char* format)
{
    // An unset date is written as the zero date, not left blank, because the decoders fail on an
    // empty date field.
    const QDateTime v = d.isValid() ? d : QDateTime(kZeroDate, QTime(0, 0));
    return v.toString(QString::fromLatin1(format)).toLatin1();
}

// ---- reading -------------------------------------------------------------

// The bytes of a field up to its first zero byte.
QByteArray field(const QByteArray& b, int at, int width)
{
    QByteArray f = b.mid(at, width);
    // A text that fills its field has no zero byte of its own; the width alone then separates it
    // from the next field.
    const qsizetype zero = f.indexOf('\0');
    if (zero >= 0)
        f.truncate(zero);
    return f;
}

QString textField(const QByteArray& b, int at, int width) { return gbk::toUnicode(field(b, at, width)); }

bool amountField(const QByteArray& b, int at, int width, Currency& out)
{
    const auto c = Currency::parse(QString::fromLatin1(field(b, at, width)).trimmed());
    if (!c)
        return false;
    out = *c;
    return true;
}

// An empty field does not convert, and out becomes 0 on failure, so the result must be tested.
bool intField(const QByteArray& b, int at, int width, int& out)
{
    bool ok = false;
    out = QString::fromLatin1(field(b, at, width)).trimmed().toInt(&ok);
    return ok;
}

// A date and time as the cards write them; the zero date reads as not set.
bool dateField(const QString& raw, QDateTime& out, const QStringList& formats)
{
    const QString text = raw.trimmed();
    for (const QString& f : formats) {
        const QDateTime d = QDateTime::fromString(text, f);
        if (d.isValid()) {
            // Only the date is compared, so the zero date counts as not set whatever time stands
            // beside it.
            out = d.date() == kZeroDate ? QDateTime() : d;
            return true;
        }
    }
    return false;
}

bool textDate(const QByteArray& b, int at, int width, QDateTime& out)
{
    // Tried in this order, the first full match wins. A two-digit form with seconds takes 19
    // characters, so it fits the 20-byte dates of the 'N' layout but not the 17-byte ones.
    static const QStringList formats = {
        QStringLiteral("yyyy-MM-dd hh:mm"),    QStringLiteral("yyyy-MM-dd hh:mm:ss"), QStringLiteral("yyyy-MM-dd"),
        QStringLiteral("yyyy/MM/dd hh:mm:ss"), QStringLiteral("yyyy/MM/dd hh:mm"),    QStringLiteral("yyyy/MM/dd"),
        QStringLiteral("yyyy-M-d h:mm:ss"),    QStringLiteral("yyyy-M-d h:mm"),       QStringLiteral("yyyy-M-d")};
    return dateField(QString::fromLatin1(field(b, at, width)), out, formats);
}

// Bytes 0 to 151, shared by the text layout and the old '^'/'n' layout.
bool decodeCommonPart(const QByteArray& b, R& r)
{
    r.sCardNo = textField(b, 1, 11).trimmed();
    // The chain stops at the first field that fails and leaves the later ones as they were;
    // callers must drop the record when this returns false.
    bool ok = intField(b, 12, 5, r.nCardType) && amountField(b, 17, 10, r.cCardCost) &&
              amountField(b, 27, 10, r.cInputCash) && amountField(b, 37, 10, r.cFreeCost) &&
              textDate(b, 47, 17, r.dtValidity) && textDate(b, 134, 17, r.dtRegDate);
    r.sShopNo = textField(b, 64, 5);
    r.sCstNo = textField(b, 69, 14);
    r.sCstName = textField(b, 83, 11);
    r.sTel = textField(b, 94, 21);
    r.sIDCard = textField(b, 115, 19);
    r.nValid = b.at(151) == 'Y' ? 1 : 0;
    return ok;
}

// Other fields may already be filled from the chip, so the empty card number marks the record as
// unusable.
int failed(R& r)
{
    r.sCardNo.clear();
    return -1;
}

// On a Mifare card with four-block sectors, blocks 3, 7, 11 and 15 hold the keys and access bits,
// and data written there would replace them. Ten blocks give the 160 bytes of the compact image;
// 13 give 208, enough for the 202 of the text layout.
constexpr int kDataBlocks[kTextBlockCount] = {1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 16, 17};

// Cents of an amount in 32 signed bits, rounded half away from zero.
bool cents(Currency c, qint32& out)
{
    const qint64 raw = c.raw();
    // Adding 50 rounds by half a cent only while kScale is 10000, so the two belong together. With
    // that scale, raw 12350 becomes 12400 / 100 = 124 cents and -12350 becomes -124.
    const qint64 hundredths = (raw >= 0 ? raw + 50 : raw - 50) / (Currency::kScale / 100);
    if (hundredths > std::numeric_limits<qint32>::max() || hundredths < std::numeric_limits<qint32>::min())
        return false;
    out = static_cast<qint32>(hundredths);
    return true;
}

void putBig(QByteArray& b, int at, qint32 v) { qToBigEndian(v, b.data() + at); }
qint32 getBig(const QByteArray& b, int at) { return qFromBigEndian<qint32>(b.constData() + at); }
Currency centsOf(qint32 c) { return Currency::fromRaw(qint64(c) * (Currency::kScale / 100)); }

} // namespace

int ChipCardNoLength(int medium)
{
    switch (medium) {
    case 1: return kTextLayoutCardNoLength;
    case 2: return kCompactLayoutCardNoLength;
    default: return 0;
    }
}

bool CardNoFitsChip(const QString& cardNo, int medium)
{
    const int length = ChipCardNoLength(medium);
    return length == 0 || gbk::byteLength(cardNo) <= length;
}

bool EncodeTextLayout(const R& r, QByteArray& b)
{
    b = QByteArray(kTextLayoutSize, '\0');
    b[0] = '/';
    bool ok = CardNoFitsChip(r.sCardNo, 1);
    // The put stands before "&& ok" so that it runs even after an earlier failure. The buffer is
    // filled either way, and only the result tells whether it may be written.
    const auto amount = [&](int at, Currency v) { ok = putAscii(b, at, 10, amountText(v)) && ok; };
    putText(b, 1, 11, r.sCardNo);
    ok = putAscii(b, 12, 5, QByteArray::number(r.nCardType)) && ok;
    amount(17, r.cCardCost);
    amount(27, r.cInputCash);
    amount(37, r.cFreeCost);
    putAscii(b, 47, 17, dateText(r.dtValidity, "yyyy-MM-dd hh:mm"));
    putText(b, 64, 5, r.sShopNo);
    putText(b, 69, 14, r.sCstNo);
    putText(b, 83, 11, r.sCstName);
    putText(b, 94, 21, r.sTel);
    putText(b, 115, 19, r.sIDCard);
    putAscii(b, 134, 17, dateText(r.dtRegDate, "yyyy-MM-dd hh:mm"));
    b[151] = r.nValid == 1 ? 'Y' : 'N';
    amount(152, r.cSumInput);
    amount(162, r.cSumCost);
    amount(172, r.cCashValue);
    amount(182, r.cInputValue);
    // Five digits at most, so the zero byte after them always fits.
    ok = r.nExchCount >= 0 && putAscii(b, 192, 5, QByteArray::number(r.nExchCount)) && ok;
    qToLittleEndian(static_cast<qint32>(r.nValue), b.data() + 198);
    return ok;
}

int DecodeTextLayout(const QByteArray& b, R& r, int nICMk)
{
    if (b.size() < kTextLayoutSize)
        return failed(r);
    r.nRecState = 1;
    if (!decodeCommonPart(b, r))
        return failed(r);
    if (!amountField(b, 152, 10, r.cSumInput) || !amountField(b, 162, 10, r.cSumCost) ||
        !amountField(b, 172, 10, r.cCashValue) || !amountField(b, 182, 10, r.cInputValue) ||
        !intField(b, 192, 6, r.nExchCount))
        return failed(r);
    r.nValue = qFromLittleEndian<qint32>(b.constData() + 198);
    r.nICCard = nICMk == 0 ? 1 : 2;
    return 0;
}

// This layout carries a card type name and no number, so nCardType becomes 0. It has no valid mark
// either, and the card reads as valid.
int DecodeOldLayoutN(const QByteArray& b, R& r)
{
    if (b.size() < kOldLayoutNSize)
        return failed(r);
    r.nRecState = 3;
    r.sCardNo = textField(b, 1, 10).trimmed();
    r.sCardTypeName = textField(b, 11, 10).trimmed();
    if (!amountField(b, 21, 10, r.cInputCash) || !textDate(b, 36, 20, r.dtRegDate) ||
        !textDate(b, 163, 20, r.dtValidity))
        return failed(r);
    r.sShopNo = textField(b, 76, 5).trimmed();
    r.sCstName = textField(b, 131, 10).trimmed();
    r.sTel = textField(b, 143, 20).trimmed();
    r.nCardType = 0;
    r.cCardCost = Currency();
    r.cFreeCost = Currency();
    r.nICCard = 1;
    r.sCstNo.clear();
    r.nValid = 1;
    r.nValue = 0;
    return 0;
}

int DecodeOldLayoutCaret(const QByteArray& b, R& r, int nICMk)
{
    if (b.size() < kOldLayoutCaretSize)
        return failed(r);
    r.nRecState = 4;
    if (!decodeCommonPart(b, r))
        return failed(r);
    r.cSumCost = r.cSumInput = Currency();
    r.nExchCount = 0;
    // Only the 'n' form has totals, and it keeps the cost before the input, the reverse of the
    // text layout. A '^' card gets zeros.
    if (b.at(0) == 'n' && (!amountField(b, 152, 10, r.cSumCost) || !amountField(b, 162, 10, r.cSumInput) ||
                           !intField(b, 172, 6, r.nExchCount)))
        return failed(r);
    r.nValue = 0;
    r.cCashValue = r.cInputValue = Currency();
    r.nICCard = nICMk == 0 ? 1 : 2;
    return 0;
}

// The image is built in a local buffer and stored at the end, so a refusal leaves the previous
// r.bCompact in place.
bool EncodeCompactLayout(R& r)
{
    if (!CardNoFitsChip(r.sCardNo, 2))
        return false;
    QByteArray b(kCompactLayoutSize, '\0');
    b[0] = b[1] = '.';
    putText(b, 2, 10, r.sCardNo);
    putBig(b, 12, r.nCardType);
    const Currency amounts[4] = {r.cInputCash, r.cFreeCost, r.cSumInput, r.cSumCost};
    const int amountAt[4] = {16, 20, 24, 28};
    for (int i = 0; i < 4; ++i) {
        qint32 c = 0;
        if (!cents(amounts[i], c))
            return false;
        putBig(b, amountAt[i], c);
    }
    putBig(b, 32, r.nValue);
    putBig(b, 36, r.nExchCount);
    qint32 cost = 0;
    if (!cents(r.cCardCost, cost))
        return false;
    putBig(b, 48, cost);
    putText(b, 52, 4, r.sShopNo);
    // Eight digits keep the day alone: a validity of 2030-05-01 18:30 reads back as midnight of
    // that day.
    putAscii(b, 56, 8, dateText(r.dtValidity, "yyyyMMdd"));
    putText(b, 64, 16, r.sCstNo);
    putText(b, 80, 16, r.sCstName);
    putText(b, 96, 16, r.sTel);
    putText(b, 112, 18, r.sIDCard);
    putAscii(b, 144, 14, dateText(r.dtRegDate, "yyyyMMddhhmmss"));
    r.bCompact = b;
    return true;
}

int DecodeCompactLayout(R& r)
{
    // Padding or cutting to 160 bytes keeps every offset below inside the buffer, even when only
    // some blocks were read.
    const QByteArray b = r.bCompact.leftJustified(kCompactLayoutSize, '\0', true);
    r.sCardNo = textField(b, 2, 10);
    r.nCardType = getBig(b, 12);
    r.cInputCash = centsOf(getBig(b, 16));
    r.cFreeCost = centsOf(getBig(b, 20));
    r.cSumInput = centsOf(getBig(b, 24));
    r.cSumCost = centsOf(getBig(b, 28));
    r.nValue = getBig(b, 32);
    r.nExchCount = getBig(b, 36);
    r.cCardCost = centsOf(getBig(b, 48));
    r.sShopNo = textField(b, 52, 4);
    r.sCstNo = textField(b, 64, 13);
    const QByteArray name = field(b, 80, 10);
    // Ten bytes may end in the middle of a two-byte GBK character, so the prefix is measured
    // before it is converted.
    r.sCstName = gbk::toUnicode(name.left(gbk::safePrefixLength(name, 10)));
    r.sTel = textField(b, 96, 16);
    r.sIDCard = textField(b, 112, 18);
    // An image of zeros ends here, as an empty date matches no format. Unlike the text decoders,
    // this failure leaves sCardNo filled, so callers must go by the result.
    if (!dateField(QString::fromLatin1(field(b, 56, 8)), r.dtValidity, {QStringLiteral("yyyyMMdd")}) ||
        !dateField(QString::fromLatin1(field(b, 144, 14)), r.dtRegDate, {QStringLiteral("yyyyMMddhhmmss")}))
        return -1;
    r.nValid = 1;
    r.cCashValue = r.cInputValue = Currency();
    r.nICCard = 2;
    return 1;
}

// Block n starts at byte 16 * (n - 1): block 4 is bytes 48 to 63, with the card cost, the shop and
// the validity. On the card it belongs in entry n - 1 of MemberDataBlocks, here block 5.
QByteArray GetCompactBlock(const R& r, int n)
{
    return r.bCompact.leftJustified(kCompactLayoutSize, '\0', true).mid(16 * (n - 1), 16);
}

// The image is brought to full size first and the block to exactly 16 bytes, so blocks can arrive
// in any order without shifting the others.
void PutCompactBlock(R& r, int n, const QByteArray& block)
{
    r.bCompact = r.bCompact.leftJustified(kCompactLayoutSize, '\0', true);
    r.bCompact.replace(16 * (n - 1), 16, block.leftJustified(16, '\0', true));
}

const int* MemberDataBlocks() { return kDataBlocks; }

QByteArray GarmentTagBlock(const QString& tagNo)
{
    const QByteArray number = gbk::fromUnicode(tagNo);
    // With "seq" in front, 13 bytes fill the block exactly. The limit counts GBK bytes, so a
    // Chinese character takes two.
    if (number.size() > kGarmentTagMax)
        return {};
    return (QByteArrayLiteral("seq") + number).leftJustified(16, '\0');
}

// When the mark is missing, tagNo keeps its old value; "seq" followed by zeros is accepted and
// gives an empty number.
bool GarmentTagOf(const QByteArray& block, QString& tagNo)
{
    if (!block.startsWith("seq"))
        return false;
    tagNo = gbk::toUnicode(field(block, 3, kGarmentTagMax));
    return true;
}

} // namespace counter
