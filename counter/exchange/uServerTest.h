#pragma once
// The centre connection settings: the mode (through the centre's application
// server, or directly on the centre database), their keys in poscfg.ini, a
// test of each mode on the dialog's own connections, and a save that
// reconnects the data module. Passwords are never shown or prefilled; an
// empty password box means "the saved one".

#include <QDialog>

#include <memory>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TConfig;
class TdmDatabase;
namespace db {
class Connection;
}

class TfrmServerTest : public QDialog {
    Q_OBJECT
public:
    explicit TfrmServerTest(TdmDatabase& dm, QWidget* parent = nullptr);
    ~TfrmServerTest() override;

    QRadioButton* rb1 = nullptr; // "三层结构": the application server, ConnectType 0
    QRadioButton* rb2 = nullptr; // "直连": the centre database, ConnectType 1
    QGroupBox* grpDatabase = nullptr;
    QGroupBox* grpServer = nullptr;
    QLineEdit* edtServer = nullptr;
    QLineEdit* edtUser = nullptr;
    QLineEdit* edtPsw = nullptr;
    QLineEdit* edtDatabase = nullptr;
    QLineEdit* edtSQLPort = nullptr;
    QLineEdit* edtHost = nullptr;
    QLineEdit* edtPort = nullptr;
    QLineEdit* edtPos = nullptr;
    QPushButton* BitBtn1 = nullptr; // "测试连接"
    QPushButton* BitBtn2 = nullptr; // "保存设置"
    QPushButton* BitBtn3 = nullptr; // "关闭"

public slots:
    void BitBtn1Click();
    void BitBtn2Click();

private:
    void showMode(bool direct);
    QString typedOrSavedPassword() const;
    bool readPort(const QLineEdit* box, int& port) const;

    TdmDatabase& dm_;
    std::unique_ptr<TConfig> config_;
    std::unique_ptr<db::Connection> adoCnn_;            // the direct test's own connection
    std::unique_ptr<db::Connection> SocketConnection1_; // the server test's own connection
};
