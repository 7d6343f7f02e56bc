#pragma once
// The garment kinds with their defect-area labels, icon and, saved with the
// garment, its price for every service.

#include "counter/backoffice/uBas_ClothesPrices.h"
#include "counter/core/uBaseInfoBase.h"

#include <QLineEdit>
#include <array>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace db {
class Connection;
}

// The garment tree of the garment and price forms: one root node per garment
// type in table order, under it the type's garments; a garment whose type is
// none of them is left out. Each node carries its kind and number.
namespace clothestree {
constexpr int KindRole = Qt::UserRole, KeyRole = Qt::UserRole + 1;
constexpr int TypeNode = 0, GarmentNode = 1;
// A failing query throws db::Error.
void Fill(QTreeWidget* tree, db::Connection& c);
} // namespace clothestree

class TfrmBas_Clothes : public TfrmBaseInfoBase {
    Q_OBJECT
public:
    TfrmBas_Clothes(QWidget* owner, int functionId, const QString& titleText);

    // Types as root nodes, each with its garments.
    void BuildTypeTree();
    void LoadPriceGrid(const QString& clothesNo);
    bool SavePrices();
    // Sets every garment's area labels to the current garment's.
    void CopyAreasToAll();
    // Sets the area labels of every other garment to the current garment's.
    void CopyAreasToOthers();
    // Takes a picture file as the icon of the row being edited.
    void LoadIconFile(const QString& fileName);
    // Makes the garment of a tree node current.
    void SelectNode(QTreeWidgetItem* node);

    QTreeWidget* tvClothesType = nullptr;
    QComboBox* cbType = nullptr;
    QLineEdit* edtNo = nullptr;
    QLineEdit* edtName = nullptr;
    QComboBox* cbUnit = nullptr;
    QLabel* imgIcon = nullptr;
    QRadioButton* rbFront = nullptr;
    QRadioButton* rbBack = nullptr;
    std::array<QLineEdit*, 26> areaBoxes{}; // 13 front, then 13 back
    QTableWidget* grdPrice = nullptr;
    QAction* acAreas = nullptr;
    QPushButton* btnSyncAreas = nullptr; // "同步所有衣物"

protected:
    void QBaseInfoAfterInsert() override;
    bool QBaseInfoBeforePost() override;
    bool QBaseInfoBeforeDelete() override;
    void QBaseInfoAfterScroll() override;
    void dsBaseInfoStateChange() override;
    void acModifyExecute() override;
    void acSaveExecute() override;
    void acDeleteExecute() override;
    void acCancelExecute() override;
    void acFindExecute() override;

private:
    void showPrices();
    // The grid's prices into the rows; false, after a message, when a cell
    // holds no amount.
    bool readPrices();
    db::Params areaParams() const;
    TClothesPriceGrid prices_;
    QStackedWidget* pages_ = nullptr;
};
