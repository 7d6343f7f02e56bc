/*
 * Runs the card counter's window for issuing a new member card and clearing a used one. Reading a
 * card fills card_ and the boxes; issuing works from the boxes, while clearing works from card_
 * and so needs a read first. An issue goes through input checks, the clerk's confirmation, a blank
 * test of the chip and the payment before TCardIssue writes anything, and the drawer, the voucher
 * and the emptied boxes follow only on success. The card type box and types_ share one index, so
 * the list has to be filled before a type is looked up.
 */
#include "counter/members/uCst_Card.h"

#include "counter/cards/uCardAmounts.h"
#include "counter/cards/uCardChip.h"
#include "counter/core/uDatabase.h"
#include "counter/core/uDatabaseHelpers.h"
#include "counter/core/uMoneyBox.h"
#include "counter/core/uFormRegistry.h"
#include "counter/core/uRights.h"
#include "counter/members/uCardFormKit.h"
#include "counter/members/uCardForms.h"
#include "counter/members/uCardIssue.h"
#include "counter/members/uCardVoucher.h"
#include "counter/tables/uCardError.h"
#include "counter/tables/uSystCst_CardType.h"
#include "counter/tables/uSystCst_Customer.h"
#include "platform/types/Clock.h"
#include "platform/types/DateTime.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

using namespace counter;

