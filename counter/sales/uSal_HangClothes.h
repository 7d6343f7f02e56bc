#pragma once
// "上挂": finished garments go onto the hooks of a storage place, each hook
// chosen automatically, typed or picked in the tree of places and hooks; one
// transaction marks them hung and writes the hooks.

#include "counter/core/uBase.h"

#include <map>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TdmDatabase;
class TGarmentDetail;
namespace counter {
class TtSal_Clothes;
class TtBas_Store;
class TtBas_HangPoint;
struct TtBas_StoreRec;
} // namespace counter

class TfrmSal_HangClothes : public TfrmBase {
    Q_OBJECT
public:
    TfrmSal_HangClothes(QWidget* owner, int functionId, const QString& caption);
    ~TfrmSal_HangClothes() override;

    QComboBox* cbStore = nullptr;    // "存入处", value: sStkNo
    QCheckBox* chkAuto = nullptr;    // "自动分配挂衣号"
    QLineEdit* edtHook = nullptr;    // the hook number typed
    QTreeWidget* tvHooks = nullptr;  // places and their hooks
    QTableWidget* lvWait = nullptr;  // "待上挂衣物"
    QTableWidget* lvHang = nullptr;  // "选定上挂衣物", sorted by order number
    QLineEdit* edtNo = nullptr;      // "请输入上挂衣物编号"
    QComboBox* cbPrint = nullptr;    // copies of the hang list
    QPushButton* btnAll = nullptr;   // "全部上挂"
    QPushButton* btnSave = nullptr;  // "确定上挂"
    QPushButton* btnPrint = nullptr; // "打印"
    QPushButton* btnClose = nullptr; // "退出"
    TGarmentDetail* detail = nullptr;

    bool MoveToHang(int row);
    void MoveBack(int row);
    void AddByNumber(const QString& text);
    // "确定上挂": true when the garments were saved hung (the list printed).
    bool Save();
    QString PrintHangList();
    // Reads the hooks again as they now stand (after a save).
    void RefreshHooks();
    // The hook list in memory (all hooks, or the chosen place's).
    counter::TtBas_HangPoint& Hooks() { return *hooks_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    struct Choice {
        bool autoHook = true;
    };
    void loadWaiting();
    void loadAllHooks();
    void buildTree();
    void placeChosen();
    void autoClicked();
    void treeClicked(QTreeWidgetItem* item);
    const counter::TtBas_StoreRec* store() const;
    QStringList waitTexts(int key) const;
    QStringList hangTexts(int key) const;
    void insertHangRow(int key);
    void lockPlace(bool locked);
    void showRow(QTableWidget& grid);

    TdmDatabase& dm_;
    std::unique_ptr<counter::TtSal_Clothes> clothes_;
    std::unique_ptr<counter::TtBas_Store> stores_;
    std::unique_ptr<counter::TtBas_HangPoint> hooks_;
    std::map<int, Choice> choices_; // by garment key, for the rows to hang
    bool loaded_ = false;
};
