#pragma once
// Stock-take ("衣物盘点"): lists the garments the shop should hold, by where
// they should be, and marks each found or missing against a file of scanned
// tag numbers. Writes nothing to the database.

#include "counter/core/uBase.h"
#include "counter/sales/uSal_CheckMastData.h"

#include <QStringList>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QThread;

class TfrmSal_CheckMast : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmSal_CheckMast(QWidget* owner = nullptr, int functionId = 0, const QString& titleText = QString());
    ~TfrmSal_CheckMast() override;

    QComboBox* cbType = nullptr;
    QComboBox* cbStore = nullptr;
    QPushButton* bbNext = nullptr;
    QPushButton* BitBtn4 = nullptr;
    QPushButton* BitBtn13 = nullptr;
    QPushButton* bbPrintCheckResult = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* bbClose = nullptr;
    QTableView* grid = nullptr;
    QLabel* lblTotal = nullptr;

    // The stock-take table.
    const std::vector<counter::TCheckRow>& Rows() const { return rows_; }

    void LoadGarments();
    void BitBtn4Click();
    // Compares with the file in the background; the marks appear when it was read.
    void CompareWithFile(const QString& path);
    // "打印盘点清单": the list as a page report in its preview.
    void PrintCheckList();
    // "打印小票": the stock-take receipt; the printer's reason when it refused.
    QString PrintReceipt();
    bool IsReading() const { return reading_; }

signals:
    void compared();

private:
    void fillStores();
    void showRows();
    void markFrom(const QStringList& tags);

    QStandardItemModel* model_ = nullptr;
    std::vector<counter::TCheckRow> rows_;
    QStringList placeNos_; // the place number of each cbStore entry after the first
    bool reading_ = false;
    QThread* reader_ = nullptr; // reads the scanned file
};