TfrmCst_Card::TfrmCst_Card(QWidget* owner, int functionId, const QString& titleText)
    : TfrmCardMember(owner, functionId, titleText, QStringLiteral("frmCst_Card"), QStringLiteral("发卡"))
{
    // Makes an edit box, on request one that turns typing into capitals. textEdited reports only
    // the user's typing, so the setText inside does not call the handler again, and text set by
    // the program is not converted.
    const auto edit = [this](bool upper = false) {
        auto* e = new QLineEdit(this);
        if (upper)
            connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
                if (t != t.toUpper()) {
                    // setText moves the cursor to the end; without putting it back, typing in the
                    // middle of a number would jump there after a small letter.
                    const int pos = e->cursorPosition();
                    e->setText(t.toUpper());
                    e->setCursorPosition(pos);
                }
            });
        return e;
    };
    edtName = edit();
    nameBox_ = edtName;
    edtTel = edit();
    cbSex = new QComboBox(this);
    cbSex->addItems({QStringLiteral("男"), QStringLiteral("女")});
    edtIdentityCard = edit();
    edtZip = edit();
    edtAddress = edit();
    edtMobile = edit();
    // Hidden but still in use: ShowCustomer fills it from the member row, and issue saves it and
    // accepts it in place of a telephone.
    edtMobile->hide();
    cbJob = new QComboBox(this);
    cbJob->setEditable(true);
    cbJob->hide();
    edtMonth = edit();
    edtDay = edit();
    edtCardNo = edit(true);
    cbCardType = new QComboBox(this);
    edtCost = edit();
    edtPsw = edit(true);
    edtPswConf = edit(true);
    edtPsw->setEchoMode(QLineEdit::Password);
    edtPswConf->setEchoMode(QLineEdit::Password);
    edtInputCash = edit();
    edtFreeCost = edit();
    for (QLineEdit* amount : {edtCost, edtInputCash, edtFreeCost})
        money::MakeBox(amount);
    dtpActive = new QDateEdit(this);
    dtpActive->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dtpActive->setCalendarPopup(true);
    lbActive = new QLabel(QStringLiteral("无限期"), this);
    cbType = new QComboBox(this);
    // The order is the stored value: the index goes into nICCard, with 0 for the magnetic card, 1
    // for the IC card and 2 for the M1 card. Reordering the items would change which reader is
    // used.
    cbType->addItems({QStringLiteral("磁卡"), QStringLiteral("IC卡"), QStringLiteral("M1卡")});

    auto* grid = new QGridLayout;
    PutCaptioned(grid, 0, 0, QStringLiteral("姓名"), edtName);
    PutCaptioned(grid, 0, 1, QStringLiteral("电话"), edtTel);
    PutCaptioned(grid, 1, 0, QStringLiteral("性别"), cbSex);
    PutCaptioned(grid, 1, 1, QStringLiteral("车牌号"), edtIdentityCard);
    PutBirthday(grid, 2, 0);
    PutCaptioned(grid, 2, 1, QStringLiteral("邮编"), edtZip);
    grid->addWidget(new QLabel(QStringLiteral("地址"), this), 3, 0);
    grid->addWidget(edtAddress, 3, 1, 1, 3);
    PutCaptioned(grid, 4, 0, QStringLiteral("卡    号"), edtCardNo);
    PutCaptioned(grid, 4, 1, QStringLiteral("卡类型"), cbCardType);
    PutCaptioned(grid, 5, 0, QStringLiteral("工本费"), edtCost);
    grid->addWidget(cbType, 5, 3);
    PutCaptioned(grid, 6, 0, QStringLiteral("密码"), edtPsw);
    PutCaptioned(grid, 6, 1, QStringLiteral("确    认"), edtPswConf);
    PutCaptioned(grid, 7, 0, QStringLiteral("底金"), edtInputCash);
    PutCaptioned(grid, 7, 1, QStringLiteral("赠送金额"), edtFreeCost);
    PutRow(grid, 8, 0, QStringLiteral("有 效 期"), {dtpActive, lbActive});

    btnRead = new QPushButton(QStringLiteral("读卡"), this);
    btnNewCard = new QPushButton(QStringLiteral("发卡"), this);
    btnInput = new QPushButton(QStringLiteral("清卡"), this);
    suiButton1 = new QPushButton(QStringLiteral("充值"), this);
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    LayOutGridAndButtons(this, grid, {btnRead, btnNewCard, btnInput, suiButton1, btnClose});

    // activated comes only from the user's choice, not from setCurrentIndex, so code that selects
    // a type must call cbCardTypeChange itself when it wants the type's values shown.
    connect(cbCardType, &QComboBox::activated, this, &TfrmCst_Card::cbCardTypeChange);
    connect(btnRead, &QPushButton::clicked, this, &TfrmCst_Card::btnReadClick);
    connect(btnNewCard, &QPushButton::clicked, this, &TfrmCst_Card::btnNewCardClick);
    connect(btnInput, &QPushButton::clicked, this, &TfrmCst_Card::btnInputClick);
    connect(suiButton1, &QPushButton::clicked, this, &TfrmCst_Card::suiButton1Click);
    connect(btnClose, &QPushButton::clicked, this, &TfrmCst_Card::btnCloseClick);
    auto* drawerKey = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(drawerKey, &QShortcut::activated, this, &TfrmCst_Card::acOpenMoneyBoxExecute);
    // Lets eventFilter see Enter in the card number before the box does.
    edtCardNo->installEventFilter(this);
    // The top-up form is reached through the registry; when nothing is registered under this name,
    // the button is not offered.
    suiButton1->setVisible(forms::Find(QStringLiteral("acCardInput")) != nullptr);

    TdmDatabase& dm = *dmDatabase;
    RunShowingDbError([&] {
        int numberOn = 0, contactOn = 0, mifareOn = 0;
        dm.LoadCardDevices(numberOn, contactOn, mifareOn);
        dm.LoadIoSettings();
    });
    // The window starts without a type, and with the date hidden the label 无限期 stands until a type
    // is chosen.
    ClearEntry();
    dtpActive->hide();
}

TfrmCst_Card::~TfrmCst_Card() = default;

// Enter in the card number reads the card. Returning true uses the key up; passed on, it could
// also press the dialog's default button.
bool TfrmCst_Card::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == edtCardNo && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ReadMemberCard();
            return true;
        }
    }
    return TfrmBase::eventFilter(watched, e);
}

void TfrmCst_Card::FormShow()
{
    RunShowingDbError([this] {
        FillCardTypes();
        ApplyAmountRights();
    });
}

