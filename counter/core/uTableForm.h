#pragma once
// A base-data form that is only a table editor: one description gives its
// table, query, grid, boxes in the order they stand, required columns, key check and
// the defaults of a new row, and TfrmTableForm builds the form from it on
// the base maintenance form.

#include "counter/core/uBaseInfoBase.h"
#include "counter/tables/TableSchema.h"

#include <QVariant>
#include <functional>
#include <utility>
#include <vector>

struct TTableFormBox {
    enum Kind { Edit, Check, Lookup, Memo };
    QString caption;
    QString field;
    Kind kind = Edit;
    // Lookup: the rows offered, and the column shown and the column stored.
    QString lookupSql;
    QString lookupText;
    QString lookupValue;
    std::vector<std::pair<QString, QVariant>> items; // a fixed list in place of lookupSql

    // A box for a field; the caption is UTF-8.
    static TTableFormBox Of(const char* caption, const char* field, Kind kind = Edit);
    // A drop-down of the rows of sql, showing one column and storing another.
    static TTableFormBox LookupOf(const char* caption, const char* field, const char* sql, const char* text,
                                  const char* value);
};

struct TTableFormDesc {
    QString objectName;
    tables::TableSchema table; // the table class's description: the columns written
    QString sql;               // the main query
    std::vector<TGridColumn> grid;
    std::vector<TTableFormBox> boxes;                  // in the order they stand, which Enter follows
    std::vector<std::pair<QString, QString>> required; // field, message, in order of checking
    QString keyField, keySql, duplicateMessage;        // the key check (empty: none)
    std::vector<std::pair<QString, QVariant>> newRow;  // defaults of a new row
    bool showFind = false;
    // Values of a new row that are read from the database (next numbers).
    std::function<void(TInfoDataSet&)> newRowFrom = nullptr;
};

class QFormLayout;
class QWidget;

class TfrmTableForm : public TfrmBaseInfoBase {
    Q_OBJECT
public:
    TfrmTableForm(QWidget* owner, int functionId, const QString& titleText, const TTableFormDesc& desc);

    // The box of a field, or nullptr.
    QWidget* Box(const QString& field) const;
    // Reads the rows of a lookup box again (after its table was edited).
    void ReloadLookup(const QString& field);

protected:
    void QBaseInfoAfterInsert() override;
    void acSaveExecute() override;
    void showEvent(QShowEvent* e) override;
    void focusFirst();
    // Makes the grid wide enough for all its columns and the boxes for
    // theirs (again after a form adds to them).
    void FitGridColumns();
    QFormLayout* Panel() const { return panel_; }
    const std::vector<QWidget*>& Boxes() const { return boxes_; }

private:
    void fillLookup(class QComboBox* box, const TTableFormBox& b);
    QFormLayout* panel_ = nullptr;
    const TTableFormDesc& desc_;
    std::vector<QWidget*> boxes_;
};
