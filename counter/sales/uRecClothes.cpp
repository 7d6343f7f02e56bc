/*
 * Runs the counter window that takes garments in: the clerk picks kinds from a paged icon list,
 * and each pick becomes a line and a garment in order_ with a row in the grid. Row n of the grid
 * stands for line n of the order, so adding, deleting and clearing change both. Handlers change
 * the line first and then redraw its row and the totals. guard_ and fillingGrid_ tell the code's
 * own changes to the widgets from the clerk's. Payment goes to an opener registered from outside;
 * when it reports success the window is emptied for the next order.
 */
#include "counter/sales/uRecClothes.h"

#include "counter/core/uDatabase.h"
#include "counter/core/uIniKeys.h"
#include "counter/core/uRights.h"
#include "counter/devices/uCustScreenChoice.h"
#include "counter/devices/uOnceMessages.h"
#include "counter/sales/uClothesNoInput.h"
#include "counter/sales/uRecOrder.h"
#include "counter/sales/uRecPricing.h"
#include "counter/sales/uSal_AdjunctSelect.h"
#include "counter/sales/uSal_BrandSelect.h"
#include "counter/sales/uSal_ColorSelect.h"
#include "counter/sales/uSal_EffectSelect.h"
#include "counter/sales/uSal_FlawSelect.h"
#include "counter/sales/uSal_PriceSet.h"
#include "counter/sales/uSal_RequestSelect.h"
#include "counter/sales/uSal_ServicePlus.h"
#include "counter/sales/uTagNumbers.h"
#include "counter/tables/uSystBas_BarcodeSet.h"
#include "counter/tables/uSystBas_Clothes.h"
#include "counter/tables/uSystBas_ClothesPrice.h"
#include "counter/tables/uSystBas_ClothesType.h"
#include "counter/tables/uSystBas_Dataset.h"
#include "counter/tables/uSystBas_Service.h"
#include "counter/tables/uSystBas_ServicePlus.h"
#include "counter/tables/uSystCst_Card.h"
#include "counter/tables/uSystSal_Clothes.h"
#include "counter/tables/uSystSal_RecDetl.h"
#include "counter/tables/uSystSal_RecMast.h"
#include "counter/tables/uSystSys_DocSet.h"
#include "platform/types/Clock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Keys.h"

#include <QScopedValueRollback>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSplitter>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

using counter::TtBas_ClothesPriceRec;
using counter::TtBas_ClothesRec;
using counter::TtSal_ClothesRec;
using counter::TtSal_RecDetlRec;

