/*
 * Runs the pick-up counter: the clerk finds an order by number, garment tag, card or search, then
 * takes payment, hands out a garment, closes the order, reports a lost ticket or opens an
 * after-sales form. Each lookup ends in loadWhere, which fills order_, lines_, garments_ and
 * extras_, the last three matched by index, and showOrder draws them. Payments and changes to the
 * order go through the payment dialog or the takeclothes functions, and the order is then read
 * again so that the window shows what is stored. After-sales openers must be registered before a
 * window is built, because its buttons are shown or hidden then.
 */
#include "counter/sales/uSal_TakeClothes.h"

#include "counter/cards/uCardChip.h"
#include "counter/cards/uReadCardNo.h"
#include "counter/core/uDatabase.h"
#include "counter/core/uDatabaseHelpers.h"
#include "counter/core/uFormRegistry.h"
#include "counter/core/uInstallSettings.h"
#include "counter/core/uRights.h"
#include "counter/print/uReceiptPage.h"
#include "counter/sales/uAfterSales.h"
#include "counter/sales/uMoveHook.h"
#include "counter/sales/uSal_Pay.h"
#include "counter/sales/uSal_PrintSeam.h"
#include "counter/sales/uSal_RecMastSelect.h"
#include "counter/sales/uSal_TakeClothesSave.h"
#include "counter/tables/uSystBas_Store.h"
#include "counter/tables/uSystCst_Card.h"
#include "counter/tables/uSystSal_Clothes.h"
#include "counter/tables/uSystSal_RecDetl.h"
#include "counter/tables/uSystSal_RecMast.h"
#include "counter/tables/uSystSal_RefundMast.h"
#include "counter/tables/uSystSal_ServicePlus.h"
#include "platform/printers/Printers.h"
#include "platform/types/Clock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Keys.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <optional>

using namespace counter;

namespace {

std::map<TAfterSales, TAfterSalesOpener>& afterSalesOpeners()
{
    // A function-local static is built on first use, so an opener can be registered from any
    // start-up code without depending on the order in which globals are initialised.
    static std::map<TAfterSales, TAfterSalesOpener> openers;
    return openers;
}

TConveyorRunner& conveyorRunner()
{
    // Empty until SetConveyorRunner is called; runConveyor tests for that and then does nothing.
    static TConveyorRunner runner;
    return runner;
}

// Two decimals, padded on the left to six characters: 12.5 becomes " 12.50元". Larger amounts
// simply grow wider. The detour through double is for display only.
QString yuan(Currency v) { return QString::asprintf("%6.2f", v.toDouble()) + QStringLiteral("元"); }
// Only the exact value 1 gives the tick; 0 and other values show as X.
QString tick(int flag) { return flag == 1 ? QStringLiteral("√") : QStringLiteral("X"); }

// The printed hook number: trimmed, then fitted.
QString hookText(int hook, int width) { return FitText(QString::number(hook).trimmed(), width); }

// The first index is the grid column and the second the row, so 卡号 stands in column 1, row 1. The
// values table in showOrder has the same layout and must change with it. A nullptr leaves the cell
// without an item.
const char* const kSummaryCaptions[4][4] = {
    {"交易单号", "客户姓名", "现金支付", "银行卡"},
    {"交易金额", "卡号", "卡支付", nullptr},
    {"总件数", "客户电话", "券支付", nullptr},
    {"附加费", "保管费", "优惠金额", "收衣时间"},
};

} // namespace

// An empty opener removes the entry instead of storing it, so an entry in the map can be called
// without a further test, and its presence alone decides whether a button is shown.
void SetAfterSalesOpener(TAfterSales kind, TAfterSalesOpener opener)
{
    if (opener)
        afterSalesOpeners()[kind] = std::move(opener);
    else
        afterSalesOpeners().erase(kind);
}

// Decides from its arguments alone, without database or widgets; an empty answer means the step
// may go on. The first reason that applies wins. refundExists matters only for Refund and
// handedOut only for Void.
QString AfterSalesRefusal(TAfterSales kind, const TtSal_RecMastRec& order, bool hasOrder, bool refundExists,
                          bool handedOut)
{
    switch (kind) {
    case TAfterSales::ReWash:
        if (!hasOrder)
            return QStringLiteral("请输入要返洗的单号");
        // Only a voided order is refused here; a closed one (1) may still be washed again.
        if (order.nIsClose == -1)
            return QStringLiteral("该单据已经撤单，无法返洗");
        return {};
    case TAfterSales::Void:
        if (!hasOrder)
            return QStringLiteral("请输入要撤单的记录");
        // Closed (1) and voided (-1) orders get different texts, and both are settled before the
        // garments are looked at.
        if (order.nIsClose == 1)
            return QStringLiteral("本单已完成，不能撤单");
        if (order.nIsClose == -1)
            return QStringLiteral("本单已经撤过，不能再次撤单");
        // Told before the approver is asked for; the void checks it again.
        if (handedOut)
            return aftersales::VoidAfterHandOutText();
        return {};
    case TAfterSales::Refund:
        if (!hasOrder)
            return QStringLiteral("请输入要退赔的单号");
        // Asked before the state: an order that has a refund slip and stands at nIsClose 3 is told
        // about the slip, not that it was never completed.
        if (refundExists)
            return QStringLiteral("该交易单已填过退赔单，不能再次退赔");
        // Only state 1 passes, so open (0), voided (-1) and refunded (3) orders all end here.
        if (order.nIsClose != 1)
            return QStringLiteral("该单据没有完成，无法退赔");
        return {};
    }
    // Reached only by a value that none of the cases names; it is not refused.
    return {};
}

void SetConveyorRunner(TConveyorRunner runner) { conveyorRunner() = std::move(runner); }

