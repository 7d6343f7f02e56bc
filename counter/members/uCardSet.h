#pragma once
// Which member card readers this POS of this shop uses and how they are
// connected (number entry, the contact reader, the Mifare reader), kept as
// the three tCardUse rows of the shop and POS and, for the Mifare reader, in
// cardset.ini; with a test of each reader.

#include "counter/core/uBase.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace counter {

class TfrmCardSet : public TfrmBase {
    Q_OBJECT
public:
    TfrmCardSet(QWidget* owner, int functionId, const QString& titleText);

    QComboBox *cbICCom, *ICType, *cbICRate, *cbM1Port, *cbCardMach;
    QCheckBox *chkIC, *chkCard, *chkM1, *chkUsb, *chkCardPsw;
    QPushButton *SpeedButton1, *sb1, *btnSave, *btnCancel;

public slots:
    void FormShow();
    void btnSaveClick();
    void SpeedButton1Click();
    void sb1Click();
    void chkUsbClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void TestUsbrfReader();
    bool shown_ = false;
};

} // namespace counter
