/*
 * Runs the stock-take window around rows_, which the table mirrors row for row. The kind in cbType
 * refills cbStore through fillStores; LoadGarments turns both choices into a query, replaces rows_
 * and lets showRows rebuild the table. CompareWithFile reads a tag file on a worker thread and,
 * back on the window's thread, markFrom writes the marks into rows_ and the last column. The
 * printed list and the receipt are built from rows_, while the export takes the grid. Whatever
 * changes rows_ must refresh the table too, since markFrom relies on both having the same rows.
 */
#include "counter/sales/uSal_CheckMast.h"

#include "counter/core/uDatabase.h"
#include "counter/core/uDatabaseHelpers.h"
#include "counter/print/uGarmentSlips.h"
#include "counter/print/uPrintReceipt.h"
#include "counter/print/uReceiptInputs.h"
#include "counter/print/uReportPreview.h"
#include "counter/tables/uSystBas_ShopInfo.h"
#include "counter/tables/uSystBas_Store.h"
#include "counter/tables/uSystSal_Clothes.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Keys.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>

#include <memory>

using counter::TCheckKind;
using counter::TCheckRow;

namespace {

// Carries the file's result from the reader thread to the window. Both lambdas in CompareWithFile
// share it through a shared_ptr, and the window looks at it only after the thread has finished, so
// it needs no lock. ok stays false when the file can't be opened.
struct TScan {
    bool ok = false;
    QStringList tags;
};

} // namespace

TfrmSal_CheckMast::TfrmSal_CheckMast(QWidget* owner, int functionId, const QString& titleText)
    : TfrmBase(owner, functionId, titleText)
{
    setWindowTitle(QStringLiteral("衣物盘点"));
    resize(900, 560);
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    cbType = new QComboBox(this);
    // The order of these entries must follow the values of TCheckKind, because the index is cast
    // straight to it: entry 2, "洗衣车间", becomes Workshop.
    cbType->addItems(
        {QStringLiteral("[所有衣物]"), QStringLiteral("收衣处"), QStringLiteral("洗衣车间"), QStringLiteral("挂衣处")});
    cbStore = new QComboBox(this);
    cbStore->setMinimumWidth(160);
    bbNext = new QPushButton(QStringLiteral("查询"), this);
    BitBtn4 = new QPushButton(QStringLiteral("开始盘点"), this);
    top->addWidget(new QLabel(QStringLiteral("类别"), this));
    top->addWidget(cbType);
    top->addWidget(cbStore);
    top->addWidget(bbNext);
    top->addWidget(BitBtn4);
    top->addStretch();
    root->addLayout(top);

    // The nine columns have the order of the cells array in showRows. The last one, captioned "-",
    // holds the mark, and markFrom addresses it as column 8.
    model_ = new QStandardItemModel(0, 9, this);
    model_->setHorizontalHeaderLabels({QStringLiteral("交易单号"), QStringLiteral("衣物编号"),
                                       QStringLiteral("衣物名称"), QStringLiteral("颜色"), QStringLiteral("品牌"),
                                       QStringLiteral("存放处"), QStringLiteral("挂衣号"), QStringLiteral("当前流程"),
                                       QStringLiteral("-")});
    grid = new QTableView(this);
    grid->setModel(model_);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->hide();
    ui::ShowByKeys(grid);
    root->addWidget(grid, 1);
    lblTotal = new QLabel(this);
    root->addWidget(lblTotal);

    auto* bottom = new QHBoxLayout;
    BitBtn13 = new QPushButton(QStringLiteral("导出"), this);
    bbPrintCheckResult = new QPushButton(QStringLiteral("打印盘点清单"), this);
    BitBtn1 = new QPushButton(QStringLiteral("打印小票"), this);
    bbClose = new QPushButton(QStringLiteral("关闭"), this);
    bottom->addStretch();
    for (QPushButton* b : {BitBtn13, bbPrintCheckResult, BitBtn1, bbClose}) {
        // A dialog would otherwise let Enter press one of these buttons while the focus is
        // elsewhere.
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    root->addLayout(bottom);

    // Connected after the entries were added, so filling cbType does not run fillStores; the call
    // at the end of the constructor does the first fill.
    connect(cbType, &QComboBox::currentIndexChanged, this, &TfrmSal_CheckMast::fillStores);
    connect(bbNext, &QPushButton::clicked, this, &TfrmSal_CheckMast::LoadGarments);
    connect(BitBtn4, &QPushButton::clicked, this, &TfrmSal_CheckMast::BitBtn4Click);
    connect(BitBtn13, &QPushButton::clicked, this, [this] { ExportGridToExcel(QStringLiteral("衣物盘点"), *grid); });
    connect(bbPrintCheckResult, &QPushButton::clicked, this, &TfrmSal_CheckMast::PrintCheckList);
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        // An empty text means there is nothing to report.
        const QString e = PrintReceipt();
        if (!e.isEmpty())
            ui::showMessage(PrinterFailureMessage(e), this);
    });
    connect(bbClose, &QPushButton::clicked, this, &QDialog::reject);
    fillStores();
    showRows();
}

