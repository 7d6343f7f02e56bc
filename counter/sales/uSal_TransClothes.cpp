/*
 * Moves hung garments to another storage place, with new hooks if wanted. A query fills clothes_
 * and the waiting list, garments go to the transfer list and back, and Save writes what stands
 * there, prints it and resets the place. Rows in both grids carry a key that is an index into
 * clothes_->Records, so between queries records may be appended but not removed or reordered.
 * hooks_ holds the chosen place's hooks in memory, and autoHooks_ keeps per key whether automatic
 * allocation was on when the garment was moved.
 */
#include "counter/sales/uSal_TransClothes.h"

#include "counter/core/uDatabase.h"
#include "counter/core/uIniKeys.h"
#include "counter/print/uGarmentSlips.h"
#include "counter/print/uPrintReceipt.h"
#include "counter/print/uReceiptInputs.h"
#include "counter/sales/uGarmentFlowView.h"
#include "counter/sales/uHangHooks.h"
#include "counter/sales/uTransClothes.h"
#include "counter/tables/uSystSal_Clothes.h"
#include "platform/types/Clock.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace counter;

namespace {
// waitTexts has to return its values in this order, with the present hook fourth and the present
// place last.
const QStringList kWaitColumns = {QStringLiteral("交易单号"), QStringLiteral("衣物编号"), QStringLiteral("衣物名称"),
                                  QStringLiteral("挂衣号"),   QStringLiteral("价格"),     QStringLiteral("颜色"),
                                  QStringLiteral("服务"),     QStringLiteral("状态"),     QStringLiteral("存放处")};
// Ordered differently from the waiting list: transTexts ends with the new place and the new hook.
const QStringList kTransColumns = {QStringLiteral("交易单号"), QStringLiteral("衣物编号"), QStringLiteral("衣物名称"),
                                   QStringLiteral("价格"),     QStringLiteral("颜色"),     QStringLiteral("服务"),
                                   QStringLiteral("状态"),     QStringLiteral("存放处"),   QStringLiteral("挂衣号")};
QString price(const TtSal_ClothesRec& g) { return g.cTruePrice.toString(2); }
} // namespace

