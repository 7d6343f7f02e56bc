/*
 * Reads and writes the memory card that handheld terminals exchange with the counter, and turns
 * its bytes into numbers and texts and back. Each transfer opens the device through a Reader
 * object, whose destructor closes it on every return path. Addresses and offsets are summed from
 * one table of field widths, so changing a width moves all that follows it. The decoding functions
 * work on byte arrays alone and need no reader.
 */
#include "counter/cards/uAT24C64.h"

#include "counter/cards/uCardLibraries.h"
#include "counter/cards/uCardReaders.h"
#include "platform/ui/Dialogs.h"

#include <numeric>

namespace counter {

using carddev::KestrumApi;

namespace {

void say(const char* text)
{
    ui::messageBox(QStringLiteral("数据信息"), QString::fromUtf8(text), ui::Buttons::Ok, ui::Icon::None, nullptr);
}

// The contact functions of the installed card readers; null after saying why.
const KestrumApi* kestrum()
{
    // The cast gives null both when no device is installed and when it is of another class; the
    // two cases share one message.
    auto* readers = dynamic_cast<TCardReaders*>(TtCst_Card::CardDevice());
    if (!readers) {
        say("端口打开失败！");
        return nullptr;
    }
    QString missing;
    const KestrumApi* k = readers->Libraries().Kestrum(missing);
    if (!k)
        ui::messageBox(QStringLiteral("数据信息"), missing, ui::Buttons::Ok, ui::Icon::None, nullptr);
    return k;
}

// The reader opened on construction and closed on every way out.
class Reader {
public:
    Reader(int port, int baud) : k_(kestrum())
    {
        if (k_)
            h_ = k_->ic_init(port, baud);
        // kestrum() has already shown a message when it returns null, so this one is kept for a
        // port that did not open. In both cases ok() is false and the destructor closes nothing.
        if (k_ && h_ < 0)
            say("端口打开失败！");
    }
    ~Reader()
    {
        if (k_ && h_ >= 0)
            k_->ic_exit(h_);
    }
    // A copy would close the same handle a second time.
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    bool ok() const { return k_ && h_ >= 0; }
    // Dereferences k_, so call it only after ok() returned true.
    const KestrumApi& api() const { return *k_; }
    int handle() const { return h_; }

private:
    const KestrumApi* k_;
    int h_ = -1;
};

bool rawRead(int port, int baud, int address, QByteArray& buffer, int length, const char* failure)
{
    // Checked before the reader is opened. Two bytes at 8190 end exactly at 8192 and pass; three
    // are refused.
    if (length < 0 || address < 0 || address + length > at24c64::kCardSize) {
        say(failure);
        return false;
    }
    Reader r(port, baud);
    if (!r.ok())
        return false;
    r.api().chk_24c64(r.handle()); // the kind is not checked on reads
    // Reading into a local array leaves the caller's buffer untouched on failure. A length of 0
    // skips the transfer and succeeds with an empty buffer.
    QByteArray data(length, '\0');
    if (length > 0 &&
        r.api().srd_24c64(r.handle(), address, length, reinterpret_cast<unsigned char*>(data.data())) < 0) {
        say(failure);
        return false;
    }
    buffer = data;
    return true;
}

QString untilZero(const QByteArray& bytes)
{
    const qsizetype zero = bytes.indexOf('\0');
    return QString::fromLatin1(zero < 0 ? bytes : bytes.left(zero));
}

QString trimmedField(const QByteArray& bytes, int offset, int width)
{
    // offset counts from 0 but BytesToText from 1, hence the + 1. The loops then strip blanks,
    // zeros and control characters from both ends, leaving inner ones alone.
    QString text = BytesToText(bytes, offset + 1, width);
    qsizetype from = 0, to = text.size();
    while (from < to && text.at(from).unicode() <= 0x20)
        ++from;
    while (to > from && text.at(to - 1).unicode() <= 0x20)
        --to;
    return text.mid(from, to - from);
}

} // namespace

int TCardLayout::HeaderAddress(int field) const
{
    // Sums the widths in front of the field. Field 7 gives 32 + 5 * 10 + 4 + 46 = 132, which is
    // kCountAddress; passing Header.size() gives the address just behind the header.
    return StartAddress + std::accumulate(Header.begin(), Header.begin() + field, 0);
}

int TCardLayout::RecordOffset(int field) const { return std::accumulate(Record.begin(), Record.begin() + field, 0); }

int TCardLayout::RecordsAddress() const { return HeaderAddress(static_cast<int>(Header.size())); }

const TCardLayout& InitCardLayout()
{
    static const TCardLayout layout = [] {
        TCardLayout l;
        l.StartAddress = 32;
        l.Header = {10, 10, 10, 10, 10, 4, 46, 2, 2, 12};
        l.Record = {2, 3, 10, 0, 12, 8, 9, 9, 6};
        // Comes to 59 bytes. The empty fourth field keeps its index without moving the time, which
        // starts at offset 15.
        l.RecordLength = std::accumulate(l.Record.begin(), l.Record.end(), 0);
        return l;
    }();
    return layout;
}

int at24c64::MaxRecords()
{
    const TCardLayout& l = InitCardLayout();
    // The header ends at 148, so (8192 - 148) / 59 gives 136 whole records, with the remainder
    // unused.
    return (kCardSize - l.RecordsAddress()) / l.RecordLength;
}

std::uint32_t BytesToNumber(const QByteArray& bytes)
{
    std::uint32_t n = 0;
    for (const char c : bytes)
        n = n * 256 + static_cast<std::uint8_t>(c);
    return n;
}

QString BytesToText(const QByteArray& bytes, int start, int count)
{
    // A start outside the array gives an empty text, while a count running past the end gives the
    // bytes that are there.
    if (start < 1 || count <= 0 || start > bytes.size())
        return {};
    return QString::fromLatin1(bytes.mid(start - 1, count));
}

QString PadText(const QString& text, int width, int mode)
{
    if (text.size() >= width)
        return text.left(width);
    const QString blanks(width - text.size(), QLatin1Char(' '));
    return mode == 1 ? blanks + text : text + blanks;
}

QByteArray BlacklistImage(const QStringList& cardNos)
{
    QByteArray image(at24c64::kBlacklistLength, '\0');
    const int count = std::min<int>(static_cast<int>(cardNos.size()), at24c64::kBlacklistSlots);
    image[0] = 'B';
    image[1] = 'C';
    const QByteArray digits = QByteArray::number(count);
    image.replace(2, digits.size(), digits);
    for (int j = 0; j < count; ++j) {
        const QByteArray no = cardNos.at(j).toLatin1().left(10);
        // Slot 0 starts at byte 8 and slot 199 at 1998, ending exactly at 2008. A number shorter
        // than 10 bytes leaves zeros behind it.
        image.replace(8 + 10 * j, no.size(), no);
    }
    return image;
}

TTerminalRecord DecodeRecord(const QByteArray& bytes)
{
    const TCardLayout& l = InitCardLayout();
    TTerminalRecord r;
    r.nSeq = BytesToNumber(bytes.left(l.Record[0]));
    // Takes the middle byte of the three-byte kind field: the field starts at offset 2, so the
    // 1-based position 4 is the byte at index 3. A record too short for it gives a null QChar.
    const QString kind = BytesToText(bytes, l.RecordOffset(1) + 2, 1);
    r.cKind = kind.isEmpty() ? QChar() : kind.at(0);
    r.sCardNo = trimmedField(bytes, l.RecordOffset(2), l.Record[2]);
    r.sTime = trimmedField(bytes, l.RecordOffset(4), l.Record[4]);
    r.sAmount = trimmedField(bytes, l.RecordOffset(5), l.Record[5]);
    r.sPrincipal = trimmedField(bytes, l.RecordOffset(6), l.Record[6]);
    r.sBonus = trimmedField(bytes, l.RecordOffset(7), l.Record[7]);
    r.sCounter = trimmedField(bytes, l.RecordOffset(8), l.Record[8]);
    return r;
}

bool ReadCardBlock(int port, int baud, int address, QByteArray& buffer, int length)
{
    return rawRead(port, baud, address, buffer, length, "读卡失败1！");
}

bool WriteCardBlock(int port, int baud, const QByteArray& buffer, int address)
{
    Reader r(port, baud);
    if (!r.ok())
        return false;
    // Unlike a read, a write goes ahead only when the check of the card kind succeeds.
    if (r.api().chk_24c64(r.handle()) < 0) {
        say("请插入手持机存储卡！");
        return false;
    }
    if (address < 0 || address + buffer.size() > at24c64::kCardSize)
        return false;
    return r.api().swr_24c64(r.handle(), address, static_cast<int>(buffer.size()),
                             reinterpret_cast<const unsigned char*>(buffer.constData())) >= 0;
}

QString ReadCardField(int port, int baud, const QString& name, int address, bool* ok)
{
    // An unknown name keeps width 0, so no bytes are transferred and the result is an empty text.
    int width = 0;
    if (name == QLatin1String("RecordCount"))
        width = 2;
    else if (name == QLatin1String("CardTotalConsume") || name == QLatin1String("CardTotalIncome") ||
             name == QLatin1String("CashTotalConsume"))
        width = 10;
    else if (name == QLatin1String("Record"))
        width = InitCardLayout().RecordLength;
    QByteArray bytes;
    const bool read = rawRead(port, baud, address, bytes, width, "读卡失败！");
    if (ok)
        *ok = read;
    return read ? PadText(untilZero(bytes), width) : QString();
}

bool ClearCardCounter(int port, int baud, int address)
{
    Reader r(port, baud);
    if (!r.ok())
        return false;
    const unsigned char zero = 0;
    // The second byte is written only if the first write succeeded, so after false the first byte
    // may already be zero.
    return r.api().swr_24c64(r.handle(), address, 1, &zero) >= 0 &&
           r.api().swr_24c64(r.handle(), address + 1, 1, &zero) >= 0;
}

} // namespace counter
