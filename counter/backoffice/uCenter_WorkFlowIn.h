#pragma once
// The washing centre's work-flow entry: a washer chooses himself and a step,
// then enters garments by their tag numbers (typed, scanned or read from an
// RF tag); each accepted garment becomes one work row and moves to that step.
// A garment is entered once per step, and again only after it was marked to
// be washed again.

#include "counter/core/uBase.h"
#include "counter/tables/uSystSal_Clothes.h"

#include <QDateTime>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTimer;

namespace db {
class Connection;
}

struct TWorkFlowListRow {
    QString sSeqNo;
    QString sShopNo;
    QString sClothesName;
    QString sClothesNo;
    QDateTime dtFlowIn;
};

struct TDoneStep {
    QString sEmployeeName;
    QString sFlowName;
    QDateTime dtDate;
};

// What the form does, without widgets.
class TWorkFlowEntry {
public:
    TWorkFlowEntry(db::Connection& c, QString shopNo) : conn_(c), shopNo_(std::move(shopNo)) {}

    // The washer and step chosen; empty id / name: none.
    QString WasherID, WasherName;
    int FlowNo = 0;
    QString FlowName;
    bool Chosen() const { return !WasherName.isEmpty() && !FlowName.isEmpty(); }

    std::vector<TWorkFlowListRow> Garments; // this washer's normal entries at this step
    int IndexOf(const QString& seqNo) const;

    // Reloads the list when both are chosen. A failing query throws db::Error.
    void LoadGarmentList();

    enum class Outcome { Entered, Refused, Failed };
    // Enters a garment. Refused: a check said no (message). Failed: the
    // writes were rolled back (message: "录入失败" and the database's reason).
    // The list gains the garment only after the database took it.
    Outcome Enter(const QString& seqNo, QString& message, counter::TtSal_ClothesRec* garment = nullptr);
    // The steps the garment went through besides the chosen one.
    std::vector<TDoneStep> DoneSteps(const QString& seqNo);
    // Deletes the garment's rows at the chosen step; it then leaves the list.
    // On failure error holds the database's reason.
    bool Delete(const QString& seqNo, QString& error);
    // Status (0, 2 or 3) and remark on every row of the garment; on failure
    // error holds the database's reason.
    bool UpdateStatus(const QString& seqNo, int status, const QString& remark, QString& error);

private:
    db::Connection& conn_;
    QString shopNo_;
};

class TfrmCenter_WorkFlowIn;

// Reads garment tags once a second while the form's automatic-read box is
// ticked. It runs on the user-interface thread (a timer), so the reads,
// database work and messages never meet another thread.
class TReadSeqNo : public QObject {
    Q_OBJECT
public:
    explicit TReadSeqNo(TfrmCenter_WorkFlowIn& form);
    void Execute(); // starts; stops by itself once the box is unticked
    bool Running() const;

private:
    TfrmCenter_WorkFlowIn& form_;
    QTimer* timer_;
};

class TfrmCenter_WorkFlowIn : public TfrmBase {
    Q_OBJECT
public:
    TfrmCenter_WorkFlowIn(QWidget* owner, int functionId, const QString& titleText);
    ~TfrmCenter_WorkFlowIn() override;

    TWorkFlowEntry Entry;
    QString LastTag;

    QComboBox* lkcbEmployee = nullptr;
    QComboBox* lkcbWorkFlow = nullptr;
    QLineEdit* edtClothesNo = nullptr;
    QPushButton* btnNew = nullptr;
    QPushButton* btnDelete = nullptr;
    QTableWidget* grdClothes = nullptr;
    QTableWidget* grdWorkFlow = nullptr;
    QLabel *lblShopNo = nullptr, *lblShopName = nullptr, *lblGrade = nullptr, *lblSpeed = nullptr, *lblColor = nullptr,
           *lblBrand = nullptr, *lblFlaw = nullptr, *lblAdjunct = nullptr, *lblRequest = nullptr, *lblEffect = nullptr;
    QComboBox* cbSts = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* btnInput = nullptr;
    QCheckBox* chkAutoRead = nullptr;
    QPushButton* btnCancel = nullptr;
    TReadSeqNo* Reader = nullptr;

    void LoadGarmentList();
    void btnNewClick();
    void btnDeleteClick();
    void btnInputClick();
    void ShowGarmentOfRow(int row);
    void ReadTagOnce();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    void fillGarments();
    void showDoneSteps(const QString& seqNo);
    void ShowGarment(const counter::TtSal_ClothesRec& g, int status, const QString& remark, bool hasStep);
    void ClearGarment();
    QString currentSeqNo() const;
    void chooseFromBoxes();
};
