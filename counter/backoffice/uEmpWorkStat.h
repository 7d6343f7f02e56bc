#pragma once
// "洗衣工业绩": per washer, the garments entered at each step in a period,
// their total, and the entries marked to be washed again or as damaged.

#include "counter/core/uBase.h"

#include <QDate>
#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QDateEdit;
class QPushButton;
class QTableWidget;
namespace db {
class Connection;
}

struct TWasherStatRow {
    QString sEmployeeNo;
    QString sEmployeeName;
    bool normal = false;    // has normal work: the step cells and the total apply
    std::vector<int> steps; // per step column
    int total = 0;          // every normal entry, steps without a column too
    std::optional<int> rewash, damaged;
};

// Counts the entries from the start day to the end day, both whole days
// (washer empty: every washer). Washers with normal work come first by
// number, then washers with only re-wash or damaged entries. A failing query
// throws db::Error.
std::vector<TWasherStatRow> CountWasherWork(db::Connection& c, const std::vector<int>& stepColumns, const QDate& start,
                                            const QDate& end, const QString& washer,
                                            const std::function<QString(const QString&)>& nameOf);

class TfrmEmpWorkStat : public TfrmBase {
    Q_OBJECT
public:
    TfrmEmpWorkStat(QWidget* owner, int functionId, const QString& titleText);

    QDateEdit* dtpStart = nullptr;
    QDateEdit* dtpEnd = nullptr;
    QComboBox* lkcbEmployee = nullptr;
    QPushButton* sbQuery = nullptr;
    QTableWidget* grdStat = nullptr;
    QPushButton* BitBtn15 = nullptr; // "导出"
    QPushButton* btnClose = nullptr;

    std::vector<int> StepColumns; // the step of each step column
    std::vector<TWasherStatRow> Result;
    bool ResultOpen = false;

    void BuildColumns();
    void sbQueryClick();
    void BitBtn15Click();
};