// Closing the window during a read waits for the thread to end, because destroying a running
// QThread aborts the program. The disconnect comes first so that the finish handler, which uses
// this window, is no longer called.
TfrmSal_CheckMast::~TfrmSal_CheckMast()
{
    if (reader_) {
        reader_->disconnect(this);
        reader_->wait();
        delete reader_;
    }
}

void TfrmSal_CheckMast::fillStores()
{
    const auto kind = static_cast<TCheckKind>(cbType->currentIndex());
    // Both lists are emptied together, before any early return, so placeNos_ never keeps numbers
    // for entries that are gone.
    cbStore->clear();
    placeNos_.clear();
    cbStore->setVisible(kind == TCheckKind::Workshop || kind == TCheckKind::Hooks);
    // isVisibleTo tells whether the box would show along with its window. isVisible would still be
    // false during the constructor's call, when the window itself is not shown yet.
    if (!cbStore->isVisibleTo(this) || !dmDatabase)
        return;
    RunShowingDbError([&] {
        QStringList names;
        if (kind == TCheckKind::Workshop) {
            counter::TtBas_ShopInfo shops(dmDatabase->adoCnn);
            shops.LoadRecords(db::Where(QStringLiteral(" where nWashMk = :nWashMk order by sShopName"),
                                        {{QStringLiteral(":nWashMk"), true}}));
            // The leading "all" entry gets no number, so entry i of the box belongs to placeNos_[i
            // - 1].
            names << QStringLiteral("[所有洗衣工厂]");
            for (int i = 0; i < shops.Count(); ++i) {
                names << shops.Record(i).sShopName;
                placeNos_ << shops.Record(i).sShopNo;
            }
        } else {
            counter::TtBas_Store stores(dmDatabase->adoCnn);
            stores.LoadRecords(db::Where(QStringLiteral(" order by sStkName"), {}));
            names << QStringLiteral("[所有存放处]");
            for (int i = 0; i < stores.Count(); ++i) {
                names << stores.Record(i).sStkName;
                placeNos_ << stores.Record(i).sStkNo;
            }
        }
        // The box is filled last: a load that throws skips this and leaves it empty.
        cbStore->addItems(names);
    });
}

void TfrmSal_CheckMast::LoadGarments()
{
    if (!dmDatabase)
        return;
    const auto kind = static_cast<TCheckKind>(cbType->currentIndex());
    // The "all" entry at index 0 gives -1 and an empty number, which means no narrowing by place;
    // index 2 gives placeNos_[1]. An empty box has index -1 and also ends with an empty number.
    const int place = cbStore->currentIndex() - 1;
    const QString placeNo = place >= 0 && place < placeNos_.size() ? placeNos_[place] : QString();
    // A failing query keeps the rows shown before it.
    RunShowingDbError([&] {
        counter::TtSal_Clothes garments(dmDatabase->adoCnn);
        garments.LoadRecords(counter::CheckCondition(kind, placeNo));
        // Fresh rows have an empty sIsExist, so the marks of an earlier comparison go away with
        // the old rows.
        rows_ = counter::CheckRowsOf(garments);
    });
    showRows();
}

