/*
 * Shows a tree of card types beside a table of service rates, and writes one typed rate to every
 * ticked row. The member rates_ holds the records behind the table: choosing a type or ticking the
 * discount box loads rates_ first and then rebuilds the table from it, so table row r always
 * stands for record r. UpdateRates depends on that match. It writes the ticked rows in one
 * transaction and changes the rates on screen only once the commit has succeeded.
 */
#include "counter/backoffice/uBas_CardRate.h"

#include "counter/core/uDatabase.h"
#include "counter/tables/uSystCst_CardType.h"
#include "platform/db/Connection.h"
#include "platform/db/Failure.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Keys.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmBas_CardRate::TfrmBas_CardRate(QWidget* owner, int functionId, const QString& titleText)
    : TfrmBase(owner, functionId, titleText), rates_(dmDatabase->adoCnn)
{
    setObjectName(QStringLiteral("frmBas_CardRate"));
    setWindowTitle(titleText);
    auto* layout = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    tvCardType = new QTreeWidget(this);
    tvCardType->setHeaderHidden(true);
    tvCardType->setMaximumWidth(180);
    // The root is only a caption and carries no type number; the card types hang below it.
    auto* root = new QTreeWidgetItem(tvCardType, {QStringLiteral("卡类型")});
    counter::TtCst_CardType types(dmDatabase->adoCnn);
    types.LoadRecords();
    for (int i = 0; i < types.Count(); ++i) {
        auto* n = new QTreeWidgetItem(root, {types.Record(i).sTypeName});
        n->setData(0, Qt::UserRole, types.Record(i).nTypeNo);
    }
    root->setExpanded(true);
    lvRate = new QTableWidget(0, 3, this);
    lvRate->setHorizontalHeaderLabels({QStringLiteral("卡类型"), QStringLiteral("服务"), QStringLiteral("折扣%")});
    lvRate->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvRate->verticalHeader()->hide();
    body->addWidget(tvCardType);
    body->addWidget(lvRate, 1);
    layout->addLayout(body, 1);
    auto* bottom = new QHBoxLayout;
    edtRate = new QLineEdit(QStringLiteral("100"), this);
    chkChoose = new QCheckBox(QStringLiteral("全选"), this);
    chkRate = new QCheckBox(QStringLiteral("只显示打折服务"), this);
    auto* btnSave = new QPushButton(QStringLiteral("更新"), this);
    auto* btnClose = new QPushButton(QStringLiteral("关闭"), this);
    bottom->addWidget(new QLabel(QStringLiteral("折扣%"), this));
    bottom->addWidget(edtRate);
    bottom->addWidget(chkChoose);
    bottom->addWidget(chkRate);
    bottom->addStretch();
    bottom->addWidget(btnSave);
    bottom->addWidget(btnClose);
    layout->addLayout(bottom);
    // An item without a parent is the caption, so choosing it leaves the table as it is.
    const auto showType = [this](QTreeWidgetItem* n) {
        if (n && n->parent())
            ShowType(n->data(0, Qt::UserRole).toInt());
    };
    connect(tvCardType, &QTreeWidget::itemClicked, this, showType);
    // Enter on a card type lists its rates, as a click does; Enter or Space
    // on a rate ticks it for "更新".
    ui::ChooseByKeys(tvCardType, [this, showType](const QModelIndex&) { showType(tvCardType->currentItem()); });
    ui::TickByKeys(lvRate);
    // Only the rows listed now are ticked or cleared. Rows loaded afterwards start unticked,
    // whatever this box shows.
    connect(chkChoose, &QCheckBox::clicked, this, [this](bool on) {
        for (int r = 0; r < lvRate->rowCount(); ++r)
            lvRate->item(r, 0)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    });
    // Clearing the box loads nothing; the discounted rows stay until a card type is chosen.
    connect(chkRate, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            ShowDiscounted();
    });
    connect(btnSave, &QPushButton::clicked, this, [this] { UpdateRates(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    resize(680, 440);
}

TfrmBas_CardRate::~TfrmBas_CardRate() = default;

void TfrmBas_CardRate::ShowType(int cardType)
{
    rates_.LoadRates(cardType, false);
    // A service without a stored rate comes without the type's name; every
    // row of this list is of the chosen type, so each shows its name.
    QString name;
    if (QTreeWidgetItem* root = tvCardType->topLevelItem(0))
        for (int i = 0; i < root->childCount(); ++i)
            if (root->child(i)->data(0, Qt::UserRole).toInt() == cardType)
                name = root->child(i)->text(0);
    fillRateList(name);
}

void TfrmBas_CardRate::ShowDiscounted()
{
    // These rows can belong to several card types, so no common name is passed on and each row
    // shows the name in its own record.
    rates_.LoadRates(0, true);
    fillRateList();
}

// Rebuilds the table from rates_, one row per record in the same order. The given name fills in
// only where a record has none of its own.
void TfrmBas_CardRate::fillRateList(const QString& typeName)
{
    lvRate->setRowCount(rates_.Count());
    for (int r = 0; r < rates_.Count(); ++r) {
        const counter::TtCst_CardRateRec& rec = rates_.Record(r);
        auto* type = new QTableWidgetItem(rec.sTypeName.isEmpty() ? typeName : rec.sTypeName);
        // These flags replace the default ones: the cell can be ticked but neither selected nor
        // edited.
        type->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        type->setCheckState(Qt::Unchecked);
        lvRate->setItem(r, 0, type);
        lvRate->setItem(r, 1, new QTableWidgetItem(rec.sServiceName));
        lvRate->setItem(r, 2, new QTableWidgetItem(QString::number(rec.fRate, 'f', 2)));
    }
}

bool TfrmBas_CardRate::UpdateRates()
{
    // Text that is not a number, an empty box included, is refused before the database is touched.
    bool ok = false;
    const double rate = edtRate->text().trimmed().toDouble(&ok);
    if (!ok) {
        ui::messageBox(ui::applicationTitle(), QStringLiteral("折扣输入错误"), ui::Buttons::Ok, ui::Icon::Critical,
                       this);
        edtRate->setFocus();
        edtRate->selectAll();
        return false;
    }
    db::Connection& c = dmDatabase->adoCnn;
    try {
        db::Transaction t(c);
        for (int r = 0; r < lvRate->rowCount() && r < rates_.Count(); ++r) {
            if (lvRate->item(r, 0)->checkState() != Qt::Checked)
                continue;
            // The new rate goes into a copy, so rates_ keeps the loaded values if the update is
            // rolled back.
            counter::TtCst_CardRateRec rec = rates_.Record(r);
            rec.fRate = rate;
            // The list also shows services without a stored rate, so each ticked row needs its own
            // choice: change the row for this card type and service if there is one, otherwise
            // insert it.
            const bool written =
                rates_.RecordExists(rec.nCardType, rec.sServiceNo)
                    ? rates_.UpdateRecord(rec, db::Where(QStringLiteral(" where nCardType=:k1 and sServiceNo=:k2"),
                                                         {{"k1", rec.nCardType}, {"k2", rec.sServiceNo}}))
                    : rates_.InsertRecord(rec);
            if (!written) // the guard rolls every rate of this update back
                throw db::Error(db::failureMessage(QStringLiteral("保存失败"), c.transactionFailure()));
        }
        // A refused commit is turned into the same exception as a failed write, so both end in one
        // message and a false result.
        if (!t.commit())
            throw db::Error(db::failureMessage(QStringLiteral("保存失败"), t.failure()));
    } catch (const db::Error& e) {
        ui::messageBox(QStringLiteral("数据信息"), e.text(), ui::Buttons::Ok, ui::Icon::Critical, this);
        return false;
    }
    // Reached only after the commit, so the table never shows a rate that was rolled back. The
    // ticks stay, and a rate of 85 appears as 85.00.
    for (int r = 0; r < lvRate->rowCount(); ++r)
        if (lvRate->item(r, 0)->checkState() == Qt::Checked)
            lvRate->item(r, 2)->setText(QString::number(rate, 'f', 2));
    WorkSaved();
    return true;
}