// Registers the window twice under one key: once as a plain form and once as an opener that starts
// with a given order. It also connects the conveyor to RunMoveHook.
void RegisterPickupForms()
{
    forms::Register(QStringLiteral("acTakeClothes"), [](QWidget* owner) {
        OpenFormWithRight<TfrmSal_TakeClothes>(owner, FunctionNo::Pickup, QStringLiteral("取衣"));
    });
    forms::RegisterDocOpener(QStringLiteral("acTakeClothes"), [](QWidget* owner, const QString& docNo) {
        TfrmSal_TakeClothes form(owner, FunctionNo::Pickup, QStringLiteral("取衣"));
        // Must be set before the dialog runs, because showEvent reads it on the first show only.
        form.PresetDocNo = docNo;
        ui::execModal(form);
    });
    SetConveyorRunner(RunMoveHook);
}

// Builds the text without printing it: 32 columns for style 0 and 42 for style 1. Other styles
// give an empty list. With no garments the heading and a count of 0 still come out.
QStringList HookListLines(int style, const std::vector<TtSal_ClothesRec>& garments, const QDateTime& now,
                          const QString& shopNo)
{
    if (style != 0 && style != 1)
        return {};
    // The widths must agree with the column counts PrintHookList gives the receipt page, or the
    // rules and the page no longer match.
    const QString dashes(style == 1 ? 42 : 32, u'-');
    QStringList out;
    out << QStringLiteral("打印时间:") + now.toString(QStringLiteral("yyyy-MM-dd hh:mm")) << dashes;
    out << (style == 1 ? QStringLiteral(" 编号        名称      颜色   挂衣号")
                       : QStringLiteral(" 编号 名称  颜色    挂衣号"));
    // The wide style puts a garment on one line. The narrow one needs two: number and name first,
    // then colour and hook number indented by 12 blanks.
    for (const TtSal_ClothesRec& g : garments) {
        if (style == 1) {
            // The hook number ends the line here, so the blanks around the fitted number are
            // trimmed off; the narrow style keeps them.
            out << g.sSeqNo + QStringLiteral("  ") + FitText(g.sClothesName, 9) + u' ' + FitText(g.sColorName, 6) +
                       u' ' + hookText(g.nHookNo, 6).trimmed();
        } else {
            out << g.sSeqNo + QStringLiteral("  ") + FitText(g.sClothesName, 16);
            out << QString(12, u' ') + FitText(g.sColorName, 5) + u' ' + hookText(g.nHookNo, 6);
        }
    }
    // The count and the shop number are separate entries, so they print as two lines: three
    // garments give "共计3件衣物  " and then the shop.
    out << dashes << QStringLiteral("共计") + QString::number(garments.size()) + QStringLiteral("件衣物  ")
        << QStringLiteral("店号:") + shopNo;
    return out;
}

// The table objects share the one connection of dmDatabase, which must exist before the window is
// created. order_ starts as a blank record, which is what HasOrder takes for no order.
TfrmSal_TakeClothes::TfrmSal_TakeClothes(QWidget* owner, int functionId, const QString& caption)
    : TfrmBase(owner, functionId, caption), dm_(*dmDatabase), mast_(std::make_unique<TtSal_RecMast>(dm_.adoCnn)),
      lines_(std::make_unique<TtSal_RecDetl>(dm_.adoCnn)), garments_(std::make_unique<TtSal_Clothes>(dm_.adoCnn)),
      stores_(std::make_unique<TtBas_Store>(dm_.adoCnn)), cards_(std::make_unique<TtCst_Card>(dm_.adoCnn)),
      refunds_(std::make_unique<TtSal_RefundMast>(dm_.adoCnn)), order_(std::make_unique<TtSal_RecMastRec>())
{
    // The card key parts come from the installation settings; without those the card table keeps
    // the keys it has.
    if (dm_.Install)
        cards_->SetCardKeyPrefix(dm_.Install->CardKeyPrefix(), dm_.Install->M1KeySuffix());
    cards_->SetShop(dm_.ShopNo, dm_.PosNo);
    setWindowTitle(QStringLiteral("取衣"));
    // The widgets must exist before clearOrder, which writes to the grids, the status label, the
    // close button and the detail labels.
    buildWindow();
    clearOrder();
}

// Defaulted here, where the table classes held by unique_ptr are complete types, as deleting them
// requires.
TfrmSal_TakeClothes::~TfrmSal_TakeClothes() = default;

