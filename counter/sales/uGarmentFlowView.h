#pragma once
// Pieces the sending, hanging and transfer forms share: their frame, their
// garment grids, the "衣物信息" group that shows one garment, the copies
// choice of their lists and a garment as its list prints it.

#include <QGroupBox>
#include <QString>
#include <QStringList>

#include <vector>

#include <functional>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLayout;
class QPushButton;
class QLineEdit;
class QTableWidget;
namespace db {
class Connection;
}
struct TSlipGarment;
namespace counter {
struct TtSal_ClothesRec;
}

// The frame of these forms: the top row, the waiting list above the chosen
// one (each under its caption), and below them "单据" with the copies choice
// and the buttons (never the default button). Returns the middle row, the
// lists in it, for the form's side panel.
QHBoxLayout* LayOutGarmentLists(QWidget* form, QLayout* top, const QString& waitCaption, QTableWidget* wait,
                                const QString& chosenCaption, QTableWidget* chosen, QComboBox* copies,
                                const std::vector<QPushButton*>& buttons);

// A read-only grid of whole rows, one selected at a time, with these columns.
QTableWidget* NewGarmentGrid(const QStringList& columns, QWidget* parent);
// Appends a row of texts; key is kept with the row (RowKey reads it back).
void AppendGarmentRow(QTableWidget& grid, const QStringList& texts, int key);
int RowKey(const QTableWidget& grid, int row);
// Rows of the grid with this key (first one), or -1.
int RowOfKey(const QTableWidget& grid, int key);

// Enter or a double click on the grid acts on its current row (the grid is
// worked by keys as every list); with none current the form shows noRow.
void OnRowChosen(QTableWidget* grid, QWidget* form, const QString& noRow, std::function<void(int row)> act);
// What the clerk types into the field is shown in capitals.
void TypeInCapitals(QLineEdit* edit);
// The tag numbers of an order's garments. A failing query reaches the caller.
QStringList TagsOfOrder(db::Connection& c, const QString& docNo);

// "不打印", "只打一份", "一式二份", "一式三份": the index is the number of copies.
QComboBox* NewCopiesChoice(QWidget* parent);
// Prints a list as many times as the copies choice says, up to the first
// failure, which is shown.
void PrintListCopies(const QComboBox& copies, const std::function<QString()>& print, QWidget* form);
// A failed print in a critical box; nothing when error is empty.
void ShowPrintFailure(const QString& error, QWidget* form);

// The "衣物信息" group: grade, express level, colour, brand, flaws,
// accessories, effects and, when withHook, the hook number.
class TGarmentDetail : public QGroupBox {
public:
    TGarmentDetail(bool withHook, QWidget* parent);
    void Show(const counter::TtSal_ClothesRec& g);
    void Clear();
    QString Text(const QString& caption) const; // the value shown beside a caption

private:
    QStringList captions_;
    std::vector<QLabel*> values_;
};

TSlipGarment SlipGarmentOf(const counter::TtSal_ClothesRec& g, int hookNo);
