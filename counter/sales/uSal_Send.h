#pragma once
// "送洗": received garments go to a washing place. The clerk moves waiting
// garments to the list to send and confirms; one transaction marks them sent.

#include "counter/core/uBase.h"

#include <memory>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TdmDatabase;
class TGarmentDetail;
namespace counter {
class TtSal_Clothes;
struct TtBas_ShopInfoRec;
} // namespace counter

class TfrmSal_Send : public TfrmBase {
    Q_OBJECT
public:
    TfrmSal_Send(QWidget* owner, int functionId, const QString& caption);
    ~TfrmSal_Send() override;

    QComboBox* cbWashShop = nullptr; // value: the place's sShopNo
    QTableWidget* lvWait = nullptr;  // "待送洗衣物"
    QTableWidget* lvSend = nullptr;  // "选定送洗衣物"
    QLineEdit* edtNo = nullptr;      // "请输入送洗衣物编号"
    QComboBox* cbPrint = nullptr;    // copies of the send list
    QPushButton* btnAll = nullptr;   // "全部送洗"
    QPushButton* btnSave = nullptr;  // "确定送洗"
    QPushButton* btnClose = nullptr; // "退出"
    TGarmentDetail* detail = nullptr;

    void LoadWaiting();
    bool MoveToSend(int row);
    void MoveBack(int row);
    void AddByNumber(const QString& text);
    // "确定送洗": marks the list to send sent in one transaction, prints the
    // send list in the chosen copies and empties it. True when saved.
    bool Save();
    // One send list of the rows to send; the printer's reason or empty.
    QString PrintSendList();

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool placeChosen() const;
    QStringList rowTexts(int key) const;
    void moveRow(QTableWidget& from, int row, QTableWidget& to);
    void showRow(QTableWidget& grid);

    TdmDatabase& dm_;
    std::unique_ptr<counter::TtSal_Clothes> clothes_;
    bool loaded_ = false;
};