void TfrmSal_TakeClothes::buildWindow()
{
    auto button = [this](const char* text, auto slot) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        // In a dialog, Enter would otherwise also click an auto-default button while the clerk is
        // only confirming a number in the edit field.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    edtDocNo = new QLineEdit(this);
    // textEdited fires for typing but not for setText, so the correction inside does not call
    // itself again. setText moves the cursor to the end, hence the saved position: an "a" typed in
    // the middle of a number leaves the cursor right behind the "A".
    connect(edtDocNo, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t != t.toUpper()) {
            const int at = edtDocNo->cursorPosition();
            edtDocNo->setText(t.toUpper());
            edtDocNo->setCursorPosition(at);
        }
    });
    connect(edtDocNo, &QLineEdit::returnPressed, this, &TfrmSal_TakeClothes::FindByNumberField);
    btnReadCard = button("读卡", &TfrmSal_TakeClothes::ReadCard);
    btnQuery = button("查询", &TfrmSal_TakeClothes::Query);
    btnPrint = button("单据打印", &TfrmSal_TakeClothes::Reprint);
    btnPrintHook = button("打印挂衣号", &TfrmSal_TakeClothes::PrintHookList);
    btnReadTag = button("读衣物编号", &TfrmSal_TakeClothes::ReadGarmentTag);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("交易单号"), this));
    top->addWidget(edtDocNo, 1);
    for (QPushButton* b : {btnReadCard, btnQuery, btnPrint, btnPrintHook, btnReadTag})
        top->addWidget(b);

    // The order list on the left.
    grdOrders = new QTableWidget(0, 3, this);
    grdOrders->setHorizontalHeaderLabels({QStringLiteral("单号"), QStringLiteral("姓名"), QStringLiteral("nIsClose")});
    // Column 2 carries the raw nIsClose of each order without showing it; showOrderList fills it.
    grdOrders->setColumnHidden(2, true);
    grdOrders->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdOrders->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdOrders->verticalHeader()->hide();
    // Each list is one Tab stop; Enter or a double click on an order loads it.
    ui::ChooseByKeys(grdOrders, [this](const QModelIndex& at) {
        if (QTableWidgetItem* item = grdOrders->item(at.row(), 0))
            LoadOrder(item->text());
    });
    btnYesterday = new QPushButton(QStringLiteral("昨天"), this);
    btnToday = new QPushButton(QStringLiteral("今天"), this);
    btnAll = new QPushButton(QStringLiteral("全部"), this);
    dayGroup_ = new QButtonGroup(this);
    // The ids follow the button order and are the values FillOrderList expects: 0 yesterday, 1
    // today, 2 all. Reordering the buttons changes their meaning there.
    int id = 0;
    auto* days = new QHBoxLayout;
    for (QPushButton* b : {btnYesterday, btnToday, btnAll}) {
        b->setCheckable(true);
        b->setAutoDefault(false);
        dayGroup_->addButton(b, id++);
        days->addWidget(b);
    }
    // setChecked does not emit idClicked, so nothing is loaded yet; showEvent does the first fill
    // with the checked id.
    btnYesterday->setChecked(true);
    connect(dayGroup_, &QButtonGroup::idClicked, this, &TfrmSal_TakeClothes::FillOrderList);
    auto* left = new QVBoxLayout;
    left->addLayout(days);
    left->addWidget(grdOrders, 1);

    // The garments, their details and the order's money.
    const QStringList heads = {"衣物编号", "名称", "服务项目", "存衣处", "挂衣号",   "洗毕否",
                               "是否取走", "颜色", "品牌",     "瑕疵",   "客户要求", "洗后效果"};
    grdClothes = new QTableWidget(0, int(heads.size()), this);
    grdClothes->setHorizontalHeaderLabels(heads);
    grdClothes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdClothes->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdClothes->setSelectionMode(QAbstractItemView::SingleSelection);
    grdClothes->verticalHeader()->hide();
    // Moving through the rows with mouse or arrows refreshes the labels below. showDetails finds
    // the row itself, so the signal's arguments are not needed.
    connect(grdClothes, &QTableWidget::currentCellChanged, this, [this] { showDetails(); });
    // The arrows choose the garment the buttons below act on.
    ui::ChooseByKeys(grdClothes, [](const QModelIndex&) {});
    auto* details = new QGridLayout;
    int i = 0;
    for (const char* caption : {"快慢", "颜色", "瑕疵", "品牌", "效果", "附件", "要求", "其它"}) {
        auto* value = new QLabel(this);
        // The caption is the key under which showDetails looks the label up. The two caption lists
        // must agree: a missing key would give a null label there.
        detailLabels.insert(QString::fromUtf8(caption), value);
        // Four pairs to a row, each a caption and its value: 附件 is the sixth, i = 5, and lands in
        // row 1 with its caption in column 2 and its value in column 3.
        details->addWidget(new QLabel(QString::fromUtf8(caption), this), i / 4, (i % 4) * 2);
        details->addWidget(value, i / 4, (i % 4) * 2 + 1);
        ++i;
    }
    grdSummary = new QTableWidget(4, 4, this);
    grdSummary->horizontalHeader()->hide();
    grdSummary->verticalHeader()->hide();
    grdSummary->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdSummary->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grdSummary->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grdSummary->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grdSummary->setFocusPolicy(Qt::NoFocus); // figures to read, nothing to choose
    lbStatus = new QLabel(this);
    auto* centre = new QVBoxLayout;
    centre->addWidget(grdClothes, 3);
    centre->addLayout(details);
    centre->addWidget(grdSummary, 1);
    centre->addWidget(lbStatus);

    auto* body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addLayout(centre, 4);

    btnReWash = button("返洗", [this] { OpenAfterSales(TAfterSales::ReWash); });
    btnVoid = button("撤单", [this] { OpenAfterSales(TAfterSales::Void); });
    btnRefund = button("退赔", [this] { OpenAfterSales(TAfterSales::Refund); });
    btnLost = button("挂失", &TfrmSal_TakeClothes::ReportLost);
    btnTakeOne = button("单件取衣", &TfrmSal_TakeClothes::TakeGarment);
    btnPayOnly = button("付款不结单", &TfrmSal_TakeClothes::PayWithoutClosing);
    btnClose = button("结单", &TfrmSal_TakeClothes::CloseOrder);
    btnExit = button("退出", &QDialog::reject);
    // Read once while the window is built; an opener registered later shows its button only in the
    // next window.
    btnReWash->setVisible(afterSalesOpeners().count(TAfterSales::ReWash) > 0);
    btnVoid->setVisible(afterSalesOpeners().count(TAfterSales::Void) > 0);
    btnRefund->setVisible(afterSalesOpeners().count(TAfterSales::Refund) > 0);
    auto* bottom = new QHBoxLayout;
    for (QPushButton* b : {btnReWash, btnVoid, btnRefund, btnLost, btnTakeOne, btnPayOnly, btnClose, btnExit})
        bottom->addWidget(b);

    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(body, 1);
    all->addLayout(bottom);
    resize(1100, 640);
}

