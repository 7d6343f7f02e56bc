/*
 * Builds the widgets an after-sales form is made of and moves data between them and the records.
 * ShowOrderHead fills the summary and loads the approvers when the form appears; FillTickList
 * turns garments into rows and TickedRows turns ticks back into row numbers. Both lists rest on
 * position: a combo index is an employee record's index, and a table row is a garment's index, so
 * neither may be sorted or filtered on its own.
 */
#include "counter/sales/uAfterSalesView.h"

#include "counter/core/uBase.h"
#include "counter/print/uReceiptText.h"
#include "counter/sales/uAfterSales.h"
#include "counter/tables/uSystSal_Clothes.h"
#include "counter/tables/uSystSal_RecMast.h"
#include "counter/tables/uSystSys_Employee.h"
#include "platform/types/Clock.h"
#include "platform/ui/Keys.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>

using namespace counter;

// The connection is kept by reference and used again by Load and Check, so it must outlive the
// box.
TApproverBox::TApproverBox(db::Connection& c, QWidget* parent)
    : QGroupBox(QStringLiteral("批准"), parent), c_(c), employees_(std::make_unique<TtSys_Employee>(c))
{
    cbPermit = new QComboBox(this);
    edtPsw = new QLineEdit(this);
    edtPsw->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("批准人"), cbPermit);
    form->addRow(QStringLiteral("密  码"), edtPsw);
}

// Defined here because employees_ can only be deleted where TtSys_Employee is a complete type; the
// header just declares it.
TApproverBox::~TApproverBox() = default;

void TApproverBox::ConfirmWith(QPushButton* ok) { connect(edtPsw, &QLineEdit::returnPressed, ok, &QPushButton::click); }

bool TApproverBox::Load()
{
    cbPermit->clear();
    const bool ok = TfrmBase::RunShowingDbError(this, [&] { employees_->LoadRecords(); });
    for (int i = 0; i < employees_->Count(); ++i)
        cbPermit->addItem(employees_->Record(i).sEmployeeName);
    // Adding the first item to an empty combo box selects it. Clearing the selection makes the
    // clerk choose, and until then Approver() returns nullptr.
    cbPermit->setCurrentIndex(-1);
    return ok;
}

// The pointer leads into employees_, so it should not be kept across another Load.
const TtSys_EmployeeRec* TApproverBox::Approver() const
{
    const int i = cbPermit->currentIndex();
    return i >= 0 && i < employees_->Count() ? &employees_->Record(i) : nullptr;
}

bool TApproverBox::Check(int functionId, const QString& suffix, QString& refusal)
{
    // When the query fails, refusal is left as the caller passed it, so an empty refusal means
    // consent only together with a true result.
    aftersales::TApproverCheck check = aftersales::TApproverCheck::NotChosen;
    if (!TfrmBase::RunShowingDbError(
            this, [&] { check = aftersales::CheckApprover(c_, Approver(), edtPsw->text(), functionId); }))
        return false;
    switch (check) {
    case aftersales::TApproverCheck::NotChosen: refusal = QStringLiteral("请选择批准人") + suffix; break;
    case aftersales::TApproverCheck::NoRight: refusal = QStringLiteral("该员工没有权限") + suffix; break;
    case aftersales::TApproverCheck::WrongPassword: refusal = QStringLiteral("密码不正确") + suffix; break;
    case aftersales::TApproverCheck::Ok: refusal.clear(); break;
    }
    return true;
}

TOrderSummary::TOrderSummary(QWidget* parent) : QGroupBox(QStringLiteral("交易信息"), parent)
{
    // The order here must match texts in Show, which fills the labels by position. Text finds a
    // value by the exact caption, including its colon and inner spaces.
    captions_ = {QStringLiteral("交易编号："), QStringLiteral("交易日期："), QStringLiteral("衣物件数："),
                 QStringLiteral("付款方式："), QStringLiteral("交易金额："), QStringLiteral("付 款 否："),
                 QStringLiteral("应收金额：")};
    auto* form = new QFormLayout(this);
    for (const QString& c : captions_) {
        auto* value = new QLabel(this);
        form->addRow(c, value);
        values_.push_back(value);
    }
}

