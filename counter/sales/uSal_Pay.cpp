/*
 * Runs the payment window of an order: it takes allowance, voucher, card, cash, bank card and
 * handheld amounts, keeps the due up to date and saves the result. An amount goes from its box
 * through applyField into till_, whose figures return to the boxes and the customer display; once
 * nothing is due, submit asks, copies the till into saver_ and saves. saver_ holds the order, card
 * and customer that the handlers share, while typed_, declined_ and submitting_ decide whether an
 * event may enter an amount or settle. buildWindow must run before openTill, which fills the
 * controls. Any change to the line prices needs new totals and a rebased till.
 */
#include "counter/sales/uSal_Pay.h"

#include "counter/cards/uCardChip.h"
#include "counter/cards/uReadCardNo.h"
#include "counter/core/uDatabase.h"
#include "counter/core/uDatabaseHelpers.h"
#include "counter/core/uFormRegistry.h"
#include "counter/core/uRights.h"
#include "counter/devices/uCustScreenChoice.h"
#include "counter/devices/uOnceMessages.h"
#include "counter/sales/uRecClothes.h"
#include "counter/sales/uSal_Change.h"
#include "counter/sales/uSal_Discount.h"
#include "counter/sales/uSal_PrintSeam.h"
#include "counter/tables/uSystBas_ClothesPrice.h"
#include "counter/tables/uSystBas_Service.h"
#include "counter/tables/uSystCst_CardHanged.h"
#include "counter/tables/uSystCst_CardRate.h"
#include "platform/types/Clock.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <tuple>

// The outcome of the payment window opened last: the constructor sets 0 and afterSave sets 1. It
// is one value for the whole program, so a caller has to read it before another payment window is
// built.
int PaymentDone = 0;

using paycalc::TTill;

namespace {
// The right an operator who is no superuser needs before openTill leaves the allowance box open
// for typing.
constexpr int kRightAllowance = 2014;
// The chooser sits in a function-local static, so it exists from the first call on, whatever the
// order in which other globals are set up.
TCustomerChooser& customerChooser()
{
    static TCustomerChooser chooser;
    return chooser;
}
} // namespace

// The order is moved into saver_, and from then on all handlers work on that one copy. openTill
// runs inside guarded, so a database error while the figures are loaded is shown as a message and
// does not leave the constructor as an exception.
TfrmSal_Pay::TfrmSal_Pay(QWidget* owner, TdmDatabase& dm, Mode mode, TPayOrder order)
    : TfrmBase(owner, 0, QStringLiteral("支付")), dm_(dm), mode_(mode), saver_(std::make_unique<TSalPaySave>(dm))
{
    PaymentDone = 0;
    saver_->order = std::move(order);
    buildWindow();
    guarded([&] { openTill(); });
}

// The customer display is cleared however the window was closed, so the last amount does not stay
// on show for the next customer.
TfrmSal_Pay::~TfrmSal_Pay()
{
    TOnceMessages once(displayMessages_);
    custscreen::ClearChosenDisplay({dm_.nDisplayMk, dm_.nStandard});
}

