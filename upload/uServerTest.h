#pragma once
// The upload program's settings dialog: the centre connection and the period
// of the timed upload, a test of the typed connection, a save that first
// checks the centre opens with the typed values, and whether the program
// starts with the desktop session.

#include "counter/core/uCentreLoginDialog.h"

class QCheckBox;
class QLineEdit;

namespace ostrine {

class TdmDatabase;

class TfrmServerTest : public TCentreLoginDialog {
    Q_OBJECT
public:
    TfrmServerTest(TdmDatabase& dm, QString autostartDir = {}, QWidget* parent = nullptr);

    QLineEdit* edtServer2 = nullptr;
    QLineEdit* edtUser2 = nullptr;
    QLineEdit* edtPsw2 = nullptr;
    QLineEdit* edtDatabase2 = nullptr;
    QLineEdit* edtMinute = nullptr;
    QCheckBox* chkAutostart = nullptr;

public slots:
    void FormShow();
    void BitBtn1Click() override;
    void BitBtn2Click() override;

private:
    // True when the typed values open the centre.
    bool typedConnects(QString& error);
    QString savedPassword() const override;

    TdmDatabase& dm_;
    QString autostartDir_;
};

} // namespace ostrine