// Qt sends a show event each time the window appears again, so opened_ keeps the preset order and
// the first list from being loaded more than once.
void TfrmSal_TakeClothes::showEvent(QShowEvent* e)
{
    TfrmBase::showEvent(e);
    if (opened_)
        return;
    opened_ = true;
    // Without a preset number the window opens with no order. If the preset one cannot be loaded,
    // the list is still filled and the window stays usable.
    if (!PresetDocNo.isEmpty())
        LoadOrder(PresetDocNo);
    FillOrderList(dayGroup_->checkedId());
    edtDocNo->setFocus();
}

void TfrmSal_TakeClothes::keyPressEvent(QKeyEvent* e)
{
    // The drawer key is used up here and does not reach the base window.
    if (e->key() == Qt::Key_F1) {
        dm_.OpenCashDrawer();
        return;
    }
    TfrmBase::keyPressEvent(e);
}

// The document number is the only mark of a loaded order; there is no separate flag to keep in
// step.
bool TfrmSal_TakeClothes::HasOrder() const { return !order_->sDocNo.isEmpty(); }
const TtSal_RecMastRec& TfrmSal_TakeClothes::Order() const { return *order_; }
TtSal_Clothes& TfrmSal_TakeClothes::Garments() { return *garments_; }

// Reads the figure back from the grid text, so it returns what the clerk sees, unit and padding
// included. The colon is part of the match, so a caption cannot match a longer one that begins
// with it. For "交易金额: 12.50元" the caption has 4 characters, and the text from position 5 on is
// returned.
QString TfrmSal_TakeClothes::SummaryValue(const QString& caption) const
{
    for (int r = 0; r < grdSummary->rowCount(); ++r)
        for (int c = 0; c < grdSummary->columnCount(); ++c)
            if (const QTableWidgetItem* item = grdSummary->item(r, c);
                item && item->text().startsWith(caption + QLatin1Char(':')))
                return item->text().mid(caption.size() + 1);
    return {};
}

// Worked out afresh on each call from the loaded garments, the planned date, today's date and the
// free days of the settings. The figure can therefore change overnight while an order stays open
// on the screen.
int TfrmSal_TakeClothes::StorageDays() const
{
    if (!HasOrder())
        return 0;
    std::vector<TtSal_ClothesRec> garments;
    for (const auto& g : garments_->Records)
        garments.push_back(*g);
    return takeclothes::StorageDays(garments, order_->dtPlanDate, Clock::today(), dm_.nFreeDays);
}

Currency TfrmSal_TakeClothes::StorageFee() const { return takeclothes::StorageFee(StorageDays(), dm_.cPricePerDay); }

// Lists open orders only; which is the id of the day button, and any value other than 0 and 1
// leaves the date unlimited.
void TfrmSal_TakeClothes::FillOrderList(int which)
{
    db::Where w{QStringLiteral(" where nIsClose = 0"), {}};
    if (which == 0 || which == 1) {
        // The range includes its start and excludes its end, so a whole day is covered whatever
        // the time of the order. On 15 March, which 0 gives 14 March 00:00 up to but not including
        // 15 March 00:00.
        const QDate first = which == 0 ? Clock::today().addDays(-1) : Clock::today();
        w.text += QStringLiteral(" and dtYmd>=:dtFrom and dtYmd<:dtTo");
        w.params = {{"dtFrom", QDateTime(first, QTime(0, 0))}, {"dtTo", QDateTime(first.addDays(1), QTime(0, 0))}};
    }
    // A table of its own, so that filling the list does not disturb the order loaded through
    // mast_. On a database error the old list stays.
    TtSal_RecMast list(dm_.adoCnn);
    if (!RunShowingDbError([&] { list.LoadRecords(w); }))
        return;
    showOrderList(list);
}

void TfrmSal_TakeClothes::showOrderList(const TtSal_RecMast& list)
{
    // Closed and refunded orders stand out in red.
    grdOrders->setRowCount(0);
    for (const auto& r : list.Records) {
        const int row = grdOrders->rowCount();
        grdOrders->insertRow(row);
        grdOrders->setItem(row, 0, new QTableWidgetItem(r->sDocNo));
        grdOrders->setItem(row, 1, new QTableWidgetItem(r->sCstName));
        grdOrders->setItem(row, 2, new QTableWidgetItem(QString::number(r->nIsClose)));
        // States 1 and 3 turn red; open (0) and voided (-1) orders keep the normal colour.
        if (r->nIsClose > 0)
            for (int c = 0; c < 3; ++c)
                grdOrders->item(row, c)->setForeground(Qt::red);
    }
}

bool TfrmSal_TakeClothes::LoadOrder(const QString& docNo)
{
    return loadWhere({QStringLiteral(" where sDocNo=:sDocNo"), {{"sDocNo", docNo}}});
}

