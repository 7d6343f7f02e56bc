#pragma once
// The handheld terminals' memory card (AT24C64, 8192 bytes, no security
// code) in the counter's contact reader: the blacklist image the counter
// writes for the terminals, the transaction image a terminal writes for the
// counter, and the small routines that read and write the card through the
// contact functions of libkestrum.so. Every routine opens the reader, closes
// it before returning, reports failure by its result and shows its own
// "数据信息" box; none raises.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace counter {

// The field widths of both images, from which every address and offset is
// summed.
struct TCardLayout {
    int StartAddress = 32;
    // CardTotalConsume, CardTotalIncome, CashTotalConsume, four unread fields,
    // RecordCount, two unread fields.
    std::array<int, 10> Header{};
    // sequence, kind, card number, (empty), time, amount, principal after,
    // bonus after, counter.
    std::array<int, 9> Record{};
    int RecordLength = 0;

    int HeaderAddress(int field) const;
    int RecordOffset(int field) const;
    int RecordsAddress() const;                                                          // first record
    int RecordAddress(int n) const { return RecordsAddress() + RecordLength * (n - 1); } // n from 1
};

const TCardLayout& InitCardLayout();

namespace at24c64 {
constexpr int kCardSize = 8192;
constexpr int kBlacklistLength = 2008;
constexpr int kBlacklistSlots = 200;
constexpr int kCountAddress = 132;
// The most records that fit after the header.
int MaxRecords();
} // namespace at24c64

// The unsigned big-endian number of the bytes.
std::uint32_t BytesToNumber(const QByteArray& bytes);
// count bytes from the 1-based position start, each byte one character.
QString BytesToText(const QByteArray& bytes, int start, int count);
// Cut to width, or padded with blanks after (mode 0) or before (mode 1).
QString PadText(const QString& text, int width, int mode = 0);

// The 2008-byte blacklist image for address 32: "BC", the number of cards
// (at most 200) as digits, then the card numbers in 10-byte slots.
QByteArray BlacklistImage(const QStringList& cardNos);

// One decoded terminal record; the texts are trimmed of blanks and control
// bytes.
struct TTerminalRecord {
    std::uint32_t nSeq = 0;
    QChar cKind;
    QString sCardNo;
    QString sTime; // yyyyMMddhhmm
    QString sAmount;
    QString sPrincipal; // after the transaction
    QString sBonus;     // after the transaction
    QString sCounter;   // the card's transaction counter after it
};
TTerminalRecord DecodeRecord(const QByteArray& bytes);

bool ReadCardBlock(int port, int baud, int address, QByteArray& buffer, int length);
bool WriteCardBlock(int port, int baud, const QByteArray& buffer, int address);
// The named header field ("RecordCount", "CardTotalConsume",
// "CardTotalIncome", "CashTotalConsume", "Record") read at the address: its
// bytes up to the first 0x00, padded with blanks to the width. Empty on
// failure (ok false).
QString ReadCardField(int port, int baud, const QString& name, int address, bool* ok = nullptr);
// Zeroes the two bytes at address (RecordCount at 132 empties the card).
bool ClearCardCounter(int port, int baud, int address);

} // namespace counter
