#pragma once
// The row dialog of the handheld import: adds a row to the import set or
// changes one of its rows.

#include "counter/tables/uSystCst_CardExchange.h"

#include <QDialog>
#include <vector>

class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QRadioButton;

namespace counter {

struct TMCOperator {
    QString sEmployeeID;
    QString sEmployeeName;
};

class TfrmMCModify : public QDialog {
    Q_OBJECT
public:
    // row: the row to change, or a fresh row to fill (add mode). The row is
    // written only when the dialog is confirmed.
    TfrmMCModify(QWidget* owner, bool addMode, TtCst_CardExchangeRec& row, std::vector<TMCOperator> operators,
                 const QString& currentOperatorName, const QString& shopNo, int posNo, const QDateTime& now);

    QLineEdit* edtNo;
    QComboBox* cbbPayKind;
    QLineEdit* edtCardNo;
    QDateTimeEdit* dtpOptTime;
    QLineEdit* edtPayMoney;
    QComboBox* cbbOperator;
    QLineEdit* edtCollectionTime;
    QRadioButton* rb1;
    QRadioButton* rb2;

public slots:
    void btnOkClick();

private:
    bool addMode_;
    TtCst_CardExchangeRec& row_;
    std::vector<TMCOperator> operators_;
    QString shopNo_;
    int posNo_;
};

} // namespace counter
