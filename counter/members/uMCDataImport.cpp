/*
 * Lets the user pre-read a card's transactions, correct them by hand and import them under a
 * chosen operator. The pre-read fills the exchange records held by the import object, and the list
 * then shows one line for each record. Line i of the list stands for record i, so adding, changing
 * and deleting must treat both alike. The card port and rate, shop, till and operator name come
 * from the shared database module. Closing asks first when the list holds work entered by hand.
 */
#include "counter/members/uMCDataImport.h"

#include "counter/cards/uAT24C64.h"
#include "counter/core/uDatabase.h"
#include "counter/members/uMCImport.h"
#include "counter/members/uMCModify.h"
#include "counter/tables/uSystSys_Employee.h"
#include "platform/types/Clock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Keys.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace counter {

namespace {
const QString kMinute = QStringLiteral("yyyy-MM-dd HH:mm");

// Text that is not a number counts as zero: "12.5" gives "12.50元" and an empty text "0.00元".
QString moneyText(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return QString::number(ok ? v : 0.0, 'f', 2) + QStringLiteral("元");
}

std::vector<TMCOperator> operatorsOf(TtSys_Employee& e)
{
    std::vector<TMCOperator> list;
    for (const auto& r : e.Records)
        list.push_back({r->sEmployeeID, r->sEmployeeName});
    return list;
}
} // namespace

TfrmMCDataImport::TfrmMCDataImport(QWidget* owner, int functionId, const QString& titleText)
    : TfrmBase(owner, functionId, titleText), import_(std::make_unique<TMCImport>(dmDatabase->adoCnn)),
      employees_(std::make_unique<TtSys_Employee>(dmDatabase->adoCnn))
{
    setObjectName(QStringLiteral("frmMCDataImport"));
    setWindowTitle(QStringLiteral("手持机数据导入"));
    // Set once here, so the import object knows its shop and till before a button can start a read
    // or an import.
    import_->ShopNo = dmDatabase->ShopNo;
    import_->PosNo = dmDatabase->PosNo;

    auto* main = new QVBoxLayout(this);
    auto* totals = new QGridLayout;
    lbCount = new QLabel(this);
    lbCardConsume = new QLabel(this);
    lbCardIncome = new QLabel(this);
    lbCashConsume = new QLabel(this);
    totals->addWidget(new QLabel(QStringLiteral("交易笔数"), this), 0, 0);
    totals->addWidget(lbCount, 0, 1);
    totals->addWidget(new QLabel(QStringLiteral("卡消费金额"), this), 0, 2);
    totals->addWidget(lbCardConsume, 0, 3);
    totals->addWidget(new QLabel(QStringLiteral("卡充值金额"), this), 1, 0);
    totals->addWidget(lbCardIncome, 1, 1);
    totals->addWidget(new QLabel(QStringLiteral("现金消费金额"), this), 1, 2);
    totals->addWidget(lbCashConsume, 1, 3);
    cbbOperator = new QComboBox(this);
    totals->addWidget(new QLabel(QStringLiteral("操作人"), this), 2, 0);
    totals->addWidget(cbbOperator, 2, 1);
    main->addLayout(totals);

    lvData = new QTreeWidget(this);
    lvData->setRootIsDecorated(false);
    lvData->setHeaderLabels({QStringLiteral("序"), QStringLiteral("付款方式"), QStringLiteral("卡号"),
                             QStringLiteral("操作时间"), QStringLiteral("金额(次数)"), QStringLiteral("采集时间")});
    lvData->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui::ShowByKeys(lvData);
    main->addWidget(lvData, 1);
    pbRead = new QProgressBar(this);
    pbRead->setRange(0, 100);
    pbRead->hide();
    main->addWidget(pbRead);

    auto* buttons = new QHBoxLayout;
    // The button pointer is taken by reference, so the call fills the member itself. A null slot
    // leaves the connecting to the caller, as for btnClose, which goes to QDialog::reject.
    auto button = [&](QPushButton*& b, const char* name, const char* text, void (TfrmMCDataImport::*slot)()) {
        b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromLatin1(name));
        // Push buttons in a QDialog are auto-default, so Enter in another field could press one of
        // them; this turns that off.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        if (slot)
            connect(b, &QPushButton::clicked, this, slot);
    };
    button(btnRead, "btnRead", "预读卡", &TfrmMCDataImport::btnReadClick);
    button(btnImport, "btnImport", "导入", &TfrmMCDataImport::btnImportClick);
    button(btnClear, "btnClear", "清卡", &TfrmMCDataImport::btnClearClick);
    button(btnAdd, "btnAdd", "增加", &TfrmMCDataImport::btnAddClick);
    button(btnModify, "btnModify", "修改", &TfrmMCDataImport::btnModifyClick);
    button(btnDelete, "btnDelete", "删除", &TfrmMCDataImport::btnDeleteClick);
    button(btnClose, "btnClose", "关闭", nullptr);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    main->addLayout(buttons);
    resize(760, 480);
}