// Creates the controls and their connections but loads no order data; that is left to openTill.
// What depends on the chooser or the form registry is decided here once, so both must be filled
// before the window is built.
void TfrmSal_Pay::buildWindow()
{
    setWindowTitle(QStringLiteral("支付"));
    // Each amount box gets the event filter, which is where leaving the box or pressing Enter
    // turns its text into a payment. A box made without it would show typed digits that reach the
    // till only through a button.
    auto field = [&](bool startsEmpty = false) {
        auto* e = new QLineEdit(startsEmpty ? QString() : QStringLiteral("0.00"), this);
        e->setAlignment(Qt::AlignRight);
        e->installEventFilter(this);
        return e;
    };
    edtAllowance = field();
    edtTicket = field();
    edtCard = field();
    edtCash = field();
    edtBank = field();
    edtPda = field(true);
    auto* amounts = new QGridLayout;
    const std::pair<const char*, QLineEdit*> rows[] = {{"折让(F3)", edtAllowance}, {"券支付(F4)", edtTicket},
                                                       {"卡支付(F5)", edtCard},    {"现金支付(F6)", edtCash},
                                                       {"银行卡(F7)", edtBank},    {"手持机支付(F8)", edtPda}};
    int r = 0;
    for (const auto& [caption, box] : rows) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        // In a dialog, push buttons are auto-default unless told otherwise, and Enter in another
        // control could then click one of them. Here Enter has its own meaning in the edit boxes.
        b->setAutoDefault(false);
        // Its key (F3..F8) stands for it: Tab goes from amount to amount.
        b->setFocusPolicy(Qt::ClickFocus);
        // A structured binding cannot be captured by a lambda in C++17, so the pointer is copied
        // to a plain variable first.
        QLineEdit* target = box;
        connect(b, &QPushButton::clicked, this, [this, target] {
            if (target == edtCard) {
                // Asking for card payment counts as an entry even when no key was pressed:
                // applyField returns at once while typed_ is false, and the card would not be
                // read.
                typed_ = true;
                applyField(edtCard);
            }
            FocusField(target);
        });
        amounts->addWidget(b, r, 0);
        amounts->addWidget(box, r, 1);
        ++r;
    }
    auto* keypad = new QGridLayout;
    const char* keys[] = {"7", "8", "9", "4", "5", "6", "1", "2", "3", "0", ".", "清除", "20", "50", "100"};
    for (int i = 0; i < 15; ++i) {
        auto* b = new QPushButton(QString::fromUtf8(keys[i]), this);
        b->setAutoDefault(false);
        // The keypad must not take the focus: keypadClick writes to the box focused last, and a
        // focus change on each key would enter the half-typed amount.
        b->setFocusPolicy(Qt::NoFocus);
        const QString key = b->text();
        connect(b, &QPushButton::clicked, this, [this, key] { keypadClick(key); });
        // Three keys to a row: index 11 (清除) lands in row 3, column 2, and index 14 (100) in row
        // 4, column 2.
        keypad->addWidget(b, i / 3, i % 3);
    }
    edtName = new QLineEdit(this);
    edtTel = new QLineEdit(this);
    edtCardNo = new QLineEdit(this);
    for (QLineEdit* e : {edtName, edtTel, edtCardNo})
        e->installEventFilter(this);
    lbCardType = new QLabel(this);
    lbBalance = new QLabel(this);
    lbQty = new QLabel(this);
    lbTotal = new QLabel(this);
    lbPlus = new QLabel(this);
    lbKeep = new QLabel(this);
    lbPaid = new QLabel(this);
    lbDue = new QLabel(this);
    dtpDate = new QDateEdit(this);
    dtpDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dtpTime = new QTimeEdit(this);
    cbCopies = new QComboBox(this);
    cbCopies->addItems(
        {QStringLiteral("不打印"), QStringLiteral("打印一份"), QStringLiteral("打印二份"), QStringLiteral("打印三份")});
    auto button = [&](const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setAutoDefault(false);
        return b;
    };
    btnPay = button(QStringLiteral("结账(F2)"));
    btnNoPay = button(QStringLiteral("暂不付款(F10)"));
    btnDiscount = button(QStringLiteral("打折(&F9)"));
    btnClear = button(QStringLiteral("清空"));
    btnReadCard = button(QStringLiteral("读卡(&F1)"));
    btnCustomer = button(QStringLiteral("选择客户(&F8)"));
    // Without a registered chooser the button stays hidden, as btnCustomerClick would have nothing
    // to open.
    btnCustomer->setVisible(bool(customerChooser()));
    btnNewCard = button(QStringLiteral("发卡"));
    btnTopUp = button(QStringLiteral("充值"));
    btnOk = button(QStringLiteral("确定"));
    btnCancel = button(QStringLiteral("取消(&ESC)"));
    // Leaving the focus in the amount box lets btnOkClick enter the amount once; a button that
    // took the focus would make the box enter it on focus-out as well.
    btnOk->setFocusPolicy(Qt::NoFocus);
    // A click on "结账" applies the amount being typed itself; taking the focus
    // first would enter it (and settle) before the click is handled.
    btnPay->setFocusPolicy(Qt::TabFocus);

    auto* customer = new QGridLayout;
    customer->addWidget(new QLabel(QStringLiteral("客户姓名(F11)"), this), 0, 0);
    customer->addWidget(edtName, 0, 1);
    customer->addWidget(new QLabel(QStringLiteral("联系电话"), this), 0, 2);
    customer->addWidget(edtTel, 0, 3);
    customer->addWidget(new QLabel(QStringLiteral("卡号"), this), 1, 0);
    customer->addWidget(edtCardNo, 1, 1);
    customer->addWidget(new QLabel(QStringLiteral("类型"), this), 1, 2);
    customer->addWidget(lbCardType, 1, 3);
    customer->addWidget(new QLabel(QStringLiteral("余额"), this), 2, 0);
    customer->addWidget(lbBalance, 2, 1);
    customer->addWidget(new QLabel(QStringLiteral("取衣时间"), this), 2, 2);
    auto* when = new QHBoxLayout;
    when->addWidget(dtpDate);
    when->addWidget(dtpTime);
    customer->addLayout(when, 2, 3);
    auto* totals = new QHBoxLayout;
    for (QLabel* l : {lbQty, lbTotal, lbPlus, lbKeep, lbPaid, lbDue})
        totals->addWidget(l);
    auto* middle = new QHBoxLayout;
    middle->addLayout(amounts);
    middle->addLayout(keypad);
    auto* actions = new QHBoxLayout;
    for (QPushButton* b : {btnReadCard, btnCustomer, btnNewCard, btnTopUp, btnDiscount, btnClear, btnOk})
        actions->addWidget(b);
    actions->addWidget(cbCopies);
    actions->addStretch();
    for (QPushButton* b : {btnPay, btnNoPay, btnCancel})
        actions->addWidget(b);
    auto* root = new QVBoxLayout(this);
    root->addLayout(customer);
    root->addLayout(totals);
    root->addLayout(middle);
    root->addLayout(actions);
    // Tab follows the window as it stands: the customer, the pickup time,
    // the amounts from top to bottom, then the buttons from left to right.
    SetTabOrder({edtName,     edtTel,    edtCardNo, dtpDate,   dtpTime, edtAllowance, edtTicket, edtCard,
                 edtCash,     edtBank,   edtPda,    btnReadCard, btnCustomer, btnNewCard, btnTopUp, btnDiscount,
                 btnClear,    cbCopies,  btnPay,    btnNoPay,  btnCancel});

    connect(btnPay, &QPushButton::clicked, this, &TfrmSal_Pay::btnPayClick);
    connect(btnNoPay, &QPushButton::clicked, this, &TfrmSal_Pay::btnNoPayClick);
    connect(btnDiscount, &QPushButton::clicked, this, &TfrmSal_Pay::btnDiscountClick);
    connect(btnClear, &QPushButton::clicked, this, &TfrmSal_Pay::btnClearClick);
    connect(btnReadCard, &QPushButton::clicked, this, &TfrmSal_Pay::btnReadCardClick);
    connect(btnCustomer, &QPushButton::clicked, this, &TfrmSal_Pay::btnCustomerClick);
    connect(btnOk, &QPushButton::clicked, this, &TfrmSal_Pay::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmSal_Pay::reject);
    // The card forms open through the form registry; without them the buttons are hidden.
    const std::pair<QPushButton*, const char*> cardForms[] = {{btnNewCard, "acNewCards"}, {btnTopUp, "acCardInput"}};
    for (const auto& [b, action] : cardForms) {
        const QString name = QString::fromLatin1(action);
        // The visibility is settled here, but the opener is looked up again on each click, because
        // the lambda keeps only the name and no pointer into the registry.
        b->setVisible(forms::Find(name) != nullptr);
        connect(b, &QPushButton::clicked, this, [this, name] {
            if (const forms::Opener* o = forms::Find(name))
                (*o)(this);
        });
    }
    // Each key acts only while the control it stands for is enabled.
    const std::tuple<int, QWidget*, std::function<void()>> keysTable[] = {
        {Qt::Key_F1, btnReadCard, [this] { btnReadCardClick(); }},
        {Qt::Key_F2, btnPay, [this] { btnPayClick(); }},
        {Qt::Key_F3, edtAllowance, [this] { FocusField(edtAllowance); }},
        {Qt::Key_F4, edtTicket, [this] { FocusField(edtTicket); }},
        {Qt::Key_F5, edtCard,
         [this] {
             typed_ = true;
             applyField(edtCard);
             FocusField(edtCard);
         }},
        {Qt::Key_F6, edtCash, [this] { FocusField(edtCash); }},
        {Qt::Key_F7, edtBank, [this] { FocusField(edtBank); }},
        {Qt::Key_F9, btnDiscount, [this] { btnDiscountClick(); }},
        {Qt::Key_F10, btnNoPay, [this] { btnNoPayClick(); }},
        {Qt::Key_F11, edtName, [this] { FocusField(edtName); }},
    };
    for (const auto& [key, control, action] : keysTable) {
        auto* s = new QShortcut(QKeySequence(key), this);
        // The control and the action are copied into the lambda, since keysTable ends with this
        // method while the shortcuts live as long as the window. The enabled test is what keeps F3
        // and F5, for example, without effect in ExtraCharges mode.
        connect(s, &QShortcut::activated, this, [w = control, act = action] {
            if (w->isEnabled())
                act();
        });
    }
}