// Copies the chosen type's defaults into the boxes. It does nothing for an index outside types_,
// such as the -1 that ClearEntry or an unknown type leaves.
void TfrmCst_Card::cbCardTypeChange()
{
    const int i = cbCardType->currentIndex();
    if (i < 0 || i >= types_->Count())
        return;
    const TtCst_CardTypeRec& t = types_->Record(i);
    // A type value outside the three media is pulled to the nearest one: 5 selects entry 2, -1
    // selects entry 0.
    cbType->setCurrentIndex(std::clamp(t.nType, 0, 2));
    edtCost->setText(cardforms::MoneyText(t.cCost));
    // The prefix goes only into an empty box, so a number already typed or read is kept.
    if (edtCardNo->text().isEmpty())
        edtCardNo->setText(t.sPrefix);
    ShowTypeAmounts(t);
    // The validity counts in the type's unit of time.
    const QDateTime end =
        t.nUnit != 0 && t.nDayLong != 0 ? TdmDatabase::ValidityEndDate(t.nDayLong, t.nUnit) : QDateTime();
    // Exactly one of the date and the label is left showing. issue relies on this: a hidden label
    // means that the date counts.
    if (end.isValid()) {
        dtpActive->setDate(end.date());
        dtpActive->show();
        lbActive->hide();
    } else {
        dtpActive->hide();
        lbActive->show();
    }
}

// Empties the card's part only; the member's boxes keep their text. With the type at -1, the next
// issue is refused until a type is chosen, and that choice sets the validity anew.
void TfrmCst_Card::ClearEntry()
{
    cbCardType->setCurrentIndex(-1);
    edtCardNo->clear();
    edtPsw->clear();
    edtPswConf->clear();
    edtCost->setText(QStringLiteral("0.00"));
    edtInputCash->setText(QStringLiteral("0.00"));
    edtFreeCost->setText(QStringLiteral("0.00"));
}

void TfrmCst_Card::btnReadClick() { ReadMemberCard(); }

void TfrmCst_Card::ReadMemberCard()
{
    RunShowingDbError([this] {
        const cardforms::TReadResult res = ReadCard();
        if (!res.typedNo.isEmpty())
            edtCardNo->setText(res.typedNo);
        // The types are filled again before ShowCustomer, which looks up the card's type in that
        // list.
        if (res.upgraded)
            FillCardTypes();
        if (res.found)
            ShowCustomer(card_);
    });
}

// Shows the member row first and the card row over it, so name, telephone and the 车牌号 box end with
// the card's values. If the card names no member or the row is not found, only the card's values
// are set.
void TfrmCst_Card::ShowCustomer(const TtCst_CardRec& card)
{
    TtCst_CustomerRec c;
    if (!card.sCstNo.isEmpty() && customers_->GetRecord(card.sCstNo, c)) {
        ShowMember(c);
        cbJob->setCurrentText(c.sJob);
        edtMobile->setText(c.sMobile);
    }
    edtCardNo->setText(card.sCardNo);
    cbCardType->setCurrentIndex(types_->IndexOfTypeNo(card.nCardType));
    // Called by hand because setCurrentIndex does not raise activated. It comes after the card
    // number is set, so the type's prefix does not replace an existing number.
    cbCardTypeChange();
    edtName->setText(card.sCstName);
    edtTel->setText(card.sTel);
    edtIdentityCard->setText(card.sIDCard);
}

void TfrmCst_Card::btnNewCardClick()
{
    RunShowingDbError([this] { issue(); });
}