// Defined here, where TMCImport and TtSys_Employee are complete types, which unique_ptr needs in
// order to delete them.
TfrmMCDataImport::~TfrmMCDataImport() = default;

void TfrmMCDataImport::showEvent(QShowEvent* e)
{
    TfrmBase::showEvent(e);
    if (filled_)
        return;
    // Set before loading, so the operators are loaded on the first show only. A failed load is
    // reported once and not tried again when the window is shown later.
    filled_ = true;
    try {
        employees_->LoadRecords();
    } catch (const std::exception& ex) {
        ui::showMessage(QString::fromUtf8(ex.what()), this);
    }
    // Names go in by record order, because chosenOperatorId uses the box's index as the index into
    // Records.
    for (const auto& r : employees_->Records)
        cbbOperator->addItem(r->sEmployeeName);
    // A combo box selects the first item added to it. Undoing that makes the user choose, so
    // nobody's name is taken by default.
    cbbOperator->setCurrentIndex(-1);
}

// The operator is the only field: Enter once one is chosen goes on to the
// pre-read, the next step.
void TfrmMCDataImport::keyPressEvent(QKeyEvent* e)
{
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // The keypad's Enter carries KeypadModifier, so that one is masked out; Enter with Shift or
    // Ctrl still goes to the base class.
    if (enter && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && cbbOperator->hasFocus() &&
        cbbOperator->currentIndex() >= 0) {
        btnRead->setFocus(Qt::TabFocusReason);
        return;
    }
    TfrmBase::keyPressEvent(e);
}

// Only hand-made changes are asked about, since pre-read lines alone can be read again. An empty
// list has nothing to lose, so the flag may stay set after an import has cleared it.
bool TfrmMCDataImport::MayDropWork()
{
    if (editedByHand_ && lvData->topLevelItemCount() > 0)
        return ui::askDefaultNo(QStringLiteral("放弃已输入的内容?"), this);
    return TfrmBase::MayDropWork();
}

// Returns an empty id when no operator is chosen; btnImportClick relies on this to refuse the
// import.
QString TfrmMCDataImport::chosenOperatorId() const
{
    const int i = cbbOperator->currentIndex();
    if (i < 0 || i >= employees_->Count())
        return {};
    return employees_->Records[static_cast<size_t>(i)]->sEmployeeID;
}

// Needs both the record and the list line at this row to exist. With plainAmount, used for
// pre-read lines, the record's own time and an amount such as "12.5" are shown. Without it, used
// for lines edited by hand, the time column takes the present moment and the amount reads "12.50";
// the callers then pass the record's time as the collected text.
void TfrmMCDataImport::fillLine(int row, const QString& seq, const QString& kindText, const QString& collected,
                                bool plainAmount)
{
    const TtCst_CardExchangeRec& r = import_->Exchanges.Record(row);
    QTreeWidgetItem* item = lvData->topLevelItem(row);
    item->setText(0, seq);
    item->setText(1, kindText);
    item->setText(2, r.sCardNo);
    item->setText(3, plainAmount ? r.dtYmd.toString(kMinute) : Clock::now().toString(kMinute));
    item->setText(4, plainAmount ? QString::number(r.cCashPay.toDouble()) : QString::number(r.cCashPay.toDouble(), 'f', 2));
    item->setText(5, collected);
}

// The new line goes to the end of the list, so row must be the index of the last line after
// adding.
void TfrmMCDataImport::addLine(int row, const QString& seq, const QString& kindText, const QString& collected,
                               bool plainAmount)
{
    lvData->addTopLevelItem(new QTreeWidgetItem);
    fillLine(row, seq, kindText, collected, plainAmount);
}

void TfrmMCDataImport::showTotals()
{
    lbCount->setText(QString::number(import_->RecordCount));
    lbCardConsume->setText(moneyText(import_->CardTotalConsume));
    lbCardIncome->setText(moneyText(import_->CardTotalIncome));
    lbCashConsume->setText(moneyText(import_->CashTotalConsume));
}

