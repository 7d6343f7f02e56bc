#pragma once
// What the main window's tabs compute, apart from the widgets: the birthday
// search ranges, the due-date hours, the status bar and caption texts.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <utility>
#include <vector>

namespace mainwindow {

// Birthdays are stored as dates of the year 2000. The ranges of stored dates
// that a search from today over the given number of days covers (0 days: today
// only). A range that runs past the end of the year goes on in January, so the
// result holds one or two ranges; a day count of a year or more is the whole year.
std::vector<std::pair<QDate, QDate>> BirthdayRanges(const QDate& today, int days);

// Hours of a due-date warning item ("8小时内" is 8); 0 for an unknown text.
int WarningHours(const QString& itemText);
// The warning items, in the order the window offers them.
const std::vector<QString>& WarningItems();

// Texts of the due-date list's type column.
QString OverdueText();
QString DueSoonText();

// Status bar texts and the caption.
QString DeveloperPanelText(const QString& company, const QString& url, const QString& tel);
QString OperatorPanelText(int posNo, const QString& operatorName);
QString ClockPanelText(const QDateTime& now);
QString MainCaption(const QString& softName, const QString& shortName);

} // namespace mainwindow