// The one place where an order is loaded. Returns true only when the queries ran and a record was
// found. When nothing matches, the message is shown and the order loaded before stays, because
// nothing is overwritten until a record is there.
bool TfrmSal_TakeClothes::loadWhere(const db::Where& where)
{
    bool found = false;
    const bool ran = RunShowingDbError([&] {
        mast_->LoadRecords(where);
        if (mast_->Count() == 0)
            return;
        found = true;
        *order_ = mast_->Record(0);
        // Only the first match is taken, and lines, garments and extras are then read by its
        // number. This matters for a search by card, where several orders can match.
        const QString docNo = order_->sDocNo;
        lines_->LoadRecords(
            {QStringLiteral(" where d.sDocNo=:sDocNo order by d.sDocNo,d.sSeqNo"), {{"sDocNo", docNo}}});
        TtSal_Clothes loaded(dm_.adoCnn);
        loaded.LoadRecords({QStringLiteral(" where c.sDocNo=:sDocNo order by c.sDocNo,c.sSeqNo"), {{"sDocNo", docNo}}});
        // The garments index-aligned with the lines: a line without its garment
        // row shows an empty one without a hook.
        garments_->ClearRecords();
        // Gets exactly one entry for each line, even an empty one, so the same index fits lines_,
        // garments_ and extras_.
        extras_.clear();
        TtSal_ServicePlus extras(dm_.adoCnn);
        for (const auto& line : lines_->Records) {
            auto g = std::make_unique<TtSal_ClothesRec>();
            // Garments are matched by sequence number, not by position, so a missing garment row
            // does not shift the ones after it.
            const int at = loaded.IndexOfSeqNo(line->sSeqNo);
            if (at >= 0) {
                *g = loaded.Record(at);
            } else {
                g->sDocNo = docNo;
                g->sSeqNo = line->sSeqNo;
                g->sClothesName = line->sClothesName;
            }
            garments_->Records.push_back(std::move(g));
            // One query for each line. The records are copied out because the table object is used
            // again for the next line.
            extras.LoadRecords({QStringLiteral(" where s1.sDocNo=:sDocNo and s1.sSeqNo=:sSeqNo order by s1.sPlusNo"),
                                {{"sDocNo", docNo}, {"sSeqNo", line->sSeqNo}}});
            std::vector<TtSal_ServicePlusRec> own;
            for (const auto& e : extras.Records)
                own.push_back(*e);
            extras_.push_back(std::move(own));
        }
    });
    if (!ran)
        return false;
    if (!found) {
        ui::showMessage(QStringLiteral("单号不存在"), this);
        return false;
    }
    // Drawn only after the whole load has succeeded, so the grids do not show a half-read order.
    showOrder();
    return true;
}

// Brings the window to its state without an order. The blank record makes HasOrder false, and the
// closing showDetails empties the labels, since no row is left.
void TfrmSal_TakeClothes::clearOrder()
{
    *order_ = TtSal_RecMastRec();
    garments_->ClearRecords();
    lines_->ClearRecords();
    extras_.clear();
    grdClothes->setRowCount(0);
    grdSummary->clearContents();
    lbStatus->setText(QStringLiteral("不存在"));
    // Stays enabled without an order; pressing it leads to CloseRefusal, which is told that no
    // order is loaded.
    btnClose->setEnabled(true);
    showDetails();
}

void TfrmSal_TakeClothes::showOrder()
{
    const TtSal_RecMastRec& o = *order_;
    grdClothes->setRowCount(0);
    for (int i = 0; i < garments_->Count(); ++i) {
        const TtSal_ClothesRec& g = garments_->Record(i);
        // Service name and sequence number come from the order line when there is one at this
        // index, else from the garment itself.
        const TtSal_RecDetlRec* line = i < lines_->Count() ? &lines_->Record(i) : nullptr;
        const QStringList cells = {line ? line->sSeqNo : g.sSeqNo,
                                   g.sClothesName,
                                   line ? line->sServiceName : g.sServiceName,
                                   g.sStkName,
                                   counter::HookNoText(g.nHookNo),
                                   tick(g.nHangFlag),
                                   tick(g.nTakeFlag),
                                   g.sColorName,
                                   g.sBrandName,
                                   g.sFlawName,
                                   g.sCustomerRequest,
                                   g.sEffName};
        grdClothes->insertRow(i);
        for (int c = 0; c < cells.size(); ++c)
            grdClothes->setItem(i, c, new QTableWidgetItem(cells[c]));
    }
    // Must keep the layout of kSummaryCaptions, column first. The storage fee is the one figure
    // here not taken from the record: StorageFee works it out for today.
    const QString values[4][4] = {
        {o.sDocNo, o.sCstName, yuan(o.cCash), yuan(o.cCredit)},
        {yuan(o.cTotalAmt), o.sCardNo, yuan(o.cCardPay), {}},
        {QString::number(o.nClothesQty), o.sTel, yuan(o.cTicketCost), {}},
        {yuan(o.cPlusCost), yuan(StorageFee()), yuan(o.cFavAmt), o.dtYmd.toString(QStringLiteral("yyyyMMdd hh:mm"))},
    };
    grdSummary->clearContents();
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (kSummaryCaptions[c][r])
                grdSummary->setItem(
                    r, c, new QTableWidgetItem(QString::fromUtf8(kSummaryCaptions[c][r]) + u':' + values[c][r]));
    // Payment, loss and closing state are independent and are joined into one text: a paid order
    // reported lost shows "已付款 挂失". An open order adds nothing for its state.
    QStringList status{o.nPayFlag == 1 ? QStringLiteral("已付款") : QStringLiteral("未付款")};
    if (o.nLoseFlag == 1)
        status << QStringLiteral("挂失");
    if (o.nIsClose == -1)
        status << QStringLiteral("作废");
    else if (o.nIsClose == 3)
        status << QStringLiteral("退赔");
    else if (o.nIsClose == 1)
        status << QStringLiteral("已结单");
    lbStatus->setText(status.join(QLatin1Char(' ')));
    // Only a completed order disables the button. For the other states CloseRefusal decides when
    // it is pressed.
    btnClose->setEnabled(o.nIsClose != 1);
    // Left empty so the next number or tag can be typed or scanned at once.
    edtDocNo->clear();
    if (grdClothes->rowCount() > 0)
        grdClothes->selectRow(0);
    // Called directly because selecting row 0 need not change the current cell, and an order
    // without lines selects nothing at all.
    showDetails();
}

void TfrmSal_TakeClothes::showDetails()
{
    const int row = selectedRow();
    const bool have = row >= 0 && row < garments_->Count();
    // Without a valid row a blank record is used, so the labels are cleared instead of keeping the
    // last garment's details.
    const TtSal_ClothesRec g = have ? garments_->Record(row) : TtSal_ClothesRec();
    const QString speed = have && row < lines_->Count() ? lines_->Record(row).sSpeedName : QString();
    const std::pair<const char*, QString> texts[] = {
        {"快慢", speed},      {"颜色", g.sColorName},   {"瑕疵", g.sFlawName},        {"品牌", g.sBrandName},
        {"效果", g.sEffName}, {"附件", g.sAdjunctName}, {"要求", g.sCustomerRequest}, {"其它", g.sBarcode},
    };
    for (const auto& [caption, text] : texts)
        detailLabels.value(QString::fromUtf8(caption))->setText(text);
}