// Works the totals out afresh from the order lines, taking list prices from the price table. The
// result is a snapshot: after rates or a discount change the lines, totals_ must be set from here
// again before the till is rebased.
paycalc::TOrderTotals TfrmSal_Pay::totals()
{
    counter::TtBas_ClothesPrice prices(dm_.adoCnn);
    return paycalc::OrderTotals(
        std::as_const(saver_->order).LinePointers(), dm_.nRatioType,
        [&](const counter::TtSal_RecDetlRec& l) { return prices.GetPrice(l.sClothesNo, l.sServiceNo); });
}

// Gives the amount the till starts from after a reset. Unlike the opening due, it leaves out the
// header's cRatioAmt and cDisAmt. At pickup, lines and extras of 100, storage of 5 and 30 paid
// before give 75; in the other modes the same order gives 100.
Currency TfrmSal_Pay::resetBase(const paycalc::TOrderTotals& t) const
{
    // At pickup a reset goes back to the opening due: the storage fee stays
    // charged and what was paid before stays counted.
    if (mode_ == PickupPayment)
        return t.linesAndExtras() + saver_->order.header.cKeepCost - paidBefore_;
    return t.linesAndExtras();
}

// Loads the order's figures into the till and sets up the window for the mode. The totals come
// first, because both the opening due and the reset base are built on them.
void TfrmSal_Pay::openTill()
{
    const counter::TtSal_RecMastRec& h = saver_->order.header;
    totals_ = totals();
    // The five ways of paying recorded in the header are summed, and the sum is kept in a member
    // because resetBase needs it again after each change of rates or discount.
    paidBefore_ = h.cCash + h.cTicketCost + h.cCardPay + h.cCredit + h.cPDAPay;
    // For example, 100 for lines and extras, 5 storage, 30 already paid, cRatioAmt 0 and cDisAmt
    // 10 open the till at 100 + 5 - 30 + 0 - 10 = 65.
    const Currency opening =
        totals_.linesAndExtras() + h.cKeepCost - paidBefore_ + h.cRatioAmt - h.cDisAmt;
    // The till gets ReadDisType as a function and not as a value read here, so it can ask for the
    // setting when it needs it.
    till_.Open(opening, resetBase(totals_), mode_ != ExtraCharges, [this] { return dm_.ReadDisType(); });
    lbQty->setText(QStringLiteral("数量：%1").arg(totals_.lineCount));
    lbTotal->setText(QStringLiteral("交易金额：") + totals_.linesAndExtras().toString(2));
    lbPlus->setText(QStringLiteral("(附加服务费：") + totals_.extras.toString(2) + QStringLiteral("元)"));
    // What the due holds beyond the order's amount, so that the figures add up.
    QStringList beyond;
    if (h.cKeepCost != Currency())
        beyond << QStringLiteral("保管费：") + h.cKeepCost.toString(2) + QStringLiteral("元");
    if (paidBefore_ != Currency())
        beyond << QStringLiteral("已付：") + paidBefore_.toString(2) + QStringLiteral("元");
    lbKeep->setText(beyond.join(QStringLiteral("  ")));
    lbKeep->setVisible(!beyond.isEmpty());
    display(0, till_.Due());
    const QDateTime now = Clock::now();
    if (mode_ == NewOrder) {
        counter::TtBas_Service services(dm_.adoCnn);
        // The slowest service sets the pickup time for the whole order. The numbers from GetDays
        // are used as hours in spite of the name: lines with 24 and 72 give 72, so the plan is
        // three days from now. An order without lines is planned for now.
        int hours = 0;
        for (const auto& l : saver_->order.lines)
            hours = std::max(hours, services.GetDays(l.sServiceNo, l.nSpeedIndex));
        // The product is formed in 64 bits, so a large number of hours cannot overflow an int when
        // it is turned into seconds.
        const QDateTime plan = now.addSecs(qint64(hours) * 3600);
        dtpDate->setDate(plan.date());
        dtpTime->setTime(plan.time());
    } else {
        dtpDate->setDate(now.date());
        dtpTime->setTime(now.time());
        dtpDate->setEnabled(false);
        // Issuing a card, topping one up and leaving the order unpaid are offered for a new order
        // alone; btnNoPayClick tests the mode once more itself.
        for (QPushButton* b : {btnNewCard, btnTopUp, btnNoPay})
            b->setEnabled(false);
    }
    if (mode_ == ExtraCharges) {
        // With these controls disabled, their shortcuts do nothing and Enter passes over the
        // allowance and card boxes.
        for (QWidget* w :
             std::initializer_list<QWidget*>{edtAllowance, edtCard, btnReadCard, btnCustomer, btnDiscount, btnClear})
            w->setEnabled(false);
    }
    // The list index is the number of copies itself, and afterSave hands it to the printer as
    // such. The clamp keeps a setting outside the list usable: 5 becomes 3 and -1 becomes 0.
    cbCopies->setCurrentIndex(std::clamp(mode_ == NewOrder ? dm_.nRecPrints : dm_.nTakePrints, 0, 3));
    // An order that has no number yet gets one from PeekDocNo for the title alone; it is not
    // written into the header here.
    const QString docNo = h.sDocNo.isEmpty() ? counter::TtSal_RecMast(dm_.adoCnn).PeekDocNo() : h.sDocNo;
    setWindowTitle(QStringLiteral("支付--") + docNo);
    edtAllowance->setReadOnly(!IsSuperUser && !HasRight(dm_.adoCnn, dm_.OperatorRoleID, kRightAllowance));
    if (mode_ != NewOrder) {
        // The order's customer, as receiving saved him.
        edtName->setText(h.sCstName);
        edtTel->setText(h.sTel);
        edtCardNo->setText(h.sCardNo);
    }
    // The saved order's card is loaded so that it can pay without being read again. cardVerified
    // is not set here, so applyCard still asks for the password where the POS requires one.
    if (!h.sCardNo.isEmpty() && mode_ != NewOrder) {
        counter::TtCst_Card cards(dm_.adoCnn);
        if (cards.GetRecord(h.sCardNo, saver_->card)) {
            lbCardType->setText(dm_.GetCardTypeName(saver_->card.nCardType));
            lbBalance->setText((saver_->card.cInputCash + saver_->card.cFreeCost).toString(2));
        }
    }
    showAmounts();
    // Set by hand because the window is not shown yet, and the focus-in event that normally sets
    // it can only come later. The keypad and the pay button rely on it.
    lastField_ = edtCash;
    FocusField(edtCash);
}

