#pragma once
// "衣物查询": the garments of every order, found by one of five dates, the
// order's state, customer and garment attributes; exportable.

#include "counter/backoffice/uReportGrid.h"
#include "counter/core/uBase.h"

#include <QDate>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace db {
class Dialect;
}

// What the search boxes hold. An unset date (invalid) is an unticked picker;
// an empty text adds no condition.
struct TClothesSearch {
    // The items of the date kind box, in order.
    enum DateKind { ByReceived, BySent, ByHung, ByTaken, ByClosed };
    int dateKind = ByReceived;
    QDate start, end;
    // The items of the state box, in order.
    enum State { AnyState, OpenOrder, ClosedOrder, VoidOrder, LostOrder, RefundedOrder };
    int state = AnyState;
    QString cstName, tel, cardNo, idCard;
    QString stkNo, clothesNo, serviceNo, typeNo;
    QString adjunct, plusService; // searched as contained texts
};

// The conditions after " where 1=1 ", every value bound. The end date
// counts whole.
db::Where ClothesSearchWhere(const TClothesSearch& s, const db::Dialect& d);
const TReportColumns& ClothesQueryColumns();
// The garments found, a page at a time, in order and garment number order.
TReportQuery ClothesQueryPages(const TClothesSearch& s, const db::Dialect& d);

class TfrmSal_ClothesQuery : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmSal_ClothesQuery(QWidget* owner = nullptr, int functionId = 0, const QString& titleText = QString());

    QComboBox* cbType = nullptr; // the date kind
    QCheckBox* chkStart = nullptr;
    QDateEdit* dtpStart = nullptr;
    QCheckBox* chkEnd = nullptr;
    QDateEdit* dtpEnd = nullptr;
    QComboBox* cbSts = nullptr;
    QLineEdit* edtCstName = nullptr;
    QLineEdit* edtTel = nullptr;
    QLineEdit* edtCardNo = nullptr;
    QComboBox* cbStore = nullptr;       // value: sStkNo
    QComboBox* cbClothes = nullptr;     // value: sClothesNo
    QComboBox* cbService = nullptr;     // value: sServiceNo
    QComboBox* cbAdjunct = nullptr;     // its text is searched
    QComboBox* cbPlus = nullptr;        // its text is searched
    QComboBox* cbClothesType = nullptr; // value: sTypeNo
    QLineEdit* edtIDCard = nullptr;
    QPushButton* btnQuery = nullptr;
    QPushButton* btnExport = nullptr;
    TReportGrid* grid = nullptr;

    TClothesSearch Search() const;

public slots:
    void sbQueryClick();
    void BitBtn15Click(); // 导出
};
