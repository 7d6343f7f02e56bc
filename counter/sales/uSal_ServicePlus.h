#pragma once
// The extras dialog "附加服务": one garment's extra services and their
// quantities, worked on in the garment's own extras object. A double click
// adds a piece; insured washing ("保值洗") asks for the declared value.
// "确定" hands back the total; "取消" takes every extra off again.

#include "platform/types/Currency.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
namespace counter {
class TtBas_ServicePlus;
}

class TfrmSal_ServicePlus : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSal_ServicePlus(QWidget* owner = nullptr);

    // In, before the dialog is shown: the garment's extras (kept by the opener).
    counter::TtBas_ServicePlus* ServicePlus = nullptr;
    // Out: the extras' total, set by "确定"; 0 otherwise.
    Currency cTotal;

    QLineEdit* edtNo = nullptr;      // "请输入编号"
    QTreeWidget* lvPlus = nullptr;   // 编号, 名称, 单价(元), 数量
    QLabel* lblTotal = nullptr;      // the amount after "小计"
    QLineEdit* edtPrice = nullptr;   // "单价": editable with right 5010 only
    QLabel* lblValue = nullptr;      // "保值价值"
    QLineEdit* edtValue = nullptr;   // the declared value, shown for insured washing only
    QPushButton* btnClear = nullptr; // "清零"
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // The background of a row: chosen extras stand out.
    static const QColor ChosenColor;
    static const QColor PlainColor;

public slots:
    void FormShow();
    void lvPlusSelect(int row);
    // One more piece of the extra (insured washing: the declared value).
    void lvPlusDblClick(int row);
    void btnClearClick();
    // A price typed into "单价" becomes the selected extra's price.
    void edtPriceEdited(const QString& text);
    void btnOKClick();
    void btnCancelClick();
    // "取消", Esc and the close box alike take every extra off again.
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void ShowRow(int row);
    void ShowTotal();
    int CurrentRow() const;
};