TfrmSal_TransClothes::TfrmSal_TransClothes(QWidget* owner, int functionId, const QString& caption)
    : TfrmBase(owner, functionId, caption), dm_(*dmDatabase), clothes_(std::make_unique<TtSal_Clothes>(dm_.adoCnn)),
      stores_(std::make_unique<TtBas_Store>(dm_.adoCnn)), hooks_(std::make_unique<TtBas_HangPoint>(dm_.adoCnn))
{
    setWindowTitle(QStringLiteral("衣物转移"));
    cbDays = new QComboBox(this);
    cbDays->addItems({"10", "20", "30", "60", "90", "180"});
    // No period is preselected, so days() gives 0 and both the query and a typed number are
    // refused until the clerk picks one.
    cbDays->setCurrentIndex(-1);
    btnQuery = new QPushButton(QStringLiteral("查询"), this);
    cbStore = new QComboBox(this);
    chkAuto = new QCheckBox(QStringLiteral("自动分配挂衣号"), this);
    chkAuto->setChecked(true);
    lvWait = NewGarmentGrid(kWaitColumns, this);
    lvTrans = NewGarmentGrid(kTransColumns, this);
    edtNo = new QLineEdit(this);
    cbPrint = NewCopiesChoice(this);
    btnAll = new QPushButton(QStringLiteral("全部转移"), this);
    btnSave = new QPushButton(QStringLiteral("确定(&S)"), this);
    btnPrint = new QPushButton(QStringLiteral("打印(&P)"), this);
    btnClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    btnQuery->setAutoDefault(false);
    detail = new TGarmentDetail(true, this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("收衣时间大于"), this));
    top->addWidget(cbDays);
    top->addWidget(new QLabel(QStringLiteral("天以上"), this));
    top->addWidget(btnQuery);
    top->addSpacing(20);
    top->addWidget(new QLabel(QStringLiteral("存放处"), this));
    top->addWidget(cbStore, 1);
    top->addWidget(chkAuto);
    top->addWidget(new QLabel(QStringLiteral("请输入衣物编号"), this));
    top->addWidget(edtNo, 1);
    LayOutGarmentLists(this, top, QStringLiteral("待转衣物"), lvWait, QStringLiteral("转移衣物"), lvTrans, cbPrint,
                       {btnAll, btnSave, btnPrint, btnClose})
        ->addWidget(detail, 1, Qt::AlignTop);
    resize(1100, 640);

    connect(btnQuery, &QPushButton::clicked, this, &TfrmSal_TransClothes::bbNextClick);
    connect(cbStore, &QComboBox::currentIndexChanged, this, [this] { placeChosen(); });
    OnRowChosen(lvWait, this, QStringLiteral("请选择衣物"), [this](int row) {
        // All rows are saved to one place and hooks_ covers that place alone, so the choice is
        // locked once a garment is picked.
        if (store())
            cbStore->setEnabled(false);
        MoveToTransfer(RowKey(*lvWait, row));
    });
    OnRowChosen(lvTrans, this, QStringLiteral("请选择衣物"), [this](int row) { MoveBack(row); });
    connect(lvWait, &QTableWidget::itemSelectionChanged, this, [this] { showRow(*lvWait); });
    connect(lvTrans, &QTableWidget::itemSelectionChanged, this, [this] { showRow(*lvTrans); });
    connect(btnAll, &QPushButton::clicked, this, [this] {
        if (lvWait->rowCount() > 0 && store())
            cbStore->setEnabled(false);
        // Goes through the keys, not the grid rows, so rows vanishing from the waiting list do not
        // disturb the loop; garments already moved just return true. With keys 2, 1, 0 and no hook
        // for key 1, garment 2 stays moved and garment 0 is not tried.
        for (int key = clothes_->Count() - 1; key >= 0; --key)
            if (!MoveToTransfer(key)) {
                ui::showMessage(QStringLiteral("衣物转移失败"), this);
                return;
            }
    });
    TypeInCapitals(edtNo);
    connect(edtNo, &QLineEdit::returnPressed, this, [this] { AddByNumber(edtNo->text()); });
    connect(cbPrint, &QComboBox::currentIndexChanged, this, [this](int index) {
        // showEvent sets the stored choice while loaded_ is still false, so that value is not
        // written straight back.
        if (loaded_)
            inikeys::writeInt(dm_.ProgramFolder(), inikeys::HangPrint, index);
    });
    connect(btnSave, &QPushButton::clicked, this, &TfrmSal_TransClothes::Save);
    connect(btnPrint, &QPushButton::clicked, this, [this] { ShowPrintFailure(PrintTransferList(), this); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmSal_TransClothes::~TfrmSal_TransClothes() = default;

// Loads on the first show only; showing the window again keeps the lists and the chosen place.
void TfrmSal_TransClothes::showEvent(QShowEvent* e)
{
    TfrmBase::showEvent(e);
    if (loaded_)
        return;
    loadStores();
    // A stored value outside the choices is pulled to the nearest one, so 7 becomes 3 and -1
    // becomes 0.
    cbPrint->setCurrentIndex(std::clamp(inikeys::readInt(dm_.ProgramFolder(), inikeys::HangPrint), 0, 3));
    detail->Clear();
    loaded_ = true;
}

void TfrmSal_TransClothes::loadStores()
{
    RunShowingDbError([&] { stores_->LoadRecords({QStringLiteral(" order by sStkNo"), {}}); });
    // Filling the box changes its current index, which would otherwise run placeChosen for a place
    // nobody picked.
    cbStore->blockSignals(true);
    cbStore->clear();
    // Items are added in the order of stores_, since store() uses the box's index directly as the
    // record index.
    for (int i = 0; i < stores_->Count(); ++i)
        cbStore->addItem(stores_->Record(i).sStkName, stores_->Record(i).sStkNo);
    cbStore->setCurrentIndex(-1);
    cbStore->setEnabled(true);
    cbStore->blockSignals(false);
    // No place is chosen now, so no hooks are kept; placeChosen loads them again.
    hooks_->ClearRecords();
}

const TtBas_StoreRec* TfrmSal_TransClothes::store() const
{
    const int i = cbStore->currentIndex();
    return i >= 0 && i < stores_->Count() ? &stores_->Record(i) : nullptr;
}

int TfrmSal_TransClothes::days() const { return cbDays->currentIndex() < 0 ? 0 : cbDays->currentText().toInt(); }

void TfrmSal_TransClothes::placeChosen()
{
    const TtBas_StoreRec* s = store();
    if (!s)
        return;
    // Loading replaces the hooks in memory and with them any allocation not yet saved, which is
    // why the place must not change while garments are on the transfer list.
    RunShowingDbError([&] { hooks_->LoadRecords({QStringLiteral(" where sStkNo=:sStkNo"), {{"sStkNo", s->sStkNo}}}); });
}

QStringList TfrmSal_TransClothes::waitTexts(int key) const
{
    const TtSal_ClothesRec& g = *clothes_->Records.at(size_t(key));
    return {g.sDocNo,  g.sSeqNo,     QString(g.sClothesName), counter::HookNoText(g.nHookNo),
            price(g),  g.sColorName, g.sServiceName,          transfer::StateText(g),
            g.sStkName};
}

QStringList TfrmSal_TransClothes::transTexts(int key) const
{
    const TtSal_ClothesRec& g = *clothes_->Records.at(size_t(key));
    return {g.sDocNo,
            g.sSeqNo,
            g.sClothesName,
            price(g),
            g.sColorName,
            g.sServiceName,
            transfer::StateText(g),
            g.sNewStkName,
            QString::number(g.nNewHookNo)};
}

void TfrmSal_TransClothes::showRow(QTableWidget& grid)
{
    const int row = grid.currentRow();
    // The record is found through the row's key, because row numbers shift as garments move
    // between the lists.
    if (row >= 0)
        detail->Show(*clothes_->Records.at(size_t(RowKey(grid, row))));
}

void TfrmSal_TransClothes::bbNextClick()
{
    if (days() <= 0) {
        ui::showMessage(QStringLiteral("请选择天数"), this);
        return;
    }
    RunShowingDbError([&] { clothes_->LoadRecords(transfer::ListCondition(Clock::today(), days())); });
    // Both grids and autoHooks_ are emptied along with the reload, as their keys point into the
    // previous records.
    lvWait->setRowCount(0);
    lvTrans->setRowCount(0);
    autoHooks_.clear();
    for (int i = 0; i < clothes_->Count(); ++i)
        AppendGarmentRow(*lvWait, waitTexts(i), i);
    placeChosen(); // the hooks as they stand, none held by this list
    cbStore->setEnabled(true);
}

// True means the garment is on the transfer list, also when it was there before, so a repeated
// call takes no second hook and adds no second row. On false the garment keeps its row in the
// waiting list.
bool TfrmSal_TransClothes::MoveToTransfer(int key)
{
    const TtBas_StoreRec* s = store();
    if (!s) {
        ui::showMessage(QStringLiteral("请选择衣物存放处"), this);
        return false;
    }
    if (key < 0 || key >= clothes_->Count())
        return false;
    if (RowOfKey(*lvTrans, key) >= 0)
        return true;
    TtSal_ClothesRec& g = *clothes_->Records.at(size_t(key));
    // Without automatic allocation -1 stays as "no hook" and the move goes on; only from
    // AllocateHook does -1 mean failure.
    int hook = -1;
    if (chkAuto->isChecked()) {
        hook = hanging::AllocateHook(*hooks_, *s, g.sDocNo);
        if (hook == -1) {
            ui::showMessage(QStringLiteral("分配挂衣号失败"), this);
            return false;
        }
    }
    // Only the sNew and nNew fields change; the present place and hook stay on the record until
    // Save, so MoveBack has nothing else to restore.
    g.sNewStkNo = s->sStkNo;
    g.sNewStkName = s->sStkName;
    g.nNewHookNo = hook;
    autoHooks_[key] = chkAuto->isChecked();
    if (const int row = RowOfKey(*lvWait, key); row >= 0)
        lvWait->removeRow(row);
    AppendGarmentRow(*lvTrans, transTexts(key), key);
    cbStore->setEnabled(false);
    detail->Show(g);
    return true;
}

void TfrmSal_TransClothes::MoveBack(int row)
{
    if (row < 0 || row >= lvTrans->rowCount())
        return;
    const int key = RowKey(*lvTrans, row);
    TtSal_ClothesRec& g = *clothes_->Records.at(size_t(key));
    // The hook goes back before the fields are cleared, because the call reads the place and
    // number from them.
    if (store())
        hanging::GiveBackHook(*hooks_, g.sNewStkNo, g.nNewHookNo);
    g.sNewStkNo.clear();
    g.sNewStkName.clear();
    g.nNewHookNo = -1;
    autoHooks_.erase(key);
    if (RowOfKey(*lvWait, key) < 0)
        AppendGarmentRow(*lvWait, waitTexts(key), key);
    lvTrans->removeRow(row);
}

// A garment already loaded keeps its key and gets no second row, whichever list it is on. A new
// one is appended, so existing keys stay valid: with 5 records loaded it gets key 5. The record is
// copied because the one passed in belongs to a list that AddByNumber drops on return.
int TfrmSal_TransClothes::addGarment(const TtSal_ClothesRec& g)
{
    const int at = clothes_->IndexOfDocSeq(g.sDocNo, g.sSeqNo);
    if (at >= 0)
        return at;
    auto rec = std::make_unique<TtSal_ClothesRec>(g);
    clothes_->Records.push_back(std::move(rec));
    const int key = clothes_->Count() - 1;
    AppendGarmentRow(*lvWait, waitTexts(key), key);
    return key;
}

void TfrmSal_TransClothes::AddByNumber(const QString& typed)
{
    const QString text = typed.trimmed().toUpper();
    if (text.isEmpty())
        return;
    if (days() <= 0) {
        ui::showMessage(QStringLiteral("请选择天数"), this);
        return;
    }
    // Only a garment the list itself would offer: hung, untaken, old enough,
    // of an order that is not void. A tag first, else an order number.
    TtSal_Clothes found(dm_.adoCnn);
    if (!RunShowingDbError([&] {
            found.LoadRecords(transfer::TypedCondition(Clock::today(), days(), QStringLiteral("c.sSeqNo"), text));
            if (found.Count() == 0)
                found.LoadRecords(transfer::TypedCondition(Clock::today(), days(), QStringLiteral("c.sDocNo"), text));
        }))
        return;
    // An order number can bring several garments; one that cannot be moved stays in the waiting
    // list and the loop goes on with the next.
    for (int i = 0; i < found.Count(); ++i)
        MoveToTransfer(addGarment(found.Record(i)));
    // When nothing was found the text stays, so the clerk can correct it.
    if (found.Count() > 0)
        edtNo->clear();
}

// Works on copies of the records, in the row order of the transfer list, so a failed save leaves
// clothes_ and both lists as they were and the clerk can try again. The later loops match rows[r]
// to grid row r, so no row may be added or removed before they are done.
bool TfrmSal_TransClothes::Save()
{
    const TtBas_StoreRec* s = store();
    std::vector<transfer::TTransferRow> rows;
    for (int r = 0; r < lvTrans->rowCount(); ++r) {
        const int key = RowKey(*lvTrans, r);
        rows.push_back({*clothes_->Records.at(size_t(key)), autoHooks_[key]});
    }
    const QString error =
        s ? transfer::SaveTransfer(dm_.adoCnn, rows, s->sStkNo, Clock::now()) : QStringLiteral("请选择衣物存放处");
    if (!error.isEmpty()) {
        // The lists still show every garment on its old place and hook.
        ui::showMessage(QStringLiteral("保存数据失败\n") + error, this);
        return false;
    }
    // If a garment was listed with hook 12 but rows came back with 15, the record is set to 15
    // before printing.
    for (int r = 0; r < lvTrans->rowCount(); ++r) {
        TtSal_ClothesRec& g = *clothes_->Records.at(size_t(RowKey(*lvTrans, r)));
        const TtSal_ClothesRec& moved = rows.at(size_t(r)).garment;
        // The printed list shows the hooks as they were taken.
        g.sNewStkName = moved.sStkName;
        g.nNewHookNo = moved.nHookNo;
    }
    // Printing has to come before the lists are cleared, because PrintTransferList reads the
    // transfer grid and the new place and hook on the records.
    PrintListCopies(
        *cbPrint, [this] { return PrintTransferList(); }, this);
    // The saved garments replace the old records but stay in clothes_; removing them would shift
    // the keys of the rows still waiting.
    for (int r = 0; r < lvTrans->rowCount(); ++r) {
        const int key = RowKey(*lvTrans, r);
        *clothes_->Records.at(size_t(key)) = rows.at(size_t(r)).garment;
    }
    lvTrans->setRowCount(0);
    autoHooks_.clear();
    // Resets the place and empties hooks_, so the next transfer starts from the hooks as stored
    // after this save.
    loadStores();
    return true;
}

// Prints what the transfer list holds at the moment, so before Save it shows the hooks planned so
// far. The heading takes the place from the last row, which is enough because all rows share one
// place; an empty list leaves it empty.
QString TfrmSal_TransClothes::PrintTransferList()
{
    std::vector<TSlipGarment> rows;
    QString place;
    for (int r = 0; r < lvTrans->rowCount(); ++r) {
        const TtSal_ClothesRec& g = *clothes_->Records.at(size_t(RowKey(*lvTrans, r)));
        rows.push_back(SlipGarmentOf(g, g.nNewHookNo));
        place = g.sNewStkName;
    }
    return PrintGarmentList(ReceiptSettingsOf(dm_, 0), TGarmentListKind::Transfer, rows, place);
}