// The callers use 0 for the due, 1 for what has been paid and 2 for the change. The number is cast
// straight to custscreen::Meaning, so these values must stay in step with that enum.
void TfrmSal_Pay::display(int meaning, const Currency& amount)
{
    // A display that fails is told once, not on every amount typed.
    TOnceMessages once(displayMessages_);
    custscreen::ShowAmountOnChosenDisplay({dm_.nDisplayMk, dm_.nStandard}, static_cast<custscreen::Meaning>(meaning),
                                          amount.toString(2));
}

void TfrmSal_Pay::showField(QLineEdit* box, const Currency& amount) { box->setText(amount.toString(2)); }

void TfrmSal_Pay::showAmounts()
{
    lbPaid->setText(QStringLiteral("已支付 ") + till_.Paid().toString(2));
    lbDue->setText(QStringLiteral("还应支付 ") + till_.Due().toString(2));
}

// Runs an action and turns a database error into a message and a false result; other exceptions
// pass through. Code inside an action can stop it without a further message by throwing db::Error
// with an empty text, as submit does after it has told the clerk the reason.
bool TfrmSal_Pay::guarded(const std::function<void()>& action)
{
    try {
        action();
        return true;
    } catch (const db::Error& e) {
        // An empty text stops an action the clerk declined or was already told about.
        if (!e.text().isEmpty())
            ui::showMessage(e.text(), this);
        return false;
    }
}

// Handles the edit boxes' focus and Enter key in one place. Enter is swallowed by returning true,
// so it does not travel on to the dialog; other keys return false and reach the box as usual.
bool TfrmSal_Pay::eventFilter(QObject* watched, QEvent* e)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box)
        return TfrmBase::eventFilter(watched, e);
    const bool amountField =
        box == edtAllowance || box == edtTicket || box == edtCard || box == edtCash || box == edtBank || box == edtPda;
    if (e->type() == QEvent::FocusIn) {
        // The customer boxes are recorded here too, which is how the keypad can also type a
        // telephone or card number.
        lastField_ = box;
    } else if (e->type() == QEvent::FocusOut && amountField) {
        // Only the clerk leaving the field enters its amount; a dialog or
        // message box taking the focus from the whole window does not. And
        // leaving the card field pays from a card already read, never
        // starts a read.
        const Qt::FocusReason why = static_cast<QFocusEvent*>(e)->reason();
        if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason &&
            (box != edtCard || !saver_->card.sCardNo.isEmpty()))
            applyField(box);
    } else if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (!enter) {
            if (amountField && editsText(key))
                typed_ = true;
            return false;
        }
        if (!amountField) {
            bool found = false;
            // A database error leaves found false, so after its message the name and telephone
            // boxes still pass the focus on, while the card number box keeps it for another try.
            guarded([&] { found = lookUpCard(box); });
            // A walk-in's name or telephone is only noted: Enter goes on.
            if (!found && box != edtCardNo)
                FocusField(box == edtName ? edtTel : edtCash);
            return true;
        }
        // Enter goes from allowance to voucher, card and cash, then back to the allowance,
        // skipping a disabled box. From cash with the allowance disabled it goes to the voucher.
        // It does not lead to the bank card or handheld box; those are reached by key, click or
        // Tab.
        QLineEdit* next = nullptr;
        if (box == edtAllowance)
            next = edtTicket;
        else if (box == edtTicket)
            next = edtCard->isEnabled() ? edtCard : edtCash;
        else if (box == edtCard || box == edtBank)
            next = edtCash;
        else
            next = edtAllowance->isEnabled() ? edtAllowance : edtTicket;
        applyField(box);
        // Entering the amount may have settled the order and closed the window, and then the focus
        // must not be moved any more.
        if (isVisible() && result() == 0)
            FocusField(next);
        return true;
    }
    return TfrmBase::eventFilter(watched, e);
}

// Keys that move, leave or act (Tab, the arrows, Esc, the F-keys) are no
// typing: only a key that changes the text marks the amount as typed.
bool TfrmSal_Pay::editsText(int key)
{
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock: return false;
    // Whatever is not listed counts as typing, so digits, Backspace and Delete all mark the
    // amount. The function keys have consecutive codes in Qt, so one range covers them.
    default: return !(key >= Qt::Key_F1 && key <= Qt::Key_F35);
    }
}

