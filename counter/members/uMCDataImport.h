#pragma once
// The handheld import window: reads a terminal's memory card in the contact
// reader, shows its totals and records, lets the operator add, change or
// remove rows and imports them into the card journal (TMCImport).

#include "counter/core/uBase.h"

#include <memory>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace counter {

class TMCImport;
class TtSys_Employee;

class TfrmMCDataImport : public TfrmBase {
    Q_OBJECT
public:
    TfrmMCDataImport(QWidget* owner, int functionId, const QString& titleText);
    ~TfrmMCDataImport() override;

    QComboBox* cbbOperator;
    QTreeWidget* lvData;
    QLabel* lbCount;
    QLabel* lbCardConsume;
    QLabel* lbCardIncome;
    QLabel* lbCashConsume;
    QProgressBar* pbRead;
    QPushButton* btnRead;
    QPushButton* btnImport;
    QPushButton* btnClear;
    QPushButton* btnAdd;
    QPushButton* btnModify;
    QPushButton* btnDelete;
    QPushButton* btnClose;

    TMCImport& Import() { return *import_; }

public slots:
    void btnReadClick();
    void btnImportClick();
    void btnClearClick();
    void btnAddClick();
    void btnModifyClick();
    void btnDeleteClick();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // Rows added, changed or removed by hand are the clerk's work; rows only
    // read are still on the memory card.
    bool MayDropWork() override;

private:
    void addLine(int row, const QString& seq, const QString& kindText, const QString& collected, bool plainAmount);
    void fillLine(int row, const QString& seq, const QString& kindText, const QString& collected, bool plainAmount);
    void showTotals();
    QString chosenOperatorId() const;

    std::unique_ptr<TMCImport> import_;
    std::unique_ptr<TtSys_Employee> employees_;
    bool filled_ = false;
    bool editedByHand_ = false;
};

} // namespace counter
