#pragma once
// The pickers that show one code list as pictures (colours, brands): a click
// on an entry, or its number typed into the number box and Enter, chooses it
// and closes the picker. Closing it any other way chooses nothing.

#include "counter/sales/uSal_Picker.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

class TfrmSal_IconSelect : public TfrmSal_Picker {
    Q_OBJECT
public:
    // The result (sResult): the chosen entry's name.

    QLabel* lblNo = nullptr;
    QLineEdit* edtNo = nullptr;
    QListWidget* lvItems = nullptr;

    counter::TtBas_Dataset& Items() { return *List(); }

public slots:
    void lvItemsClick(QListWidgetItem* item);
    void edtNoKeyEnter();

protected:
    // Loads the list and its pictures from the data module's connection.
    TfrmSal_IconSelect(const TPickerKind& kind, QWidget* owner);

private:
    void LoadItems();
    void Choose(int index);
};
