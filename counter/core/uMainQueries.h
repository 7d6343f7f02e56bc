#pragma once
// The main window's lists as they come from the shop database.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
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
// range by range, within a range by birthday and card number. A member with
// two such cards is listed twice.
std::vector<BirthdayRow> LoadBirthdays(db::Connection& c, const std::vector<std::pair<QDate, QDate>>& ranges,
                                       bool validCardsOnly = true);

// The same list read a few rows at a time, so a window can show the first
// screen at once and the rest while it stays responsive. Each page goes on
// after the last (birthday, card number) read, so a page costs the same
// wherever it lies in the list.
class TBirthdayPages {
public:
    TBirthdayPages(db::Connection& c, std::vector<std::pair<QDate, QDate>> ranges, bool validCardsOnly = true);
    // Up to n further rows (n > 0); fewer only at the end of the list.
    std::vector<BirthdayRow> next(int n);
    bool done() const { return range_ >= ranges_.size(); }

private:
    db::Connection& c_;
    std::vector<std::pair<QDate, QDate>> ranges_;
    bool validCardsOnly_;
    size_t range_ = 0;
    // The last row read in the current range; invalid before its first page.
    QVariant lastDay_;
    QString lastCardNo_;
};

// Garments of open orders not yet hung: first those overdue at now, then those
// due within the next hours.
std::vector<DueRow> LoadDueGarments(db::Connection& c, const QDateTime& now, int hours);