// -1 when nothing is selected, a value the callers must test for before they index garments_.
int TfrmSal_TakeClothes::selectedRow() const
{
    const QList<QTableWidgetItem*> items = grdClothes->selectedItems();
    return items.isEmpty() ? -1 : items.first()->row();
}

// The field takes either a garment tag or an order number. The tag is tried first; if no garment
// still here carries it, the same text is used as an order number.
void TfrmSal_TakeClothes::FindByNumberField()
{
    const QString text = edtDocNo->text().trimmed();
    if (text.isEmpty())
        return;
    QString docNo;
    if (!RunShowingDbError([&] {
            // Only garments not yet taken count, so the tag of one already handed out does not
            // lead to its order and is tried as an order number instead.
            docNo = db::Connection::readText(dm_.adoCnn.scalar(
                QStringLiteral("Select sDocNo from tSal_Clothes where sSeqNo=:sSeqNo and nTakeFlag = 0 "),
                {{"sSeqNo", text}}));
        }))
        return;
    // LoadOrder runs in either case. The row search below is needed only when the text was a tag,
    // that is when docNo was found.
    if (!LoadOrder(docNo.isEmpty() ? text : docNo) || docNo.isEmpty())
        return;
    // A scanned garment tag chooses that garment, for 单件取衣 to hand out.
    for (int row = 0; row < garments_->Count(); ++row)
        if (garments_->Record(row).sSeqNo == text) {
            grdClothes->selectRow(row);
            showDetails();
        }
}

void TfrmSal_TakeClothes::Query()
{
    TfrmSal_RecMastSelect search(this, dm_);
    ui::execModal(search);
    // Empty when the search was left without a choice; the current order then stays.
    if (!search.SelectedDocNo.isEmpty())
        LoadOrder(search.SelectedDocNo);
}

void TfrmSal_TakeClothes::ReadGarmentTag()
{
    QString tag;
    dm_.Card->ReadGarmentTag(dm_.M1Machine, dm_.M1Port, tag);
    // No tag read leaves the field and the order as they are, without a message.
    if (tag.isEmpty())
        return;
    edtDocNo->setText(tag);
    FindByNumberField();
}

// Tries the devices set up for this POS in a fixed order: contact chip, radio card, typed number.
// The first that yields a card ends the search, and its open order is loaded.
void TfrmSal_TakeClothes::ReadCard()
{
    int numberOn = 0, contactOn = 0, rfOn = 0;
    if (!RunShowingDbError([&] { dm_.LoadCardDevices(numberOn, contactOn, rfOn); }))
        return;
    TtCst_CardRec r;
    bool got = false;
    if (contactOn && cards_->IsIcCardPresent(dm_.nICCom, dm_.nICRate)) {
        const int result = cards_->ReadCard(dm_.nICCom, dm_.nICRate, r);
        // The contact reader reports through its result: 4 is a blank card and gets its own
        // message, 5 means r is filled. Any other result ends the attempt here without trying the
        // remaining devices.
        if (result == 4) {
            ui::showMessage(QStringLiteral("该卡是空卡!"), this);
            return;
        }
        if (result != 5)
            return;
        got = true;
    }
    if (rfOn && !got) {
        // Unlike the contact reader, a failed radio read is not final: got stays false and the
        // typed number is offered if it is set up.
        got = cardchip::ReadMifare(dm_, *cards_, r) == 5;
    }
    if (numberOn && !got) {
        TfrmReadCardNo ask(this, dm_.VerifyCardPassword == 1);
        if (ui::execModal(ask) != QDialog::Accepted)
            return;
        if (ask.CardNo().isEmpty()) {
            ui::showMessage(QStringLiteral("请输入卡号"), this);
            return;
        }
        if (!RunShowingDbError([&] { got = cards_->GetRecord(ask.CardNo(), r); }))
            return;
    }
    // Common end for all devices, including the case where none is set up.
    if (!got || r.sCardNo.isEmpty()) {
        ui::showMessage(QStringLiteral("该卡不存在"), this);
        return;
    }
    const QString cardNo = r.sCardNo;
    // Without an open order for the card this says so and stops, and the list on the left stays as
    // it was.
    if (!loadWhere({QStringLiteral(" where sCardNo=:sCardNo and nIsClose=0"), {{"sCardNo", cardNo}}}))
        return;
    TtSal_RecMast list(dm_.adoCnn);
    if (!RunShowingDbError([&] {
            // The list goes further than the loaded order: it holds all orders of the card that
            // are not voided, open ones first because 0 sorts before 1 and 3.
            list.LoadRecords({QStringLiteral(" where sCardNo=:sCardNo and nIsClose <> -1 order by nIsClose"),
                              {{"sCardNo", cardNo}}});
        }))
        return;
    showOrderList(list);
}

