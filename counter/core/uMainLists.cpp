/*
 * Computes the values and texts the main window shows, without touching widgets or the database.
 * BirthdayRanges turns a day count into stored dates, and WarningItems and WarningHours are a
 * pair: one makes the texts, the other reads the hours back.
 */
#include "counter/core/uMainLists.h"

#include <QLocale>

namespace mainwindow {

namespace {
// A leap year, so 29 February exists as a stored birthday and the year has 366 dates.
const int kBirthdayYear = 2000;
}

std::vector<std::pair<QDate, QDate>> BirthdayRanges(const QDate& today, int days)
{
    const QDate first(kBirthdayYear, 1, 1);
    const QDate last(kBirthdayYear, 12, 31);
    const QDate start(kBirthdayYear, today.month(), today.day());
    if (days < 0)
        days = 0;
    // From 366 days on, the whole year is covered. At most 365 get past this line, so the two
    // ranges below cannot overlap.
    if (days >= first.daysTo(last) + 1)
        return {{first, last}};
    const QDate end = start.addDays(days);
    if (end.year() == kBirthdayYear)
        return {{start, end}};
    // The search runs past New Year: January's birthdays are stored in the same year.
    const QDate wrapped = first.addDays(last.daysTo(end) - 1);
    // For 28 December and 7 days, end is 4 January 2001, 4 days after last; first plus 3 days
    // gives 4 January 2000.
    return {{start, last}, {first, wrapped}};
}

const std::vector<QString>& WarningItems()
{
    static const std::vector<QString> items = [] {
        std::vector<QString> v;
        for (int h : {1, 2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 24, 28, 32, 36, 40, 48})
            v.push_back(QStringLiteral("%1小时内").arg(h));
        return v;
    }();
    return items;
}

// The text must equal an item exactly; "12小时内" is cut before "小时" and gives 12.
int WarningHours(const QString& itemText)
{
    for (const QString& item : WarningItems())
        if (item == itemText)
            return item.left(item.indexOf(QStringLiteral("小时"))).toInt();
    return 0;
}

QString OverdueText() { return QStringLiteral("延误"); }
QString DueSoonText() { return QStringLiteral("即将到期"); }

QString DeveloperPanelText(const QString& company, const QString& url, const QString& tel)
{
    QString t;
    if (!company.isEmpty())
        t += QStringLiteral("开发商:") + company;
    if (!url.isEmpty())
        t += QStringLiteral(" 网址:") + url;
    if (!tel.isEmpty())
        t += QStringLiteral(" 联系电话:") + tel;
    return t;
}

QString OperatorPanelText(int posNo, const QString& operatorName)
{
    return QStringLiteral("  收银点：%1  操作员：%2").arg(posNo).arg(operatorName);
}

QString ClockPanelText(const QDateTime& now)
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    return now.toString(QStringLiteral("yyyy'年'MM'月'dd'日' ")) + chinese.dayName(now.date().dayOfWeek()) +
           now.toString(QStringLiteral(" hh:mm "));
}

QString MainCaption(const QString& softName, const QString& shortName)
{
    const QString soft = softName.isEmpty() ? QStringLiteral("Pellowin") : softName;
    return soft + QStringLiteral("4.1.0.6") + QStringLiteral("--") + shortName;
}

} // namespace mainwindow
