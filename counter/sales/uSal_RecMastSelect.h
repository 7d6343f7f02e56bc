#pragma once
// "交易单据": finds an open order for the pickup counter when the customer
// has no ticket, by the day it was received, the customer's telephone, name
// or plate text, or a kind of garment in it, and hands back its number.

#include <QDate>
#include <QDialog>
#include <memory>

#include "platform/db/Connection.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class TdmDatabase;
namespace counter {
class TtSal_RecMast;
}

// The search's fields; an empty text or an unticked day adds nothing.
struct TRecMastFilter {
    bool useStart = false, useEnd = false;
    QDate start, end; // the end day counts in full
    QString tel, name, idCard, clothesNo;
};
// The condition of the search: open orders only, every value bound.
db::Where RecMastSelectWhere(const TRecMastFilter& f);
// The state text of an order's nIsClose.
QString OrderStateText(int isClose);

class TfrmSal_RecMastSelect : public QDialog {
    Q_OBJECT
public:
    TfrmSal_RecMastSelect(QWidget* owner, TdmDatabase& dm);
    ~TfrmSal_RecMastSelect() override;

    QCheckBox* chkStart = nullptr;
    QCheckBox* chkEnd = nullptr;
    QDateEdit* dtpStart = nullptr;
    QDateEdit* dtpEnd = nullptr;
    QLineEdit* edtTel = nullptr;
    QComboBox* wwDBLookupCombo1 = nullptr; // "衣物": value is the garment's sClothesNo
    QLineEdit* edtName = nullptr;
    QLineEdit* edtIDCard = nullptr; // "车牌号"
    QPushButton* bbNext = nullptr;  // "查询"
    QTreeWidget* lvMast = nullptr;
    QPushButton* btnOK = nullptr;    // "确定"
    QPushButton* btnClose = nullptr; // "取消"

    // The order number chosen; empty unless the clerk confirmed a row.
    QString SelectedDocNo;

    TRecMastFilter Filter() const;

public slots:
    void bbNextClick();
    void btnOKClick();
    void btnCloseClick();

private:
    TdmDatabase& dm_;
    std::unique_ptr<counter::TtSal_RecMast> mast_;
};
