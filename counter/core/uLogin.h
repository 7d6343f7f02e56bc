#pragma once
// The login window: the counter program's main form. When it shows it opens
// the shop database, lists the operators and loads the settings; its login
// button runs a pending upgrade script, checks the operator's password, loads
// the card devices, fills the login fields, applies the clock check, seeds the
// rights catalogue and hands over to the main window.

#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class QLabel;
class TdmDatabase;
namespace counter {
class TtSys_Employee;
}

class TfrmLogin : public QWidget {
    Q_OBJECT
public:
    explicit TfrmLogin(TdmDatabase& dm, QWidget* parent = nullptr);
    ~TfrmLogin() override;

    QComboBox* cbUser = nullptr;
    QLineEdit* edtPsw = nullptr;
    QPushButton* sbLogin = nullptr;
    QPushButton* sbCancel = nullptr;
    QPushButton* sbServer = nullptr;

    // Shows the main window modally after a successful login. Until the main
    // window exists the login ends with the login fields set.
    std::function<void()> ShowMainWindow;
    // True once an operator has been accepted.
    bool LoggedIn() const { return loggedIn_; }

    // The start-up sequence of the window; also run when it is shown.
    void FormShow();
    bool ConnectShopDatabase();
    bool ConnectCenter();
    // Runs washsql.txt from the program folder; false when its last batch failed.
    bool RunUpgradeScript();
    void SeedRightsCatalogue();

signals:
    // The window has closed: the program ends.
    void Finished();

public slots:
    void sbLoginClick();
    void sbServerClick();
    void sbCancelClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void readDatabaseType(bool askWhenUnset);
    // Throws db::Error.
    void loadOperators();
    // The operators and the settings; one message when they cannot be read.
    bool loadShop();

    TdmDatabase& dm_;
    std::unique_ptr<counter::TtSys_Employee> employees_;
    QPixmap* background_ = nullptr;
    bool shownOnce_ = false;
    // The printer list's read starts at the window's first paint, unless the
    // login, which takes the list, came first.
    bool readAheadDue_ = false;
    bool loggedIn_ = false;
};
