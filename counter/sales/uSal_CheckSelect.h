#pragma once
// The pickers that tick any number of entries of one code list (after-wash
// effects, accessories, customer requests). "确定" returns the ticked names,
// "取消" nothing.

#include <QDialog>
#include <QString>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class TConfig;
namespace counter {
class TtBas_Dataset;
}

class TfrmSal_CheckSelect : public QDialog {
    Q_OBJECT
public:
    ~TfrmSal_CheckSelect() override;

    // The result: every ticked name followed by a blank, and 1 after "确定".
    QString sResult;
    int nOKFlag = 0;

    QLabel* lblNo = nullptr;
    QLineEdit* edtNo = nullptr;
    QListWidget* lvItems = nullptr;
    QCheckBox* chkAuto = nullptr; // "自动弹出": the picker's poscfg.ini [Pos] key
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

public slots:
    // Loads the list, every entry unticked.
    void FormShow();
    void lvItemsClick(QListWidgetItem* item);
    // The entry of the typed number is ticked and the box emptied.
    void edtNoKeyEnter();
    void chkAutoClick(bool checked);
    void btnOKClick();
    void btnCancelClick();

protected:
    struct TPickerKind {
        QString caption;
        QString list; // tBas_Dataset.sType
        int (TConfig::*readKey)() const = nullptr;
        bool (TConfig::*writeKey)(int) = nullptr;
    };
    TfrmSal_CheckSelect(const TPickerKind& kind, QWidget* owner);
    void showEvent(QShowEvent* e) override;

private:
    TPickerKind kind_;
    std::unique_ptr<counter::TtBas_Dataset> items_;
    std::unique_ptr<TConfig> config_;
};
