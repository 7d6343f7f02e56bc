#pragma once
// The parent of nearly every form: it carries the function number it was
// opened for and the title text its opener gave.

#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>
#include <initializer_list>
#include <vector>

class QGridLayout;

class TfrmBase : public QDialog {
    Q_OBJECT
public:
    // Stores the number and the text before the descendant's constructor
    // runs, so a descendant sees both while it builds itself.
    explicit TfrmBase(QWidget* owner = nullptr, int functionId = 0, const QString& titleText = QString());
    ~TfrmBase() override;

    int FunctionID = 0;
    QString TitleText;

    // True when the focused control takes typing: an edit box, a memo, a
    // combo box, a grid's in-place editor or a date picker.
    virtual bool IsTextControlActive() const;

    // Runs action; a database error it raises is shown in the one house
    // style (a box captioned with the application title, the error icon,
    // what, when given, followed by the database's own text) over parent,
    // and false is returned. True when action ran through.
    static bool RunShowingDbError(QWidget* parent, const std::function<void()>& action, const QString& what = {});
    bool RunShowingDbError(const std::function<void()>& action, const QString& what = {})
    {
        return RunShowingDbError(this, action, what);
    }

    // Puts field with its caption before it into pair `column` of a grid
    // that lays its fields out as caption, field, caption, field, ...
    static void PutCaptioned(QGridLayout* grid, int row, int column, const QString& caption, QWidget* field);

    // Gives field the focus as Tab would and selects its text, so what the
    // clerk types next replaces it.
    static void FocusField(QWidget* field);

    // The field a focused widget stands for: the line edit inside a spin
    // box, a date box or an editable combo box stands for its box.
    static QWidget* FieldOf(QWidget* w);
    // A control the clerk fills in now: an edit box or spin box that is not
    // read-only, a combo box, a check box. Grids, buttons and memos keep
    // Enter for themselves.
    static bool IsEditableField(const QWidget* w);
    // A box whose Enter runs something of its form (a look-up, a scan).
    static bool HasEnterAction(const QWidget* w);
    // Tab visits the controls in this order (the order they stand in).
    static void SetTabOrder(std::initializer_list<QWidget*> controls);

protected:
    void showEvent(QShowEvent* e) override;
    // The first time the form is active, the field it opens on shows its
    // text selected, as when Tab reaches it: typing replaces a preset "0.00"
    // instead of being added to it.
    bool event(QEvent* e) override;
    // Enter in a field moves to the next field of the tab order and on a
    // focused button presses it; elsewhere (last field, grid, a box acting
    // on Enter itself) it goes on as before. Esc asks when MayDropWork says no.
    void keyPressEvent(QKeyEvent* e) override;
    // Tab and Shift+Tab pass read-only boxes by: they only show figures.
    bool focusNextPrevChild(bool next) override;
    // The close box asks like Esc; a close() from the form's own code does not.
    void closeEvent(QCloseEvent* e) override;
    // Whether the clerk's Esc or close box may drop what the form holds:
    // asks when a box the clerk typed into still holds text. A form whose
    // reject() asks its own question overrides this to return true.
    virtual bool MayDropWork();
    // What the clerk typed so far is saved: Esc and the close box no longer
    // ask about it (until something is typed again).
    void WorkSaved() { typedInto_.clear(); }

    // Set by a search, report or choice window: its boxes only filter what
    // it shows, so Esc and the close box close it at once.
    bool FiltersOnly = false;

    // The field after `from` in the tab order that can take the focus now,
    // or nullptr when `from` is the form's last.
    QWidget* NextField(QWidget* from) const;

private:
    bool moveToNextField();
    void watchTyping();

    void selectOpeningField();

    bool centred_ = false;
    bool activated_ = false;
    bool watching_ = false;
    std::vector<QPointer<QWidget>> typedInto_;
};
