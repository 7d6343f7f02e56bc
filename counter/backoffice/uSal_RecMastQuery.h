#pragma once
// The document query: orders found by receipt date, state, customer, close
// date, address, order number or card number, with the garment lines and
// the photo thumbnails of the current order.

#include "counter/backoffice/uReportGrid.h"
#include "counter/core/uBase.h"

#include <QDate>
#include <QImage>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace db {
class Connection;
class Dialect;
} // namespace db

// What the search boxes hold; an unset date (invalid) is an unticked picker.
struct TDocSearch {
    QDate recvStart, recvEnd;
    int type = 0; // "(全部单据)", "未结单", "已结单", "撤单", "退赔", "挂失"
    QString docNo, cstName, tel, cardNo, address;
    QDate closeStart, closeEnd;
};

// The where-text with its bound values. A ticked close date replaces the
// receipt dates, type, name and telephone; an order number replaces
// everything before it; a card number always applies. The receipt dates take
// the whole end day, the close dates end before the end day.
db::Where DocSearchWhere(const TDocSearch& s, const db::Dialect& d);

const TReportColumns& OrderListColumns();
const TReportColumns& GarmentLineColumns();
// The orders found, a page at a time in order number order.
TReportQuery OrderPages(const TDocSearch& s, const db::Dialect& d);
TReportRows QueryOrders(db::Connection& c, const TDocSearch& s);
TReportRows QueryGarmentLines(db::Connection& c, const QString& docNo);

// A photo drawn 100 pixels high, in proportion and centred on a 100 x 100
// picture; a null image when the bytes are no readable picture.
QImage PhotoThumbnail(const QByteArray& photo);

struct TPhotoThumb {
    QString sSeqNo;
    QByteArray photo;
    QImage thumb;
};
// The thumbnails of an order's photos; a photo that cannot be read or is
// empty is passed over and the others still come.
std::vector<TPhotoThumb> LoadPhotoThumbnails(db::Connection& c, const QString& docNo);

class TfrmShowPhoto : public TfrmBase {
    Q_OBJECT
public:
    TfrmShowPhoto(const QImage& photo, QWidget* owner = nullptr);

protected:
    void mousePressEvent(class QMouseEvent*) override;
};

class TfrmSal_RecMastQuery : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmSal_RecMastQuery(QWidget* owner = nullptr, int functionId = 0, const QString& titleText = QString());

    QCheckBox* chkStart1 = nullptr;
    QDateEdit* dtpStart1 = nullptr;
    QCheckBox* chkEnd1 = nullptr;
    QDateEdit* dtpEnd1 = nullptr;
    QComboBox* cbType = nullptr;
    QLineEdit* edtDocNo = nullptr;
    QCheckBox* chkStart2 = nullptr;
    QDateEdit* dtpStart2 = nullptr;
    QCheckBox* chkEnd2 = nullptr;
    QDateEdit* dtpEnd2 = nullptr;
    QLineEdit* edtCstName = nullptr;
    QLineEdit* edtTel = nullptr;
    QLineEdit* edtCardNo = nullptr;
    QLineEdit* edtAddress = nullptr;
    QPushButton* btnQuery = nullptr;
    QPushButton* btnExport = nullptr;
    QPushButton* btnLabels = nullptr;
    QPushButton* btnWriteTag = nullptr; // 写衣物编号
    TReportGrid* orders = nullptr;
    TReportGrid* lines = nullptr;
    QListWidget* lvPhoto = nullptr;
    std::vector<TPhotoThumb> photos;

    TDocSearch Search() const;

public slots:
    void SpeedButton15Click();        // 查询
    void DBGridEh1CellClick(int row); // the order's lines and photos
    void DBGridEh1DblClick();         // pickup on the order
    void bbPrintClick();              // 打印标签
    void Button1Click();              // 写衣物编号
    void BitBtn15Click();             // 导出
    void lvPhotoClick(int index);
};
