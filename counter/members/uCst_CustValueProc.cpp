/*
 * Exchanges a member's points for cash, a coupon, stored value, a card upgrade or another gift.
 * Reading a card fills card_ and the labels; btnOkClick checks the input, asks the clerk, reads
 * the card again and passes on to redeem. There the points are checked once more under the card's
 * lock, and the points row, the card row and the card are written as one action. The choice list,
 * its pages, the point boxes and kKinds share one order, which the code relies on.
 */
#include "counter/members/uCst_CustValueProc.h"

#include "counter/core/uDatabase.h"
#include "counter/core/uMoneyBox.h"
#include "counter/cards/uCardAmounts.h"
#include "counter/members/uCardFormKit.h"
#include "counter/members/uCardForms.h"
#include "counter/members/uCardOps.h"
#include "counter/cards/uCardChip.h"
#include "counter/tables/uCardError.h"
#include "counter/tables/RowLocks.h"
#include "counter/tables/uSystCst_CardExchange.h"
#include "counter/tables/uSystCst_CardHanged.h"
#include "counter/tables/uSystCst_CstValueProc.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace counter {

namespace {
QString money(Currency v) { return QString::number(v.toDouble(), 'f', 2); }
// The kinds in the order of the choice list, by their row kind.
const int kKinds[] = {0, 1, 2, 3, 5};
} // namespace

std::optional<double> ParsePoints(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < 0 || v > 1e9)
        return std::nullopt;
    return v;
}

