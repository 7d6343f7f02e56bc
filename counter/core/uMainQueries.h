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

// Card number and holder's name of every card whose number, holder's name or
// telephone contains text (its characters taken literally), by card number.
// An empty text finds every card.
std::vector<std::pair<QString, QString>> FindMembers(db::Connection& c, const QString& text);

// Members with a card (a valid one unless validCardsOnly is false) whose
// stored birthday lies in one of the ranges (dates of the birthday year),
// range by range. A member with two such cards is listed twice.
std::vector<BirthdayRow> LoadBirthdays(db::Connection& c, const std::vector<std::pair<QDate, QDate>>& ranges,
                                       bool validCardsOnly = true);

// Garments of open orders not yet hung: first those overdue at now, then those
// due within the next hours.
std::vector<DueRow> LoadDueGarments(db::Connection& c, const QDateTime& now, int hours);
