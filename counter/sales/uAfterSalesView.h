#pragma once
// Pieces the re-wash, void and refund forms share: the approver drop-down
// and password, the "交易信息" group of the order, and the garment list with
// a tick box per garment.

#include <QGroupBox>
#include <QStringList>

#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLayout;
class QPlainTextEdit;
class QPushButton;
class QLineEdit;
class QTableWidget;
namespace db {
class Connection;
}
namespace counter {
class TtSys_Employee;
struct TtSys_EmployeeRec;
struct TtSal_RecMastRec;
struct TtSal_ClothesRec;
} // namespace counter

// "批准": every operator by name, and his password.
class TApproverBox : public QGroupBox {
public:
    TApproverBox(db::Connection& c, QWidget* parent);
    ~TApproverBox() override;
    QComboBox* cbPermit = nullptr;
    QLineEdit* edtPsw = nullptr;
    // Loads the operators; false when the query failed (its box was shown).
    bool Load();
    // The approver's password is what is typed last: Enter there presses ok.
    void ConfirmWith(QPushButton* ok);
    // The chosen operator, nullptr when none is chosen.
    const counter::TtSys_EmployeeRec* Approver() const;
    // The check with its refusal text ("请选择批准人", "该员工没有权限",
    // "密码不正确", each followed by suffix); empty when the approver may
    // confirm. False when a query failed (its box was shown).
    bool Check(int functionId, const QString& suffix, QString& refusal);

private:
    db::Connection& c_;
    std::unique_ptr<counter::TtSys_Employee> employees_;
};

// "交易信息": number, date, garments, kind of payment, amount, paid or not,
// amount due.
class TOrderSummary : public QGroupBox {
public:
    explicit TOrderSummary(QWidget* parent);
    void Show(const counter::TtSal_RecMastRec& order);
    QString Text(const QString& caption) const;

private:
    QStringList captions_;
    std::vector<QLabel*> values_;
};

// The order's garments, each with a tick box: "编号", "名称", "颜色", "服务".
// Tab enters and leaves it as one stop; Enter or Space ticks the row in hand.
QTableWidget* NewTickList(QWidget* parent);
// The box for the reason: Tab leaves it for the next control.
QPlainTextEdit* NewReasonBox(QWidget* parent);
void FillTickList(QTableWidget& list, const std::vector<counter::TtSal_ClothesRec>& garments);
std::vector<int> TickedRows(const QTableWidget& list);

// The re-wash and refund forms: their own column on the left; on the right
// the order's summary, the approver, extra (may be null) and the buttons.
void LayOutAfterSales(QWidget* form, QLayout* left, TOrderSummary* summary, TApproverBox* approver, QLayout* extra,
                      QPushButton* save, QPushButton* close);
// When the form is first shown: the date, the order's summary, the approvers.
void ShowOrderHead(QLabel& date, TOrderSummary& summary, TApproverBox& approver,
                   const counter::TtSal_RecMastRec& order);
