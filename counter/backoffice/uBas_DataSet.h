#pragma once
// The code lists: brands, units of measure, colours, flaws, after-wash
// effects, points of attention, adjuncts and customer requests, one list at
// a time, each entry numbered within its list.

#include "counter/core/uBaseInfoBase.h"

class QComboBox;
class QFormLayout;
class QLineEdit;
class QLabel;
class QListWidget;

class TfrmBas_DataSet : public TfrmBaseInfoBase {
    Q_OBJECT
public:
    TfrmBas_DataSet(QWidget* owner, int functionId, const QString& titleText);

    static const QStringList& ListNames();
    // Makes a list current and shows its rows.
    void SelectList(const QString& name);
    const QString& CurrentList() const { return list_; }

    bool IsUnique(const QString& paramName, const QVariant& value) override;

    QListWidget* lvType = nullptr;
    QLineEdit* edtID = nullptr;
    QLineEdit* edtName = nullptr;
    QComboBox* cbUnitKind = nullptr;

protected:
    void acNewExecute() override;
    void acSaveExecute() override;
    void QBaseInfoAfterInsert() override;
    void showEvent(QShowEvent* e) override;

private:
    QString list_;
    QFormLayout* panel_ = nullptr;
    QLabel* lblType_ = nullptr;
};
