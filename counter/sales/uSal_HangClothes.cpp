/*
 * Moves garments from a waiting grid to a grid of those to hang, giving each a place and a hook,
 * and saves the whole list at once. Both grids hold rows whose key is an index into
 * clothes_->Records, and that record carries the chosen place and hook. Hooks are taken from and
 * given back to the list in hooks_ while the clerk works; Save passes the result to the database.
 * While the hang grid has rows, place and mode are locked, since those rows depend on both. After
 * a save the hooks are read again, so that the next choice starts from their stored state.
 */
#include "counter/sales/uSal_HangClothes.h"

#include "counter/core/uDatabase.h"
#include "counter/core/uHookTree.h"
#include "counter/core/uIniKeys.h"
#include "counter/print/uGarmentSlips.h"
#include "counter/print/uPrintReceipt.h"
#include "counter/print/uReceiptInputs.h"
#include "counter/sales/uGarmentFlowView.h"
#include "counter/sales/uHangHooks.h"
#include "counter/tables/uSystSal_Clothes.h"
#include "platform/types/Clock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Keys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace counter;

namespace {
// The order must match waitTexts, which fills the cells by position.
const QStringList kWaitColumns = {QStringLiteral("交易单号"), QStringLiteral("衣物编号"), QStringLiteral("衣物名称"),
                                  QStringLiteral("颜色"), QStringLiteral("服务")};
// Must match hangTexts. Two positions are also used by number: insertHangRow sorts by column 0 and
// Save rewrites the hook in column 3.
const QStringList kHangColumns = {QStringLiteral("交易单号"), QStringLiteral("衣物编号"), QStringLiteral("衣物名称"),
                                  QStringLiteral("挂衣号"),   QStringLiteral("颜色"),     QStringLiteral("服务"),
                                  QStringLiteral("存放处")};
} // namespace