// Enters one box into the till. False means the text is no amount or the allowance is not
// permitted, and btnPayClick then stops. A card that was refused still gives true; the clerk has
// been told by then, and the remaining due keeps the order from settling.
bool TfrmSal_Pay::applyField(QLineEdit* box)
{
    // While submit is running, its own dialogs can move the focus; without the test on submitting_
    // the amounts could change after they were checked.
    if (!typed_ || submitting_)
        return true;
    if (box == edtCard) {
        guarded([&] { applyCard(); });
    } else {
        Currency typed;
        if (!paycalc::ParseAmount(box->text(), typed)) {
            ui::showMessage(paycalc::AmountError(), this);
            return false;
        }
        if (box == edtAllowance) {
            if (edtAllowance->isReadOnly()) {
                ui::showMessage(QStringLiteral("你没有权限折让"), this);
                return false;
            }
            till_.Apply(TTill::Allowance, typed);
            // The box shows what the till accepted, which need not be what was typed.
            showField(box, till_.Amount(TTill::Allowance));
            showAmounts();
        } else {
            const TTill::Kind kind = box == edtTicket ? TTill::Voucher
                                     : box == edtCash ? TTill::Cash
                                     : box == edtBank ? TTill::BankCard
                                                      : TTill::Handheld;
            till_.Apply(kind, typed);
            // Cash keeps what was handed over (the change is the rest), in
            // two decimals like every other amount.
            showField(box, kind == TTill::Cash ? typed : till_.Amount(kind));
            showAmounts();
            display(1, till_.Paid());
        }
    }
    submitWhenPaid();
    return true;
}

// Nothing due after an amount was entered settles the order by itself, unless
// the clerk declined to settle: then the till stays open for corrections
// until "结账" is pressed again.
void TfrmSal_Pay::submitWhenPaid()
{
    if (till_.Due() <= Currency() && !submitting_ && !declined_)
        submit();
}

// Sets the card's rates on the lines and starts the payment over. The order of steps matters: the
// rates change the lines, the totals are taken from the changed lines, and the till is rebased on
// those totals. The payment boxes go back to zero, and the allowance is read back from the till.
void TfrmSal_Pay::applyCardRates()
{
    const counter::TtCst_CardRec& card = saver_->card;
    counter::TtCst_CardRate rates(dm_.adoCnn);
    std::vector<counter::TtSal_RecDetlRec*> lines = saver_->order.LinePointers();
    paycalc::ApplyCardRates(
        lines,
        [&](const QString& service) {
            paycalc::TCardRate r;
            r.rate = rates.GetRate(card.nCardType, service, r.dateRule);
            return r;
        },
        card.dtValidity, Clock::today());
    totals_ = totals();
    till_.Rebase(resetBase(totals_), true);
    for (QLineEdit* e : {edtTicket, edtCard, edtCash, edtBank})
        showField(e, Currency());
    edtPda->clear();
    showField(edtAllowance, till_.Amount(TTill::Allowance));
    showAmounts();
    display(0, till_.Due());
}

// Pays from the member card, reading one first if none is known. The lost-card test, password,
// rates and amount follow in that order, and each step that fails returns before ApplyCard, so no
// card amount is entered.
void TfrmSal_Pay::applyCard()
{
    // Taken before anything else, because readCard and applyCardRates both write to this box. With
    // 50 typed and a known card, applyCardRates sets the box to 0.00, and the 50 would be lost
    // without this copy.
    const QString typedText = edtCard->text();
    if (!readCard(!saver_->card.sCardNo.isEmpty()))
        return;
    counter::TtCst_CardRec& card = saver_->card;
    if (card.sCardNo.isEmpty())
        return;
    // Tested here as well as in readCard, because a card found by number, name or telephone, or
    // chosen with its customer, has not passed that test yet.
    if (counter::TtCst_CardHanged(dm_.adoCnn).RecordExists(card.sCardNo)) {
        ui::showMessage(QStringLiteral("该卡已经挂失"), this);
        return;
    }
    if (dm_.VerifyCardPassword == 1 && !saver_->cardVerified) {
        // A card found by its number or its holder pays only with its password.
        TfrmReadCardNo ask(this, true);
        ask.edtCardNo->setText(card.sCardNo);
        // The password must belong to the card that is going to pay: if the clerk changes the
        // number in the dialog, nothing is charged.
        if (ui::execModal(ask) != QDialog::Accepted || ask.CardNo() != card.sCardNo)
            return;
        // Kept with the card, so once the password was checked, a second amount from the same card
        // does not ask again. Looking up another card or customer resets it.
        saver_->cardVerified = ask.PasswordChecked();
    }
    // The rates must be in place before the amount is applied, since they change the due that the
    // card pays. An order whose nPayFlag is already set keeps its prices.
    if (saver_->order.header.nPayFlag == 0)
        applyCardRates();
    Currency typed;
    if (!paycalc::ParseAmount(typedText, typed)) {
        ui::showMessage(paycalc::AmountError(), this);
        return;
    }
    // The till works on copies, so the balances in saver_->card stay as they were read and a
    // corrected amount starts from the full balance again.
    Currency principal = card.cInputCash, bonus = card.cFreeCost;
    const QString refusal =
        till_.ApplyCard(typed, principal, bonus,
                        paycalc::ForeignRule(cardchip::NewCardObject(dm_)->IsOwnShopCard(card.sShopNo), dm_.nFreeFlag));
    if (!refusal.isEmpty()) {
        ui::showMessage(refusal, this);
        return;
    }
    showField(edtCard, till_.Amount(TTill::Card));
    showAmounts();
    display(1, till_.Paid());
}

