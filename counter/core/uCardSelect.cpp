/*
 * Lists card numbers with their holders' names and lets the clerk take one. The OK button and the
 * grid's choice by key or double click both run btnOkClick(), which stores the number in
 * SelectedCardNo and accepts. After a cancel SelectedCardNo is still empty.
 */
#include "counter/core/uCardSelect.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/Keys.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

TfrmCardSelect::TfrmCardSelect(QWidget* owner, const std::vector<std::pair<QString, QString>>& cards)
    : TfrmBase(owner, 0, QStringLiteral("会员"))
{
    // Nothing here is the clerk's own work, so Esc and the close box need no question.
    FiltersOnly = true;
    setWindowTitle(QStringLiteral("会员"));
    // Owned by the dialog, since a view does not own its model.
    list_ = new QStandardItemModel(0, 2, this);
    list_->setHorizontalHeaderLabels({QStringLiteral("卡号"), QStringLiteral("姓名")});
    for (const auto& [no, name] : cards)
        list_->appendRow({new QStandardItem(no), new QStandardItem(name)});
    grid = new QTableView;
    grid->setModel(list_);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->horizontalHeader()->setStretchLastSection(true);
    // The first card starts as the current row, so it can be taken at once without moving the
    // selection.
    if (list_->rowCount() > 0)
        grid->setCurrentIndex(list_->index(0, 0));
    auto* ok = new QPushButton(QStringLiteral("确定"));
    auto* cancel = new QPushButton(QStringLiteral("取消"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(grid);
    outer->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TfrmCardSelect::btnOkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The list is one Tab stop; Enter or a double click takes its row.
    ui::ChooseByKeys(grid, [this](const QModelIndex&) { btnOkClick(); });
}

void TfrmCardSelect::btnOkClick()
{
    const QModelIndex current = grid->currentIndex();
    // The number is read from column 0 whichever column is current, so a click on the name works
    // as well. A row with an empty number is treated like no row at all.
    const QString no = current.isValid() ? list_->item(current.row(), 0)->text() : QString();
    if (no.isEmpty()) {
        ui::showMessage(QStringLiteral("请选择要查看的记录"), this);
        return;
    }
    SelectedCardNo = no;
    accept();
}
