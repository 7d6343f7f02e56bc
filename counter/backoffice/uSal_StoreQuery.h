#pragma once
// "衣物存放查询": the storage places and their hooks as a tree (a hook that
// holds garments in red) and the garments hanging in the shop, found by
// place, hook, order, tag, garment or service.

#include "counter/backoffice/uReportGrid.h"
#include "counter/core/uBase.h"

#include <memory>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
namespace counter {
class TtBas_Store;
class TtBas_HangPoint;
} // namespace counter

// The filter of the hanging garments; an empty text or no hook adds nothing.
struct TStoreFilter {
    QString docNo, seqNo, clothesNo, serviceNo;
    QString stkNo;
    std::optional<int> hookNo;
};

// Garments not taken, of open orders, hung, and the filter's conditions.
db::Where StoreGarmentWhere(const TStoreFilter& f);
const TReportColumns& HangingGarmentColumns();
// The garments hanging, a page at a time by place, hook, order and number.
TReportQuery HangingGarmentPages(const TStoreFilter& f);
TReportRows QueryHangingGarments(db::Connection& c, const TStoreFilter& f);

class TfrmSal_StoreQuery : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmSal_StoreQuery(QWidget* owner = nullptr, int functionId = 0, const QString& titleText = QString());
    ~TfrmSal_StoreQuery() override;

    QTreeWidget* tvStk = nullptr;
    QLineEdit* edtDocNo = nullptr;
    QLineEdit* edtSeqNo = nullptr;
    QComboBox* cbClothes = nullptr; // value: sClothesNo
    QComboBox* cbService = nullptr; // value: sServiceNo
    QPushButton* btnQuery = nullptr;
    QPushButton* btnClose = nullptr;
    TReportGrid* grid = nullptr;

    // What the search boxes hold.
    TStoreFilter Search() const;

public slots:
    void sbQueryClick();
    void tvStkClick(QTreeWidgetItem* item);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void loadGarments(const TStoreFilter& f);

    std::unique_ptr<counter::TtBas_Store> stores_;
    std::unique_ptr<counter::TtBas_HangPoint> hooks_;
    bool shown_ = false;
};
