#pragma once
// "编辑": a new member or a change of a member, with an optional rewrite of
// the member's name, telephone and car plate on the chip of the card that
// lies on the reader.

#include "counter/core/uBase.h"
#include "counter/core/uShownValues.h"
#include "counter/tables/uSystCst_Customer.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
namespace counter {
class TtCst_Card;
struct TtCst_CardRec;
} // namespace counter

class TfrmCst_CustomerEdit : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmCst_CustomerEdit(QWidget* owner = nullptr);
    ~TfrmCst_CustomerEdit() override;

    QLineEdit* edtName = nullptr;     // "姓名"
    QComboBox* cbSex = nullptr;       // "性别": "女" 0, "男" 1
    QDateEdit* dtpBirthDay = nullptr; // "生日"
    QLineEdit* edtIDCard = nullptr;   // "车 牌 号"
    QLineEdit* edtPostCode = nullptr; // "邮编"
    QLineEdit* edtTel = nullptr;      // "电话"
    QComboBox* cbJob = nullptr;       // "职业"
    QLineEdit* edtMobile = nullptr;   // "手机"
    QLineEdit* edtAddress = nullptr;  // "地址"
    QComboBox* cbType = nullptr;      // "类型": a member type name
    QCheckBox* chkSmsMk = nullptr;    // "收衣时是否提示"
    QPushButton* btnSave = nullptr;   // "确定"
    QPushButton* btnCancel = nullptr; // "取消"
    QPushButton* btnInput = nullptr;  // "更新卡"

    // 0 a new member, 1 a change of the member CustomerNo.
    int EditMode = 0;
    // The member edited; empty for a new member until it is saved.
    QString CustomerNo;

    // Before showing: a new member, or the member of that number (a number
    // not found starts a new member and gives false). A failing read
    // reaches the caller as db::Error.
    void NewCustomer();
    bool EditCustomer(const QString& customerNo);

    // Every card row of the member takes the name, telephone and car plate of
    // the boxes. Inside the caller's transaction; false when it failed.
    bool UpdateMemberCards();

public slots:
    void btnSaveClick();
    void btnCancelClick();
    void btnInputClick();

protected:
    void showEvent(QShowEvent* e) override;
    // A member changed and not saved is dropped only after "放弃修改?"
    // (Enter keeps it); a new one as every form asks about what was typed.
    bool MayDropWork() override;

private:
    void showRecord();
    void takeBoxes();
    bool save(const counter::TtCst_CardRec* chip);

    std::unique_ptr<counter::TtCst_Customer> customers_;
    std::unique_ptr<counter::TtCst_Card> cards_;
    counter::TtCst_CustomerRec rec_;
    TShownValues shown_; // the member as the form opened on it
};
