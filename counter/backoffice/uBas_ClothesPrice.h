#pragma once
// "服务价格": the price lines of garments per service, with the garment tree
// to narrow them to a type or a garment, and the way to the garment type,
// garment and service forms.

#include "counter/core/uTableForm.h"

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TfrmBas_ClothesPrice : public TfrmTableForm {
    Q_OBJECT
public:
    TfrmBas_ClothesPrice(QWidget* owner, int functionId, const QString& titleText);
    static const TTableFormDesc& Description();

    QTreeWidget* tvClothes = nullptr;
    QPushButton* btnClothesType = nullptr; // "衣物类别"
    QPushButton* btnClothes = nullptr;     // "衣物设置"
    QPushButton* btnService = nullptr;     // "服务类别"
    QPushButton* btnExport = nullptr;      // "导出"

    void BuildTypeTree();
    // Shows the lines of a type's garments or of one garment.
    void tvClothesClick(QTreeWidgetItem* node);

protected:
    void QBaseInfoAfterInsert() override;

private:
    void openForm(const char* action);
    QString garment_; // the garment node chosen, empty for a type or none
};