// Hands a copy of the order to the payment dialog and returns true only when the payment was made
// and the order could be read again. afterPayment is passed on to the dialog; CloseOrder uses it
// to close the order before the receipt prints.
bool TfrmSal_TakeClothes::pay(Currency fee, int days, const std::function<void()>& afterPayment)
{
    TPayOrder order;
    order.header = *order_;
    // Set on the copy only, so a cancelled payment leaves no trace of today's fee in order_.
    order.header.cKeepCost = fee;
    order.header.nKeepDays = days;
    for (const auto& l : lines_->Records)
        order.lines.push_back(*l);
    for (const auto& g : garments_->Records)
        order.garments.push_back(*g);
    order.extras = extras_;
    // The dialog gets one entry of extras for each line, even if the two lists should differ in
    // length.
    order.extras.resize(order.lines.size());
    // An order already paid can only owe extra charges, such as storage; an unpaid one is paid in
    // full at pick-up.
    const auto mode = order_->nPayFlag == 1 ? TfrmSal_Pay::ExtraCharges : TfrmSal_Pay::PickupPayment;
    {
        // The order is moved into the dialog, so it must not be used after this line. The block
        // ends the dialog before the order is loaded again.
        TfrmSal_Pay till(this, dm_, mode, std::move(order));
        till.AfterPayment = afterPayment;
        ui::execModal(till);
    }
    // PaymentDone, not the result of the dialog, tells whether money was taken.
    if (PaymentDone != 1)
        return false;
    return LoadOrder(order_->sDocNo);
}

void TfrmSal_TakeClothes::PayWithoutClosing()
{
    if (const QString refusal = takeclothes::CloseRefusal(*order_, HasOrder()); !refusal.isEmpty()) {
        ui::showMessage(refusal, this);
        return;
    }
    // The days are worked out once and the fee from them, so the test and the payment dialog use
    // the same figures. When nothing is owed, the button does nothing.
    const int days = StorageDays();
    const Currency fee = takeclothes::StorageFee(days, dm_.cPricePerDay);
    if (takeclothes::NeedsPayment(*order_, fee))
        pay(fee, days);
}

// Runs in a fixed order: refusal, confirmation, payment if one is owed, close, reload, list,
// conveyor. A refusal, a No or a cancelled payment stops it before anything is closed.
void TfrmSal_TakeClothes::CloseOrder()
{
    if (const QString refusal = takeclothes::CloseRefusal(*order_, HasOrder()); !refusal.isEmpty()) {
        ui::showMessage(refusal, this);
        return;
    }
    if (!confirmClosing())
        return;
    const int days = StorageDays();
    const Currency fee = takeclothes::StorageFee(days, dm_.cPricePerDay);
    // Copied, because pay loads the order again and overwrites order_ on the way.
    const QString docNo = order_->sDocNo;
    // Empty until the close has run inside the payment; this is how the code below knows whether
    // it still has to close.
    std::optional<takeclothes::Outcome> closed;
    // With a payment the order closes before its receipt prints, so the
    // receipt lists the garments as handed out.
    const auto close = [&] { closed = takeclothes::CloseOrder(dm_.adoCnn, docNo, Clock::now()); };
    if (takeclothes::NeedsPayment(*order_, fee) && !pay(fee, days, close))
        return; // a cancelled payment leaves the order open
    // Closes here only if the payment did not do it already. A prepaid order with no fee owed
    // skips pay, so closed is empty and this is its only close.
    const takeclothes::Outcome done = closed ? *closed : takeclothes::CloseOrder(dm_.adoCnn, docNo, Clock::now());
    if (!done.ok())
        ui::showMessage(done.text, this);
    // Loaded again even after a failed close, so the window shows the stored state; the list and
    // the conveyor follow only a successful one.
    if (!LoadOrder(docNo) || !done.ok())
        return;
    FillOrderList(dayGroup_->checkedId());
    // The store of the first garment stands for the whole order when the conveyor is looked up.
    if (garments_->Count() > 0)
        runConveyor(garments_->Record(0).sStkNo);
}

// Closing hands out every garment still here: the clerk confirms it, warned
// (with No as the answer Enter gives) when some never came back from washing.
bool TfrmSal_TakeClothes::confirmClosing()
{
    // Counts garments that are still here and not hung up. One already taken does not count,
    // whatever its hang flag says.
    int unwashed = 0;
    for (const auto& g : garments_->Records)
        if (g->nTakeFlag == 0 && g->nHangFlag == 0)
            ++unwashed;
    if (unwashed == 0)
        return ui::ask(QStringLiteral("是否结单?"), this);
    return ui::askDefaultNo(QStringLiteral("该单有%1件衣物还未上挂(尚未洗好)，是否仍要结单?").arg(unwashed), this);
}

void TfrmSal_TakeClothes::TakeGarment()
{
    const int row = selectedRow();
    if (!HasOrder() || row < 0 || row >= garments_->Count()) {
        ui::showMessage(QStringLiteral("请选择衣物"), this);
        return;
    }
    // A copy, since loading the order below replaces the garment records while g is still needed
    // for the conveyor.
    const TtSal_ClothesRec g = garments_->Record(row);
    if (g.nTakeFlag == 1) {
        ui::showMessage(QStringLiteral("该衣服已经取走"), this);
        return;
    }
    // As closing asks: a garment that never came back from washing is
    // handed out only when the clerk says so (Enter keeps it).
    if (g.nHangFlag == 0 &&
        !ui::askDefaultNo(QStringLiteral("衣物%1还未上挂(尚未洗好)，是否仍要取走?").arg(g.sSeqNo), this))
        return;
    const QString docNo = order_->sDocNo;
    // Runs on the number and tag noted before. A failure is shown, and the order is still loaded
    // again, so a change made at another till becomes visible.
    const takeclothes::Outcome done = takeclothes::TakeGarment(dm_.adoCnn, docNo, g.sSeqNo, Clock::now());
    if (!done.ok())
        ui::showMessage(done.text, this);
    if (!LoadOrder(docNo))
        return;
    // showOrder has just selected the first row; this goes back to the garment the clerk was
    // working on.
    if (row < grdClothes->rowCount())
        grdClothes->selectRow(row);
    if (done.ok())
        runConveyor(g.sStkNo);
}

