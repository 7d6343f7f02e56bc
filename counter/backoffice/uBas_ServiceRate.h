#pragma once
// Named discounts: a rate per service under each name, and the user groups
// whose operators may grant the discount.

#include "counter/core/uBaseInfoBase.h"

class QComboBox;
class QLineEdit;
class QListWidget;

class TfrmBas_ServiceRate : public TfrmBaseInfoBase {
    Q_OBJECT
public:
    TfrmBas_ServiceRate(QWidget* owner, int functionId, const QString& titleText);

    // Makes a discount name current: its services and its groups.
    void SelectName(const QString& name);
    void LoadRoles(const QString& name);
    bool SaveRoles();

    QListWidget* lstNames = nullptr;
    QLineEdit* edtName = nullptr;
    QComboBox* cbService = nullptr;
    QLineEdit* edtRate = nullptr;
    QListWidget* lstRoles = nullptr;

protected:
    bool QBaseInfoValidate(const QString& field, const QVariant& value) override;
    bool QBaseInfoBeforePost() override;
    void QBaseInfoAfterInsert() override;
    void acSaveExecute() override;

private:
    void loadNames(const QString& select);
    QString name_;
};