void TfrmMCDataImport::btnReadClick()
{
    editedByHand_ = false;
    lvData->clear();
    import_->Exchanges.ClearRecords();
    // An operator is demanded only when there are some to choose from. With an empty box the
    // pre-read goes on with an empty id, while the import still refuses one.
    if (cbbOperator->count() > 0 && cbbOperator->currentIndex() < 0) {
        ui::showMessage(QStringLiteral("请选择操作人"), this);
        return;
    }
    // The progress callback below runs processEvents, which would deliver a second click and start
    // another pre-read inside this one.
    btnRead->setEnabled(false);
    pbRead->setValue(0);
    pbRead->show();
    const auto result = import_->PreRead(dmDatabase->nICCom, dmDatabase->nICRate, chosenOperatorId(), Clock::now(),
                                         [this](int n, int count) {
                                             showTotals();
                                             // Whole-number percent for the bar's range of 0 to
                                             // 100: record 3 of 8 gives 300 / 8 = 37.
                                             pbRead->setValue(n * 100 / count);
                                             QApplication::processEvents();
                                         });
    pbRead->hide();
    btnRead->setEnabled(true);
    // The totals are shown whatever the result; lines are added only after a completed read.
    showTotals();
    if (result != TMCImport::ReadResult::Done)
        return;
    // The import is the next step; the focus never drifts to "清卡".
    btnImport->setFocus();
    const QString collected = import_->ReadMoment.toString(kMinute);
    for (int i = 0; i < import_->Exchanges.Count(); ++i) {
        const TtCst_CardExchangeRec& r = import_->Exchanges.Record(i);
        // The kind text of a read line follows the terminal's kind digit.
        const QChar kind = r.nFlag == 5 ? QLatin1Char('1') : r.nFlag == 3 ? QLatin1Char('2') : QLatin1Char('0');
        addLine(i, r.sDocNo, r.nFlag == 0 ? QString() : TMCImport::KindText(kind), collected, true);
    }
}

void TfrmMCDataImport::btnImportClick()
{
    const QString operatorId = chosenOperatorId();
    if (operatorId.isEmpty()) {
        ui::showMessage(QStringLiteral("请选择操作人"), this);
        return;
    }
    const auto result = import_->Import(
        dmDatabase->nICCom, dmDatabase->nICRate, operatorId, Clock::now(),
        [this](const std::vector<TMCImport::TBalanceChange>& changes) {
            // Balances move on Yes: Enter and Esc answer No.
            return ui::messageBox(QStringLiteral("询问"), TMCImport::BalanceChangeText(changes),
                                  ui::Buttons::YesNoDefaultNo, ui::Icon::Warning, this) == ui::Answer::Yes;
        });
    // Any other result keeps the lines on screen, so they can be corrected and imported again.
    if (result == TMCImport::ImportResult::Done)
        lvData->clear();
}

void TfrmMCDataImport::btnClearClick()
{
    if (ui::messageBox(QStringLiteral("询问"), QStringLiteral("是否要清卡，请确认"), ui::Buttons::YesNoDefaultNo,
                       ui::Icon::Warning, this) != ui::Answer::Yes)
        return;
    // Works on the card's counter only; the list and the records already read stay as they are.
    if (ClearCardCounter(dmDatabase->nICCom, dmDatabase->nICRate, at24c64::kCountAddress))
        ui::showMessage(QStringLiteral("清卡成功"), this);
    else
        ui::showMessage(QStringLiteral("清卡失败"), this);
}

void TfrmMCDataImport::btnAddClick()
{
    TtCst_CardExchangeRec row;
    TfrmMCModify dialog(this, true, row, operatorsOf(*employees_), dmDatabase->OperatorName, dmDatabase->ShopNo,
                        dmDatabase->PosNo, Clock::now());
    if (ui::execModal(dialog) != QDialog::Accepted)
        return;
    // The record must be stored before addLine, which reads it back by its index, Count() - 1. A
    // hand-made line has no sequence text.
    import_->Exchanges.Records.push_back(std::make_unique<TtCst_CardExchangeRec>(row));
    editedByHand_ = true;
    addLine(import_->Exchanges.Count() - 1, QString(), TMCImport::FlagText(row.nFlag), row.dtYmd.toString(kMinute),
            false);
}

void TfrmMCDataImport::btnModifyClick()
{
    QTreeWidgetItem* item = lvData->currentItem();
    if (!item) {
        ui::showMessage(QStringLiteral("请选择要修改的记录"), this);
        return;
    }
    const int i = lvData->indexOfTopLevelItem(item);
    // The dialog gets a copy, so cancelling leaves the stored record unchanged.
    TtCst_CardExchangeRec row = import_->Exchanges.Record(i);
    TfrmMCModify dialog(this, false, row, operatorsOf(*employees_), dmDatabase->OperatorName, dmDatabase->ShopNo,
                        dmDatabase->PosNo, Clock::now());
    if (ui::execModal(dialog) != QDialog::Accepted)
        return;
    // Written back before fillLine, which takes its values from the stored record; the line keeps
    // its old sequence text.
    import_->Exchanges.Record(i) = row;
    editedByHand_ = true;
    fillLine(i, item->text(0), TMCImport::FlagText(row.nFlag), row.dtYmd.toString(kMinute), false);
}

void TfrmMCDataImport::btnDeleteClick()
{
    QTreeWidgetItem* item = lvData->currentItem();
    if (!item)
        return;
    const int i = lvData->indexOfTopLevelItem(item);
    // The erase below destroys the record, and CurrentRecord might still point to it.
    import_->Exchanges.CurrentRecord = nullptr;
    import_->Exchanges.Records.erase(import_->Exchanges.Records.begin() + i);
    delete item;
    editedByHand_ = true;
}

} // namespace counter
