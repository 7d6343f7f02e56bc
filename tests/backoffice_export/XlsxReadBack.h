#pragma once
// Reads an .xlsx file back for tests: sheet names, cell texts, the font of
// each cell and row, and the print grid-lines setting. The file is a zip of
// XML parts; the parts are taken out with the `unzip` program.

#include <QString>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace readback {

struct Style {
    QString fontName;
    double fontSize = 0;
    bool bold = false;
    bool wrapText = false;
    QString numberFormat; // "0", "0.00", "yyyy-mm-dd hh:mm"; empty: general
};

struct Cell {
    QString text; // a number cell's stored value ("45.5"; a date as its day number)
    Style style;
    bool number = false; // a number (or date) cell, which a spreadsheet sums
};

struct Sheet {
    QString name;
    std::map<std::pair<int, int>, Cell> cells; // (row, column), from 0
    std::map<int, Style> rowStyles;            // rows with a format of their own
    bool printGridLines = false;

    QString text(int row, int column) const;
    int usedRows() const; // one past the last row with a cell
};

struct Book {
    std::vector<Sheet> sheets;
};

bool unzipAvailable();
// The workbook in `path`, or nothing with the reason in `error`.
std::optional<Book> readXlsx(const QString& path, QString* error);

} // namespace readback