// Returns true only when the card was issued; any refusal, a "no" from the clerk or a failed write
// gives false and leaves the boxes as typed for another try. The checks run from cheap to costly:
// boxes and rows, then the question, then the chip, and last the payment.
bool TfrmCst_Card::issue()
{
    TdmDatabase& dm = *dmDatabase;
    const auto refuse = [this](const QString& text, QWidget* focus = nullptr) {
        ui::showMessage(text, this);
        if (focus)
            focus->setFocus();
        return false;
    };
    int numberOn = 0, contactOn = 0, mifareOn = 0;
    // The three numbers are not used here, but the call has to come before nICMk, nICCom and
    // nICRate are read below.
    dm.LoadCardDevices(numberOn, contactOn, mifareOn);
    if (!dm.CheckClock())
        return false;
    if (dm.nICMk == -1)
        return refuse(QStringLiteral("请设置这个收银点的外设"));
    const int typeIndex = cbCardType->currentIndex();
    if (typeIndex < 0 || typeIndex >= types_->Count())
        return refuse(QStringLiteral("请选择卡类型"));
    const TtCst_CardTypeRec type = types_->Record(typeIndex);
    if (edtTel->text().trimmed().isEmpty() && edtMobile->text().trimmed().isEmpty())
        return refuse(QStringLiteral("请输入手机号码或电话号码"));
    const QString cardNo = edtCardNo->text().trimmed();
    if (cardNo.isEmpty())
        return refuse(QStringLiteral("请输入卡号"));
    // Tested before the clerk is asked and any money is taken, as an issue is always for a new
    // number.
    if (cards_->RecordExists(cardNo))
        return refuse(QStringLiteral("该卡号已经存在"));
    if (edtPsw->text() != edtPswConf->text())
        return refuse(QStringLiteral("密码输入不一致"));
    const std::optional<Currency> fee = cardamounts::Parse(edtCost->text());
    if (!fee)
        return refuse(QStringLiteral("金额输入错误"), edtCost);
    const std::optional<QDate> birthday = cardamounts::Birthday(edtMonth->text(), edtDay->text());
    if (!birthday)
        return refuse(QStringLiteral("生日输入错误"));
    const std::optional<Currency> deposit = cardamounts::Parse(edtInputCash->text());
    if (!deposit)
        return refuse(QStringLiteral("充值金额输入错误"));
    const std::optional<Currency> gift = cardamounts::Parse(edtFreeCost->text());
    if (!gift)
        return refuse(QStringLiteral("赠送金额输入错误"));
    // Types marked with nNewCard 1 need a further right; other types skip this test.
    if (type.nNewCard == 1 && !HasRight(dm.OperatorRoleID, FunctionNo::ClockOverride))
        return refuse(QStringLiteral("您没有权限发行 ") + type.sTypeName);
    // An issue says what it takes before the clerk confirms it.
    if (!cardforms::AskYesNo(this, cardforms::CardQuestion(QStringLiteral("是否发卡"), cardNo,
                                                           {cardforms::AmountPart(QStringLiteral("工本费"), *fee),
                                                            cardforms::AmountPart(QStringLiteral("底金"), *deposit),
                                                            cardforms::AmountPart(QStringLiteral("赠送金额"), *gift)})))
        return false;
    const int medium = cbType->currentIndex();
    try {
        // A magnetic card (0) has no chip to test. An IC card has to be inserted and blank, an M1
        // card blank.
        if (medium == 1) {
            if (!cards_->IsIcCardPresent(dm.nICCom, dm.nICRate))
                return refuse(QStringLiteral("请插卡"));
            // The chip is read into a throwaway record so that card_, which clearing works from,
            // stays as it was. A number found on it means the card is in use and must be cleared
            // first.
            TtCst_CardRec scratch;
            cards_->ReadCard(dm.nICCom, dm.nICRate, scratch);
            if (!scratch.sCardNo.isEmpty())
                return refuse(QStringLiteral("该卡不是空卡，请选清卡!"));
        } else if (medium == 2 && !cardchip::IsBlankMifare(dm, *cards_)) {
            return false;
        }
    } catch (const ECardError& e) {
        // A reader error ends the issue here, before the payment and before anything is written.
        return refuse(e.text());
    }

    TCardIssueInput in;
    in.fee = *fee;
    in.deposit = *deposit;
    in.gift = *gift;
    // Only the deposit goes to the payment step, which fills its cash and credit parts; the fee
    // stays outside. Giving up here ends the issue with nothing written.
    if (!PayDeposit(in.deposit, in.cashPart, in.creditPart))
        return false;
    TtCst_CustomerRec& c = in.customer;
    TakeMember(c, *birthday);
    c.sMobile = edtMobile->text();
    c.sJob = cbJob->currentText();
    TtCst_CardRec& r = in.card;
    r.sCardNo = cardNo;
    r.nCardType = type.nTypeNo;
    // An invalid date stands for a card without an end; otherwise the validity is kept as the
    // start of the chosen day.
    r.dtValidity = lbActive->isHidden() ? dates::startOfDay(dtpActive->date()) : QDateTime();
    r.nICCard = medium;
    r.sCstName = edtName->text();
    r.sTel = edtTel->text();
    r.sIDCard = edtIdentityCard->text();
    in.password = edtPsw->text();

    TCardIssue action(dm, *cards_);
    if (!action.Issue(in))
        return false;
    // The drawer opens only if money came in: a card with fee 0, deposit 0 and a gift of 20 leaves
    // it shut.
    if (dm.nBoxFlag == 1 && in.fee + in.deposit > Currency())
        KickCashDrawer();
    // Has to run before ClearEntry, because the voucher takes its texts from the boxes.
    PrintIssueVoucher(in);
    // The member typed is saved with the card: closing drops nothing.
    WorkSaved();
    ui::showMessage(QStringLiteral("发卡成功"), this);
    ClearEntry();
    return true;
}

