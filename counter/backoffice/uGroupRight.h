#pragma once
// The rights of one user group on the functions of the catalogue, edited as
// pending changes and written together: the grid model of the rights form,
// and the form.

#include "counter/core/uBase.h"
#include "counter/tables/uSystGroupRight.h"

#include <QString>
#include <array>
#include <map>
#include <vector>

namespace db {
class Connection;
}
class QAction;
class QTableWidget;
class QTreeWidget;

class TGroupRightModel {
public:
    static constexpr int RightCount = 9; // fRun, fInsert, fEdit, fDelete, fPrint, fConfirm, fCancel, fFinish, fStart
    struct Function {
        int fID = 0;
        QString fName;
        std::array<bool, RightCount> applies{};
    };

    explicit TGroupRightModel(db::Connection& c) : conn_(c) {}

    // The group's stored rights become the pending ones. db::Error on failure.
    void LoadGroup(int groupId);
    // The functions of a module, in the catalogue's order. db::Error on failure.
    void LoadModule(int moduleId);

    // ' ' the right does not apply, '-' not granted, '+' granted.
    QChar Cell(int row, int right) const;
    // Grants or revokes: revoking the run right revokes all, granting any
    // right grants the run right.
    void Toggle(int row, int right);
    void CheckAll();   // every applicable right of the module's functions
    void UncheckAll(); // every right of the group, in every module
    // Writes the pending rights in one transaction; a function left with no
    // right keeps no row. False (changes still pending) on failure.
    bool Save();
    // What the clerk reads after Save() returned false: the failure and its reason.
    QString SaveFailure() const;
    void Cancel() { LoadGroup(group_); }

    std::vector<Function> Functions;
    bool Changed = false;

private:
    static bool& flag(counter::TtGroupRightRec& r, int right);
    counter::TtGroupRightRec& rowOf(int functionId);
    db::Connection& conn_;
    int group_ = 0;
    std::map<int, counter::TtGroupRightRec> rights_; // by function
};

class TfrmGroupRight : public TfrmBase {
    Q_OBJECT
public:
    TfrmGroupRight(QWidget* owner, int functionId, const QString& titleText);
    TGroupRightModel Model;
    QTreeWidget* grdGroups = nullptr;  // "组号", "组名"
    QTreeWidget* grdModules = nullptr; // "子系统"
    QTableWidget* grdRights = nullptr;
    QAction *acFirst = nullptr, *acPrior = nullptr, *acNext = nullptr, *acLast = nullptr;
    QAction *acAllCheck = nullptr, *acAllUnCheck = nullptr, *acSave = nullptr, *acCancel = nullptr, *acExit = nullptr;

    void ShowRights();

protected:
    void reject() override; // asks about pending changes
    bool MayDropWork() override { return true; } // reject() asks its own question

private:
    bool askSave();
    void selectGroup();
    void selectModule();
    void moveToGroup(int row);
    std::vector<int> groups_, modules_;
    bool canRun_ = false;
};
