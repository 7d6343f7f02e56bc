#pragma once
// The main window's lists as they come from the shop database.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <utility>
#include <vector>

namespace db {
class Connection;
}

struct BirthdayRow {
    QString sCstName, sCardNo, sCardType, sTel, sBirthDay, sAddress;
};

struct DueRow {
    QString sDocNo, sSeqNo, sClothesName;
    QDateTime dtYmd, dtPlanDate;
    QString sType;
};

// Members with a valid card whose stored birthday lies in one of the ranges
// (dates of the birthday year), range by range. A member with two valid cards
// is listed twice.
std::vector<BirthdayRow> LoadBirthdays(db::Connection& c, const std::vector<std::pair<QDate, QDate>>& ranges);

// Garments of open orders not yet hung: first those overdue at now, then those
// due within the next hours.
std::vector<DueRow> LoadDueGarments(db::Connection& c, const QDateTime& now, int hours);
