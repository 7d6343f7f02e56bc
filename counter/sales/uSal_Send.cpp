/*
 * Moves waiting garments between two grids and marks the chosen ones as sent to one washing place.
 * showEvent loads the waiting garments into clothes_, and each grid row carries as its key the
 * index of its record there, so both grids share one set of records. Moving a row changes the
 * screen only; the database is written in Save, which updates the chosen garments in one
 * transaction, prints the list and empties it. A place must be chosen before a garment can move,
 * and the choice stays locked while the list to send holds rows.
 */
#include "counter/sales/uSal_Send.h"

#include "counter/core/uDatabase.h"
#include "counter/core/uIniKeys.h"
#include "counter/print/uGarmentSlips.h"
#include "counter/print/uPrintReceipt.h"
#include "counter/print/uReceiptInputs.h"
#include "counter/sales/uGarmentFlowView.h"
#include "counter/sales/uGarmentState.h"
#include "counter/tables/LockConflict.h"
#include "counter/tables/uSystBas_ShopInfo.h"
#include "counter/tables/uSystSal_Clothes.h"
#include "platform/db/Failure.h"
#include "platform/types/Clock.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QSqlQuery>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace counter;

namespace {
const QStringList kColumns = {QStringLiteral("衣物编号"), QStringLiteral("衣物名称"), QStringLiteral("颜色"),
                              QStringLiteral("服务"),     QStringLiteral("瑕疵"),     QStringLiteral("价格"),
                              QStringLiteral("返洗否")};
} // namespace