namespace {

TRecPaymentOpener& paymentOpener()
{
    // Being local to the function, the opener is built on first use and can be registered while
    // other statics are still being set up. Until then it is empty, which btnPayClick tests for.
    static TRecPaymentOpener opener;
    return opener;
}

constexpr QSize kIconSize(56, 56);
constexpr int kMemoLength = 30;

// Tells openPicker which dialog to run. pkRequest is handled by the default case there, so a value
// added here needs a case of its own.
enum Picker { pkColor, pkBrand, pkFlaw, pkEffect, pkAdjunct, pkRequest };

QString money2(Currency v) { return v.toString(2); }

// The width of a garment's text column, so that a box never takes more than
// the save can store.
int columnWidth(const char* column)
{
    const tables::Column* c = counter::TtSal_Clothes::Definition().schema.find(QString::fromLatin1(column));
    // An unknown column or one without a length gives 32767, the limit a QLineEdit has by default.
    return c && c->length > 0 ? c->length : 32767;
}

// The window's own picture for a kind without one: a plain shirt.
QPixmap defaultPicture()
{
    QPixmap pm(kIconSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = kIconSize.width(), h = kIconSize.height();
    QPainterPath shirt;
    // The outline is given in fractions of the icon size and follows kIconSize: 0.36 of 56 starts
    // it at x = 20.16. It runs down the left side, along the hem and up the right; the curve at
    // the end is the neckline.
    shirt.moveTo(w * 0.36, h * 0.12);
    shirt.lineTo(w * 0.12, h * 0.24);
    shirt.lineTo(w * 0.04, h * 0.46);
    shirt.lineTo(w * 0.20, h * 0.52);
    shirt.lineTo(w * 0.24, h * 0.42);
    shirt.lineTo(w * 0.24, h * 0.90);
    shirt.lineTo(w * 0.76, h * 0.90);
    shirt.lineTo(w * 0.76, h * 0.42);
    shirt.lineTo(w * 0.80, h * 0.52);
    shirt.lineTo(w * 0.96, h * 0.46);
    shirt.lineTo(w * 0.88, h * 0.24);
    shirt.lineTo(w * 0.64, h * 0.12);
    shirt.quadTo(w * 0.50, h * 0.26, w * 0.36, h * 0.12);
    shirt.closeSubpath();
    p.setPen(QPen(QColor(0x2f, 0x5d, 0x8a), 1.5));
    p.setBrush(QColor(0xd6, 0xe6, 0xf5));
    p.drawPath(shirt);
    return pm;
}

// The price cell carries a small button that opens the price dialog.
class PriceCellDelegate : public QStyledItemDelegate {
public:
    PriceCellDelegate(QObject* parent, std::function<void(int row)> clicked)
        : QStyledItemDelegate(parent), clicked_(std::move(clicked))
    {
    }

    // paint and editorEvent both take the button's place from here, so what is drawn is also what
    // can be clicked. The side is the cell height less 4, at most 22: a cell of 96 by 26 at 0,0
    // has its right edge at 95 and gets a 22 by 22 button at x = 72, y = 2.
    static QRect buttonRect(const QRect& cell)
    {
        const int side = std::min(cell.height() - 4, 22);
        return QRect(cell.right() - side - 1, cell.top() + (cell.height() - side) / 2, side, side);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o(option);
        // The text gets a narrower cell, or the right-aligned price would run under the button.
        // With the button at x = 72 the text ends at 70.
        o.rect.setRight(buttonRect(option.rect).left() - 2);
        QStyledItemDelegate::paint(painter, o, index);
        QStyleOptionButton b;
        b.rect = buttonRect(option.rect);
        b.text = QStringLiteral("…");
        b.state = QStyle::State_Enabled | QStyle::State_Raised;
        const QWidget* w = option.widget;
        (w ? w->style() : QApplication::style())->drawControl(QStyle::CE_PushButton, &b, painter, w);
    }

    bool editorEvent(QEvent* e, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        if (e->type() == QEvent::MouseButtonRelease) {
            const auto* me = static_cast<QMouseEvent*>(e);
            // A click elsewhere in the cell goes on to the base class; returning true tells the
            // view that the event has been dealt with.
            if (me->button() == Qt::LeftButton && buttonRect(option.rect).contains(me->position().toPoint())) {
                clicked_(index.row());
                return true;
            }
        }
        return QStyledItemDelegate::editorEvent(e, model, option, index);
    }

private:
    std::function<void(int)> clicked_;
};

QPushButton* plainButton(const QString& caption)
{
    auto* b = new QPushButton(caption);
    // Enter in a box must not press a button.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

} // namespace

struct TfrmRecClothes::TIconList {
    QPixmap fallback;
    std::vector<QIcon> icons; // 0: the window's own picture, then one per kind in number order
};

void SetRecPaymentOpener(TRecPaymentOpener opener) { paymentOpener() = std::move(opener); }

// dm_ is bound by dereferencing dmDatabase, so that global must be set before the window is made.
// The table rows are loaded later, by FormShow.
TfrmRecClothes::TfrmRecClothes(QWidget* owner, int functionId, const QString& caption)
    : TfrmBase(owner, functionId, caption), dm_(*dmDatabase), icons_(std::make_unique<TIconList>())
{
    setObjectName(QStringLiteral("frmRecClothes"));
    setWindowTitle(QStringLiteral("收衣"));
    db::Connection& c = dm_.adoCnn;
    order_ = std::make_unique<TRecOrder>(c);
    header_ = std::make_unique<counter::TtSal_RecMastRec>();
    types_ = std::make_unique<counter::TtBas_ClothesType>(c);
    // kinds_ holds the kinds of the type being shown and changes with it; allKinds_ keeps the full
    // list, which AddGarment searches and which gives each kind its place among the icons. In the
    // same way prices_ holds the rows of one kind, the one whose services are on the buttons, and
    // allPrices_ those needed for the captions.
    kinds_ = std::make_unique<counter::TtBas_Clothes>(c);
    allKinds_ = std::make_unique<counter::TtBas_Clothes>(c);
    prices_ = std::make_unique<counter::TtBas_ClothesPrice>(c);
    allPrices_ = std::make_unique<counter::TtBas_ClothesPrice>(c);
    services_ = std::make_unique<counter::TtBas_Service>(c);
    dataset_ = std::make_unique<counter::TtBas_Dataset>(c);
    docSet_ = std::make_unique<counter::TtSys_DocSet>(c);
    barcodes_ = std::make_unique<counter::TtBas_BarcodeSet>(c);
    recMast_ = std::make_unique<counter::TtSal_RecMast>(c);
    icons_->fallback = defaultPicture();
    buildWindow();
}

// TIconList is defined in this file, and the unique_ptr holding it needs the complete type to
// destroy it, so the destructor cannot move into the header.
TfrmRecClothes::~TfrmRecClothes() = default;

// A return inside action ends just the action, so statements after a guarded call still run;
// AddGarment relies on this to raise guard_ again and refresh the totals. Results have to leave
// through captured variables.
void TfrmRecClothes::guarded(const std::function<void()>& action) { RunShowingDbError(this, action); }

// ---------------------------------------------------------------- layout

void TfrmRecClothes::buildWindow()
{
    QFont big = font();
    big.setPointSizeF(big.pointSizeF() * 1.15);

    // Left: type buttons, icon view, page buttons.
    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto* typeRow = new QHBoxLayout;
    typeGroup_ = new QButtonGroup(this);
    typeGroup_->setExclusive(true);
    btnAll = plainButton(QStringLiteral("全部"));
    btnAll->setCheckable(true);
    btnAll->setChecked(true);
    typeGroup_->addButton(btnAll);
    typeRow->addWidget(btnAll);
    btnTypePrev = plainButton(QStringLiteral("◀"));
    btnTypePrev->setFixedWidth(32);
    typeRow->addWidget(btnTypePrev);
    for (int i = 0; i < TypesPerPage; ++i) {
        btnTypes[size_t(i)] = plainButton(QString());
        btnTypes[size_t(i)]->setCheckable(true);
        btnTypes[size_t(i)]->setMinimumHeight(30);
        typeGroup_->addButton(btnTypes[size_t(i)]);
        typeRow->addWidget(btnTypes[size_t(i)], 1);
        connect(btnTypes[size_t(i)], &QPushButton::clicked, this, [this, i] { btnTypeClick(i); });
    }
    btnTypeNext = plainButton(QStringLiteral("▶"));
    btnTypeNext->setFixedWidth(32);
    typeRow->addWidget(btnTypeNext);
    btnAll->setMinimumHeight(30);
    leftLayout->addLayout(typeRow);
    // The type buttons are one stop of the Tab order, moved along with the
    // arrow keys; the arrows at either end turn the page of types.
    btnAll->installEventFilter(this);
    for (QPushButton* b : btnTypes)
        b->installEventFilter(this);

    lvClothes = new QListWidget;
    lvClothes->setViewMode(QListView::IconMode);
    lvClothes->setIconSize(kIconSize);
    lvClothes->setGridSize(QSize(108, 112));
    lvClothes->setResizeMode(QListView::Adjust);
    lvClothes->setMovement(QListView::Static);
    lvClothes->setWordWrap(true);
    lvClothes->setSelectionMode(QAbstractItemView::SingleSelection);
    lvClothes->setMinimumWidth(6 * 108 + 24);
    lvClothes->installEventFilter(this);
    // Enter on a kind adds it, as a click does.
    ui::ChooseByKeys(lvClothes, [this](const QModelIndex& at) { lvClothesClick(lvClothes->item(at.row())); });
    leftLayout->addWidget(lvClothes, 1);

    auto* pageRow = new QHBoxLayout;
    btnPagePrev = plainButton(QStringLiteral("上一页"));
    btnPageNext = plainButton(QStringLiteral("下一页"));
    lbPage = new QLabel(QStringLiteral("1/1"));
    lbPage->setAlignment(Qt::AlignCenter);
    pageRow->addStretch();
    pageRow->addWidget(btnPagePrev);
    pageRow->addWidget(lbPage);
    pageRow->addWidget(btnPageNext);
    pageRow->addStretch();
    leftLayout->addLayout(pageRow);
    // The page buttons are for the mouse: the keys turn pages themselves
    // (the arrows on the type buttons, PageUp and PageDown in the kinds), so
    // Tab goes from the types straight to the kinds and on to the lines.
    for (QPushButton* b : {btnTypePrev, btnTypeNext, btnPagePrev, btnPageNext})
        b->setFocusPolicy(Qt::NoFocus);

    // Right: the line grid, service, express levels and attributes.
    auto* right = new QWidget;
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);

    dxmRecDetl = new QStandardItemModel(0, colCount, this);
    dxmRecDetl->setHorizontalHeaderLabels({QStringLiteral("衣物编号"), QStringLiteral("衣物名称"),
                                           QStringLiteral("单位"), QStringLiteral("价格"), QStringLiteral("折扣"),
                                           QStringLiteral("数量"), QStringLiteral("金额"), QStringLiteral("特价")});
    grdRecDetl = new QTableView;
    grdRecDetl->setModel(dxmRecDetl);
    grdRecDetl->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdRecDetl->setSelectionMode(QAbstractItemView::SingleSelection);
    grdRecDetl->setAlternatingRowColors(true);
    grdRecDetl->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed);
    grdRecDetl->verticalHeader()->setDefaultSectionSize(26);
    grdRecDetl->verticalHeader()->hide();
    grdRecDetl->setColumnHidden(colAmt, true);
    grdRecDetl->setColumnHidden(colPriceFlag, true);
    grdRecDetl->horizontalHeader()->setSectionResizeMode(colClothesName, QHeaderView::Stretch);
    grdRecDetl->setColumnWidth(colSeqNo, 130);
    grdRecDetl->setColumnWidth(colUnitName, 56);
    grdRecDetl->setColumnWidth(colPrice, 96);
    grdRecDetl->setColumnWidth(colRate, 52);
    grdRecDetl->setColumnWidth(colQty, 52);
    // The view does not take ownership of a delegate, so this window is made its parent and frees
    // it.
    grdRecDetl->setItemDelegateForColumn(colPrice,
                                         new PriceCellDelegate(this, [this](int row) { btnPriceClick(row); }));
    grdRecDetl->setMinimumWidth(480);
    // Tab leaves the grid for the next control; arrows move between cells;
    // Enter on a price opens the price dialog, on a quantity its editor.
    ui::ChooseByKeys(grdRecDetl, [this](const QModelIndex& at) { lineChosen(at); });
    rightLayout->addWidget(grdRecDetl, 3);

    auto* choice = new QHBoxLayout;
    rbService = new QGroupBox(QStringLiteral("服务"));
    auto* serviceLayout = new QVBoxLayout(rbService);
    serviceLayout->setAlignment(Qt::AlignTop);
    rbServiceGroup = new QButtonGroup(this);
    rbServiceGroup->setExclusive(true);
    choice->addWidget(rbService, 1);
    auto* speedBox = new QVBoxLayout;
    speedBox->addWidget(new QLabel(QStringLiteral("加快...")));
    lbSpeed = new QListWidget;
    lbSpeed->setMaximumHeight(96);
    ui::ShowByKeys(lbSpeed); // the arrows choose the level
    speedBox->addWidget(lbSpeed);
    choice->addLayout(speedBox, 1);
    rightLayout->addLayout(choice, 1);

