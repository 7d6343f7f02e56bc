#pragma once
// The pickers that show one code list as pictures (colours, brands): a click
// on an entry, or its number typed into the number box and Enter, chooses it
// and closes the picker. Closing it any other way chooses nothing.

#include <QDialog>
#include <QString>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class TConfig;
namespace counter {
class TtBas_Dataset;
}

class TfrmSal_IconSelect : public QDialog {
    Q_OBJECT
public:
    ~TfrmSal_IconSelect() override;

    // The result: the chosen entry's name, and 1 when an entry was chosen.
    QString sResult;
    int nOKFlag = 0;

    QLabel* lblNo = nullptr;
    QLineEdit* edtNo = nullptr;
    QListWidget* lvItems = nullptr;
    QCheckBox* chkAuto = nullptr; // "自动弹出": the picker's poscfg.ini [Pos] key

    counter::TtBas_Dataset& Items() { return *items_; }

public slots:
    void lvItemsClick(QListWidgetItem* item);
    void edtNoKeyEnter();
    void chkAutoClick(bool checked);

protected:
    struct TPickerKind {
        QString caption;
        QString list;        // tBas_Dataset.sType
        QString numberLabel; // the number box's label
        bool emptyNumberIsError = false;
        int (TConfig::*readKey)() const = nullptr;
        bool (TConfig::*writeKey)(int) = nullptr;
    };
    // Loads the list and its pictures from the data module's connection.
    TfrmSal_IconSelect(const TPickerKind& kind, QWidget* owner);

private:
    void LoadItems();
    void Choose(int index);

    TPickerKind kind_;
    std::unique_ptr<counter::TtBas_Dataset> items_;
    std::unique_ptr<TConfig> config_;
};
