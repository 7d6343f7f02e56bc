#pragma once
// The small tickets of the card counter: the issue voucher and the top-up
// voucher, as lines (the first two centred), and their print on the receipt
// printer.

#include "platform/types/Currency.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class TdmDatabase;

namespace cardvoucher {

// What both vouchers print in their head and foot.
struct THead {
    QString title; // the receipt title
    QString operatorId;
    int posNo = 0;
    QString shopNo;
    int printStyle = 0; // the receipt style: 1 prints dash lines of 42, any other of 32
    QDateTime printed;
};

struct TIssue {
    QString name, sex, tel, address, cardNo, typeName;
    Currency fee, deposit, gift;
};

struct TTopUp {
    QString name, tel, cardNo, typeName;
    Currency deposit, gift, balanceAfter;
};

// The head of this data module's login and print settings, printed now.
THead HeadOf(const TdmDatabase& dm);

QStringList IssueLines(const THead& head, const TIssue& v);
QStringList TopUpLines(const THead& head, const TTopUp& v);

// Prints copies of the lines on the receipt printer, each as one job; the
// reason when the printer refused a job, else empty. No copies: nothing.
QString Print(const QStringList& lines, int copies, int printStyle, const QString& jobName);

} // namespace cardvoucher
