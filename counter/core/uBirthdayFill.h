#pragma once
// A window's birthday list: its first screen at once, the rest a page at a
// time from the event loop, so a long list never freezes the window.

#include <QDate>
#include <QObject>

#include <memory>
#include <utility>
#include <vector>

class QStandardItemModel;
class QTableView;
class QTimer;
class QWidget;
class TBirthdayPages;
namespace db {
class Connection;
}

// The read-only view of a reminder list (birthdays, garments due): whole rows
// selected, each cell on one line with its columns as wide as their texts.
QTableView* NewReminderListView(QStandardItemModel* model, QWidget* parent = nullptr);

class TBirthdayFill : public QObject {
public:
    // list: the model with the columns "姓名", "卡号", "卡类型", "电话",
    // "生日", "地址"; owner: the window that shows a database error.
    TBirthdayFill(QStandardItemModel* list, QWidget* owner);
    ~TBirthdayFill() override;

    int FirstPage = 100;
    int Page = 2000;

    // Empties the list and shows the first rows of the search; the rest follow.
    void Start(db::Connection& c, std::vector<std::pair<QDate, QDate>> ranges, bool validCardsOnly);
    // Reads the rest now; false when reading failed (the error was shown).
    bool Finish();
    // Stops the filling; the rows shown stay.
    void Stop();

private:
    bool append(int n);

    QStandardItemModel* list_;
    QWidget* owner_;
    QTimer* timer_;
    std::unique_ptr<TBirthdayPages> pages_;
};
