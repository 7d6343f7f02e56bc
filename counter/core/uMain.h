#pragma once
// The main window: every feature through its action, the member lookup, the
// birthday list and the due-date reminders, the status bar with its clock.

#include <QDialog>
#include <QHash>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStandardItemModel;
class QStatusBar;
class QTableView;
class QTabWidget;
class QTimer;
class TBirthdayFill;
class TdmDatabase;

// Set by a successful restore; the main window then closes without a backup.
extern bool RestoreDone;

class TfrmMain : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMain(TdmDatabase& dm, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The action of a name ("acRecClothes"), or nullptr.
    QAction* Action(const QString& name) const;
    // Fires an action as its button or menu item would.
    void Trigger(const QString& name);

    QLineEdit* edtCardNo = nullptr;
    QHash<QString, QLabel*> memberLabels; // by caption: "卡号：", "姓名：", ...
    QRadioButton* rbToday = nullptr;
    QRadioButton* rbSoon = nullptr;
    QLineEdit* edtDay = nullptr;
    QStandardItemModel* birthdays = nullptr;
    // Shows the birthday list's first rows at once and the rest a page at a
    // time while the window stays responsive.
    TBirthdayFill* BirthdayFill = nullptr;
    QComboBox* cbWarning = nullptr;
    QStandardItemModel* dueList = nullptr;
    QTabWidget* tabs = nullptr;
    QLabel* panel1 = nullptr;
    QLabel* panel2 = nullptr;
    QLabel* panel3 = nullptr;

    void FormShow();
    void ShowMember(const QString& cardNo);
    // Reads again what the member panel and the lists show, after rows were
    // deleted beneath them: a member gone leaves the panel empty.
    void ShowAgain();

public slots:
    void btnMemberQueryClick();
    void btnBirthdayQueryClick();
    void btnBirthdaySmsClick();
    void btnDueQueryClick();
    void acAboutExecute();
    void acOpenMoneyBoxExecute();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void done(int result) override;

private:
    void backToLookup();
    // The member shown, read again; cleared when the card is gone.
    void showMemberAgain();
    QAction* makeAction(const QString& name, const QString& caption);
    void buildActions();
    QWidget* buildMemberTab();
    QWidget* buildBirthdayTab();
    QWidget* buildDueTab();
    void updateClock();
    bool confirmClose();

    TdmDatabase& dm_;
    QHash<QString, QAction*> actions_;
    QTimer* clock_ = nullptr;
    bool birthdaysListed_ = false; // the birthday list was filled on the first show
};
