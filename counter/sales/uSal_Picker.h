#pragma once
// What the attribute pickers of the receiving window share: the result they
// hand back, the shop's code list they pick from, and the "自动弹出" box that
// keeps in a poscfg.ini [Pos] key whether the picker opens by itself.

#include <QDialog>
#include <QString>

#include <memory>

class QCheckBox;
class QHBoxLayout;
class TConfig;
namespace counter {
class TtBas_Dataset;
}

class TfrmSal_Picker : public QDialog {
    Q_OBJECT
public:
    ~TfrmSal_Picker() override;

    // The result: the picked text, and 1 when the picker confirmed a pick.
    QString sResult;
    int nOKFlag = 0;

    QCheckBox* chkAuto = nullptr; // "自动弹出": the picker's poscfg.ini [Pos] key

    // Runs each time the picker is shown; a picker that loads once, when it
    // is made, has nothing to do here.
    virtual void FormShow() {}

public slots:
    // The box shows what the file holds: a key that could not be stored
    // leaves it as it was.
    void chkAutoClick(bool checked);

protected:
    struct TPickerKind {
        QString caption;
        QString list; // tBas_Dataset.sType
        int (TConfig::*readKey)() const = nullptr;
        bool (TConfig::*writeKey)(int) = nullptr;
        QString numberLabel = QStringLiteral("请输入编号"); // the number box's label
        bool emptyNumberIsError = false;
    };
    // The code list and the key are those of the data module's connection
    // and program folder; without a data module the picker lists nothing.
    TfrmSal_Picker(const TPickerKind& kind, QWidget* owner);

    // Makes the "自动弹出" box, ticked as the key stands, at the left of the
    // returned row. The picker makes it after its other controls, so that it
    // comes last but for the buttons in the tab order.
    QHBoxLayout* CreateAutoRow();
    // The list row of the entry whose number was typed, or -1 after saying
    // what is wrong with the number (nothing is said for an empty box that
    // is no error).
    int TypedEntryRow(const QString& typed);
    // "取消": hands back nothing.
    void Cancel();

    void showEvent(QShowEvent* e) override;

    const TPickerKind& Kind() const { return kind_; }
    // The code list's rows; nullptr without a data module.
    counter::TtBas_Dataset* List() const { return items_.get(); }

private:
    TPickerKind kind_;
    std::unique_ptr<counter::TtBas_Dataset> items_;
    std::unique_ptr<TConfig> config_;
};
