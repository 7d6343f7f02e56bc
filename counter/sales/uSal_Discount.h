#pragma once
// "打折": the named discounts with their rates per service; a discount the
// operator may not grant needs an approver who may, with the approver's
// password.

#include <QDialog>

#include <map>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class QWidget;
class TdmDatabase;

// The operator's role may grant the named discount.
bool MayGrantDiscount(TdmDatabase& dm, const QString& employeeId, const QString& discountName);

class TfrmSal_Discount : public QDialog {
    Q_OBJECT
public:
    TfrmSal_Discount(QWidget* owner, TdmDatabase& dm);

    QListWidget* lbDiscount = nullptr;
    QTableWidget* grdRates = nullptr; // "服务项目", "折扣%"
    QWidget* pnlApprover = nullptr;
    QComboBox* cbApprover = nullptr; // "批准人"
    QLineEdit* edtPsw = nullptr;     // "密  码"
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    // After acceptance: the discount's name and its rate per service.
    QString DiscountName() const { return name_; }
    const std::map<QString, double>& Rates() const { return rates_; }

public slots:
    void lbDiscountClick();
    void btnOkClick();

private:
    TdmDatabase& dm_;
    QStringList approverIds_;
    QString name_;
    std::map<QString, double> rates_;
    std::map<QString, double> shown_;
};