void TfrmSal_CheckMast::showRows()
{
    model_->setRowCount(0);
    model_->setRowCount(static_cast<int>(rows_.size()));
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
        const TCheckRow& r = rows_[static_cast<size_t>(i)];
        const QString cells[] = {
            r.sDocNo, r.sSeqNo,  r.sClothesName, r.sColor, r.sBrand, r.sStkName, counter::HookNoText(r.nHookNo),
            r.fSts,   r.sIsExist};
        // The model owns the items and deletes them when their rows are removed.
        for (int c = 0; c < 9; ++c)
            model_->setItem(i, c, new QStandardItem(cells[c]));
    }
    lblTotal->setText(QStringLiteral("总计：  %1").arg(rows_.size()));
}

void TfrmSal_CheckMast::BitBtn4Click()
{
    const QString path =
        ui::dialogs().openFileName(this, QStringLiteral("开始盘点"), QString(), QStringLiteral("文本文件 (*.txt)"));
    if (path.isEmpty())
        return;
    CompareWithFile(path);
}

void TfrmSal_CheckMast::CompareWithFile(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        ui::showMessage(QStringLiteral("文件不存在"), this);
        return;
    }
    // One read at a time: reader_ can follow just one thread. The disabled button stops clicks,
    // this flag stops direct calls.
    if (reading_)
        return;
    reading_ = true;
    BitBtn4->setEnabled(false);
    // A scanner's file can sit on a slow share: read it off the window's thread.
    auto scan = std::make_shared<TScan>();
    // The worker captures copies of path and the shared pointer but not this, so it touches no
    // member or widget.
    reader_ = QThread::create([path, scan] {
        QFile f(path);
        scan->ok = f.open(QIODevice::ReadOnly);
        if (scan->ok)
            scan->tags = counter::ScannedTags(f.readAll());
    });
    // With this window as the receiver, the handler runs on the window's thread and may change
    // rows_ and the table.
    connect(reader_, &QThread::finished, this, [this, scan] {
        reader_->deleteLater();
        // Cleared at once, so the destructor does not wait for or delete a thread that deleteLater
        // already takes care of.
        reader_ = nullptr;
        if (scan->ok) // an unreadable file changes nothing
            markFrom(scan->tags);
        // Reset before compared() is emitted, so a slot on that signal can start the next
        // comparison.
        reading_ = false;
        BitBtn4->setEnabled(true);
        emit compared();
    });
    // Started after the connection is made, so even a very short read can't finish unnoticed.
    reader_->start();
}

// Needs an item in column 8 for every entry of rows_, which showRows provides. Only the marks are
// rewritten, so selection and scroll position stay, and painting is held back until all rows are
// done.
void TfrmSal_CheckMast::markFrom(const QStringList& tags)
{
    counter::MarkScanned(rows_, tags);
    grid->setUpdatesEnabled(false);
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i)
        model_->item(i, 8)->setText(rows_[static_cast<size_t>(i)].sIsExist);
    grid->setUpdatesEnabled(true);
}

void TfrmSal_CheckMast::PrintCheckList()
{
    if (!dmDatabase)
        return;
    // The template contains the row count as text and the data contains the rows, so both have to
    // come from the same rows_.
    PreviewReport(counter::CheckListReport(static_cast<int>(rows_.size())), counter::CheckListData(rows_),
                  ReportQueue(ReceiptSettingsOf(*dmDatabase, 0)), QStringLiteral("衣物盘点清单"), this);
}

// Passes on tag number, name and colour of each row, without the marks. Without a database it
// returns an empty text, which the button's handler takes as no failure.
QString TfrmSal_CheckMast::PrintReceipt()
{
    if (!dmDatabase)
        return {};
    std::vector<TStockTakeRow> rows;
    rows.reserve(rows_.size());
    for (const TCheckRow& r : rows_)
        rows.push_back({r.sSeqNo, r.sClothesName, r.sColor});
    return PrintStockTakeReceipt(ReceiptSettingsOf(*dmDatabase, 0), rows);
}
