/*
 * Offers the named discounts and hands out the chosen name with its rates per service. Selecting a
 * discount loads its rates into the grid and shown_ and shows the approver fields if the operator
 * may not grant it. btnOkClick checks the right again, with an approver and password where needed,
 * and only then copies the choice to name_ and rates_, which callers read after acceptance.
 */
#include "counter/sales/uSal_Discount.h"

#include "counter/core/uDatabase.h"
#include "counter/tables/uSystBas_ServiceRate.h"
#include "counter/tables/uSystSys_Employee.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Keys.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

// Asks for a constant 1, so a row means yes and no row gives an invalid value, meaning no. The
// condition on r.sDiscountName drops operators whose role has no matching right, despite the left
// join. An unknown or empty employee number finds no row either.
bool MayGrantDiscount(TdmDatabase& dm, const QString& employeeId, const QString& discountName)
{
    return dm.adoCnn
        .scalar(QStringLiteral("Select 1 from tSys_Operator e left join tBas_DiscountRight r on e.nRoleID=r.nRoleID"
                               " where e.sEmployeeID=:sEmployeeID and r.sDiscountName=:sDiscountName"),
                {{"sEmployeeID", employeeId}, {"sDiscountName", discountName}})
        .isValid();
}

TfrmSal_Discount::TfrmSal_Discount(QWidget* owner, TdmDatabase& dm) : QDialog(owner), dm_(dm)
{
    setWindowTitle(QStringLiteral("打折"));
    lbDiscount = new QListWidget(this);
    grdRates = new QTableWidget(0, 2, this);
    grdRates->setHorizontalHeaderLabels({QStringLiteral("服务项目"), QStringLiteral("折扣%")});
    grdRates->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdRates->horizontalHeader()->setStretchLastSection(true);
    pnlApprover = new QWidget(this);
    auto* form = new QFormLayout(pnlApprover);
    cbApprover = new QComboBox(pnlApprover);
    edtPsw = new QLineEdit(pnlApprover);
    edtPsw->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("批准人"), cbApprover);
    form->addRow(QStringLiteral("密  码"), edtPsw);
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    auto* lists = new QHBoxLayout;
    lists->addWidget(lbDiscount, 1);
    lists->addWidget(grdRates, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(pnlApprover, 1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* root = new QVBoxLayout(this);
    root->addLayout(lists);
    root->addLayout(buttons);
    connect(lbDiscount, &QListWidget::currentRowChanged, this, &TfrmSal_Discount::lbDiscountClick);
    // Enter takes the discount in hand, or goes on to its approver first.
    ui::ChooseByKeys(lbDiscount, [this](const QModelIndex&) {
        if (pnlApprover->isVisible())
            cbApprover->setFocus(Qt::TabFocusReason);
        else
            btnOkClick();
    });
    ui::ShowByKeys(grdRates);
    connect(btnOk, &QPushButton::clicked, this, &TfrmSal_Discount::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    dm_.adoCnn.select(QStringLiteral("select distinct sDiscountName from tBas_ServiceRate order by sDiscountName "), {},
                      [&](const QSqlQuery& q) { lbDiscount->addItem(db::Connection::readText(q.value(0))); });
    counter::TtSys_Employee employees(dm_.adoCnn);
    employees.LoadRecords();
    // The blank first entry has an empty number, so nobody is preselected as approver.
    // approverIds_ must grow together with the box, since btnOkClick looks up the number by the
    // box's index.
    cbApprover->addItem(QString());
    approverIds_ << QString();
    for (const auto& e : employees.Records) {
        cbApprover->addItem(e->sEmployeeName);
        approverIds_ << e->sEmployeeID;
    }
    // Hidden until a discount is selected that the operator may not grant alone.
    pnlApprover->setVisible(false);
}

void TfrmSal_Discount::lbDiscountClick()
{
    const QListWidgetItem* item = lbDiscount->currentItem();
    // Grid and shown_ are emptied before the check for an item, so with no selection no rates of
    // the previous discount remain.
    grdRates->setRowCount(0);
    shown_.clear();
    if (!item)
        return;
    counter::TtBas_ServiceRate rates(dm_.adoCnn);
    rates.LoadRecords({QStringLiteral(" where r.sDiscountName=:name "), {{"name", item->text()}}});
    for (const auto& r : rates.Records) {
        const int row = grdRates->rowCount();
        grdRates->insertRow(row);
        grdRates->setItem(row, 0, new QTableWidgetItem(r->sServiceName));
        // The grid rounds to two decimals, while shown_ keeps the rate as loaded; a rate of 87.125
        // is handed on in full.
        grdRates->setItem(row, 1, new QTableWidgetItem(QString::number(r->fRate, 'f', 2)));
        shown_[r->sServiceNo] = r->fRate;
    }
    // This only steers the display; the decision is made in btnOkClick.
    pnlApprover->setVisible(!MayGrantDiscount(dm_, dm_.OperatorID, item->text()));
}

// An operator with the right needs no approver. Otherwise an approver must be chosen, must hold
// the right for this very discount and must give the matching password, checked in that order.
// Each failed step shows its message and leaves the dialog open with the selection unchanged.
void TfrmSal_Discount::btnOkClick()
{
    const QListWidgetItem* item = lbDiscount->currentItem();
    if (!item)
        return;
    const QString name = item->text();
    if (!MayGrantDiscount(dm_, dm_.OperatorID, name)) {
        // value() returns an empty text for an index outside the list, so a box without a
        // selection counts as no approver.
        const QString approver = approverIds_.value(cbApprover->currentIndex());
        if (approver.isEmpty()) {
            ui::showMessage(QStringLiteral("请选择批准人！"), this);
            return;
        }
        if (!MayGrantDiscount(dm_, approver, name)) {
            ui::showMessage(QStringLiteral("该员工没有权限！"), this);
            return;
        }
        if (!dm_.CheckOperatorPassword(approver, edtPsw->text())) {
            ui::showMessage(QStringLiteral("密码不正确！"), this);
            return;
        }
    }
    // Taken over only here, so a cancelled dialog leaves both empty. shown_ belongs to the current
    // item, because lbDiscountClick reloads it on each change of row.
    name_ = name;
    rates_ = shown_;
    accept();
}
