#pragma once
// The upload program's settings dialog: the centre connection and the period
// of the timed upload, a test of the typed connection, a save that first
// checks the centre opens with the typed values, and whether the program
// starts with the desktop session. The password is never shown or prefilled:
// an empty box means the saved one.

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace ostrine {

class TdmDatabase;

class TfrmServerTest : public QDialog {
    Q_OBJECT
public:
    TfrmServerTest(TdmDatabase& dm, QString autostartDir = {}, QWidget* parent = nullptr);

    QLineEdit* edtServer2 = nullptr;
    QLineEdit* edtUser2 = nullptr;
    QLineEdit* edtPsw2 = nullptr;
    QLineEdit* edtDatabase2 = nullptr;
    QLineEdit* edtMinute = nullptr;
    QCheckBox* chkAutostart = nullptr;
    QPushButton* BitBtn1 = nullptr; // "测试连接"
    QPushButton* BitBtn2 = nullptr; // "保存设置"
    QPushButton* BitBtn3 = nullptr; // "关闭"

public slots:
    void FormShow();
    void BitBtn1Click();
    void BitBtn2Click();

private:
    // True when the typed values open the centre.
    bool typedConnects(QString& error);
    QString password() const;

    TdmDatabase& dm_;
    QString autostartDir_;
};

} // namespace ostrine
