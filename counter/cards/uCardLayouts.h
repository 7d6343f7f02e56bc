#pragma once
// What a member card carries, byte by byte: the 202-byte text layout of the
// contact chips (also read from Mifare cards), the two older contact
// layouts that are still read, the 160-byte compact Mifare layout and the
// garment tag block. Plain functions over byte buffers; the readers and the
// database side live in uCardReaders.

#include <QByteArray>
#include <QString>

namespace counter {

struct TtCst_CardRec;

inline constexpr int kTextLayoutSize = 202;
inline constexpr int kOldLayoutNSize = 203;
inline constexpr int kOldLayoutCaretSize = 178;
inline constexpr int kCompactLayoutSize = 160;
inline constexpr int kCompactBlockCount = 10;
inline constexpr int kTextBlockCount = 13;
inline constexpr int kGarmentTagMax = 13; // characters after "seq"

// The longest card number, in GBK bytes, that each layout holds.
inline constexpr int kTextLayoutCardNoLength = 11;
inline constexpr int kCompactLayoutCardNoLength = 10;
// The longest card number the chip of a medium holds (1 contact chip: the
// text layout; 2 Mifare: the compact layout it is written in); 0 for a card
// without a chip, which has no such bound.
int ChipCardNoLength(int medium);
// True when the card number fits the chip of the medium: a number cut on the
// chip would read back as another card.
bool CardNoFitsChip(const QString& cardNo, int medium);

// The text layout of r ('/' first). False, with nothing to write, when a
// number does not fit its field (a card number of more than 11 bytes, an
// amount of more than ten characters, a card type of more than five digits,
// more than 99999 transactions).
bool EncodeTextLayout(const TtCst_CardRec& r, QByteArray& out);
// 0, or -1 with an empty sCardNo when a field does not convert. nICCard
// becomes 1 when the card was read on a contact reader (reader kind nICMk
// 0), else 2.
int DecodeTextLayout(const QByteArray& in, TtCst_CardRec& r, int nICMk);
// The old 'N' layout (record state 3): 0, or -1 when a number or date does
// not convert. Fields the layout lacks keep the record's values.
int DecodeOldLayoutN(const QByteArray& in, TtCst_CardRec& r);
// The old '^'/'n' layout (record state 4): 0 or -1.
int DecodeOldLayoutCaret(const QByteArray& in, TtCst_CardRec& r, int nICMk);

// The compact Mifare image of r into r.bCompact ('..' first). Amounts are
// kept in cents, rounded. False when the card number is longer than 10 bytes
// or an amount does not fit its 32 bits.
bool EncodeCompactLayout(TtCst_CardRec& r);
// From r.bCompact: 1, or -1 when a date does not convert. Sets nValid 1,
// cCashValue and cInputValue 0 and nICCard 2; the caller then takes those
// three from the card's row when there is one.
int DecodeCompactLayout(TtCst_CardRec& r);
// Compact block n (1 to 10) of the image.
QByteArray GetCompactBlock(const TtCst_CardRec& r, int n);
void PutCompactBlock(TtCst_CardRec& r, int n, const QByteArray& block);

// The Mifare data blocks a member card uses, from block 1 on, skipping
// block 0 and the sector trailers: the first 10 carry the compact layout,
// all 13 the text layout.
const int* MemberDataBlocks(); // kTextBlockCount entries

// Block 1 of a garment tag: "seq", the tag number, zeros. Empty when the
// number is longer than 13 characters.
QByteArray GarmentTagBlock(const QString& tagNo);
// The tag number a block carries; false when it does not begin with "seq".
bool GarmentTagOf(const QByteArray& block, QString& tagNo);

} // namespace counter