TfrmCst_CustValueProc::TfrmCst_CustValueProc(QWidget* owner, int functionId, const QString& titleText)
    : TfrmBase(owner, functionId, titleText), types_(dmDatabase->adoCnn)
{
    setObjectName(QStringLiteral("frmCst_CustValueProc"));
    setWindowTitle(QStringLiteral("积分馈赠"));
    cards_ = cardforms::NewCardObject(*dmDatabase);
    auto* info = new QGridLayout;
    auto label = [&](const QString& caption, int row, int col) {
        auto* l = new QLabel;
        info->addWidget(new QLabel(caption), row, 2 * col);
        info->addWidget(l, row, 2 * col + 1);
        return l;
    };
    lbCstName = label(QStringLiteral("会员姓名"), 0, 0);
    lbCardNo = label(QStringLiteral("卡号"), 0, 1);
    lbCstValue = label(QStringLiteral("可馈换积分"), 1, 0);
    lbCardType = label(QStringLiteral("卡类型"), 1, 1);
    lbRest = label(QStringLiteral("余额"), 2, 0);

    cbType = new QComboBox;
    cbType->setObjectName(QStringLiteral("cbType"));
    // The entries stand in the order of kKinds, of the pages added below and of pointBoxes in
    // btnOkClick, since one index serves them all. The last entry has index 4 but row kind 5. A
    // new kind needs its place in each of these.
    cbType->addItems({QStringLiteral("馈赠现金"), QStringLiteral("馈赠券"), QStringLiteral("馈赠储值"),
                      QStringLiteral("卡升级"), QStringLiteral("其它")});
    pages = new QStackedWidget;
    // Builds one page with its points box, stores the box in the member passed by reference and
    // returns the form layout, so that the caller can add the one field that differs between the
    // kinds.
    auto page = [&](const QString& name, QLineEdit*& points, const QString& pointsName) {
        auto* w = new QWidget;
        w->setObjectName(name);
        auto* form = new QFormLayout(w);
        points = new QLineEdit;
        points->setObjectName(pointsName);
        form->addRow(QStringLiteral("消费积分"), points);
        pages->addWidget(w);
        return form;
    };
    auto box = [](const QString& name) {
        auto* e = new QLineEdit;
        e->setObjectName(name);
        return e;
    };
    page(QStringLiteral("Default"), edtCstValue1, QStringLiteral("edtCstValue1"))
        ->addRow(QStringLiteral("现金"), edtCash = box(QStringLiteral("edtCash")));
    page(QStringLiteral("p1"), edtCstValue2, QStringLiteral("edtCstValue2"))
        ->addRow(QStringLiteral("赠券"), edtTicket = box(QStringLiteral("edtTicket")));
    page(QStringLiteral("p2"), edtCstValue3, QStringLiteral("edtCstValue3"))
        ->addRow(QStringLiteral("馈赠储值"), edtCardCost = box(QStringLiteral("edtCardCost")));
    for (QLineEdit* amount : {edtCash, edtTicket, edtCardCost})
        money::MakeBox(amount);
    cbCardType = new QComboBox;
    cbCardType->setObjectName(QStringLiteral("cbCardType"));
    page(QStringLiteral("p3"), edtCstValue4, QStringLiteral("edtCstValue4"))
        ->addRow(QStringLiteral("卡类型"), cbCardType);
    page(QStringLiteral("p5"), edtCstValue6, QStringLiteral("edtCstValue6"))
        ->addRow(QStringLiteral("备注"), edtRemarks = box(QStringLiteral("edtRemarks")));
    // The list and the stack both stand at index 0 when they are joined, so the page matches the
    // kind from the start.
    connect(cbType, &QComboBox::currentIndexChanged, pages, &QStackedWidget::setCurrentIndex);

    btnRead = NewButton(this, QStringLiteral("读卡"), QStringLiteral("btnRead"));
    btnOk = NewButton(this, QStringLiteral("确定"), QStringLiteral("btnOk"));
    btnCancel = NewButton(this, QStringLiteral("取消"), QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {btnRead, btnOk, btnCancel})
        buttons->addWidget(b);
    auto* all = new QVBoxLayout(this);
    all->addLayout(info);
    auto* kind = new QFormLayout;
    kind->addRow(QStringLiteral("类型"), cbType);
    all->addLayout(kind);
    all->addWidget(pages);
    all->addLayout(buttons);
    connect(btnRead, &QPushButton::clicked, this, &TfrmCst_CustValueProc::btnReadClick);
    connect(btnOk, &QPushButton::clicked, this, &TfrmCst_CustValueProc::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Without its card types the form offers nothing to redeem.
    loaded_ = RunShowingDbError([&] {
        types_.LoadRecords();
        // The type number travels as the entry's data; btnOkClick takes the new type from there
        // and uses the visible name only for the remark.
        for (int i = 0; i < types_.Count(); ++i)
            cbCardType->addItem(types_.Record(i).sTypeName, types_.Record(i).nTypeNo);
        // No type is preselected, so an upgrade needs a deliberate choice; btnOkClick refuses
        // index -1.
        cbCardType->setCurrentIndex(-1);
    });
    btnOk->setEnabled(loaded_);
}

TfrmCst_CustValueProc::~TfrmCst_CustValueProc() = default;

void TfrmCst_CustValueProc::showEvent(QShowEvent* e)
{
    TfrmBase::showEvent(e);
    for (QLabel* l : {lbCstName, lbCardNo, lbCardType})
        l->clear();
    lbCstValue->setText(QStringLiteral("0.00"));
    lbRest->setText(QStringLiteral("0.00"));
    for (QLineEdit* b : {edtCstValue1, edtCstValue2, edtCstValue3, edtCstValue4, edtCstValue6, edtCash, edtTicket,
                         edtCardCost, edtRemarks})
        b->clear();
    // Going back to the first kind also brings its page to the front through the connection made
    // in the constructor.
    cbType->setCurrentIndex(0);
}

void TfrmCst_CustValueProc::btnReadClick() { readAndShow({}); }

void TfrmCst_CustValueProc::readAndShow(const QString& cardNo)
{
    TdmDatabase& dm = *dmDatabase;
    RunShowingDbError([&] {
        TtCst_CardRec r;
        cardforms::ReadMemberCard(dm, *cards_, this, {}, r, cardNo);
        // The card is read into a local record and taken over only afterwards, so an error thrown
        // by the read leaves card_ and the labels on the former card.
        card_ = r;
        showCard();
    });
}

// Besides informing the clerk, two labels are used again later: reread compares the card number
// with lbCardNo, and redeem writes the old type's name from lbCardType into the remark of an
// upgrade. A type number not in the loaded list leaves that name blank.
void TfrmCst_CustValueProc::showCard()
{
    const int index = types_.IndexOfTypeNo(card_.nCardType);
    lbCardType->setText(index >= 0 ? types_.Record(index).sTypeName : QString());
    lbCstName->setText(card_.sCstName);
    lbCardNo->setText(card_.sCardNo);
    lbCstValue->setText(QString::number(card_.nValue));
    lbRest->setText(money(card_.cInputCash + card_.cFreeCost));
}

// The card again, by its medium; the card changed must be the card shown.
bool TfrmCst_CustValueProc::reread()
{
    TdmDatabase& dm = *dmDatabase;
    TtCst_CardRec fresh;
    try {
        if (card_.nICCard == 1) {
            if (!cards_->IsIcCardPresent(dm.nICCom, dm.nICRate)) {
                ui::showMessage(QStringLiteral("请插卡"), this);
                return false;
            }
            // Only 5 is a usable read. 4, a blank card, gets its own message, and every other
            // result ends the redemption as well.
            const int result = cards_->ReadCard(dm.nICCom, dm.nICRate, fresh);
            if (result == 4)
                ui::showMessage(QStringLiteral("该卡是空卡"), this);
            if (result != 5)
                return false;
        } else if (card_.nICCard == 2) {
            if (cardchip::ReadMifare(dm, *cards_, fresh) != 5) {
                ui::showMessage(QStringLiteral("读卡失败!"), this);
                return false;
            }
        } else {
            // A card without a chip is looked up by its number. If no row fills the record its
            // number stays empty, and btnOkClick reports that after this method returns.
            cards_->GetRecord(card_.sCardNo, fresh);
        }
    } catch (const ECardError& e) {
        ui::showMessage(e.text(), this);
        return false;
    }
    // The comparison is with the label, the number the clerk saw when answering the question. An
    // empty number is let through, as the caller has its own message for it.
    if (!fresh.sCardNo.isEmpty() && fresh.sCardNo != lbCardNo->text()) {
        ui::showMessage(QStringLiteral("卡号不一致"), this);
        return false;
    }
    card_ = fresh;
    return true;
}

void TfrmCst_CustValueProc::btnOkClick()
{
    if (!loaded_)
        return;
    TdmDatabase& dm = *dmDatabase;
    RunShowingDbError([&] {
        // Type 0 stands for a lost card and 1 for a returned one; both end the redemption before
        // any input is looked at.
        const int hang = TtCst_CardHanged(dm.adoCnn).GetHangType(card_.sCardNo);
        if (hang == 0)
            return ui::showMessage(QStringLiteral("该卡已挂失"), this);
        if (hang == 1)
            return ui::showMessage(QStringLiteral("该卡已经退卡"), this);
        if (card_.sCardNo.isEmpty())
            return ui::showMessage(QStringLiteral("请读卡"), this);
        const int index = cbType->currentIndex();
        // The clamp keeps an index of -1, a list without a choice, inside the tables: it is
        // treated as the first kind.
        const int kind = kKinds[std::clamp(index, 0, 4)];
        QLineEdit* const pointBoxes[] = {edtCstValue1, edtCstValue2, edtCstValue3, edtCstValue4, edtCstValue6};
        const std::optional<double> points = ParsePoints(pointBoxes[std::clamp(index, 0, 4)]->text());
        if (!points)
            return ui::showMessage(QStringLiteral("消费积分输入错误"), this);
        // Only whole points leave the card: a gift for less than one point
        // would be free.
        if (std::trunc(*points) < 1)
            return ui::showMessage(QStringLiteral("消费积分不能少于1"), this);
        Currency amount;
        // Kinds 0 to 2 carry an amount, and the kind itself is the index of its box. An upgrade
        // and the last kind keep the amount at zero.
        if (kind <= 2) {
            QLineEdit* const amountBoxes[] = {edtCash, edtTicket, edtCardCost};
            const std::optional<Currency> a = cardamounts::Parse(amountBoxes[kind]->text());
            if (!a)
                return ui::showMessage(QStringLiteral("馈赠储值输入错误"), this);
            amount = *a;
        }
        int newType = 0;
        QString newTypeName;
        if (kind == 3) {
            if (cbCardType->currentIndex() < 0)
                return ui::showMessage(QStringLiteral("请选择卡类型"), this);
            newType = cbCardType->currentData().toInt();
            newTypeName = cbCardType->currentText();
        }
        // What leaves the card and what the member is given, before Yes.
        QStringList parts{QStringLiteral("消费积分：%1").arg(std::trunc(*points))};
        if (kind <= 2)
            parts << cardforms::AmountPart(cbType->currentText(), amount);
        if (!cardforms::AskYesNo(this, cardforms::CardQuestion(QStringLiteral("是否兑换积分"), card_.sCardNo, parts)))
            return;
        // The card may have been swapped or used elsewhere while the question was open, so it is
        // read again before anything is based on it.
        if (!reread())
            return;
        if (card_.sCardNo.isEmpty())
            return ui::showMessage(QStringLiteral("该卡不存在"), this);
        // Compares whole points, as redeem deducts them: with 100 points on the card, 100.9 typed
        // passes and 101 does not. It spares starting an action that cannot succeed; the check
        // that decides is the one under the lock in redeem.
        if (card_.nValue < static_cast<int>(std::trunc(*points)))
            return ui::showMessage(QStringLiteral("积分不足"), this);
        redeem(kind, *points, amount, newType, newTypeName);
    });
}

void TfrmCst_CustValueProc::redeem(int kind, double points, Currency amount, int newType, const QString& newTypeName)
{
    TdmDatabase& dm = *dmDatabase;
    const TtCst_CardRec before = card_;
    // The lambda below changes this local copy. card_ takes it over only after the action has
    // succeeded, so a failed attempt leaves the window on the former state.
    TtCst_CardRec card = card_;
    TtCst_CstValueProcRec row;
    row.sCstNo = card.sCstNo;
    row.sCardNo = card.sCardNo;
    row.nProcType = kind;
    row.cCstValue = Currency::fromDouble(points); // the points as typed, kept in a money column
    // Only the three kinds with an amount fill cAmt, and only an upgrade fills nCardType; the
    // remark repeats the gift in words.
    row.cAmt = kind <= 2 ? amount : Currency();
    row.nCardType = kind == 3 ? newType : 0;
    row.sEmployeeNo = dm.OperatorName;
    row.nPos = dm.PosNo;
    row.nUpLoad = 0;
    row.sShopNo = dm.ShopNo;
    switch (kind) {
    case 0: row.sRemarks = QStringLiteral("馈赠现金:") + money(amount); break;
    case 1: row.sRemarks = QStringLiteral("馈赠券:") + money(amount); break;
    case 2: row.sRemarks = QStringLiteral("馈赠储值:") + money(amount); break;
    case 3:
        row.sRemarks = QStringLiteral("卡升级:") + lbCardType->text() + QStringLiteral("升级到") + newTypeName;
        break;
    default: row.sRemarks = edtRemarks->text(); break;
    }
    TCardAction action(dm, *cards_);
    const bool done = action.Run(
        [&](const QDateTime& now) {
            // The row and the stored-value journal entry both take the action's time, so the two
            // records of one gift carry the same moment.
            row.dtYmd = now;
            // The points the card holds now, under its lock: two counters
            // cannot spend the same points.
            card = cards_->LockForChange(before);
            if (card.nValue < static_cast<int>(std::trunc(points)))
                cardchip::Fail(tables::CardChangedText());
            if (!TtCst_CstValueProc(dm.adoCnn).InsertRecord(row))
                cardchip::Fail(QStringLiteral("保存馈赠记录失败"));
            // Only the whole part leaves the card: 10.7 typed takes 10 points, while the row keeps
            // 10.7 in cCstValue.
            card.nValue -= static_cast<int>(std::trunc(points));
            // Stored value is card money, so it also needs a journal entry: nothing paid in cash,
            // the gift as free money. The other kinds leave the balance alone and write none.
            if (kind == 2) {
                TtCst_CardExchange journal(dm.adoCnn);
                TtCst_CardExchangeRec e;
                e.sExchID = journal.NextExchID(dm.ShopNo, now);
                e.sCardNo = card.sCardNo;
                e.nCardType = card.nCardType;
                e.cCashPay = Currency();
                e.nInputType = -1;
                e.cFreeCost = amount;
                e.dtYmd = now;
                e.sEmployee = dm.OperatorName;
                // The member's card history lists flag 1 as a top-up ("充值"), with the gift in its
                // remarks as free money.
                e.nFlag = 1;
                // The balance after the gift is worked out before cFreeCost is raised below: 50
                // cash, 20 free and a gift of 10 give 80. Raising it first would count the gift
                // twice.
                e.cLeftAmt = card.cInputCash + card.cFreeCost + amount;
                e.sNewShopNo = card.sShopNo;
                e.sShopNo = dm.ShopNo;
                e.nPos = dm.PosNo;
                e.nUpLoad = 0;
                if (!journal.InsertRecord(e))
                    cardchip::Fail(QStringLiteral("保存充卡记录失败"));
                card.cFreeCost += amount;
            } else if (kind == 3) {
                card.nCardType = newType;
            }
            // Raised once, ahead of both the row update and the card write, so that the row and
            // the card are given the same count.
            RaiseChipCount(card);
            if (!cards_->UpdateRecord(
                    card, db::Where(QStringLiteral(" where sCardNo=:w_sCardNo"), {{"w_sCardNo", card.sCardNo}})))
                cardchip::Fail(QStringLiteral("保存卡失败"));
            // The card is written last, when the rows have been accepted: a refused row ends the
            // action before the card is touched. before is the state from which this action
            // started.
            action.WriteCard(card.nICCard, card, before,
                             card.nICCard == 1 ? QStringLiteral("写卡失败") : QStringLiteral("充值失败"));
        },
        QStringLiteral("积分馈赠失败"));
    if (!done)
        return;
    ui::showMessage(QStringLiteral("积分馈赠成功"), this);
    // The new state becomes the card in hand, so the labels show the points left and a further
    // redemption starts from them.
    card_ = card;
    showCard();
}

} // namespace counter
