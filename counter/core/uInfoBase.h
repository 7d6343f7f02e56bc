#pragma once
// The parent of the base-data maintenance forms: a toolbar of actions whose
// enabling follows the operator's rights for the form's function number and
// the state of the rows, a key check, required fields, data-bound controls,
// and one transaction around each post and each delete.
//
// A descendant, in its constructor: sets QBaseInfo's table and query, builds
// its layout with AddGrid, AddPanel and the Bind... helpers, declares its
// checks with AddRequired and SetKeyCheck, and then calls
// FormCreate() (rights, then the rows), after which its own creation steps
// follow. It overrides the QBaseInfo... handlers for anything more, calling
// the base handler first.

#include "counter/core/uBase.h"
#include "counter/core/uInfoDataSet.h"
#include "counter/core/uRights.h"

#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;
class QTableView;
class QToolBar;

// Which actions a maintenance form enables, from its rights and the state of
// its rows ("editing": a row is being inserted or edited).
struct TInfoActionStates {
    bool acNew = false, acModify = false, acDelete = false, acSave = false, acCancel = false;
    bool acFirst = false, acPrior = false, acNext = false, acLast = false;
    bool acFind = false, acFilter = false, acPrint = false;
};
TInfoActionStates InfoActionStates(const TFormRights& rights, bool editing, bool atBeginning, bool atEnd);

// A query with named values, run by IsUnique.
struct TParamQuery {
    QString SQL;
    db::Params Params;
    void SetParam(const QString& name, const QVariant& value);
};

struct TGridColumn {
    QString caption;
    QString field;
    int width = 0; // 0: the grid's default
};

class TfrmInfoBase : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmInfoBase(QWidget* owner = nullptr, int functionId = 0, const QString& titleText = QString());
    ~TfrmInfoBase() override;

    TFormRights Rights; // the operator's role on this form, read by LoadRights

    TInfoDataSet QBaseInfo; // on dmDatabase->adoCnn
    TParamQuery QIsUnique;  // on dmDatabase->adoCnn

    QToolBar* ToolBar = nullptr;
    QAction* acNew = nullptr;
    QAction* acModify = nullptr;
    QAction* acDelete = nullptr;
    QAction* acSave = nullptr;
    QAction* acCancel = nullptr;
    QAction* acFirst = nullptr;
    QAction* acPrior = nullptr;
    QAction* acNext = nullptr;
    QAction* acLast = nullptr;
    QAction* acFind = nullptr;
    QAction* acFilter = nullptr;
    QAction* acPrint = nullptr;
    QAction* acExit = nullptr;

    // Sets the parameter of QIsUnique and runs it: true when no row comes back.
    // A failing query throws db::Error.
    virtual bool IsUnique(const QString& paramName, const QVariant& value);
    // Fills the five can... fields for FunctionID and the operator's role.
    virtual void LoadRights();
    // Asked before the form closes; it closes only on true.
    bool AskSaveChanges();
    // The text shown after "保存失败" or "删除失败!".
    QString GetDbErrorText(const QString& errorText, const QString& nativeCode = {}) const;

    // The toolbar's save: the controls' pending values, then the post. True
    // when no row is being edited afterwards.
    bool Save();

    // The grid made by AddGrid, or nullptr.
    QTableView* Grid() const;

protected:
    // Loads the rights and opens QBaseInfo (a failing query throws db::Error
    // out of the constructor, so the form is not shown).
    void FormCreate();

    // The standard layout: the read-only grid on the left, the panel of
    // labelled boxes on the right. Body holds both.
    QWidget* Body = nullptr;
    QHBoxLayout* BodyLayout = nullptr;
    QTableView* AddGrid(const std::vector<TGridColumn>& columns);
    QFormLayout* AddPanel();

    // Data-bound controls: they show the current row, their edits go into the
    // row being edited (checked by the field's validation), and they are
    // read-only (check boxes and drop-downs disabled) unless a row is being
    // inserted or edited. A drop-down's items carry the stored value as data.
    QLineEdit* BindEdit(QLineEdit* edit, const QString& field);
    QCheckBox* BindCheck(QCheckBox* box, const QString& field);
    QComboBox* BindCombo(QComboBox* box, const QString& field);
    QPlainTextEdit* BindMemo(QPlainTextEdit* memo, const QString& field);
    // Writes every bound control's pending value into the row; false when a
    // value was refused.
    bool FlushControls();

    // Enter in a field the clerk can fill moves to the next such field of
    // the tab order (the order the fields were made in) and in the last one
    // saves; a value the row refuses keeps the focus where it is.
    bool EnterInField(QWidget* field);
    // A column that must not be empty: checked before each post, in the order added.
    void AddRequired(const QString& field, const QString& message);
    // The key check: setting the field runs IsUnique(field, value) over this
    // query; a row coming back shows the message and refuses the value.
    void SetKeyCheck(const QString& field, const QString& uniqueSql, const QString& duplicateMessage);

    // Handlers of QBaseInfo; an override calls the base first.
    // Before post, inside the post's transaction: the required fields. False abandons the save.
    virtual bool QBaseInfoBeforePost();
    // Before delete, inside the delete's transaction. False abandons the delete.
    virtual bool QBaseInfoBeforeDelete();
    // A new row was appended: give it its defaults (QBaseInfo.AssignField).
    virtual void QBaseInfoAfterInsert();
    // A field is being set: the key check. False refuses the value (after a message).
    virtual bool QBaseInfoValidate(const QString& field, const QVariant& value);
    // Another row became current.
    virtual void QBaseInfoAfterScroll();
    // The state or the data changed: the actions, the grid, the bound controls.
    virtual void dsBaseInfoStateChange();

    void showEvent(QShowEvent* e) override;
    void reject() override; // every way of closing asks AskSaveChanges
    bool MayDropWork() override { return true; } // reject() asks its own question

protected slots:
    virtual void acNewExecute();
    virtual void acModifyExecute();
    virtual void acDeleteExecute();
    virtual void acSaveExecute();
    virtual void acCancelExecute();
    virtual void acFindExecute();
    virtual void acPrintExecute();
    virtual void acExitExecute();

private:
    struct Private;
    std::unique_ptr<Private> d;
    bool fieldKeysWatched_ = false;
    void watchFieldKeys();
    void updateActions();
    void showRow();
    void syncGrid();
    // Enter on a row of the grid: the row is edited from its first field.
    void editChosenRow();
};
