#pragma once
// The operators who log in at the counter, with their user group and
// password (a salted hash, see TfrmPasswordTableForm), and the writer of
// operator cards: Mifare cards with the operator's role flags and number.

#include "counter/backoffice/uPasswordForm.h"
#include "counter/core/uBase.h"

#include <QByteArray>

class QCheckBox;

// Blocks 1 and 2 of an operator card: block 1 the marker 16, 7, the three
// role flags and the operator number's first 6 characters (GBK, zero
// filled); block 2 all zeros, since no password goes on a card.
void OperatorCardBlocks(bool admin, bool manager, bool operatorRole, const QString& employeeId, QByteArray& block1,
                        QByteArray& block2);

// "操作员类型": the role flags of an operator card.
class TfrmEmpType : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmEmpType(QWidget* owner = nullptr);
    QCheckBox* chkAdmin = nullptr;
    QCheckBox* chkManager = nullptr;
    QCheckBox* chkOperator = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    int Admin = 0, Manager = 0, Operator = 0; // after "确定"
    void btnOKClick();
};

class TfrmSys_Employee : public TfrmPasswordTableForm {
    Q_OBJECT
public:
    TfrmSys_Employee(QWidget* owner, int functionId, const QString& titleText);
    static const TTableFormDesc& Description();

    QAction* acWriteCard = nullptr; // "写卡"
    void ToolButton2Click();
    // Writes the current operator's card with the role flags on the Mifare
    // reader of this POS; the message says how it went.
    bool WriteOperatorCard(int admin, int manager, int operatorRole);
};
