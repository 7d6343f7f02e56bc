#pragma once
// The tag-number dialog "衣物编号输入": a garment's tag number typed (or
// scanned) by hand. Whether the number may be used is the opener's check.

#include <QDialog>

class QLineEdit;
class QPushButton;

class TfrmClothesNoInput : public QDialog {
    Q_OBJECT
public:
    explicit TfrmClothesNoInput(QWidget* owner = nullptr);

    // Out: the typed number, when the dialog closed with OK.
    QLineEdit* edtClothesNo = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

public slots:
    // An empty box is refused with "请输入衣服编号"; otherwise closes with OK.
    void btnOKClick();

protected:
    void showEvent(QShowEvent* e) override;
};
