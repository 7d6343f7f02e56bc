#pragma once
// The code lists: brands, units of measure, colours, flaws, after-wash
// effects, points of attention, adjuncts and customer requests, one list at
// a time, each entry numbered within its list.

#include "counter/core/uBaseInfoBase.h"

#include <QSize>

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
    QLabel* lblIconSize = nullptr; // "60*30" or "32*32"
    QLabel* imgIcon = nullptr;
    QWidget* pnlIcon = nullptr;
    // The icon size of the current list; empty when its entries have none.
    QSize IconSize() const;
    // Takes a picture file as the icon of the entry being edited.
    void LoadIconFile(const QString& fileName);

protected:
    void acNewExecute() override;
    void acSaveExecute() override;
    void QBaseInfoAfterInsert() override;
    void dsBaseInfoStateChange() override;
    void showEvent(QShowEvent* e) override;

private:
    QString list_;
    QFormLayout* panel_ = nullptr;
    QLabel* lblType_ = nullptr;
};