// dm_ is declared before the three tables, so it is bound when they take its connection.
// dmDatabase must exist before this window is created.
TfrmSal_HangClothes::TfrmSal_HangClothes(QWidget* owner, int functionId, const QString& caption)
    : TfrmBase(owner, functionId, caption), dm_(*dmDatabase), clothes_(std::make_unique<TtSal_Clothes>(dm_.adoCnn)),
      stores_(std::make_unique<TtBas_Store>(dm_.adoCnn)), hooks_(std::make_unique<TtBas_HangPoint>(dm_.adoCnn))
{
    setWindowTitle(QStringLiteral("上挂"));
    cbStore = new QComboBox(this);
    chkAuto = new QCheckBox(QStringLiteral("自动分配挂衣号"), this);
    edtHook = new QLineEdit(this);
    tvHooks = new QTreeWidget(this);
    tvHooks->setHeaderHidden(true);
    lvWait = NewGarmentGrid(kWaitColumns, this);
    lvHang = NewGarmentGrid(kHangColumns, this);
    lvHang->setToolTip(QStringLiteral("双击已送洗的衣物可取消上挂"));
    edtNo = new QLineEdit(this);
    edtNo->setPlaceholderText(QStringLiteral("请输入上挂衣物编号"));
    cbPrint = NewCopiesChoice(this);
    btnAll = new QPushButton(QStringLiteral("全部上挂"), this);
    btnSave = new QPushButton(QStringLiteral("确定上挂"), this);
    btnPrint = new QPushButton(QStringLiteral("打印"), this);
    btnClose = new QPushButton(QStringLiteral("退出"), this);
    detail = new TGarmentDetail(true, this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("存入处"), this));
    top->addWidget(cbStore, 1);
    top->addWidget(chkAuto);
    // The typed hook and its caption show and hide together.
    auto* hookCaption = new QLabel(QStringLiteral("挂衣号"), this);
    connect(chkAuto, &QCheckBox::toggled, hookCaption, &QWidget::setHidden);
    top->addWidget(hookCaption);
    top->addWidget(edtHook);
    top->addWidget(new QLabel(QStringLiteral("请输入上挂衣物编号"), this));
    top->addWidget(edtNo, 1);
    auto* side = new QVBoxLayout;
    side->addWidget(tvHooks, 1);
    side->addWidget(detail);
    LayOutGarmentLists(this, top, QStringLiteral("待上挂衣物"), lvWait, QStringLiteral("选定上挂衣物"), lvHang, cbPrint,
                       {btnAll, btnSave, btnPrint, btnClose})
        ->addLayout(side, 1);
    resize(1000, 640);

    connect(cbStore, &QComboBox::currentIndexChanged, this, [this] { placeChosen(); });
    // clicked comes only from the user, so restoring the saved state in showEvent does not run
    // autoClicked and write the setting again. The caption above uses toggled because it has to
    // follow that restore too.
    connect(chkAuto, &QCheckBox::clicked, this, [this] { autoClicked(); });
    connect(tvHooks, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { treeClicked(item); });
    ui::ChooseByKeys(tvHooks, [this](const QModelIndex&) { treeClicked(tvHooks->currentItem()); });
    OnRowChosen(lvWait, this, QStringLiteral("请选择要上挂的衣物"), [this](int row) {
        if (!store())
            ui::showMessage(QStringLiteral("请选择存放处"), this);
        else
            MoveToHang(row);
    });
    OnRowChosen(lvHang, this, QStringLiteral("请选择要取消的衣物"), [this](int row) { MoveBack(row); });
    connect(lvWait, &QTableWidget::itemSelectionChanged, this, [this] { showRow(*lvWait); });
    connect(lvHang, &QTableWidget::itemSelectionChanged, this, [this] { showRow(*lvHang); });
    connect(btnAll, &QPushButton::clicked, this, [this] {
        // Asked once here; otherwise MoveToHang would show the same message for each waiting row.
        if (!store()) {
            ui::showMessage(QStringLiteral("请选择存放处"), this);
            return;
        }
        // Goes from the last row to the first because MoveToHang removes the row it moves.
        // Upwards, row 1 would become row 0 after the first move and be skipped. A garment that
        // gets no hook stays, and the loop goes on.
        for (int row = lvWait->rowCount() - 1; row >= 0; --row)
            MoveToHang(row);
    });
    TypeInCapitals(edtNo);
    connect(edtNo, &QLineEdit::returnPressed, this, [this] { AddByNumber(edtNo->text()); });
    connect(cbPrint, &QComboBox::currentIndexChanged, this, [this](int index) {
        // showEvent sets the saved choice before loaded_ is true, so only later changes are
        // written.
        if (loaded_)
            inikeys::writeInt(dm_.ProgramFolder(), inikeys::HangPrint, index);
    });
    connect(btnSave, &QPushButton::clicked, this, [this] {
        // After a failed save the garments are still listed with their hooks, and reading the
        // hooks again would lose track of those.
        if (Save())
            RefreshHooks();
    });
    connect(btnPrint, &QPushButton::clicked, this, [this] { ShowPrintFailure(PrintHangList(), this); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here because the header only forward-declares the table classes, and unique_ptr needs
// the complete types to delete them.
TfrmSal_HangClothes::~TfrmSal_HangClothes() = default;

// Loads everything at the first showing only. A later showing keeps the lists, and with them the
// keys that the grid rows hold.
void TfrmSal_HangClothes::showEvent(QShowEvent* e)
{
    TfrmBase::showEvent(e);
    if (loaded_)
        return;
    loadWaiting();
    RunShowingDbError([&] { stores_->LoadRecords({QStringLiteral(" order by sStkNo"), {}}); });
    // The first item added to an empty box becomes current, which would run placeChosen for a
    // place nobody chose.
    cbStore->blockSignals(true);
    // Box index and record index in stores_ are the same, which store() relies on.
    for (int i = 0; i < stores_->Count(); ++i)
        cbStore->addItem(stores_->Record(i).sStkName, stores_->Record(i).sStkNo);
    // Starts with no place, so the clerk has to choose one before a garment can move.
    cbStore->setCurrentIndex(-1);
    cbStore->blockSignals(false);
    // Keeps a stored value within the choices 0 to 3: 7 becomes 3, and -1 becomes 0.
    cbPrint->setCurrentIndex(std::clamp(inikeys::readInt(dm_.ProgramFolder(), inikeys::HangPrint), 0, 3));
    detail->Clear();
    const bool autoOn = inikeys::readInt(dm_.ProgramFolder(), inikeys::AutoHang) == 1;
    chkAuto->setChecked(autoOn);
    edtHook->setVisible(!autoOn);
    tvHooks->setVisible(!autoOn);
    // No place is chosen yet, and the tree needs the hooks of all places, so this comes before
    // buildTree.
    loadAllHooks();
    buildTree();
    loaded_ = true;
}

void TfrmSal_HangClothes::loadWaiting()
{
    // Garments wait when their order is not closed and they are neither hung nor taken.
    QString where = QStringLiteral(" where m.nIsClose = 0 and c.nHangFlag = 0 and c.nTakeFlag = 0");
    // With sending as a step of its own only garments back from washing wait.
    if (dm_.nSend == 1)
        where += QStringLiteral(" and c.nSendFlag = 1");
    RunShowingDbError([&] { clothes_->LoadRecords({where, {}}); });
    lvWait->setRowCount(0);
    // The record index becomes the row's key. It stays valid because the records are loaded only
    // once and never reordered here.
    for (int i = 0; i < clothes_->Count(); ++i)
        AppendGarmentRow(*lvWait, waitTexts(i), i);
}

void TfrmSal_HangClothes::loadAllHooks()
{
    RunShowingDbError([&] { hooks_->LoadRecords({QStringLiteral(" order by sStkNo, nHookNo"), {}}); });
}

void TfrmSal_HangClothes::buildTree() { BuildHookTree(*tvHooks, *stores_, *hooks_); }

// Null when no place is chosen; each caller has to check for that.
const TtBas_StoreRec* TfrmSal_HangClothes::store() const
{
    const int i = cbStore->currentIndex();
    return i >= 0 && i < stores_->Count() ? &stores_->Record(i) : nullptr;
}

// Narrows hooks_ to the chosen place in automatic mode only; with typed hooks the list stays as
// loaded. Reading again discards the hooks taken in memory, so it must not happen while garments
// are in lvHang, which lockPlace and treeClicked ensure.
void TfrmSal_HangClothes::placeChosen()
{
    const TtBas_StoreRec* s = store();
    if (!s || !chkAuto->isChecked())
        return;
    RunShowingDbError([&] {
        hooks_->LoadRecords({QStringLiteral(" where sStkNo=:sStkNo order by nHookNo"), {{"sStkNo", s->sStkNo}}});
    });
}

void TfrmSal_HangClothes::autoClicked()
{
    const bool autoOn = chkAuto->isChecked();
    edtHook->setVisible(!autoOn);
    tvHooks->setVisible(!autoOn);
    inikeys::writeInt(dm_.ProgramFolder(), inikeys::AutoHang, autoOn ? 1 : 0);
}

void TfrmSal_HangClothes::treeClicked(QTreeWidgetItem* item)
{
    // Place nodes carry no hook number, so a click on one changes nothing.
    if (!item || !item->data(0, HookTreeHookRole).isValid())
        return;
    const int place = cbStore->findData(item->data(0, HookTreeStkRole));
    // The place stays as it is while garments wait in the list to hang.
    if (lvHang->rowCount() > 0 && place != cbStore->currentIndex())
        return;
    // Selecting a hook only fills in the place and the number; the garment is moved when its row
    // is chosen or its number typed.
    cbStore->setCurrentIndex(place);
    edtHook->setText(QString::number(item->data(0, HookTreeHookRole).toInt()));
}

QStringList TfrmSal_HangClothes::waitTexts(int key) const
{
    const TtSal_ClothesRec& g = *clothes_->Records.at(size_t(key));
    return {g.sDocNo, g.sSeqNo, g.sClothesName, g.sColorName, g.sServiceName};
}

QStringList TfrmSal_HangClothes::hangTexts(int key) const
{
    const TtSal_ClothesRec& g = *clothes_->Records.at(size_t(key));
    return {g.sDocNo, g.sSeqNo, g.sClothesName, counter::HookNoText(g.nHookNo), g.sColorName, g.sServiceName, g.sStkName};
}

void TfrmSal_HangClothes::insertHangRow(int key)
{
    // The list keeps its rows in the order of the first column's text.
    const QString docNo = clothes_->Records.at(size_t(key))->sDocNo;
    AppendGarmentRow(*lvHang, hangTexts(key), key);
    int row = lvHang->rowCount() - 1;
    // Moves the new row up past greater numbers: A2 added after A1 and A3 changes places with A3
    // and stops below A1. An equal number does not move it, so garments of one order keep the
    // order in which they were added. The comparison is by text, so "10" comes before "9".
    while (row > 0 && lvHang->item(row - 1, 0)->text() > docNo) {
        for (int c = 0; c < lvHang->columnCount(); ++c) {
            // Both cells are taken out before either is set, because setItem deletes an item it
            // replaces. Moving whole items keeps the data attached to them.
            QTableWidgetItem* above = lvHang->takeItem(row - 1, c);
            QTableWidgetItem* here = lvHang->takeItem(row, c);
            lvHang->setItem(row - 1, c, here);
            lvHang->setItem(row, c, above);
        }
        --row;
    }
}

// Locked as long as lvHang has rows: the first garment moved locks, and removing the last one or
// saving unlocks.
void TfrmSal_HangClothes::lockPlace(bool locked)
{
    cbStore->setEnabled(!locked);
    chkAuto->setEnabled(!locked);
}

void TfrmSal_HangClothes::showRow(QTableWidget& grid)
{
    // An empty grid, or one without a current cell, has row -1; the details then stay as they are.
    const int row = grid.currentRow();
    if (row >= 0)
        detail->Show(*clothes_->Records.at(size_t(RowKey(grid, row))));
}

// Finds the hook first and changes the record and the grids only afterwards, so each early return
// leaves the garment waiting as it was.
bool TfrmSal_HangClothes::MoveToHang(int row)
{
    const TtBas_StoreRec* s = store();
    if (!s) {
        ui::showMessage(QStringLiteral("请选择存放处"), this);
        return false;
    }
    if (row < 0 || row >= lvWait->rowCount())
        return false;
    const int key = RowKey(*lvWait, row);
    TtSal_ClothesRec& g = *clothes_->Records.at(size_t(key));
    int hook = -1;
    const bool autoHook = chkAuto->isChecked();
    if (autoHook) {
        hook = hanging::AllocateHook(*hooks_, *s, g.sDocNo);
    } else {
        bool number = false;
        // The whole text has to be a number: "12" passes, while "12a" and an empty field do not.
        hook = edtHook->text().trimmed().toInt(&number);
        if (!number) {
            ui::messageBox(ui::applicationTitle(),
                           QStringLiteral("“%1”不是有效的挂衣点号,请输入数字").arg(edtHook->text()), ui::Buttons::Ok,
                           ui::Icon::Critical, this);
            return false;
        }
        if (!hanging::TakeTypedHook(*hooks_, *s, hook)) {
            ui::showMessage(QStringLiteral("该挂衣点号不存在"), this);
            return false;
        }
    }
    // -1 stands for no hook, the same value that MoveBack puts into a record.
    if (hook == -1) {
        ui::showMessage(QStringLiteral("上挂失败"), this);
        return false;
    }
    // Written to the record itself, from which insertHangRow, Save and PrintHangList read, so this
    // has to come before the row is inserted.
    g.sStkNo = s->sStkNo;
    g.sStkName = s->sStkName;
    g.nHookNo = hook;
    // Keeps how the hook was chosen, because SaveHanging is told this for each garment.
    choices_[key] = Choice{autoHook};
    lvWait->removeRow(row);
    insertHangRow(key);
    lockPlace(true);
    detail->Show(g);
    return true;
}

void TfrmSal_HangClothes::MoveBack(int row)
{
    if (row < 0 || row >= lvHang->rowCount())
        return;
    const int key = RowKey(*lvHang, row);
    TtSal_ClothesRec& g = *clothes_->Records.at(size_t(key));
    // Has to come before the fields are cleared, since place and number tell which hook is given
    // back.
    hanging::GiveBackHook(*hooks_, g.sStkNo, g.nHookNo);
    g.sStkNo.clear();
    g.sStkName.clear();
    g.nHookNo = -1;
    choices_.erase(key);
    lvHang->removeRow(row);
    // The garment goes to the end of the waiting list, not to its former row.
    AppendGarmentRow(*lvWait, waitTexts(key), key);
    if (lvHang->rowCount() == 0)
        lockPlace(false);
}

// Tries the text as a garment's tag first and as an order number only if no waiting row has that
// tag.
void TfrmSal_HangClothes::AddByNumber(const QString& typed)
{
    const QString text = typed.trimmed().toUpper();
    for (int r = 0; r < lvWait->rowCount(); ++r) {
        if (clothes_->Records.at(size_t(RowKey(*lvWait, r)))->sSeqNo == text) {
            MoveToHang(r);
            // Cleared even if no hook was found, as MoveToHang has then shown its own message.
            edtNo->clear();
            return;
        }
    }
    // Not a waiting tag: an order number, whose waiting garments all go up.
    QStringList tags;
    const bool read = RunShowingDbError([&] { tags = TagsOfOrder(dm_.adoCnn, text); });
    for (const QString& tag : tags)
        for (int r = 0; r < lvWait->rowCount(); ++r) {
            const TtSal_ClothesRec& g = *clothes_->Records.at(size_t(RowKey(*lvWait, r)));
            // The order number is compared too, so a garment of another order with the same tag is
            // not moved.
            if (g.sSeqNo == tag && g.sDocNo == text) {
                MoveToHang(r);
                edtNo->clear();
                // The row may be gone after the move, so the scan ends here and starts afresh for
                // the next tag.
                break;
            }
        }
    // Text still in the field means that nothing matched. If an order has two garments and one is
    // already hung, moving the other clears the field and no message appears. After a failed read
    // nothing is known about the number, so this message is left out.
    if (read && !edtNo->text().isEmpty()) {
        ui::showMessage(QStringLiteral("编号不存在"), this);
        edtNo->setFocus();
        edtNo->selectAll();
    }
}

bool TfrmSal_HangClothes::Save()
{
    if (lvHang->rowCount() == 0)
        return false;
    // Built in grid order, so that rows.at(r) can be matched with grid row r after saving.
    std::vector<hanging::THangRow> rows;
    for (int r = 0; r < lvHang->rowCount(); ++r) {
        const int key = RowKey(*lvHang, r);
        rows.push_back({*clothes_->Records.at(size_t(key)), choices_[key].autoHook});
    }
    const QString error = hanging::SaveHanging(dm_.adoCnn, rows, Clock::now());
    // An empty text means success. On an error the list, the choices and the lock all stay, so the
    // clerk can try again or take garments back.
    if (!error.isEmpty()) {
        ui::showMessage(QStringLiteral("上挂失败:") + error, this);
        return false;
    }
    // The hooks as they were taken; another counter may have taken some first.
    for (int r = 0; r < lvHang->rowCount(); ++r) {
        const int key = RowKey(*lvHang, r);
        *clothes_->Records.at(size_t(key)) = rows.at(size_t(r)).garment;
        lvHang->item(r, 3)->setText(counter::HookNoText(rows.at(size_t(r)).garment.nHookNo));
    }
    // Printing reads lvHang, so it comes after the hook numbers are corrected and before the grid
    // is emptied. Its outcome does not change the result, since the garments are already saved.
    PrintListCopies(
        *cbPrint, [this] { return PrintHangList(); }, this);
    // Saved garments leave both grids but stay in clothes_->Records, so the keys of the waiting
    // rows remain right.
    lvHang->setRowCount(0);
    choices_.clear();
    lockPlace(false);
    return true;
}

void TfrmSal_HangClothes::RefreshHooks()
{
    // Automatic mode needs just the chosen place's hooks; otherwise all are read. The tree is
    // built from hooks_ and so comes last.
    if (chkAuto->isChecked() && store())
        placeChosen();
    else
        loadAllHooks();
    buildTree();
}

QString TfrmSal_HangClothes::PrintHangList()
{
    std::vector<TSlipGarment> rows;
    QString place;
    for (int r = 0; r < lvHang->rowCount(); ++r) {
        const TtSal_ClothesRec& g = *clothes_->Records.at(size_t(RowKey(*lvHang, r)));
        rows.push_back(SlipGarmentOf(g, g.nHookNo));
        // The last row's place serves for the whole list, as all rows share one while the place is
        // locked.
        place = g.sStkName;
    }
    return PrintGarmentList(ReceiptSettingsOf(dm_, 0), TGarmentListKind::Hang, rows, place);
}
