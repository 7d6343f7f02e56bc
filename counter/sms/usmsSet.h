/*
 * Declares a settings form that exposes its widgets as public pointers, each null until something
 * assigns it, and offers two slots that signals can be connected to.
 */
#pragma once
// "短信设置": the SMS channel, server, account, password, company signature
// and the four notice switches.

#include "counter/core/uBase.h"

// Forward declarations are enough while the class holds only pointers; code that calls into these
// widgets needs their Qt headers.
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QPushButton;

class TfrmSmsSet : public TfrmBase {
    Q_OBJECT
public:
    TfrmSmsSet(QWidget* owner, int functionId, const QString& caption);

    QRadioButton *rbSms1 = nullptr, *rbSms2 = nullptr, *rbSms3 = nullptr;
    QLabel *lblHost = nullptr, *lblSrvID = nullptr;
    QLineEdit *edtHost = nullptr, *edtSrvID = nullptr, *edtUser = nullptr, *edtPsw = nullptr, *edtLast = nullptr,
              *edtFirst = nullptr;
    QCheckBox *chkCostShow = nullptr, *chkCostSend = nullptr, *chkInputShow = nullptr, *chkInputSend = nullptr;
    QPushButton *btnOk = nullptr, *btnCancel = nullptr;

public slots:
    void ChannelClick();
    void btnOkClick();
};