// Reads the member card: the contact reader, the RF reader, then the number
// dialog. quiet: the card is known; only its row is read again.
bool TfrmSal_Pay::readCard(bool quiet)
{
    const std::unique_ptr<counter::TtCst_Card> reader = cardchip::NewCardObject(dm_);
    counter::TtCst_Card& cards = *reader;
    counter::TtCst_CardRec& card = saver_->card;
    if (quiet) {
        if (card.nICCard == 0 || !cards.GetRecord(card.sCardNo, card))
            return true;
        return true;
    }
    // The three flags say which ways of reading this POS uses. They are tried in turn, and a later
    // one runs only while got is still false.
    int numberOn = 0, contactOn = 0, rfOn = 0;
    dm_.LoadCardDevices(numberOn, contactOn, rfOn);
    // The card is read into a local record, so a failed or cancelled read leaves the card that was
    // known before in place.
    counter::TtCst_CardRec r;
    bool got = false;
    // Where the POS asks for no password, a card counts as verified from the start. Otherwise a
    // successful read by either reader verifies it, or the password checked in the number dialog.
    bool verified = dm_.VerifyCardPassword != 1;
    if (contactOn && cards.IsIcCardPresent(dm_.nICCom, dm_.nICRate)) {
        const int result = cards.ReadCard(dm_.nICCom, dm_.nICRate, r);
        if (result == 4) {
            ui::showMessage(QStringLiteral("该卡是空卡!"), this);
            return false;
        }
        if (r.nRecState == 3 || r.nRecState == 4) {
            ui::showMessage(QStringLiteral("非本系统卡"), this);
            return false;
        }
        // Result 5 is the only success. With a card in the contact reader, a failed read ends here
        // and does not fall through to the RF reader or the number dialog, whereas a failed RF
        // read does go on to the dialog.
        if (result != 5)
            return false;
        got = verified = true;
    }
    if (rfOn && !got) {
        const int result = cardchip::ReadMifare(dm_, cards, r);
        got = result == 5;
        if (got)
            verified = true;
    }
    if (numberOn && !got) {
        TfrmReadCardNo ask(this, dm_.VerifyCardPassword == 1);
        // Cancelled: the clerk changed his mind, no card was missing.
        if (ui::execModal(ask) != QDialog::Accepted)
            return false;
        if (!ask.CardNo().isEmpty()) {
            got = cards.GetRecord(ask.CardNo(), r);
            verified = verified || ask.PasswordChecked();
        }
    }
    // Also reached when no device is switched on at all, since got then stays false.
    if (!got || r.sCardNo.isEmpty()) {
        ui::showMessage(QStringLiteral("该卡不存在"), this);
        return false;
    }
    card = r;
    saver_->cardVerified = verified;
    // Must run before the remark test below, because it loads the customer record that the test
    // looks at.
    showCard();
    const int hang = counter::TtCst_CardHanged(dm_.adoCnn).GetHangType(card.sCardNo);
    if (hang == 0 || hang == 1) {
        ui::showMessage(hang == 0 ? QStringLiteral("该卡已经挂失") : QStringLiteral("该卡已经退卡"), this);
        // The refused card is dropped again, so the next card payment finds no card number and
        // starts a new read.
        card = counter::TtCst_CardRec();
        return false;
    }
    if (saver_->customer.nSmsMk == 1 && !remarkShown_) {
        // The remark is shown once per window, however often a card is read.
        remarkShown_ = true;
        ui::showMessage(QStringLiteral("已做备注的客户"), this);
    }
    if (saver_->order.header.nPayFlag == 0) {
        applyCardRates();
        const Currency balance = card.cInputCash + card.cFreeCost;
        // Proposes as much of the bill as the card can bear, after its rates: a due of 80 with a
        // balance of 50 proposes 50.00, with a balance of 200 it proposes 80.00.
        showField(edtCard, std::min(till_.Due(), balance));
        // The proposal was not typed by a key, so it has to be marked by hand; otherwise Enter
        // would pass over it without charging the card.
        typed_ = true;
        FocusField(edtCard); // selected: a typed part of the bill replaces it
    }
    if (mode_ == NewOrder) {
        // A valid result means at least one order on this card is still open. It only informs the
        // clerk and does not hold up the payment.
        const QVariant open =
            dm_.adoCnn.scalar(QStringLiteral("select 1 from tSal_RecMast where sCardNo = :sCardNo and nIsClose = 0 "),
                              {{"sCardNo", card.sCardNo}});
        if (open.isValid())
            ui::showMessage(QStringLiteral("您还有未取走的衣物"), this);
    }
    return true;
}

void TfrmSal_Pay::showCard()
{
    const counter::TtCst_CardRec& card = saver_->card;
    // Emptied first, so a card without a customer number does not keep the customer of the card
    // shown before it. The name and telephone then come from the card's own record.
    saver_->customer = counter::TtCst_CustomerRec();
    if (!card.sCstNo.isEmpty())
        counter::TtCst_Customer(dm_.adoCnn).GetRecord(card.sCstNo, saver_->customer);
    edtName->setText(saver_->customer.sName.isEmpty() ? card.sCstName : saver_->customer.sName);
    edtTel->setText(saver_->customer.sTel1.isEmpty() ? card.sTel : saver_->customer.sTel1);
    edtCardNo->setText(card.sCardNo);
    lbCardType->setText(dm_.GetCardTypeName(card.nCardType));
    lbBalance->setText((card.cInputCash + card.cFreeCost).toString(2));
}

bool TfrmSal_Pay::lookUpCard(QLineEdit* box)
{
    const QString text = box->text().trimmed();
    if (text.isEmpty())
        return false;
    counter::TtCst_Card cards(dm_.adoCnn);
    counter::TtCst_CardRec r;
    // The former card is dropped before the search, so a customer who is not found cannot be
    // charged on the card of the one before. An empty box returned earlier and leaves the card as
    // it was.
    saver_->card = counter::TtCst_CardRec();
    saver_->cardVerified = false;
    bool found;
    if (box == edtCardNo)
        found = cards.GetRecord(text, r);
    else if (box == edtName)
        found = cards.FindByName(text, r);
    else
        found = cards.FindByTel(text, r);
    if (!found) {
        // A name or telephone without a card is a customer without one.
        if (box == edtCardNo)
            ui::showMessage(QStringLiteral("该卡号不存在"), this);
        return false;
    }
    saver_->card = r;
    // Found by hand: charged only with its password where the POS asks for one.
    saver_->cardVerified = dm_.VerifyCardPassword != 1;
    showCard();
    return true;
}

void TfrmSal_Pay::btnCustomerClick()
{
    const TCustomerChooser& choose = customerChooser();
    if (!choose)
        return;
    const QString customerNo = choose(this);
    // An empty number means nobody was chosen, and the present customer stays.
    if (!customerNo.isEmpty())
        guarded([&] { loadCustomer(customerNo); });
}