    auto* attrs = new QGridLayout;
    // Each attribute takes two grid columns, button and box: col 0 fills columns 0 and 1, col 1
    // fills 2 and 3. The box columns get the stretch below.
    auto attrRow = [&](int row, int col, QPushButton*& button, const QString& caption, QLineEdit*& box) {
        button = plainButton(caption);
        box = new QLineEdit;
        attrs->addWidget(button, row, col * 2);
        attrs->addWidget(box, row, col * 2 + 1);
    };
    attrRow(0, 0, btnColor, QStringLiteral("颜色..."), edtColor);
    attrRow(0, 1, btnBrand, QStringLiteral("品牌..."), edtBrand);
    attrRow(1, 0, btnFlaw, QStringLiteral("瑕疵..."), edtFlaw);
    attrRow(1, 1, btnEffect, QStringLiteral("效果..."), edtEffect);
    attrRow(2, 0, btnAdjunct, QStringLiteral("附件..."), edtAdjunct);
    attrRow(2, 1, btnRequest, QStringLiteral("要求..."), edtRequest);
    // The adjunct text comes from its picker alone: the box cannot be typed in, and storeBox
    // leaves it out.
    edtAdjunct->setReadOnly(true);
    attrs->addWidget(new QLabel(QStringLiteral("其它...")), 3, 0, Qt::AlignCenter);
    edtMemo = new QLineEdit;
    edtMemo->setMaxLength(kMemoLength);
    attrs->addWidget(edtMemo, 3, 1, 1, 3);
    edtColor->setMaxLength(columnWidth("sColorName"));
    edtBrand->setMaxLength(columnWidth("sBrandName"));
    edtFlaw->setMaxLength(columnWidth("sFlawName"));
    edtEffect->setMaxLength(columnWidth("sEffName"));
    edtAdjunct->setMaxLength(columnWidth("sAdjunctName"));
    edtRequest->setMaxLength(columnWidth("sCustomerRequest"));
    attrs->setColumnStretch(1, 1);
    attrs->setColumnStretch(3, 1);
    rightLayout->addLayout(attrs);

    auto* split = new QSplitter(Qt::Horizontal);
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    split->setChildrenCollapsible(false);

    // Bottom: totals and the actions.
    lbSum = new QLabel(recpricing::InitialTotalsText());
    QFont sumFont = font();
    sumFont.setPointSizeF(sumFont.pointSizeF() * 1.6);
    sumFont.setBold(true);
    lbSum->setFont(sumFont);
    lbSum->setStyleSheet(QStringLiteral("color: #c0392b;"));
    btnPlus = plainButton(QStringLiteral("附加服务"));
    btnDelete = plainButton(QStringLiteral("删除"));
    btnClear = plainButton(QStringLiteral("清空"));
    btnPay = plainButton(QStringLiteral("结账"));
    btnClose = plainButton(QStringLiteral("关闭"));
    btnOpenMoney = plainButton(QStringLiteral(" F1弹出钱箱 "));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lbSum, 1);
    for (QPushButton* b : {btnPlus, btnDelete, btnClear, btnPay, btnOpenMoney, btnClose}) {
        b->setMinimumHeight(36);
        b->setFont(big);
        bottom->addWidget(b);
    }
    btnPay->setMinimumWidth(96);

    auto* main = new QVBoxLayout(this);
    main->addWidget(split, 1);
    main->addLayout(bottom);

    acOpenMoney = new QAction(QStringLiteral(" F1弹出钱箱 "), this);
    acOpenMoney->setObjectName(QStringLiteral("acOpenMoney"));
    acOpenMoney->setShortcut(Qt::Key_F1);
    acOpenMoney->setShortcutContext(Qt::WindowShortcut);
    addAction(acOpenMoney);
    // F2 hands the order to the till, as "结账(F2)" settles it there.
    auto* payKey = new QShortcut(QKeySequence(Qt::Key_F2), this);
    connect(payKey, &QShortcut::activated, this, [this] {
        // The shortcut calls the handler directly, past the button, so it has to respect a
        // disabled button itself.
        if (btnPay->isEnabled())
            btnPayClick();
    });

    connect(typeGroup_, &QButtonGroup::buttonToggled, this, [this] { keepOneTypeStop(); });
    connect(btnAll, &QPushButton::clicked, this, &TfrmRecClothes::btnAllClick);
    connect(btnTypePrev, &QPushButton::clicked, this, &TfrmRecClothes::btnTypePrevClick);
    connect(btnTypeNext, &QPushButton::clicked, this, &TfrmRecClothes::btnTypeNextClick);
    connect(btnPagePrev, &QPushButton::clicked, this, &TfrmRecClothes::btnPagePrevClick);
    connect(btnPageNext, &QPushButton::clicked, this, &TfrmRecClothes::btnPageNextClick);
    connect(lvClothes, &QListWidget::itemClicked, this, &TfrmRecClothes::lvClothesClick);
    connect(rbServiceGroup, &QButtonGroup::idClicked, this, &TfrmRecClothes::rbServiceClick);
    connect(lbSpeed, &QListWidget::currentRowChanged, this, &TfrmRecClothes::lbSpeedClick);
    // setModel creates the selection model, so this connection must come after it and would be
    // lost if another model were set.
    connect(grdRecDetl->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!showingNewGarment_)
                    showGarment(current.row());
            });
    connect(dxmRecDetl, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
        // Appending or refreshing a row changes items too; without these flags that would be taken
        // for a quantity typed by the clerk.
        if (fillingGrid_ || guard_ != 1)
            return;
        if (item->column() == colQty)
            quantityTyped(item->row(), item->text());
    });
    connect(btnPlus, &QPushButton::clicked, this, &TfrmRecClothes::btnPlusClick);
    connect(btnColor, &QPushButton::clicked, this, &TfrmRecClothes::btnColorClick);
    connect(btnBrand, &QPushButton::clicked, this, &TfrmRecClothes::btnBrandClick);
    connect(btnFlaw, &QPushButton::clicked, this, &TfrmRecClothes::btnFlawClick);
    connect(btnEffect, &QPushButton::clicked, this, &TfrmRecClothes::btnEffectClick);
    connect(btnAdjunct, &QPushButton::clicked, this, &TfrmRecClothes::btnAdjunctClick);
    connect(btnRequest, &QPushButton::clicked, this, &TfrmRecClothes::btnRequestClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmRecClothes::btnDeleteClick);
    connect(btnClear, &QPushButton::clicked, this, &TfrmRecClothes::btnClearClick);
    connect(btnPay, &QPushButton::clicked, this, &TfrmRecClothes::btnPayClick);
    // reject is virtual, so this button, like Esc, reaches the override below and its question
    // about a started order.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnOpenMoney, &QPushButton::clicked, this, &TfrmRecClothes::acOpenMoneyExecute);
    connect(acOpenMoney, &QAction::triggered, this, &TfrmRecClothes::acOpenMoneyExecute);
    for (QLineEdit* box : {edtColor, edtBrand, edtFlaw, edtEffect, edtRequest, edtMemo})
        connect(box, &QLineEdit::editingFinished, this, [this, box] { storeBox(box); });
    // Stored at each keystroke as well, so an action that does not take the focus from the box,
    // such as F2, finds the current text.
    connect(edtMemo, &QLineEdit::textEdited, this, [this] { storeBox(edtMemo); });

    resize(1280, 760);
}