// Quietly does nothing without a store number, a runner, a store record or a belt set to run by
// itself. The hand-out is already stored by then, so a missing conveyor must not hold it up.
void TfrmSal_TakeClothes::runConveyor(const QString& stkNo)
{
    if (stkNo.isEmpty() || !conveyorRunner())
        return;
    TtBas_StoreRec store;
    bool found = false;
    if (!RunShowingDbError([&] { found = stores_->GetRecord(stkNo, store); }) || !found)
        return;
    // Both flags are needed: a store with a belt but without nAutoBelt is not moved from here.
    if (!store.nBeltFlag || !store.nAutoBelt)
        return;
    // The runner gets all garments of the order, also after a single one was taken, with the flags
    // as just loaded.
    std::vector<TtSal_ClothesRec> garments;
    for (const auto& r : garments_->Records)
        garments.push_back(*r);
    conveyorRunner()(this, garments, store.nCom);
}

void TfrmSal_TakeClothes::ReportLost()
{
    const TtSal_RecMastRec& o = *order_;
    // Collects the first reason against the report, so there is one place that shows it. The right
    // is looked up only when the order itself allows the step, which saves the query otherwise.
    QString refusal;
    if (o.nLoseFlag == 1)
        refusal = QStringLiteral("该单号已经挂失");
    else if (!HasOrder())
        refusal = QStringLiteral("请输入撤单单号!");
    else if (o.nIsClose == 1)
        refusal = QStringLiteral("该单号已完成不能挂失");
    else if (o.nIsClose == -1)
        refusal = QStringLiteral("该单号已作废");
    if (refusal.isEmpty()) {
        // Starts as false, and a failed query leaves the method, so the report cannot go on
        // without a confirmed right.
        bool allowed = false;
        if (!RunShowingDbError([&] { allowed = HasRight(dm_.OperatorRoleID, FunctionNo::TicketLost); }))
            return;
        if (!allowed)
            refusal = QStringLiteral("该员工没有权限");
    }
    if (!refusal.isEmpty()) {
        ui::showMessage(refusal, this);
        return;
    }
    if (!ui::askDefaultNo(QStringLiteral("是否将单号%1挂失?").arg(o.sDocNo), this))
        return;
    const takeclothes::Outcome done = takeclothes::ReportLost(dm_.adoCnn, o.sDocNo);
    ui::showMessage(done.ok() ? QStringLiteral("挂失完成") : done.text, this);
    // Loaded again after success and failure alike, so the status line follows what is stored.
    LoadOrder(o.sDocNo);
}

void TfrmSal_TakeClothes::Reprint()
{
    if (!HasOrder())
        return;
    TtSal_RecMastRec header = *order_;
    // The reprint shows storage days and fee as of today, set on a copy so the loaded order keeps
    // its values. The change is set to zero, as no money is handed over here.
    header.nKeepDays = StorageDays();
    header.cKeepCost = StorageFee();
    header.cChange = Currency();
    TOrderPrintJob job;
    job.docNo = header.sDocNo;
    job.mode = TOrderPrintMode::Reprint;
    job.receiptCopies = 1;
    // The job only points to the local header, which must therefore live until the printer call
    // below has returned.
    job.header = &header;
    const TOrderPrinter& printer = OrderPrinter();
    if (!printer)
        return;
    const QString error = printer(job);
    if (!error.isEmpty())
        ui::showMessage(error, this);
}

void TfrmSal_TakeClothes::PrintHookList()
{
    // The same two styles HookListLines knows; any other receipt style prints no list.
    if (dm_.nPrintor != 0 && dm_.nPrintor != 1)
        return;
    std::vector<TtSal_ClothesRec> garments;
    for (const auto& r : garments_->Records)
        garments.push_back(*r);
    const QStringList lines = HookListLines(dm_.nPrintor, garments, Clock::now(), dm_.ShopNo);
    // The second figure is the number of columns, 42 for style 1 and 32 for style 0, as in the
    // dashed lines of HookListLines.
    TReceiptPage page(dm_.nPrintor == 1 ? 88 : 58, dm_.nPrintor == 1 ? 42 : 32);
    // The size applies to what is added after it: 20 for the title, then 9 for the lines.
    page.SetSize(20);
    page.Title(QStringLiteral("衣物清单"));
    page.SetSize(9);
    for (const QString& l : lines)
        page.Line(l);
    const QString queue = printers::queueOf(PosPrinterName, PosPrinterIndex);
    const QString error = page.Print(queue, QStringLiteral("hooks-%1").arg(order_->sDocNo));
    if (!error.isEmpty())
        ui::showMessage(error, this);
}

// Common path of the three after-sales buttons: gather the facts, let AfterSalesRefusal judge
// them, then call the registered opener.
void TfrmSal_TakeClothes::OpenAfterSales(TAfterSales kind)
{
    bool refundExists = false;
    // The slip is looked up only for a refund on a loaded order. If the query fails the method
    // stops, rather than treating the order as having no slip.
    if (kind == TAfterSales::Refund && HasOrder() &&
        !RunShowingDbError([&] { refundExists = refunds_->RecordExists(order_->sDocNo); }))
        return;
    // One garment handed out is enough. With no garments loaded the result is false.
    const bool handedOut = std::any_of(garments_->Records.begin(), garments_->Records.end(),
                                       [](const auto& g) { return g->nTakeFlag == 1; });
    if (const QString refusal = AfterSalesRefusal(kind, *order_, HasOrder(), refundExists, handedOut);
        !refusal.isEmpty()) {
        ui::showMessage(refusal, this);
        return;
    }
    const auto it = afterSalesOpeners().find(kind);
    if (it == afterSalesOpeners().end())
        return;
    // A copy, so the number for the reload does not depend on what happens to order_ while the
    // opened form is up. Only an opener that returns true causes the reload.
    const TtSal_RecMastRec order = *order_;
    if (it->second(this, order, *garments_))
        LoadOrder(order.sDocNo);
}