void TOrderSummary::Show(const TtSal_RecMastRec& o)
{
    static const QStringList payTypes = {QStringLiteral("券"), QStringLiteral("卡"), QStringLiteral("现金"),
                                         QStringLiteral("混合支付")};
    const QString amount = o.cTotalAmt.toString(2);
    // Every kind of money the order was paid with, not only the first.
    const QString paidWith = PayKindsText(o).trimmed().replace(u' ', QStringLiteral("、"));
    // Without any paid kind the text falls back to payTypes by nPayType: 2 gives "现金", and a
    // number outside 0 to 3 gives an empty text instead of failing.
    const QStringList texts = {o.sDocNo,
                               o.dtYmd.toString(QStringLiteral("yyyy-MM-dd hh:mm")),
                               QString::number(o.nClothesQty),
                               paidWith.isEmpty() ? payTypes.value(o.nPayType) : paidWith,
                               amount,
                               o.nPayFlag == 1 ? QStringLiteral("已付") : QStringLiteral("未付"),
                               o.nPayType == 0 ? amount : QStringLiteral("0.00")};
    for (size_t i = 0; i < values_.size(); ++i)
        values_[i]->setText(texts.value(qsizetype(i)));
}

QString TOrderSummary::Text(const QString& caption) const
{
    const qsizetype i = captions_.indexOf(caption);
    return i < 0 ? QString() : values_[size_t(i)]->text();
}

QTableWidget* NewTickList(QWidget* parent)
{
    auto* list = new QTableWidget(0, 4, parent);
    list->setHorizontalHeaderLabels(
        {QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("颜色"), QStringLiteral("服务")});
    // This stops typing into cells only; the tick boxes still work, as they depend on the item's
    // checkable flag.
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->verticalHeader()->hide();
    list->horizontalHeader()->setStretchLastSection(true);
    ui::TickByKeys(list); // Enter and Space tick the garment in hand
    return list;
}

QPlainTextEdit* NewReasonBox(QWidget* parent)
{
    auto* box = new QPlainTextEdit(parent);
    box->setTabChangesFocus(true);
    return box;
}

void FillTickList(QTableWidget& list, const std::vector<TtSal_ClothesRec>& garments)
{
    // Dropping the old rows first keeps row i equal to garment i when the list is filled again,
    // and every tick starts cleared.
    list.setRowCount(0);
    for (const TtSal_ClothesRec& g : garments) {
        const int row = list.rowCount();
        list.insertRow(row);
        const QStringList texts = {g.sSeqNo, g.sClothesName, g.sColorName, g.sServiceName};
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(texts.at(c));
            // Only the first column carries a tick box, and TickedRows looks at that column alone.
            if (c == 0) {
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(Qt::Unchecked);
            }
            list.setItem(row, c, item);
        }
    }
    // The tag number is what the clerk ticks by: shown whole beside its box.
    list.resizeColumnToContents(0);
    // Space ticks the row in hand, which starts at the first garment.
    if (list.rowCount() > 0)
        list.setCurrentCell(0, 0);
}

// Row numbers come back in ascending order: ticks on the first and third garments give 0 and 2.
// Each row needs an item in column 0, which FillTickList puts there.
std::vector<int> TickedRows(const QTableWidget& list)
{
    std::vector<int> rows;
    for (int r = 0; r < list.rowCount(); ++r)
        if (list.item(r, 0)->checkState() == Qt::Checked)
            rows.push_back(r);
    return rows;
}

void LayOutAfterSales(QWidget* form, QLayout* left, TOrderSummary* summary, TApproverBox* approver, QLayout* extra,
                      QPushButton* save, QPushButton* close)
{
    auto* right = new QVBoxLayout;
    right->addWidget(summary);
    right->addWidget(approver);
    if (extra)
        right->addLayout(extra);
    right->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(save);
    buttons->addWidget(close);
    right->addLayout(buttons);
    auto* root = new QHBoxLayout(form);
    // Spare width is shared 3 to 2, so of 1000 pixels the garments' side gets about 600, as far as
    // minimum sizes allow.
    root->addLayout(left, 3);
    root->addLayout(right, 2);
    // Push buttons in a dialog are auto-default, so Enter in a field could press one. With that
    // off, Enter in the password box reaches save just once, through ConfirmWith, and Enter in
    // other fields does not save.
    save->setAutoDefault(false);
    close->setAutoDefault(false);
    approver->ConfirmWith(save);
}

void ShowOrderHead(QLabel& date, TOrderSummary& summary, TApproverBox& approver, const TtSal_RecMastRec& order)
{
    // This is the present moment; the order's own date stands in the summary.
    date.setText(Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm")));
    summary.Show(order);
    approver.Load();
}
