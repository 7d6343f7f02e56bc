#pragma once
// What the counter's and the upload program's centre connection dialogs
// share: the login rows of the centre database, the buttons "测试连接",
// "保存设置" and "关闭" under the dialog's own rows, and the password rule.
// Passwords are never shown or prefilled: an empty password box means "the
// saved one".

#include <QDialog>

class QFormLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class TCentreLoginDialog : public QDialog {
    Q_OBJECT
public:
    QPushButton* BitBtn1 = nullptr; // "测试连接"
    QPushButton* BitBtn2 = nullptr; // "保存设置"
    QPushButton* BitBtn3 = nullptr; // "关闭"

public slots:
    // The test of the typed settings; the save.
    virtual void BitBtn1Click() = 0;
    virtual void BitBtn2Click() = 0;

protected:
    explicit TCentreLoginDialog(QWidget* parent);

    // Adds the rows "服务器", "用户名", "密码" (shown as "*") and "数据库名"
    // to form and hands out their boxes.
    void addLoginRows(QFormLayout* form, QLineEdit*& server, QLineEdit*& user, QLineEdit*& password,
                      QLineEdit*& database);
    // Adds the three buttons, right-aligned, as the last row of outer;
    // "关闭" closes the dialog. Made last, they come last in the tab order.
    void addButtons(QVBoxLayout* outer);

    // The saved login in its boxes; the password box is left empty, with
    // "(不变)" in it when a password is saved.
    void showLogin(const QString& dataSource, const QString& user, const QString& savedPassword,
                   const QString& database);
    // The typed password, else the saved one.
    QString password() const;
    // The password kept in the settings file, read when asked.
    virtual QString savedPassword() const = 0;

private:
    QLineEdit* server_ = nullptr;
    QLineEdit* user_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* database_ = nullptr;
};