void TfrmRecClothes::fitScreen()
{
    // Counters often have 1366x768 screens with a taskbar: where the window's
    // preferred size does not fit the free area it opens maximised, and its
    // panels shrink to what is there.
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    const QRect free = s->availableGeometry();
    constexpr int kTitleBar = 40;
    if (width() <= free.width() && height() + kTitleBar <= free.height())
        return;
    // On a 1366x768 screen with 40 pixels taken by a taskbar, 728 are free. The window's 760 and
    // the title bar need 800, so it shrinks to 1280 by 688 and is maximised. The smaller size is
    // the one it has when the clerk leaves the maximised state.
    resize(std::min(width(), free.width()), std::min(height(), free.height() - kTitleBar));
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TfrmRecClothes::showEvent(QShowEvent* e)
{
    // Later shows must not empty the grid and reload the tables while an order is open.
    if (!shown_) {
        shown_ = true;
        fitScreen();
        FormShow();
    }
    TfrmBase::showEvent(e);
}

void TfrmRecClothes::focusKinds()
{
    if (lvClothes->isEnabled())
        lvClothes->setFocus(Qt::TabFocusReason);
}

// Gives Tab a single stop in the type row: the checked type button, or btnAll if none of the shown
// types is checked. The others take the focus by click only. A checked button that the current
// page hides is not counted, since Tab could not reach it and would skip the whole row.
void TfrmRecClothes::keepOneTypeStop()
{
    QPushButton* stop = btnAll;
    for (QPushButton* b : btnTypes)
        if (b->isChecked() && !b->isHidden())
            stop = b;
    btnAll->setFocusPolicy(btnAll == stop ? Qt::StrongFocus : Qt::ClickFocus);
    for (QPushButton* b : btnTypes)
        b->setFocusPolicy(b == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

// Turns the page of types when an arrow key leaves the row at its end, and returns true only if it
// did. Right on the last shown button selects the first type of the next page; Left on the first
// button selects the last type of the page before. The page has to be turned first, because that
// decides which buttons are shown and which type number each carries. btnTypeClick then changes
// the kinds too.
bool TfrmRecClothes::typeKey(QObject* button, int key)
{
    int last = -1; // the last type button shown
    // isHidden is asked rather than isVisible, which is also false for a shown button while its
    // window is not on screen.
    for (int i = 0; i < TypesPerPage; ++i)
        if (!btnTypes[size_t(i)]->isHidden())
            last = i;
    int chosen = -1;
    if (key == Qt::Key_Right && last >= 0 && button == btnTypes[size_t(last)] && !btnTypeNext->isHidden()) {
        btnTypeNextClick();
        chosen = 0;
    } else if (key == Qt::Key_Left && button == btnTypes[0] && !btnTypePrev->isHidden()) {
        btnTypePrevClick();
        for (int i = 0; i < TypesPerPage; ++i)
            if (!btnTypes[size_t(i)]->isHidden())
                chosen = i;
    }
    if (chosen < 0)
        return false; // the button group moves to the neighbour and picks it
    btnTypes[size_t(chosen)]->setFocus(key == Qt::Key_Left ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    btnTypeClick(chosen);
    return true;
}

bool TfrmRecClothes::kindsKey(int key)
{
    // A hidden page button means there is no page that way; the key is then not taken and the list
    // handles it.
    if (key == Qt::Key_PageDown && !btnPageNext->isHidden())
        btnPageNextClick();
    else if (key == Qt::Key_PageUp && !btnPagePrev->isHidden())
        btnPagePrevClick();
    else
        return false;
    return true;
}

void TfrmRecClothes::lineChosen(const QModelIndex& at)
{
    if (at.column() == colPrice)
        btnPriceClick(at.row());
    else if (at.column() == colQty)
        grdRecDetl->edit(at); // read-only without the right to type quantities
}

bool TfrmRecClothes::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        // A modifier other than the keypad's turns the key into 0, which matches none of the
        // tests: Ctrl+PageDown passes on, while PageDown on the number pad turns the page.
        const int key = k->modifiers() & ~Qt::KeypadModifier ? 0 : k->key();
        // The page keys turn the pages of kinds.
        if (watched == lvClothes && kindsKey(key))
            return true;
        if ((watched == btnAll || std::find(btnTypes.begin(), btnTypes.end(), watched) != btnTypes.end()) &&
            typeKey(watched, key))
            return true;
    }
    return TfrmBase::eventFilter(watched, e);
}

// ---------------------------------------------------------------- start, types, pages

void TfrmRecClothes::FormShow()
{
    shown_ = true;
    guarded([&] {
        fillingGrid_ = true;
        dxmRecDetl->removeRows(0, dxmRecDetl->rowCount());
        fillingGrid_ = false;
        allKinds_->LoadRecords(" order by sClothesNo");
        loadIcons();
        types_->LoadRecords(" order by sTypeNo ");
        ShowTypePage(1);
        ShowKinds(QString());
        // appendGridRow applies this to the quantity cell of each new row, so a changed right
        // counts only after FormShow has run again.
        quantityEditable_ = HasRight(dm_.OperatorRoleID, FunctionNo::DiscountPerGarment);
        // Without the numbering row no order or tag number can be made: the
        // clerk is told once, here, and no garment is taken in.
        docSet_->LoadRecords();
        if (docSet_->Count() == 0) {
            numberingOk_ = false;
            ui::showMessage(QStringLiteral("单号设置不存在：请先在系统设置里保存单号设置，才能收衣。"), this);
        } else if (docNo_.isEmpty() && recMast_->PeekDocNo().isEmpty()) {
            numberingOk_ = false; // the clerk was shown why no number can be made
        }
        // The disabled list keeps mouse and keys from adding; AddGarment tests numberingOk_ as
        // well, for calls that do not come from the list.
        lvClothes->setEnabled(numberingOk_);
        focusKinds();
    });
}

void TfrmRecClothes::loadIcons()
{
    icons_->icons.clear();
    // Entry 0 is the fallback and kind k of allKinds_ has entry k + 1, so the rows must come in
    // the same sClothesNo order as allKinds_. A row without a usable picture still adds an entry;
    // leaving it out would shift the pictures of the kinds after it.
    icons_->icons.emplace_back(icons_->fallback);
    dm_.adoCnn.select(QStringLiteral("select bIcon from tBas_Clothes order by sClothesNo"), {},
                      [&](const QSqlQuery& q) {
                          QPixmap pm;
                          const QByteArray bytes = q.value(0).toByteArray();
                          if (bytes.isEmpty() || !pm.loadFromData(bytes))
                              pm = icons_->fallback;
                          else
                              pm = pm.scaled(kIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                          icons_->icons.emplace_back(pm);
                      });
}

void TfrmRecClothes::ShowTypePage(int page)
{
    // Rounds up, so one type more than a full page gives a second page. With no types this is 0,
    // and the max below then keeps the clamp's upper bound at 1.
    const int pages = (types_->Count() + TypesPerPage - 1) / TypesPerPage;
    typePage_ = std::clamp(page, 1, std::max(pages, 1));
    for (int i = 0; i < TypesPerPage; ++i) {
        QPushButton* b = btnTypes[size_t(i)];
        // The button's type as an index into the whole list: button 0 of page 2 has the index
        // TypesPerPage. Buttons past the end are hidden and lose their text and type number, which
        // btnTypeClick reads from the property.
        const int t = (typePage_ - 1) * TypesPerPage + i;
        const bool shown = t < types_->Count();
        b->setVisible(shown);
        b->setText(shown ? types_->Record(t).sTypeName : QString());
        b->setProperty("sTypeNo", shown ? types_->Record(t).sTypeNo : QString());
        if (shown && !typeFilter_.isEmpty() && types_->Record(t).sTypeNo == typeFilter_)
            b->setChecked(true);
    }
    btnTypePrev->setVisible(typePage_ > 1);
    btnTypeNext->setVisible(typePage_ < pages);
    keepOneTypeStop();
}

void TfrmRecClothes::ShowKinds(const QString& typeNo)
{
    typeFilter_ = typeNo;
    if (typeNo.isEmpty())
        kinds_->LoadRecords(" order by sClothesNo");
    else
        kinds_->LoadRecords(db::Where(QStringLiteral(" where sClothesType=:sClothesType order by sClothesNo"),
                                      {{"sClothesType", typeNo}}));
    // ShowGarmentPage takes the first row it finds for a kind, so the sorting by service decides
    // which price is shown. Reading the rows again with each choice of a type also renews the
    // captions' prices.
    allPrices_->LoadRecords(" order by p.sClothesNo,p.sServiceNo ");
    ShowGarmentPage(1);
}

// Rounds up: KindsPerPage + 1 kinds make 2 pages and no kinds make 0, which callers have to allow
// for, as ShowGarmentPage does with its clamp.
int TfrmRecClothes::GarmentPageCount() const { return (kinds_->Count() + KindsPerPage - 1) / KindsPerPage; }

void TfrmRecClothes::ShowGarmentPage(int page)
{
    const int pages = GarmentPageCount();
    page_ = std::clamp(page, 1, std::max(pages, 1));
    lbPage->setText(QStringLiteral("%1/%2").arg(page_).arg(pages));
    btnPageNext->setVisible(pages > 1 && page_ < pages);
    btnPagePrev->setVisible(page_ > 1);

    lvClothes->clear();
    // On page 2 this starts at KindsPerPage. last is exclusive and cut to the count, so a short
    // last page stops at its final kind.
    const int first = (page_ - 1) * KindsPerPage;
    const int last = std::min(first + KindsPerPage, kinds_->Count());
    for (int k = first; k < last; ++k) {
        const TtBas_ClothesRec& kind = kinds_->Record(k);
        // The price shown is the kind's first price row (lowest service
        // number) as a new garment line takes it: its special price when set.
        Currency price;
        bool flagged = false;
        for (const auto& p : allPrices_->Records)
            if (p->sClothesNo == kind.sClothesNo) {
                price = recpricing::LinePrice(*p).price;
                flagged = p->nPriceFlag;
                break;
            }
        const QString caption = price > 0 ? kind.sClothesName + QLatin1Char('\n') + money2(price) + QStringLiteral("元")
                                          : kind.sClothesName;
        auto* item = new QListWidgetItem(caption);
        // The third kind has index 2 and so entry 3. An index of -1 for a kind not in the list
        // would give entry 0, the window's own picture.
        const int image = allKinds_->IndexOfClothesNo(kind.sClothesNo) + 1;
        if (image >= 0 && size_t(image) < icons_->icons.size())
            item->setIcon(icons_->icons[size_t(image)]);
        item->setData(Qt::UserRole, kind.sClothesNo);
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
        if (flagged)
            item->setForeground(Qt::red);
        lvClothes->addItem(item);
    }
    // Enter adds the first kind of the page until the arrows pick another.
    if (lvClothes->count() > 0)
        lvClothes->setCurrentRow(0);
}

void TfrmRecClothes::btnAllClick()
{
    btnAll->setChecked(true);
    guarded([&] { ShowKinds(QString()); });
}

void TfrmRecClothes::btnTypeClick(int index)
{
    QPushButton* b = btnTypes.at(size_t(index));
    // typeKey calls this without a click, so the button has to be checked here.
    b->setChecked(true);
    const QString typeNo = b->property("sTypeNo").toString();
    guarded([&] { ShowKinds(typeNo); });
}

void TfrmRecClothes::btnTypePrevClick() { ShowTypePage(typePage_ - 1); }
void TfrmRecClothes::btnTypeNextClick() { ShowTypePage(typePage_ + 1); }
void TfrmRecClothes::btnPagePrevClick() { ShowGarmentPage(page_ - 1); }
void TfrmRecClothes::btnPageNextClick() { ShowGarmentPage(page_ + 1); }

// ---------------------------------------------------------------- adding a garment

void TfrmRecClothes::lvClothesClick(QListWidgetItem* item)
{
    if (item)
        AddGarment(item->data(Qt::UserRole).toString());
}

// Builds the tag number for position n from the order's number and the numbering settings. The
// settings are read anew on each call, so a change made while the window is open counts at once;
// without a settings row doc is null. The barcode ranges of this counter are loaded only when
// nClotherType is not 0.
QString TfrmRecClothes::MakeTagNumber(int n)
{
    docSet_->LoadRecords();
    const counter::TtSys_DocSetRec* doc = docSet_->Count() > 0 ? &docSet_->Record(0) : nullptr;
    std::vector<counter::TtBas_BarcodeSetRec> ranges;
    if (doc && doc->nClotherType != 0) {
        barcodes_->LoadRecords(
            db::Where(QStringLiteral(" where nPosNo=:nPosNo order by nSeqNo"), {{"nPosNo", dm_.PosNo}}));
        for (const auto& r : barcodes_->Records)
            ranges.push_back(*r);
    }
    const QString tag = tagnumbers::MakeTagNumber(doc, ranges, docNo_, n);
    // tagnumbers worked on copies, so the nUsed values are carried back into the loaded rows.
    // Index i fits because the copies were made in the order of Records; with no ranges loaded by
    // this call nothing is touched.
    for (size_t i = 0; i < ranges.size(); ++i)
        barcodes_->Records[i]->nUsed = ranges[i].nUsed;
    return tag;
}

// Returns no value both when the clerk cancels and when the number is refused, in that case after
// showing the reason. The check looks at the garment's state in the database and at the garments
// already in this order.
std::optional<QString> TfrmRecClothes::typedTagNumber()
{
    TfrmClothesNoInput input(this);
    if (ui::execModal(input) != QDialog::Accepted)
        return std::nullopt;
    const QString tag = input.edtClothesNo->text();
    const QString refusal = tagnumbers::TypedTagRefusal(tag, dm_.IsGarmentUntaken(tag), order_->Clothes());
    if (!refusal.isEmpty()) {
        ui::showMessage(refusal, this);
        return std::nullopt;
    }
    return tag;
}

// Each garment gets a list of its own, since extras chosen for one must not appear on another; the
// order takes the list over with the garment.
std::unique_ptr<counter::TtBas_ServicePlus> TfrmRecClothes::newExtras()
{
    auto extras = std::make_unique<counter::TtBas_ServicePlus>(dm_.adoCnn);
    extras->LoadRecords();
    return extras;
}

// Fills the express list for a service and returns the names; AddGarment and rbServiceClick start
// the line with the first. Clearing the list can report row -1, which lbSpeedClick would take as
// the clerk dropping the level, so guard_ is 0 meanwhile. The old value is put back rather than 1,
// because AddGarment and showGarment call this with the guard already down.
QStringList TfrmRecClothes::FillSpeedLevels(const QString& serviceNo)
{
    counter::TtBas_ServiceRec service;
    const bool found = services_->GetRecord(serviceNo, service);
    const QStringList names = recpricing::SpeedLevelNames(found ? &service : nullptr);
    const int saved = guard_;
    guard_ = 0;
    lbSpeed->clear();
    lbSpeed->addItems(names);
    guard_ = saved;
    return names;
}

void TfrmRecClothes::fillServiceButtons()
{
    // The buttons are kept and relabelled: making and freeing widgets for
    // every garment costs more than the garment's statements.
    const QList<QAbstractButton*> shown = rbServiceGroup->buttons();
    // The checked button of an exclusive group cannot be unchecked, so exclusivity is lifted while
    // the old choice is cleared.
    rbServiceGroup->setExclusive(false);
    for (QAbstractButton* b : shown) {
        b->setChecked(false);
        rbServiceGroup->removeButton(b);
    }
    rbServiceGroup->setExclusive(true);
    // The button's id in the group is the index of its row in prices_, which rbServiceClick relies
    // on. With two rows for this kind and three buttons kept from before, buttons 0 and 1 are
    // relabelled and shown and the third is hidden.
    for (int i = 0; i < prices_->Count(); ++i) {
        if (size_t(i) == serviceButtons_.size()) {
            serviceButtons_.push_back(new QRadioButton(rbService));
            rbService->layout()->addWidget(serviceButtons_.back());
        }
        QRadioButton* b = serviceButtons_[size_t(i)];
        b->setText(prices_->Record(i).sServiceName);
        rbServiceGroup->addButton(b, i);
        b->show();
    }
    for (size_t i = size_t(prices_->Count()); i < serviceButtons_.size(); ++i)
        serviceButtons_[i]->hide();
}

// Takes in one garment of the given kind and returns whether it was added. Nothing enters the
// order until the tag number is known, so a cancelled or refused number leaves it as it was. After
// Append the garment stands: the tag writer, the pickers and the display come later and do not
// take it back.
bool TfrmRecClothes::AddGarment(const QString& clothesNo)
{
    bool added = false;
    if (!numberingOk_)
        return false;
    // Down for the whole method, so that filling the widgets does not reprice a line. It is raised
    // again after the lambda, a point that the early returns inside reach too.
    guard_ = 0;
    guarded([&] {
        // A kind without price rows adds nothing and changes nothing.
        prices_->LoadRecords(db::Where(QStringLiteral(" where p.sClothesNo=:sClothesNo order by p.sServiceNo"),
                                       {{"sClothesNo", clothesNo}}));
        const int kindIndex = allKinds_->IndexOfClothesNo(clothesNo);
        if (prices_->Count() == 0 || kindIndex < 0) {
            // prices_ now holds the rows of the clicked kind, while the buttons still belong to
            // the current line. Showing that line again reloads its own rows; without this a click
            // on a service would look up the wrong row.
            showGarment(CurrentRow());
            return;
        }
        const TtBas_ClothesRec kind = allKinds_->Record(kindIndex);
        const TtBas_ClothesPriceRec row = prices_->Record(0);
        // The order's number is looked up when it is first needed and kept for the later garments,
        // so their tags are built from the same one. ResetOrder clears it.
        if (docNo_.isEmpty())
            docNo_ = recMast_->PeekDocNo();
        fillServiceButtons();
        const QStringList speeds = FillSpeedLevels(row.sServiceNo);

        QString tag;
        if (dm_.nHandwork != 1) {
            tag = tagnumbers::FreeTagNumber(
                order_->Count(), [this](int k) { return MakeTagNumber(k); }, order_->Clothes());
        } else {
            const std::optional<QString> typed = typedTagNumber();
            if (!typed) {
                // The service buttons and express levels were already refilled for the new kind,
                // so those of the current line have to be put back.
                showGarment(CurrentRow());
                return;
            }
            tag = *typed;
        }

        // speeds.value(0) is an empty string for a service without levels. The line must be in the
        // order before appendGridRow reads it.
        order_->Append(recpricing::NewLine(kind, row, tag, speeds.value(0)),
                       recpricing::NewGarment(kind, tag, Clock::now()), newExtras());
        const int index = order_->Count() - 1;
        appendGridRow(index);
        if (!speeds.isEmpty())
            lbSpeed->setCurrentRow(0);
        // Its price rows and express levels were read above and are shown
        // already; the boxes and the first service are set below.
        {
            const QScopedValueRollback<bool> showing(showingNewGarment_, true);
            SetCurrentRow(index);
        }
        // Set before the devices and the pickers, so that trouble there does not make the result
        // deny a garment that is in the order.
        added = true;

        // One look at poscfg.ini per garment: the tag writer's switch and the
        // pickers that open by themselves, as they stand now (a picker's
        // "自动弹出" box changes them between two garments).
        using namespace inikeys;
        // The code below counts on the values coming back in the order of these keys: ini[0] is
        // the tag writer, ini[1] to ini[6] are the pickers from colour to request.
        const std::vector<int> ini =
            readInts(dm_.ProgramFolder(), {SeqNoM1, Color, Brand, Flaw, Effect, Adjunct, Request});
        if (ini[0] == 1)
            writeGarmentTag(tag);

        // clear emits neither editingFinished nor textEdited, so storeBox does not run and the new
        // garment is not touched.
        for (QLineEdit* box : {edtColor, edtBrand, edtFlaw, edtEffect, edtAdjunct, edtRequest, edtMemo})
            box->clear();
        // The line was made from price row 0, which is button 0. setChecked does not emit
        // idClicked, so rbServiceClick does not run.
        if (QAbstractButton* first = rbServiceGroup->button(0))
            first->setChecked(true);

        const std::pair<int, int> autoPickers[] = {{ini[1], pkColor},  {ini[2], pkBrand},   {ini[3], pkFlaw},
                                                   {ini[4], pkEffect}, {ini[5], pkAdjunct}, {ini[6], pkRequest}};
        for (const auto& [on, picker] : autoPickers)
            if (on == 1)
                openPicker(picker);

        showPriceOnDisplay(recpricing::GridPrice(order_->Line(index)));
    });
    UpdateTotals();
    guard_ = 1;
    return added;
}

// Adds the grid row for a line that is already in the order; it goes to the end, so lines must be
// passed in the order they were appended. Rate and quantity start as a fixed 100 and 1;
// refreshGridRow is what reads them from the line.
void TfrmRecClothes::appendGridRow(int orderIndex)
{
    const TtSal_RecDetlRec& line = order_->Line(orderIndex);
    QList<QStandardItem*> items;
    for (int c = 0; c < colCount; ++c) {
        auto* item = new QStandardItem;
        item->setEditable(false);
        items << item;
    }
    items[colSeqNo]->setText(line.sSeqNo);
    items[colClothesName]->setText(line.sClothesName);
    items[colUnitName]->setText(line.sUnitName);
    items[colPrice]->setText(recpricing::MoneyText(recpricing::GridPrice(line)));
    items[colPrice]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    items[colRate]->setText(QStringLiteral("100"));
    items[colRate]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    items[colQty]->setText(QStringLiteral("1"));
    items[colQty]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The quantity is the one cell that can be typed in, given the right; the price goes through
    // the dialog.
    items[colQty]->setEditable(quantityEditable_);
    items[colPriceFlag]->setText(QString::number(line.nPriceType));
    if (line.nPriceType == 1)
        items[colPrice]->setForeground(Qt::red);
    fillingGrid_ = true;
    dxmRecDetl->appendRow(items);
    fillingGrid_ = false;
}

// Writes the line's values over the row, which also puts back the old quantity after a refused
// entry. setText can emit itemChanged, so fillingGrid_ must be on; otherwise the quantity cell
// would call quantityTyped, which calls this again. The flag ends as false and is not restored, so
// a caller that still needs it on has to set it again.
void TfrmRecClothes::refreshGridRow(int row)
{
    if (row < 0 || row >= order_->Count() || row >= dxmRecDetl->rowCount())
        return;
    const TtSal_RecDetlRec& line = order_->Line(row);
    fillingGrid_ = true;
    dxmRecDetl->item(row, colPrice)->setText(recpricing::MoneyText(recpricing::GridPrice(line)));
    dxmRecDetl->item(row, colPrice)->setForeground(line.nPriceType == 1 ? QBrush(Qt::red) : QBrush());
    dxmRecDetl->item(row, colPriceFlag)->setText(QString::number(line.nPriceType));
    dxmRecDetl->item(row, colRate)->setText(QString::number(line.fRatioRate));
    dxmRecDetl->item(row, colQty)->setText(QString::number(line.nClothesQty));
    fillingGrid_ = false;
}

// Gives -1 when nothing is selected and also when the grid's row has no line in the order, so
// callers need just one test before using the index.
int TfrmRecClothes::CurrentRow() const
{
    const QModelIndex i = grdRecDetl->currentIndex();
    return i.isValid() && i.row() < order_->Count() ? i.row() : -1;
}

void TfrmRecClothes::SetCurrentRow(int row)
{
    if (row < 0 || row >= dxmRecDetl->rowCount())
        return;
    grdRecDetl->setCurrentIndex(dxmRecDetl->index(row, colSeqNo));
}

// ---------------------------------------------------------------- the current garment

void TfrmRecClothes::showGarment(int row)
{
    if (row < 0 || row >= order_->Count())
        return;
    // Refilling the express list must not count as the clerk's choice. The saved value is put back
    // because AddGarment calls this with the guard at 0.
    const int saved = guard_;
    guard_ = 0;
    guarded([&] {
        const TtSal_ClothesRec& g = order_->Garment(row);
        const TtSal_RecDetlRec& line = order_->Line(row);
        edtColor->setText(g.sColorName);
        edtBrand->setText(g.sBrandName);
        edtFlaw->setText(g.sFlawName);
        edtEffect->setText(g.sEffName);
        edtAdjunct->setText(g.sAdjunctName);
        edtRequest->setText(g.sCustomerRequest);
        edtMemo->setText(g.sBarcode);
        prices_->LoadRecords(db::Where(QStringLiteral(" where p.sClothesNo=:sClothesNo order by p.sServiceNo"),
                                       {{"sClothesNo", line.sClothesNo}}));
        fillServiceButtons();
        // button gives null for an id that no button has, as when the line's service is no longer
        // among the kind's price rows; none is checked then.
        if (QAbstractButton* b = rbServiceGroup->button(prices_->IndexOfPrice(line.sClothesNo, line.sServiceNo)))
            b->setChecked(true);
        FillSpeedLevels(line.sServiceNo);
        selectSpeedEntry(line.sSpeedName);
    });
    guard_ = saved;
}

// Selects the level with this name and does nothing if the list has none; right after
// FillSpeedLevels no entry is current in that case. The line is not changed, since lbSpeedClick
// returns at once while guard_ is 0.
void TfrmRecClothes::selectSpeedEntry(const QString& name)
{
    const int saved = guard_;
    guard_ = 0;
    for (int i = 0; i < lbSpeed->count(); ++i)
        if (lbSpeed->item(i)->text() == name) {
            lbSpeed->setCurrentRow(i);
            break;
        }
    guard_ = saved;
}

void TfrmRecClothes::lbSpeedClick(int index)
{
    const int row = CurrentRow();
    if (guard_ != 1 || row < 0)
        return;
    guarded([&] {
        TtSal_RecDetlRec& line = order_->Line(row);
        // -1 means that no level is selected, and the line's level is taken off. Days and rate are
        // looked up by the same index as the list entry, so the list must hold the levels of the
        // line's own service.
        if (index < 0) {
            recpricing::ClearSpeedLevel(line);
        } else {
            recpricing::ApplySpeedLevel(line, index, lbSpeed->item(index)->text(),
                                        services_->GetDays(line.sServiceNo, index),
                                        services_->GetSpeedRate(line.sServiceNo, index));
        }
        refreshGridRow(row);
        showPriceOnDisplay(recpricing::GridPrice(line));
    });
    UpdateTotals();
}

void TfrmRecClothes::rbServiceClick(int index)
{
    const int row = CurrentRow();
    if (guard_ != 1 || row < 0 || index < 0 || index >= prices_->Count())
        return;
    guarded([&] {
        TtSal_RecDetlRec& line = order_->Line(row);
        const TtBas_ClothesPriceRec priceRow = prices_->Record(index);
        // Has to be copied before ApplyService, which gives the line the first level of the new
        // service.
        const QString previousSpeed = line.sSpeedName;
        const QStringList speeds = FillSpeedLevels(priceRow.sServiceNo);
        // A typed quantity (square metres, kilograms) stays with the line.
        recpricing::ApplyService(line, priceRow, speeds.value(0), order_->GarmentExtras(row));
        // The list keeps showing the line's express level when the new
        // service offers it, and the line is charged for what it shows.
        selectSpeedEntry(previousSpeed);
        const int shown = lbSpeed->currentRow();
        // Level 0 needs nothing more, as ApplyService was already given its name, and without a
        // match the row is -1. If the old level is entry 2 of the new list, the line gets the
        // name, days and rate of index 2.
        if (shown > 0)
            recpricing::ApplySpeedLevel(line, shown, lbSpeed->item(shown)->text(),
                                        services_->GetDays(line.sServiceNo, shown),
                                        services_->GetSpeedRate(line.sServiceNo, shown));
        refreshGridRow(row);
    });
    UpdateTotals();
}

void TfrmRecClothes::btnPriceClick(int row)
{
    if (row < 0 || row >= order_->Count())
        return;
    guarded([&] {
        TtSal_RecDetlRec& line = order_->Line(row);
        TtBas_ClothesPriceRec priceRow;
        prices_->GetRecord(line.sClothesNo, line.sServiceNo, priceRow);
        TfrmSal_PriceSet dialog(this);
        dialog.cTopPrice = priceRow.cTopPrice;
        dialog.cBottomPrice = priceRow.cBottomPrice;
        dialog.cPrice = line.cServicePrice;
        ui::execModal(dialog);
        // The line is not touched unless the dialog reports 1. This return leaves only the lambda,
        // so the totals are still written.
        if (dialog.nOKFlag != 1)
            return;
        // The express surcharge follows the new price, as with another service.
        recpricing::ApplyPrice(line, dialog.cPrice,
                               services_->GetSpeedRate(line.sServiceNo, line.nSpeedIndex));
        refreshGridRow(row);
    });
    UpdateTotals();
}

// The cell already shows the typed text when this is called, so a refusal has to rewrite the row
// from the line. For a unit counted in pieces the quantity is shared out through SplitByQuantity;
// for others it is stored on the line itself.
void TfrmRecClothes::quantityTyped(int row, const QString& text)
{
    if (row < 0 || row >= order_->Count())
        return;
    guarded([&] {
        const bool pieces = dataset_->IsPieceUnit(dxmRecDetl->item(row, colUnitName)->text());
        const recpricing::TQuantityEntry q = recpricing::CheckTypedQuantity(text, pieces);
        if (q.kind != recpricing::TQuantityEntry::Taken) {
            refreshGridRow(row); // the line keeps its quantity
            if (!q.message.isEmpty())
                ui::showMessage(q.message, this);
            return;
        }
        if (pieces) {
            SplitByQuantity(row, q.quantity);
        } else {
            order_->Line(row).nClothesQty = q.quantity;
            refreshGridRow(row);
            UpdateTotals();
        }
    });
}

// Splits a line into garments that each have a tag number and extras of their own. The count is
// taken first, and the grid then gets a row for each line beyond it: if the split adds two lines
// to an order of three, rows 3 and 4 follow. Working from what the order holds keeps the grid
// equal to it even when the split ends early for want of a tag number.
void TfrmRecClothes::SplitByQuantity(int row, double quantity)
{
    const int before = order_->Count();
    guarded([&] {
        order_->SplitByQuantity(
            row, quantity,
            [this](int position) -> std::optional<QString> {
                if (dm_.nHandwork == 1)
                    return typedTagNumber();
                return tagnumbers::FreeTagNumber(
                    position, [this](int k) { return MakeTagNumber(k); }, order_->Clothes());
            },
            [this] { return newExtras(); }, Clock::now());
    });
    for (int i = before; i < order_->Count(); ++i)
        appendGridRow(i);
    refreshGridRow(row);
    UpdateTotals();
}

void TfrmRecClothes::btnPlusClick()
{
    const int row = CurrentRow();
    if (row < 0)
        return;
    guarded([&] {
        // The dialog gets a pointer to the garment's own extras, which belong to the order, and
        // not a copy. ApplyExtras then runs however the dialog was closed.
        counter::TtBas_ServicePlus& extras = order_->GarmentExtras(row);
        TfrmSal_ServicePlus dialog(this);
        dialog.ServicePlus = &extras;
        ui::execModal(dialog);
        recpricing::ApplyExtras(order_->Line(row), extras, dialog.cTotal);
        refreshGridRow(row);
    });
    UpdateTotals();
}

// ---------------------------------------------------------------- attributes

void TfrmRecClothes::openPicker(int which)
{
    const int row = CurrentRow();
    if (row < 0)
        return;
    TtSal_ClothesRec& g = order_->Garment(row);
    QString result;
    int ok = 0;
    // The pickers are different classes that share the members sResult and nOKFlag, so a generic
    // lambda runs them and copies both out before the dialog goes out of scope.
    auto run = [&](auto& picker) {
        ui::execModal(picker);
        result = picker.sResult;
        ok = picker.nOKFlag;
    };
    QString* field = nullptr;
    QLineEdit* box = nullptr;
    switch (which) {
    case pkColor: {
        TfrmSal_ColorSelect p(this);
        run(p);
        field = &g.sColorName;
        box = edtColor;
        break;
    }
    case pkBrand: {
        TfrmSal_BrandSelect p(this);
        run(p);
        field = &g.sBrandName;
        box = edtBrand;
        break;
    }
    case pkFlaw: {
        TfrmSal_FlawSelect p(this);
        // This picker also gets the garment's key and the order's own photo rows, so photos are
        // tied to the garment within the order.
        p.sClothesNo = g.sClothesNo;
        p.sSeqNo = g.sSeqNo;
        p.nGarment = order_->GarmentKey(row);
        p.PhotoRows = &order_->Photos();
        run(p);
        field = &g.sFlawName;
        box = edtFlaw;
        break;
    }
    case pkEffect: {
        TfrmSal_EffectSelect p(this);
        run(p);
        field = &g.sEffName;
        box = edtEffect;
        break;
    }
    case pkAdjunct: {
        TfrmSal_AdjunctSelect p(this);
        run(p);
        field = &g.sAdjunctName;
        box = edtAdjunct;
        break;
    }
    default: {
        TfrmSal_RequestSelect p(this);
        run(p);
        field = &g.sCustomerRequest;
        box = edtRequest;
        break;
    }
    }
    if (ok == 1) {
        // setText cuts the text to the box's maximum, and the field takes what the box kept: 60
        // characters for a column of 50 leave 50 in both.
        box->setText(result);
        *field = box->text(); // as far as the column holds
    }
}

void TfrmRecClothes::btnColorClick()
{
    guarded([&] { openPicker(pkColor); });
}
void TfrmRecClothes::btnBrandClick()
{
    guarded([&] { openPicker(pkBrand); });
}
void TfrmRecClothes::btnFlawClick()
{
    guarded([&] { openPicker(pkFlaw); });
}
void TfrmRecClothes::btnEffectClick()
{
    guarded([&] { openPicker(pkEffect); });
}
void TfrmRecClothes::btnAdjunctClick()
{
    guarded([&] { openPicker(pkAdjunct); });
}
void TfrmRecClothes::btnRequestClick()
{
    guarded([&] { openPicker(pkRequest); });
}

// Copies a box into the current garment's field. editingFinished comes when the box loses the
// focus, which happens before a click in the grid moves the current row, so the text goes to the
// garment it was typed for. A box not listed here is ignored.
void TfrmRecClothes::storeBox(QLineEdit* box)
{
    const int row = CurrentRow();
    if (row < 0)
        return;
    TtSal_ClothesRec& g = order_->Garment(row);
    if (box == edtColor)
        g.sColorName = box->text();
    else if (box == edtBrand)
        g.sBrandName = box->text();
    else if (box == edtFlaw)
        g.sFlawName = box->text();
    else if (box == edtEffect)
        g.sEffName = box->text();
    else if (box == edtRequest)
        g.sCustomerRequest = box->text();
    else if (box == edtMemo)
        g.sBarcode = box->text();
}

// ---------------------------------------------------------------- delete, clear, totals

void TfrmRecClothes::btnDeleteClick()
{
    const int row = CurrentRow();
    if (row < 0)
        return;
    // The grid row goes first. Its removal moves the current row and so calls showGarment with the
    // old numbering, which fits only while the order still has the line. After Remove the numbers
    // have shifted, so the current garment is shown once more.
    fillingGrid_ = true;
    dxmRecDetl->removeRow(row);
    fillingGrid_ = false;
    order_->Remove(row);
    showGarment(CurrentRow());
    UpdateTotals();
}

// The question is reached only when the order has lines; an empty one is dropped without asking.
bool TfrmRecClothes::mayDropOrder() { return order_->Count() == 0 || ui::askDefaultNo(QStringLiteral("放弃当前收衣单?"), this); }

void TfrmRecClothes::reject()
{
    if (mayDropOrder())
        TfrmBase::reject();
}

void TfrmRecClothes::btnClearClick()
{
    if (!mayDropOrder())
        return;
    // docNo_ is not cleared here, so the garments taken in next still use the number already
    // looked up.
    fillingGrid_ = true;
    dxmRecDetl->removeRows(0, dxmRecDetl->rowCount());
    fillingGrid_ = false;
    order_->Clear();
    UpdateTotals();
}

void TfrmRecClothes::UpdateTotals() { lbSum->setText(order_->TotalsText()); }

// ---------------------------------------------------------------- payment and reset

void TfrmRecClothes::btnPayClick()
{
    // F2 leaves the focus in the box being typed in, so editingFinished has not come yet; these
    // two texts are stored by hand before the order is handed on.
    storeBox(edtRequest);
    storeBox(edtEffect);
    if (order_->Count() == 0 || !paymentOpener())
        return;
    int done = 0;
    guarded([&] { done = paymentOpener()(this, *header_, *order_); });
    if (done > 0) {
        ResetOrder();
        return;
    }
    // The opener was given the order itself and may have changed it, so each row is written anew
    // from its line although the order stays open.
    for (int row = 0; row < order_->Count(); ++row)
        refreshGridRow(row);
    UpdateTotals();
}

void TfrmRecClothes::ResetOrder()
{
    fillingGrid_ = true;
    dxmRecDetl->removeRows(0, dxmRecDetl->rowCount());
    fillingGrid_ = false;
    // Cleared so that the next garment looks up a number for its own order.
    docNo_.clear();
    order_->Clear();

    // The header object lives as long as the window and serves one order after the other, so
    // values left in it would pass to the next customer. A field added to the record may need
    // resetting here as well.
    counter::TtSal_RecMastRec& h = *header_;
    const QDateTime now = Clock::now();
    h.dtYmd = h.dtPayDate = h.dtPlanDate = now;
    for (QString* s : {&h.sHangNo, &h.sBackNo, &h.sCstNo, &h.sCstName, &h.sAddress, &h.sTel, &h.sMobile,
                       &h.sRecvEmployee, &h.sSendEmployee, &h.sCardNo})
        s->clear();
    h.nSex = h.nClothesQty = h.nPayFlag = h.nIsClose = h.nLoseFlag = h.nKeepDays = h.nPayTime = 0;
    h.dtCloseDate = h.dtRecvDate = QDateTime();
    h.cKeepCost = h.cPlusCost = h.cTotalAmt = h.cCash = h.cCardPay = h.cTicketCost = h.cChgTicket = h.cRatioAmt = Currency();
    h.cDisAmt = Currency();
    h.nPayType = -1;

    // The list can be empty, and item(0) is null then.
    selectSpeedEntry(lbSpeed->count() > 0 ? lbSpeed->item(0)->text() : QString());
    for (QLineEdit* box : {edtColor, edtBrand, edtFlaw, edtEffect, edtAdjunct, edtRequest})
        box->clear();
    clearDisplay();
    UpdateTotals();
    // The next customer's garments are picked from the kinds again.
    focusKinds();
}

// ---------------------------------------------------------------- devices

void TfrmRecClothes::deviceAction(const std::function<void()>& action)
{
    // The object has to live until action returns. It is given deviceMessages_, which the display
    // and the tag writer share, so one record covers the whole window.
    TOnceMessages once(deviceMessages_);
    action();
}

// A display failure is shown to the clerk by the display itself, once in this
// window; the garment or change already made stands and the action goes on.
void TfrmRecClothes::showPriceOnDisplay(Currency price)
{
    deviceAction([&] {
        custscreen::ShowPriceOnChosenDisplay({dm_.nDisplayMk, dm_.nStandard}, recpricing::MoneyText(price));
    });
}

void TfrmRecClothes::clearDisplay()
{
    deviceAction([&] { custscreen::ClearChosenDisplay({dm_.nDisplayMk, dm_.nStandard}); });
}

// A reusable garment tag on the reader gets the tag number; a reader that
// cannot be opened is reported once in this window. The result is not
// checked: the garment stands either way.
void TfrmRecClothes::writeGarmentTag(const QString& tag)
{
    if (!dm_.Card)
        return;
    deviceAction([&] { dm_.Card->WriteGarmentTag(dm_.M1Machine, dm_.M1Port, tag); });
}

void TfrmRecClothes::acOpenMoneyExecute()
{
    guarded([&] { dm_.OpenCashDrawer(); });
}
