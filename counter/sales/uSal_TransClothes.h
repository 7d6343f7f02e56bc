#pragma once
// "衣物转移": hung garments that waited long move to another storage place,
// each on a new hook dealt automatically (or none); one transaction writes
// the garments, the hooks and the place's last hook and gives the old hooks
// back; then the transfer list prints.

#include "counter/core/uBase.h"

#include <map>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TdmDatabase;
class TGarmentDetail;
namespace counter {
class TtSal_Clothes;
struct TtSal_ClothesRec;
class TtBas_Store;
class TtBas_HangPoint;
struct TtBas_StoreRec;
} // namespace counter

class TfrmSal_TransClothes : public TfrmBase {
    Q_OBJECT
public:
    TfrmSal_TransClothes(QWidget* owner, int functionId, const QString& caption);
    ~TfrmSal_TransClothes() override;

    QComboBox* cbDays = nullptr;     // "收衣时间大于" … "天以上"
    QPushButton* btnQuery = nullptr; // "查询"
    QComboBox* cbStore = nullptr;    // "存放处", value: sStkNo
    QCheckBox* chkAuto = nullptr;    // "自动分配挂衣号"
    QTableWidget* lvWait = nullptr;  // "待转衣物"
    QTableWidget* lvTrans = nullptr; // the transfer list
    QLineEdit* edtNo = nullptr;      // "请输入衣物编号"
    QComboBox* cbPrint = nullptr;    // copies of the transfer list
    QPushButton* btnAll = nullptr;   // "全部转移"
    QPushButton* btnSave = nullptr;  // "确定(&S)"
    QPushButton* btnPrint = nullptr; // "打印(&P)"
    QPushButton* btnClose = nullptr; // "关闭(&C)"
    TGarmentDetail* detail = nullptr;

    // "查询": the garments of the chosen number of days.
    void bbNextClick();
    // Moves the loaded garment (its index) to the transfer list.
    bool MoveToTransfer(int key);
    // Moves the transfer list's row back to the waiting list.
    void MoveBack(int row);
    void AddByNumber(const QString& text);
    // "确定(&S)": true when the garments moved (the list printed).
    bool Save();
    QString PrintTransferList();
    // The chosen place's hooks in memory.
    counter::TtBas_HangPoint& Hooks() { return *hooks_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void loadStores();
    void placeChosen();
    const counter::TtBas_StoreRec* store() const;
    int days() const;
    QStringList waitTexts(int key) const;
    QStringList transTexts(int key) const;
    void showRow(QTableWidget& grid);
    int addGarment(const counter::TtSal_ClothesRec& g);

    TdmDatabase& dm_;
    std::unique_ptr<counter::TtSal_Clothes> clothes_;
    std::unique_ptr<counter::TtBas_Store> stores_;
    std::unique_ptr<counter::TtBas_HangPoint> hooks_;
    std::map<int, bool> autoHooks_; // per garment on the transfer list: hook dealt automatically
    bool loaded_ = false;
};