// The chosen member becomes the order's customer, with his first card when he
// has one. Like a card looked up by hand: no rates, no reset, no lost-card test
// until the card pays.
void TfrmSal_Pay::loadCustomer(const QString& customerNo)
{
    counter::TtCst_CustomerRec customer;
    if (!counter::TtCst_Customer(dm_.adoCnn).GetRecord(customerNo, customer))
        return;
    counter::TtCst_Card cards(dm_.adoCnn);
    saver_->card = counter::TtCst_CardRec();
    saver_->cardVerified = false;
    const QString cardNo = cards.GetCardNoOfCustomer(customerNo);
    // When the member has no card, or its row cannot be read, the lines below show the member
    // alone and clear the card figures of the previous one.
    if (!cardNo.isEmpty() && cards.GetRecord(cardNo, saver_->card)) {
        saver_->cardVerified = dm_.VerifyCardPassword != 1;
        showCard();
        return;
    }
    saver_->customer = customer;
    edtName->setText(customer.sName);
    edtTel->setText(customer.sTel1);
    edtCardNo->clear();
    lbCardType->clear();
    lbBalance->clear();
}

void TfrmSal_Pay::keypadClick(const QString& key)
{
    QLineEdit* box = lastField_;
    if (!box || box->isReadOnly())
        return;
    QString text = box->text();
    // A starting zero is removed before a key is added: otherwise pressing 5 on 0.00 would give
    // 0.005.
    if (text == QStringLiteral("0.00") || text == QStringLiteral("0"))
        text.clear();
    if (key == QStringLiteral("清除")) {
        text.clear();
    } else if (key == QStringLiteral("20") || key == QStringLiteral("50") || key == QStringLiteral("100")) {
        // The three note keys add to the amount, while the digits are appended to the text: 30
        // followed by the 50 key gives 80.00, but 30 followed by 5 gives 305.
        Currency v;
        if (!paycalc::ParseAmount(text, v)) {
            ui::showMessage(paycalc::AmountError(), this);
            return;
        }
        text = (v + Currency::fromInt(key.toInt())).toString(2);
    } else {
        text += key;
    }
    box->setText(text);
    box->setCursorPosition(int(text.size()));
    // setText produces no key event, so the filter does not notice keypad input, and it has to be
    // marked as typed here.
    typed_ = true;
    box->setFocus();
}

void TfrmSal_Pay::btnOkClick()
{
    if (lastField_)
        applyField(lastField_);
}

// Takes back the amounts only. The card, the customer and the line prices stay, and the due shown
// is what the till has after its reset.
void TfrmSal_Pay::btnClearClick()
{
    till_.Reset(false);
    for (QLineEdit* e : {edtAllowance, edtTicket, edtCard, edtCash, edtBank, edtPda})
        showField(e, Currency());
    showAmounts();
    display(0, till_.Due());
}

void TfrmSal_Pay::btnReadCardClick()
{
    // Passing false goes to the card devices even when a card is already known, which is how the
    // clerk changes to another card.
    guarded([&] { readCard(false); });
}

void TfrmSal_Pay::btnDiscountClick()
{
    // The discount rewrites the line prices, and those are fixed once the order has been paid.
    if (saver_->order.header.nPayFlag != 0) {
        ui::showMessage(QStringLiteral("该单据已经支付,不能打折"), this);
        return;
    }
    guarded([&] {
        TfrmSal_Discount form(this, dm_);
        if (ui::execModal(form) != QDialog::Accepted)
            return;
        std::vector<counter::TtSal_RecDetlRec*> lines = saver_->order.LinePointers();
        // The lines are changed first, then totalled, then the till is rebased; with the old
        // totals the till would still ask for the price before the discount. btnClearClick finally
        // removes amounts that were entered against the old due.
        paycalc::ApplyNamedDiscount(lines, form.Rates());
        saver_->order.header.sDiscountName = form.DiscountName();
        totals_ = totals();
        till_.Rebase(resetBase(totals_), false);
        btnClearClick();
    });
}

void TfrmSal_Pay::btnPayClick()
{
    if (result() != 0 || submitting_)
        return;
    // The amount still being typed counts first; a due left after it is only
    // reported when the clerk had paid it all before.
    const bool wasDue = till_.Due() > Currency();
    // Set for the length of applyField so that submitWhenPaid does not settle from inside it;
    // submit is then called once, below. Clearing it afterwards also lifts an earlier refusal by
    // the clerk.
    declined_ = true;
    const bool applied = !lastField_ || applyField(lastField_);
    declined_ = false;
    if (!applied || (wasDue && till_.Due() > Currency()))
        return;
    submit();
}