TfrmSal_Send::TfrmSal_Send(QWidget* owner, int functionId, const QString& caption)
    : TfrmBase(owner, functionId, caption), dm_(*dmDatabase), clothes_(std::make_unique<TtSal_Clothes>(dm_.adoCnn))
{
    setWindowTitle(QStringLiteral("送洗"));
    cbWashShop = new QComboBox(this);
    lvWait = NewGarmentGrid(kColumns, this);
    lvSend = NewGarmentGrid(kColumns, this);
    lvSend->setToolTip(QStringLiteral("双击已送洗的衣物可取消送洗"));
    edtNo = new QLineEdit(this);
    edtNo->setPlaceholderText(QStringLiteral("请输入送洗衣物编号"));
    cbPrint = NewCopiesChoice(this);
    btnAll = new QPushButton(QStringLiteral("全部送洗"), this);
    btnSave = new QPushButton(QStringLiteral("确定送洗"), this);
    btnClose = new QPushButton(QStringLiteral("退出"), this);
    detail = new TGarmentDetail(false, this);

    // The washing places: shops that take garments in to wash.
    TtBas_ShopInfo places(dm_.adoCnn);
    RunShowingDbError([&] { places.LoadRecords({QStringLiteral(" where nWashMk= :bWash "), {{"bWash", true}}}); });
    for (int i = 0; i < places.Count(); ++i) {
        const TtBas_ShopInfoRec& p = places.Record(i);
        // The clerk sees name and number, Save stores the number from the item data, and the
        // printed list takes the visible text.
        cbWashShop->addItem(p.sShopName + QStringLiteral("  ") + p.sShopNo, p.sShopNo);
    }
    // No place is preselected: placeChosen fails until the clerk picks one, so garments cannot go
    // to the first shop by default.
    cbWashShop->setCurrentIndex(-1);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("洗衣处"), this));
    top->addWidget(cbWashShop, 1);
    top->addWidget(new QLabel(QStringLiteral("请输入送洗衣物编号"), this));
    top->addWidget(edtNo, 1);
    LayOutGarmentLists(this, top, QStringLiteral("待送洗衣物"), lvWait, QStringLiteral("选定送洗衣物"), lvSend, cbPrint,
                       {btnAll, btnSave, btnClose})
        ->addWidget(detail, 1);
    resize(900, 600);

    OnRowChosen(lvWait, this, QStringLiteral("请选择要送洗的衣物"), [this](int row) { MoveToSend(row); });
    OnRowChosen(lvSend, this, QStringLiteral("请选择衣物"), [this](int row) { MoveBack(row); });
    connect(lvWait, &QTableWidget::itemSelectionChanged, this, [this] { showRow(*lvWait); });
    connect(lvSend, &QTableWidget::itemSelectionChanged, this, [this] { showRow(*lvSend); });
    connect(btnAll, &QPushButton::clicked, this, [this] {
        if (!placeChosen()) {
            ui::showMessage(QStringLiteral("请选择洗衣处"), this);
            return;
        }
        // From the last row up, since each move removes its row: with rows 0, 1 and 2, counting up
        // would move row 0, find the old row 2 at index 1 and leave the old row 1 behind.
        for (int row = lvWait->rowCount() - 1; row >= 0; --row)
            MoveToSend(row);
    });
    TypeInCapitals(edtNo);
    connect(edtNo, &QLineEdit::returnPressed, this, [this] { AddByNumber(edtNo->text()); });
    connect(cbPrint, &QComboBox::currentIndexChanged, this, [this](int index) {
        // showEvent restores the stored index before it sets loaded_, so that restoring does not
        // write the setting back.
        if (loaded_)
            inikeys::writeInt(dm_.ProgramFolder(), inikeys::SendPrint, index);
    });
    connect(btnSave, &QPushButton::clicked, this, [this] { Save(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here because the header only forward-declares TtSal_Clothes, and unique_ptr needs the
// complete type to delete it.
TfrmSal_Send::~TfrmSal_Send() = default;

void TfrmSal_Send::showEvent(QShowEvent* e)
{
    TfrmBase::showEvent(e);
    // Show events come again, for example after the window was minimised; reloading then would
    // throw away the clerk's unsaved selection.
    if (loaded_)
        return;
    LoadWaiting();
    cbPrint->setCurrentIndex(std::clamp(inikeys::readInt(dm_.ProgramFolder(), inikeys::SendPrint), 0, 3));
    detail->Clear();
    loaded_ = true;
}

void TfrmSal_Send::LoadWaiting()
{
    // Both grids go empty before the query, because their keys are indexes into clothes_->Records
    // and would point at other garments after a reload.
    lvWait->setRowCount(0);
    lvSend->setRowCount(0);
    RunShowingDbError([&] {
        clothes_->LoadRecords({QStringLiteral(" where c.nSendFlag = 0 and c.nTakeFlag = 0 and m.nIsClose = 0 "
                                              "and c.nHangFlag = 0"),
                               {}});
    });
    for (int i = 0; i < clothes_->Count(); ++i)
        AppendGarmentRow(*lvWait, rowTexts(i), i);
    cbWashShop->setEnabled(true);
}

QStringList TfrmSal_Send::rowTexts(int key) const
{
    const TtSal_ClothesRec& g = *clothes_->Records.at(size_t(key));
    return {g.sSeqNo,
            g.sClothesName,
            g.sColorName,
            g.sServiceName,
            g.sFlawName,
            g.cTruePrice.toString(2),
            g.nFreeFlag > 0 ? QStringLiteral("返洗") : QStringLiteral("否")};
}

bool TfrmSal_Send::placeChosen() const { return cbWashShop->currentIndex() >= 0; }

void TfrmSal_Send::showRow(QTableWidget& grid)
{
    const int row = grid.currentRow();
    if (row >= 0)
        detail->Show(*clothes_->Records.at(size_t(RowKey(grid, row))));
}

void TfrmSal_Send::moveRow(QTableWidget& from, int row, QTableWidget& to)
{
    const int key = RowKey(from, row);
    AppendGarmentRow(to, rowTexts(key), key);
    from.removeRow(row);
}

// True only when the row really moved; AddByNumber builds on that. The place is checked before the
// row, so a missing place is reported even for a bad index.
bool TfrmSal_Send::MoveToSend(int row)
{
    if (!placeChosen()) {
        ui::showMessage(QStringLiteral("请选择洗衣处"), this);
        return false;
    }
    if (row < 0 || row >= lvWait->rowCount())
        return false;
    detail->Show(*clothes_->Records.at(size_t(RowKey(*lvWait, row))));
    moveRow(*lvWait, row, *lvSend);
    // One send goes to one place.
    cbWashShop->setEnabled(false);
    return true;
}

void TfrmSal_Send::MoveBack(int row)
{
    if (row < 0 || row >= lvSend->rowCount())
        return;
    moveRow(*lvSend, row, *lvWait);
    if (lvSend->rowCount() == 0)
        cbWashShop->setEnabled(true);
}

// Takes a garment tag or an order number. The waiting tags are searched first, so a tag wins over
// an order number of the same text and needs no query.
void TfrmSal_Send::AddByNumber(const QString& typed)
{
    if (!placeChosen()) {
        ui::showMessage(QStringLiteral("请选择洗衣处"), this);
        return;
    }
    const QString text = typed.trimmed().toUpper();
    for (int r = 0; r < lvWait->rowCount(); ++r) {
        if (clothes_->Records.at(size_t(RowKey(*lvWait, r)))->sSeqNo == text) {
            MoveToSend(r);
            edtNo->clear();
            return;
        }
    }
    // Not a waiting tag: an order number, whose waiting garments all move.
    QStringList tags;
    const bool read = RunShowingDbError([&] { tags = TagsOfOrder(dm_.adoCnn, text); });
    bool moved = false;
    for (const QString& tag : tags)
        for (int r = 0; r < lvWait->rowCount(); ++r) {
            const TtSal_ClothesRec& g = *clothes_->Records.at(size_t(RowKey(*lvWait, r)));
            if (g.sSeqNo == tag && g.sDocNo == text) {
                // MoveToSend stands first in the condition, so it runs even after an earlier tag
                // has moved. The break is needed because the move shifts the rows below r.
                moved = MoveToSend(r) || moved;
                break;
            }
        }
    if (moved)
        edtNo->clear();
    // The box is empty after a successful move, so text left in it means that nothing was found; a
    // failed read has shown its own error.
    if (read && !edtNo->text().isEmpty()) {
        ui::showMessage(QStringLiteral("编号不存在"), this);
        edtNo->setFocus();
        edtNo->selectAll();
    }
}

bool TfrmSal_Send::Save()
{
    if (lvSend->rowCount() == 0) {
        ui::showMessage(QStringLiteral("请选择要送洗的衣物"), this);
        return false;
    }
    if (!placeChosen()) {
        ui::showMessage(QStringLiteral("请选择洗衣处"), this);
        return false;
    }
    const QString place = cbWashShop->currentData().toString();
    const QDateTime now = Clock::now();
    std::vector<const TtSal_ClothesRec*> listed;
    for (int r = 0; r < lvSend->rowCount(); ++r)
        listed.push_back(clothes_->Records.at(size_t(RowKey(*lvSend, r))).get());
    std::vector<TtSal_ClothesRec> sent;
    const QString error = tables::RunOnceMoreOnLockConflict(dm_.adoCnn, [&]() -> QString {
        // The block can run a second time after a lock conflict, so copies left by the first try
        // must go or sent would no longer match the rows.
        sent.clear();
        try {
            db::Transaction tx(dm_.adoCnn);
            // Compares the garments with the state the clerk saw, inside the transaction and
            // before the first update, so a garment changed at another counter stops the whole
            // send.
            if (QString changed = flow::ChangedSinceListed(dm_.adoCnn, listed, false); !changed.isEmpty())
                return changed;
            for (const TtSal_ClothesRec* listedGarment : listed) {
                // A copy is changed, not the listed record: a failed or repeated try must still
                // find the values as they were loaded.
                TtSal_ClothesRec g = *listedGarment;
                g.nSendFlag = 1;
                g.dtSendDate = now;
                g.sWashShopNo = place;
                if (!clothes_->UpdateRecord(g, {QStringLiteral(" where sDocNo=:keyDocNo and sSeqNo=:keySeqNo"),
                                                {{"keyDocNo", g.sDocNo}, {"keySeqNo", g.sSeqNo}}}))
                    return db::failureMessage(QStringLiteral("保存数据失败"), dm_.adoCnn.transactionFailure());
                sent.push_back(std::move(g));
            }
            if (!tx.commit())
                return db::failureMessage(QStringLiteral("保存数据失败"), tx.failure());
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    });
    if (!error.isEmpty()) {
        ui::showMessage(QStringLiteral("送洗失败:") + error, this);
        return false;
    }
    // Only after the commit do the records take the sent values, and before printing, which reads
    // them. listed was built in row order and sent follows it, so row r belongs to sent[r].
    for (int r = 0; r < lvSend->rowCount(); ++r)
        *clothes_->Records.at(size_t(RowKey(*lvSend, r))) = sent.at(size_t(r));
    // The rows must still be there, as PrintSendList reads them and the chosen place. The save is
    // final by now, so printing has no say in the return value.
    PrintListCopies(
        *cbPrint, [this] { return PrintSendList(); }, this);
    lvSend->setRowCount(0);
    cbWashShop->setEnabled(true);
    return true;
}

QString TfrmSal_Send::PrintSendList()
{
    std::vector<TSlipGarment> rows;
    for (int r = 0; r < lvSend->rowCount(); ++r)
        rows.push_back(SlipGarmentOf(*clothes_->Records.at(size_t(RowKey(*lvSend, r))), -1));
    return PrintGarmentList(ReceiptSettingsOf(dm_, 0), TGarmentListKind::Send, rows, cbWashShop->currentText());
}
