#pragma once
// The centre connection settings: the mode (through the centre's application
// server, or directly on the centre database), their keys in poscfg.ini, a
// test of each mode on a connection of its own, and a save that
// reconnects the data module.

#include "counter/core/uCentreLoginDialog.h"

#include <memory>

class QGroupBox;
class QLineEdit;
class QRadioButton;
class TConfig;
class TdmDatabase;

class TfrmServerTest : public TCentreLoginDialog {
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

public slots:
    void BitBtn1Click() override;
    void BitBtn2Click() override;

private:
    void showMode(bool direct);
    QString savedPassword() const override;
    bool readPort(const QLineEdit* box, int& port) const;

    TdmDatabase& dm_;
    std::unique_ptr<TConfig> config_;
};