// Checks the card and the due, asks the clerk, saves and finishes. Each stop inside the action
// throws, so there is one way out, which makes the window usable again. The till is copied into
// saver_ only after the clerk has agreed.
void TfrmSal_Pay::submit()
{
    if (submitting_)
        return;
    submitting_ = true;
    btnPay->setEnabled(false);
    const bool saved = guarded([&] {
        const counter::TtCst_CardRec& card = saver_->card;
        // The tests apply to any card attached to the order, even if it pays nothing: a lost,
        // returned or expired card stops a cash payment too.
        if (!card.sCardNo.isEmpty()) {
            const int hang = counter::TtCst_CardHanged(dm_.adoCnn).GetHangType(card.sCardNo);
            if (hang == 0 || hang == 1) {
                ui::showMessage(hang == 0 ? QStringLiteral("该卡已经挂失") : QStringLiteral("该卡已经退卡"), this);
                throw db::Error(QString());
            }
            // The last day of validity still counts: a card valid to the 10th passes on the 10th
            // and is refused on the 11th. Only card types whose date type is 0 are refused for
            // their date.
            if (card.dtValidity.isValid() && card.dtValidity.date() < Clock::today() &&
                dm_.GetCardDateType(card.nCardType) == 0) {
                ui::showMessage(QStringLiteral("该卡已过期"), this);
                throw db::Error(QString());
            }
        }
        if (till_.Due() > Currency()) {
            ui::showMessage(QStringLiteral("支付金额不足"), this);
            throw db::Error(QString());
        }
        // Money off a member card is not asked for by a stray Enter: the
        // question says how much and No is its default.
        const Currency fromCard = till_.Amount(TTill::Card);
        const bool settled =
            fromCard > Currency()
                ? ui::askDefaultNo(QStringLiteral("是否结账\n卡支付：") + fromCard.toString(2) + QStringLiteral("元"),
                                   this)
                : ui::ask(QStringLiteral("是否结账"), this);
        if (!settled) {
            // Remembered so that the next amount entered does not bring up the same question again
            // by itself; a press on the pay button clears it.
            declined_ = true;
            throw db::Error(QString());
        }
        TPayAmounts& a = saver_->amounts;
        a.cash = till_.Amount(TTill::Cash);
        a.card = till_.Amount(TTill::Card);
        a.voucher = till_.Amount(TTill::Voucher);
        a.bankCard = till_.Amount(TTill::BankCard);
        a.handheld = till_.Amount(TTill::Handheld);
        a.allowance = till_.Amount(TTill::Allowance);
        a.change = till_.Change();
        a.rounding = till_.Rounding();
        a.totals = totals_;
        saver_->typedName = edtName->text();
        saver_->typedTel = edtTel->text();
        saver_->planDate = QDateTime(dtpDate->date(), dtpTime->time());
        const bool ok = mode_ == NewOrder        ? saver_->SaveNewOrder()
                        : mode_ == PickupPayment ? saver_->SavePickupPayment()
                                                 : saver_->SaveExtraCharges();
        if (!ok)
            throw db::Error(QString());
    });
    // Released before afterSave. After a failure the button is enabled for another try; after a
    // successful save it stays disabled, so the order cannot be saved twice by it.
    submitting_ = false;
    if (!saved) {
        btnPay->setEnabled(true);
        return;
    }
    // The mode is cast by its number, so Mode and TOrderPrintMode must give the same values to the
    // three ways of paying.
    afterSave(static_cast<TOrderPrintMode>(mode_));
}

void TfrmSal_Pay::afterSave(TOrderPrintMode mode)
{
    // Set before the change dialog and the printing: the order is saved by now, so trouble there
    // must not make it count as unpaid, and reject must not ask about an unfinished payment.
    PaymentDone = 1;
    TPayOrder& o = saver_->order;
    if (AfterPayment && mode != TOrderPrintMode::UnpaidOrder)
        AfterPayment();
    // An unpaid order has no change, even if amounts had been typed into the till before the clerk
    // chose to leave it open.
    const Currency change = mode == TOrderPrintMode::UnpaidOrder ? Currency() : till_.Change();
    if (change > Currency()) {
        display(2, change);
        TfrmSal_Change form(this, change);
        ui::execModal(form);
    }
    // Written before the print job is built, because the printer gets the header by pointer and
    // would otherwise not see the change.
    o.header.cChange = change;
    if (const TOrderPrinter& printer = OrderPrinter()) {
        TOrderPrintJob job;
        job.docNo = o.header.sDocNo;
        job.mode = mode;
        job.receiptCopies = cbCopies->currentIndex();
        job.askBetweenCopies = mode != TOrderPrintMode::UnpaidOrder && dm_.ReadShowPrint() == 1;
        job.labels = mode == TOrderPrintMode::NewOrder || mode == TOrderPrintMode::UnpaidOrder;
        job.header = &o.header;
        job.lines = &o.lines;
        job.garments = &o.garments;
        // The job holds pointers, so this copy has to live until the printer returns; it must not
        // move into an inner block.
        std::vector<std::vector<counter::TtSal_ServicePlusRec>> extras = o.extras;
        job.extras = &extras;
        job.card = saver_->card.sCardNo.isEmpty() ? nullptr : &saver_->card;
        // An empty text means success. A failed print is only reported, as the order stays saved
        // and the window still closes.
        const QString error = printer(job);
        if (!error.isEmpty())
            ui::showMessage(QStringLiteral("打印失败") + QStringLiteral("\n") + error, this);
    }
    // The drawer opens after a cash or voucher sale even when the receipt failed.
    if (dm_.nBoxFlag == 1 && (o.header.cCash > 0 || o.header.cTicketCost > 0) && mode != TOrderPrintMode::UnpaidOrder)
        KickCashDrawer();
    accept();
}

void TfrmSal_Pay::btnNoPayClick()
{
    if (mode_ != NewOrder)
        return;
    display(0, totals_.linesAndExtras());
    // The question comes before the test for lines, so for an order without lines the clerk is
    // asked and nothing is saved whatever the answer.
    if (!ui::ask(QStringLiteral("该客户还未付款，是否继续?"), this) || saver_->order.lines.empty())
        return;
    bool ok = false;
    guarded([&] {
        // Replaced by empty amounts, so nothing left from an earlier try to settle is saved with
        // an unpaid order; only the totals are kept.
        saver_->amounts = TPayAmounts();
        saver_->amounts.totals = totals_;
        saver_->typedName = edtName->text();
        saver_->typedTel = edtTel->text();
        saver_->planDate = QDateTime(dtpDate->date(), dtpTime->time());
        ok = saver_->SaveUnpaidOrder();
    });
    if (ok)
        afterSave(TOrderPrintMode::UnpaidOrder);
}

// Both Esc and the cancel button end up here. Until an order is saved the clerk must confirm, with
// No as the default, so a stray Enter keeps the window open.
void TfrmSal_Pay::reject()
{
    if (PaymentDone == 0 && !ui::askDefaultNo(QStringLiteral("还未完成支付，是否退出"), this))
        return;
    TfrmBase::reject();
}

// Has to be called before a payment window is built, because the customer button is shown or
// hidden at that time.
void SetCustomerChooser(TCustomerChooser chooser) { customerChooser() = std::move(chooser); }

// Gives the receiving form a way to open this window without knowing it. The opener returns 1 when
// the order was saved, paid or left unpaid, and 0 when the window was cancelled or there is no
// data module.
void RegisterRecPayment()
{
    SetRecPaymentOpener([](QWidget* owner, const counter::TtSal_RecMastRec& header, TRecOrder& order) {
        if (!dmDatabase)
            return 0;
        TfrmSal_Pay form(owner, *dmDatabase, TfrmSal_Pay::NewOrder, TPayOrder::FromReceiving(header, order));
        ui::execModal(form);
        return PaymentDone;
    });
}
