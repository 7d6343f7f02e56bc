#pragma once
// The pickers that tick any number of entries of one code list (after-wash
// effects, accessories, customer requests). "确定" returns the ticked names,
// "取消" nothing.

#include "counter/sales/uSal_Picker.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class TfrmSal_CheckSelect : public TfrmSal_Picker {
    Q_OBJECT
public:
    // The result (sResult): every ticked name followed by a blank.

    QLabel* lblNo = nullptr;
    QLineEdit* edtNo = nullptr;
    QListWidget* lvItems = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

public slots:
    // Loads the list, every entry unticked.
    void FormShow() override;
    void lvItemsClick(QListWidgetItem* item);
    // The entry of the typed number is ticked and the box emptied.
    void edtNoKeyEnter();
    void btnOKClick();
    void btnCancelClick();

protected:
    TfrmSal_CheckSelect(const TPickerKind& kind, QWidget* owner);
};
