#pragma once
// The handheld terminals' serial text protocol. The counter sends four-byte
// commands ("STAR" start, "OVER" received and saved, "RETU" send again); a
// terminal answers with a header "*NM<count>,<shop number>#", records
// "*HQ,<f1>,...,<f10>#" and the end mark "##", in chunks of any size.
//
// A record counts only once its "#" has arrived, so a record cut inside its
// last field is never taken twice; a record that does not convert is
// rejected and its line noted.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "platform/types/Currency.h"

#include <vector>

namespace counter {

namespace handheld {
inline const QByteArray kStart = QByteArrayLiteral("STAR");
inline const QByteArray kOver = QByteArrayLiteral("OVER");
inline const QByteArray kResend = QByteArrayLiteral("RETU");
} // namespace handheld

struct THandheldRecord {
    int nFlag = 0;         // 4 member-card payment (f1 "1"), 3 top-up (f1 "2")
    QString sCardNo;       // f3
    QDateTime dtYmd;       // f4
    Currency cCashPay;   // f5, from the principal
    Currency cFreeCost;  // f6, from the bonus
    Currency cPrincipal; // f7, after
    Currency cBonus;     // f8, after
    int nCounter = 0;      // f9, the terminal's transaction counter
    int nLine = 0;         // received line (from 1) that completed it
};

struct THandheldText {
    bool headerSeen = false;
    int count = 0;
    QString shopNo;
    QString headerLine;
    std::vector<THandheldRecord> records;
    std::vector<int> rejectedLines;
    bool endMark = false;
};

// Adds a received chunk (its bytes up to a 0x00) to the received lines: to
// the last line while that holds no "#" or is shorter than 2 characters,
// else as a new line.
void AppendReceived(std::vector<QByteArray>& lines, const QByteArray& chunk);

// Parses the received lines from the front up to the end mark.
THandheldText ParseHandheld(const std::vector<QByteArray>& lines);

// The longest card number a record may carry: the width of the card number
// in the card journal.
inline constexpr int kCardNoBytes = 20;

// One record's text between "*HQ" and its "#"; false when it is rejected
// (also for an empty or too long card number and for an amount that is
// negative or not a plain decimal).
bool ParseHandheldRecord(const QByteArray& body, THandheldRecord& r);

} // namespace counter