// Texts come from the boxes and amounts from in, the values the issue was made with. The
// designated fields must keep the order in which TIssue declares them.
void TfrmCst_Card::PrintIssueVoucher(const TCardIssueInput& in)
{
    const cardvoucher::TIssue v{.name = edtName->text(),
                                .sex = cbSex->currentText(),
                                .tel = edtTel->text(),
                                .address = edtAddress->text(),
                                .cardNo = edtCardNo->text(),
                                .typeName = cbCardType->currentText(),
                                .fee = in.fee,
                                .deposit = in.deposit,
                                .gift = in.gift};
    PrintVoucher(dmDatabase->nNewCards, QStringLiteral("card-issue-") + v.cardNo,
                 [&](const cardvoucher::THead& h) { return cardvoucher::IssueLines(h, v); });
}

// Clears the card last read, not the number typed in the box: with card_ empty the clerk is told
// to read first. The right is tested before the question is asked.
void TfrmCst_Card::btnInputClick()
{
    RunShowingDbError([this] {
        TdmDatabase& dm = *dmDatabase;
        int numberOn = 0, contactOn = 0, mifareOn = 0;
        dm.LoadCardDevices(numberOn, contactOn, mifareOn);
        if (card_.sCardNo.isEmpty()) {
            ui::showMessage(QStringLiteral("请读卡"), this);
            return;
        }
        if (!HasRight(dm.OperatorRoleID, FunctionNo::ClearCard)) {
            ui::showMessage(QStringLiteral("您没有权限"), this);
            return;
        }
        // Clearing erases the money the chip holds: the question names it.
        if (!cardforms::AskYesNo(
                this, cardforms::CardQuestion(
                          QStringLiteral("是否清卡"), card_.sCardNo,
                          {cardforms::AmountPart(QStringLiteral("卡内余额"), card_.cInputCash + card_.cFreeCost)})))
            return;
        // A chip card is read again after the question, so that the clearing works on what the
        // reader finds now; a magnetic card keeps the values from the earlier read. For both chips
        // only result 5 goes on, and an IC card giving 4 is reported as blank.
        TtCst_CardRec r = card_;
        try {
            if (card_.nICCard == 1) {
                const int result = cards_->ReadCard(dm.nICCom, dm.nICRate, r);
                if (result == 4)
                    ui::showMessage(QStringLiteral("该卡是空卡!"), this);
                if (result != 5)
                    return;
            } else if (card_.nICCard == 2) {
                if (cardchip::ReadMifare(dm, *cards_, r) != 5) {
                    ui::showMessage(QStringLiteral("读卡失败!"), this);
                    return;
                }
            }
        } catch (const ECardError& e) {
            ui::showMessage(e.text(), this);
            return;
        }
        // The medium is carried over from the first read, since r may have been filled anew by the
        // second one and the clearing must treat the same kind of card.
        r.nICCard = card_.nICCard;
        card_ = r;
        TCardIssue action(dm, *cards_);
        if (action.Clear(card_))
            ui::showMessage(QStringLiteral("清卡成功"), this);
    });
}

// Looks the opener up again at the click and does nothing when there is none.
void TfrmCst_Card::suiButton1Click()
{
    if (const forms::Opener* o = forms::Find(QStringLiteral("acCardInput")))
        (*o)(this);
}

void TfrmCst_Card::btnCloseClick() { reject(); }

void TfrmCst_Card::acOpenMoneyBoxExecute() { dmDatabase->OpenCashDrawer(); }
