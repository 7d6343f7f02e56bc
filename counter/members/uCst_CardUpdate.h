#pragma once
// "卡升级": a contact card kept in an old layout, brought into the database
// and rewritten in the current layout.

#include "counter/core/uBase.h"
#include "counter/tables/uSystCst_Card.h"

#include <memory>

class QLabel;
class QPushButton;

class TfrmCst_CardUpdate : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmCst_CardUpdate(QWidget* owner = nullptr);
    ~TfrmCst_CardUpdate() override;

    // Input: the card as read in its old layout.
    counter::TtCst_CardRec Card;

    QLabel* lbCardNo = nullptr;   // "卡号："
    QLabel* lbCardType = nullptr; // "卡类型："
    QLabel* lbBalance = nullptr;  // "卡余额："
    QLabel* lbName = nullptr;     // "客户姓名："
    QLabel* lbTel = nullptr;      // "联系电话："
    QLabel* lbShopNo = nullptr;   // "所属店号："
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;

public slots:
    void FormShow();
    void btnSaveClick();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    std::unique_ptr<counter::TtCst_Card> cards_;
};
