#pragma once
// "客户": search and choice of a member by name, telephone and address.

#include "counter/core/uBase.h"

#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
namespace counter {
class TtCst_Card;
class TtCst_Customer;
} // namespace counter

class TfrmCst_CustomerSelect : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmCst_CustomerSelect(QWidget* owner = nullptr);
    ~TfrmCst_CustomerSelect() override;

    QTreeWidget* lvCustomer = nullptr;
    QLineEdit* edtName = nullptr;    // "姓名"
    QLineEdit* edtTel = nullptr;     // "电话"
    QLineEdit* edtAddress = nullptr; // "地址"
    QCheckBox* chkDisplay = nullptr; // "只显示30条记录"
    QPushButton* btnOK = nullptr;
    QPushButton* btnClose = nullptr;

    // The chosen member's number; empty when cancelled.
    QString CustomerNo;

    // Loads the members the filter boxes select (all when they are empty).
    void Search();
    // Lists the members of the last search (at most 30 while chkDisplay is ticked).
    void FillList();

public slots:
    void btnOKClick();
    void btnCloseClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    std::unique_ptr<counter::TtCst_Customer> customers_;
    std::unique_ptr<counter::TtCst_Card> cards_;
};
