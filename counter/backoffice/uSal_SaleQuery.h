#pragma once
// "结账查询": the saved shift-closing records of a range of days, of one
// operator and one POS when chosen, each shown as its closing text and
// printable on the receipt printer.

#include "counter/core/uBase.h"

#include <memory>

class QComboBox;
class QDate;
class QDateEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
namespace counter {
class TtSal_Record;
struct TtSal_RecordRec;
} // namespace counter
namespace db {
struct Where;
}

// The records closed from the start day through the end day; an operator
// (empty: every one) and a POS (-1: every one) narrow them.
db::Where ClosingRecordWhere(const QDate& start, const QDate& end, const QString& employeeId, int posNo);
// A record's caption in the list: its close day, operator and POS
// ("2024-05-06001-1").
QString ClosingRecordCaption(const counter::TtSal_RecordRec& r);

class TfrmSal_SaleQuery : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmSal_SaleQuery(QWidget* owner = nullptr, int functionId = 0, const QString& titleText = QString());
    ~TfrmSal_SaleQuery() override;

    QDateEdit* dtpstart = nullptr;
    QDateEdit* dtpEnd = nullptr;
    QComboBox* lcbOperator = nullptr; // value: sEmployeeID; the empty first row is every operator
    QComboBox* lcbPos = nullptr;      // value: nPosNo; the empty first row is every POS
    QPushButton* bbNext = nullptr;
    QPushButton* bbPrint = nullptr;
    QPushButton* btnCancel = nullptr;
    QListWidget* lvClose = nullptr;
    QPlainTextEdit* Memo1 = nullptr;

    std::unique_ptr<counter::TtSal_Record> Records;

public slots:
    void bbNextClick();
    void lvCloseSelectItem(int row);
    void bbPrintClick();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void openLookups();
    bool shown_ = false;
};
