#include "counter/sales/uSal_PaySave.h"

#include "counter/cards/uCardChip.h"
#include "counter/core/uDatabase.h"
#include "counter/sales/uRecOrder.h"
#include "counter/sales/uSal_TakeClothesSave.h"
#include "counter/tables/RowLocks.h"
#include "counter/tables/uSystBas_BarcodeSet.h"
#include "counter/tables/uSystBas_ClothesType.h"
#include "counter/tables/uSystBas_HangPoint.h"
#include "counter/tables/uSystBas_ServicePlus.h"
#include "counter/tables/uSystBas_Store.h"
#include "counter/tables/uSystCst_CardExchange.h"
#include "counter/tables/uSystSal_ClothesPhoto.h"
#include "counter/tables/uSystSal_MoneyBox.h"
#include "counter/tables/uSystSal_Payment.h"
#include "counter/tables/uSystSal_Record.h"
#include "counter/tables/uSystSys_DocSet.h"
#include "platform/types/Clock.h"
#include "platform/ui/Dialogs.h"

#include <map>

using namespace counter;

TPayOrder TPayOrder::FromReceiving(const TtSal_RecMastRec& header, TRecOrder& order)
{
    TPayOrder o;
    o.header = header;
    for (int i = 0; i < order.Count(); ++i) {
        o.lines.push_back(order.Line(i));
        o.garments.push_back(order.Garment(i));
        std::vector<TtSal_ServicePlusRec> extras;
        for (const auto& e : order.GarmentExtras(i).Records) {
            if (e->nQty <= 0)
                continue;
            TtSal_ServicePlusRec x;
            x.sPlusNo = e->sPlusNo;
            x.sPlusName = e->sPlusName;
            x.cPrice = e->cPrice;
            x.nQty = e->nQty;
            extras.push_back(x);
        }
        o.extras.push_back(std::move(extras));
    }
    o.photos = order.Photos();
    return o;
}

std::vector<const TtSal_RecDetlRec*> TPayOrder::LinePointers() const
{
    std::vector<const TtSal_RecDetlRec*> out;
    for (const TtSal_RecDetlRec& l : lines)
        out.push_back(&l);
    return out;
}

std::vector<TtSal_RecDetlRec*> TPayOrder::LinePointers()
{
    std::vector<TtSal_RecDetlRec*> out;
    for (TtSal_RecDetlRec& l : lines)
        out.push_back(&l);
    return out;
}

TSalPaySave::TSalPaySave(TdmDatabase& dm)
    : dm_(dm), recMast_(std::make_unique<TtSal_RecMast>(dm.adoCnn)), cards_(cardchip::NewCardObject(dm)),
      stores_(std::make_unique<TtBas_Store>(dm.adoCnn)), hooks_(std::make_unique<TtBas_HangPoint>(dm.adoCnn))
{
}

TSalPaySave::~TSalPaySave() = default;

void TSalPaySave::fail(const QString& text) { cardchip::Fail(text); }

// Runs the steps in one transaction. Any failure rolls everything back, the
// caller's order included, and shows the prefix and the failure's text.
bool TSalPaySave::run(const std::function<void()>& steps, const QString& failurePrefix)
{
    const TPayOrder saved = order;
    const TtCst_CardRec savedCard = card;
    const paycalc::TCardSplit savedSplit = split_;
    const Currency principalAfter = cardPrincipalAfter_, bonusAfter = cardBonusAfter_;
    auto restore = [&] {
        order = saved;
        card = savedCard;
        split_ = savedSplit;
        cardPrincipalAfter_ = principalAfter;
        cardBonusAfter_ = bonusAfter;
    };
    // A try the server gave up for a lock conflict runs again from the order
    // and card as the window handed them over.
    const auto fromTheStart = [&] {
        restore();
        steps();
    };
    doubt_.beforeTry(dm_.adoCnn);
    chip_ = cardchip::TChipWrite();
    if (!cardBefore_.sCardNo.isEmpty())
        chip_.before = cardBefore_;
    const cardchip::TTransactionResult r = cardchip::RunTransaction(dm_, *cards_, chip_, fromTheStart);
    if (r.committed)
        return true;
    // The order and card as this try wrote them: the window goes on with
    // them once the server tells the save went through.
    if (doubt_.failedInDoubt(dm_.adoCnn, r.error)) {
        doubtOrder_ = order;
        doubtCard_ = card;
    }
    restore();
    QString text = r.inDoubt ? r.error : failurePrefix + r.error;
    if (r.restore == 1)
        text += QStringLiteral("\n卡内金额已恢复为支付前的金额");
    else if (r.restore == -1)
        text += QStringLiteral("\n卡内金额未能恢复，请重新读卡核对余额");
    ui::showMessage(text);
    return false;
}

// Reads the order's card again by its medium, so the save starts from the
// real balance. False (with a message where there is one) to stop.
bool TSalPaySave::rereadCard()
{
    if (card.sCardNo.isEmpty())
        return true;
    const QString number = card.sCardNo;
    TtCst_CardRec r = card;
    int result = 5;
    switch (card.nICCard) {
    case 1:
        result = cards_->ReadCard(dm_.nICCom, dm_.nICRate, r);
        if (result == 4 || (result == 5 && r.sCardNo.isEmpty())) {
            ui::showMessage(QStringLiteral("该卡是空卡"));
            return false;
        }
        if (r.nRecState == 3 || r.nRecState == 4) {
            ui::showMessage(QStringLiteral("请先升级卡"));
            return false;
        }
        break;
    case 2: result = cardchip::ReadMifare(dm_, *cards_, r); break;
    default:
        if (!cards_->GetRecord(number, r))
            result = 0;
        break;
    }
    if (result != 5)
        return false;
    if (r.sCardNo != number) {
        // Another card on the reader than the one the payment was worked out for.
        ui::showMessage(QStringLiteral("卡号异常,请清空支付或重新读卡"));
        return false;
    }
    card = r;
    cardBefore_ = r;
    return true;
}

// The card checks and the split of the card payment, before the transaction.
bool TSalPaySave::prepareCard()
{
    if (amounts.card > Currency() && card.sCardNo.isEmpty()) {
        ui::showMessage(QStringLiteral("卡号异常,请清空支付或重新读卡"));
        return false;
    }
    if (amounts.card > Currency() && dm_.VerifyCardPassword == 1 && !cardVerified) {
        // A card found by a typed number or a name pays only with its password.
        ui::showMessage(QStringLiteral("卡号异常,请清空支付或重新读卡"));
        return false;
    }
    const QString refusal = splitCardPayment();
    if (!refusal.isEmpty())
        ui::showMessage(refusal);
    return refusal.isEmpty();
}

// The split of the card payment over the card's principal and bonus as card
// holds them; the refusal's text when the card cannot pay.
QString TSalPaySave::splitCardPayment()
{
    cardPrincipalAfter_ = card.cInputCash;
    cardBonusAfter_ = card.cFreeCost;
    if (amounts.card <= Currency())
        return {};
    const paycalc::ForeignCardRule rule = paycalc::ForeignRule(cards_->IsOwnShopCard(card.sShopNo), dm_.nFreeFlag);
    split_ = paycalc::SplitCardPayment(amounts.card, card.cInputCash, card.cFreeCost, rule);
    if (!split_.refusal.isEmpty())
        return split_.refusal;
    if (split_.bonusAfter < Currency())
        return QStringLiteral("余额不足");
    cardPrincipalAfter_ = split_.principalAfter;
    cardBonusAfter_ = split_.bonusAfter;
    return {};
}

// The save's first locks: the card row read again under its lock, and the
// payment split again from it; then the member the card names, added when
// the shop lacks it (the customer rows come next in the lock order). A card
// that another counter changed since it was read pays from what it holds
// now, or is refused when that no longer covers the payment; a card lost or
// returned meanwhile is refused.
void TSalPaySave::lockCard()
{
    if (card.sCardNo.isEmpty())
        return;
    const TtCst_CardRec seen = card;
    card = cards_->LockForChange(seen, &cardHasRow_);
    if (CardChangedSince(seen, card) && !splitCardPayment().isEmpty())
        fail(tables::CardChangedText());
    if (!cardchip::AddMissingHolder(dm_.adoCnn, card, Clock::now()))
        fail(QStringLiteral("更新会员资料失败"));
}

void TSalPaySave::stampNewHeader(const QDateTime& now)
{
    TtSal_RecMastRec& h = order.header;
    h.dtYmd = now;
    h.dtRecvDate = now;
    if (h.nPayFlag == 1)
        h.dtPayDate = now;
}

void TSalPaySave::fillNewHeader(bool paid)
{
    TtSal_RecMastRec& h = order.header;
    h.sHangNo.clear();
    h.sBackNo.clear();
    h.sCstNo = customer.sNo;
    h.sCstName = customer.sName.isEmpty() ? typedName : customer.sName;
    h.sAddress = customer.sAddress;
    h.sTel = customer.sTel1.isEmpty() ? typedTel : customer.sTel1;
    h.sIDCard = customer.sIDCard;
    h.sMobile = customer.sMobile;
    h.nSex = customer.nSex;
    h.nClothesQty = static_cast<int>(order.lines.size());
    h.dtPlanDate = planDate;
    h.dtCloseDate = QDateTime();
    h.sRecvEmployee = dm_.OperatorID;
    h.sSendEmployee.clear();
    h.nIsClose = 0;
    h.nLoseFlag = 0;
    h.sCardNo = card.sCardNo;
    h.nKeepDays = 0;
    h.cKeepCost = Currency();
    h.cPlusCost = amounts.totals.extras;
    h.cTotalAmt = amounts.totals.linesAndExtras();
    h.cChgTicket = Currency();
    h.cTotalCost = amounts.totals.undiscounted;
    h.nSpecFlag = 0;
    h.nPos = dm_.PosNo;
    if (paid) {
        h.nPayFlag = 1;
        h.cCash = amounts.cash;
        h.cCardPay = amounts.card;
        h.cTicketCost = amounts.voucher;
        h.cCredit = amounts.bankCard;
        h.cPDAPay = amounts.handheld;
        h.cRatioAmt = amounts.rounding;
        h.cDisAmt = amounts.allowance;
        h.nPayTime = 0;
        h.nPayType = paycalc::HeaderPayType(amounts.cash, amounts.card, amounts.voucher, amounts.handheld);
        h.cFavAmt = h.cTotalCost - amounts.totals.linesAndExtras() - amounts.rounding + amounts.allowance;
    } else {
        h.dtPayDate = QDateTime();
        h.nPayFlag = 0;
        h.cCash = h.cCardPay = h.cTicketCost = h.cRatioAmt = Currency();
        h.cCredit = h.cPDAPay = h.cDisAmt = Currency();
        h.nPayTime = 1;
        h.nPayType = -1;
        h.cFavAmt = h.cTotalCost - amounts.totals.linesAndExtras();
    }
}

// Header insert, order number, tag numbers, hooks, garments, lines and
// extras: the part every save of a new order shares.
QString TSalPaySave::receivedWork() const
{
    const TtSal_RecMastRec& h = order.header;
    QStringList parts{QStringLiteral("收衣"), h.sCstNo, h.sCstName, h.sTel, card.sCardNo, QString::number(h.nPayFlag)};
    for (const Currency& amount : {amounts.cash, amounts.card, amounts.voucher, amounts.bankCard, amounts.handheld})
        parts << amount.toString(2);
    for (const TtSal_RecDetlRec& l : order.lines)
        parts << l.sClothesNo + u'/' + l.sServiceNo + u'/' + l.cTruePrice.toString(2);
    return parts.join(u'|');
}

void TSalPaySave::insertOrderBody()
{
    // Asked after the header is in; it goes to the server with the number's read.
    dm_.ReadHangStepAhead();
    TtSys_DocSetRec numbering;
    const QString docNo = recMast_->TakeDocNo(numbering);
    if (docNo.isEmpty())
        fail(QStringLiteral("单据主档保存失败"));
    docSet_ = std::make_unique<TtSys_DocSetRec>(numbering);
    order.header.sDocNo = docNo;
    dm_.adoCnn.setCommitSubject(QStringLiteral("订单 ") + docNo, receivedWork());
    if (!recMast_->InsertRecord(order.header))
        fail(QStringLiteral("单据主档保存失败"));
    provisionalTags_.clear();
    for (TtSal_ClothesRec& g : order.garments) {
        provisionalTags_.push_back(g.sSeqNo);
        g.sDocNo = docNo;
    }
    for (TtSal_RecDetlRec& l : order.lines)
        l.sDocNo = docNo;
    // Hooks before tag ranges: the lock order of counter/tables/RowLocks.h.
    if (!dm_.IsHangStepOn() && !AssignHooks())
        fail(QStringLiteral("挂衣失败"));
    const bool typedTags = docSet_ && docSet_->nHandwork != 0;
    if (!typedTags && !AssignTagNumbers())
        fail(QStringLiteral("生成条码失败"));
    TtSal_Clothes clothes(dm_.adoCnn);
    TtSal_RecDetl lines(dm_.adoCnn);
    for (size_t i = 0; i < order.garments.size(); ++i) {
        if (!clothes.InsertRecord(order.garments[i]))
            fail(QStringLiteral("保存衣物失败"));
        if (i < order.lines.size() && !lines.InsertRecord(order.lines[i]))
            fail(QStringLiteral("保存交易明细失败"));
    }
    TtSal_ServicePlus extras(dm_.adoCnn);
    for (size_t i = 0; i < order.extras.size() && i < order.lines.size(); ++i) {
        for (TtSal_ServicePlusRec& e : order.extras[i]) {
            e.sDocNo = docNo;
            e.sSeqNo = order.lines[i].sSeqNo;
            if (!extras.InsertRecord(e))
                fail(QStringLiteral("保存附加服务失败"));
        }
    }
}

// The lines are numbered within the order: from 1 on a new order, which
// no other counter sees before it commits; after the order's last line on a
// stored one, whose header this save holds locked (lockHeader).
void TSalPaySave::writePayments(bool withCard, const QDateTime& paidAt, bool newOrder)
{
    const QString docNo = order.header.sDocNo;
    TtSal_Payment payments(dm_.adoCnn);
    struct Row {
        Currency amount;
        int kind;
    };
    std::vector<Row> rows{{amounts.voucher, PayVoucher}, {amounts.handheld, PayHandheld}};
    if (withCard)
        rows.push_back({amounts.card, PayMemberCard});
    rows.push_back({amounts.cash, PayCash});
    rows.push_back({amounts.bankCard, PayBankCard});
    int indexNo = 0;
    for (const Row& row : rows) {
        if (row.amount <= Currency())
            continue;
        if (indexNo == 0)
            indexNo = newOrder ? 1 : payments.NextIndexNo(docNo);
        TtSal_PaymentRec p;
        p.sDocNo = docNo;
        p.nIndexNo = indexNo++;
        p.nPosNo = dm_.PosNo;
        p.nPayType = row.kind;
        p.sCardNo = row.kind == PayMemberCard ? card.sCardNo : QString();
        p.nInputType = -1;
        p.cAmt = row.amount;
        p.sEmployeeID = dm_.OperatorID;
        p.nUpLoad = 0;
        p.dtPayDate = paidAt;
        if (!payments.InsertRecord(p))
            fail(QStringLiteral("保存支付记录失败"));
    }
}

// The cash and vouchers into this POS's drawer: the last lock a save takes.
void TSalPaySave::addToDrawer(const QString& failText)
{
    if (amounts.cash <= Currency() && amounts.voucher <= Currency())
        return;
    TtSal_MoneyBox box(dm_.adoCnn);
    if (!box.AddAmounts(dm_.PosNo, amounts.cash, amounts.voucher, dm_.OperatorID))
        fail(failText);
}

void TSalPaySave::writeCardJournal()
{
    if (amounts.card <= Currency())
        return;
    TtCst_CardExchange journal(dm_.adoCnn);
    const QDateTime now = Clock::now();
    TtCst_CardExchangeRec x;
    x.sCardNo = card.sCardNo;
    x.nCardType = card.nCardType;
    x.cCashPay = split_.principalPart;
    x.nInputType = 0;
    x.cFreeCost = split_.bonusPart;
    x.sDocNo = order.header.sDocNo;
    x.dtYmd = now;
    x.sEmployee = dm_.OperatorID;
    x.nFlag = 2;
    x.cLeftAmt = split_.balanceAfter();
    x.sExchID = journal.NextExchID(dm_.ShopNo, now);
    x.sNewShopNo = card.sShopNo;
    x.sShopNo = dm_.ShopNo;
    x.nPos = dm_.PosNo;
    x.nUpLoad = 0;
    if (!journal.InsertRecord(x))
        fail(QStringLiteral("保存卡交易记录失败"));
    card.cSumCost = card.cSumCost + amounts.card;
    card.cInputCash = split_.principalAfter;
    card.cFreeCost = split_.bonusAfter;
}

// The card row (locked by lockCard) and the card itself (last, so that a
// refused write undoes the whole save).
void TSalPaySave::writeCardRow(bool pickup)
{
    if (card.sCardNo.isEmpty())
        return;
    if (dm_.cCostValue > 0) {
        const Currency base =
            pickup ? order.header.cCash : order.header.cCash + order.header.cCardPay + order.header.cCredit;
        card.nValue += static_cast<int>(base.raw() / dm_.cCostValue.raw()); // a count, not money
    }
    card.nExchCount += 1;
    const bool written =
        cardHasRow_
            ? cards_->UpdateRecord(card, {QStringLiteral(" where sCardNo=:keyCardNo"), {{"keyCardNo", card.sCardNo}}})
            : cards_->InsertRecord(card);
    if (!written)
        fail(QStringLiteral("更新卡失败"));
    cardchip::WriteInStep(dm_, *cards_, card, chip_);
}

// A save's reads before its transaction can fail too: shown like a failed step.
bool TSalPaySave::guarded(const std::function<bool()>& save, const QString& failurePrefix)
{
    try {
        // The last try's commit got no answer: what the server says decides.
        if (doubt_.pending()) {
            const QString told = doubt_.told();
            // A known outcome is told by the connection, on its own; a chip
            // the rolled-back try wrote was put back with it.
            switch (doubt_.settle(dm_.adoCnn)) {
            case db::CommitOutcome::Unknown: ui::showMessage(told); return false;
            case db::CommitOutcome::Committed:
                order = doubtOrder_;
                card = doubtCard_;
                return true;
            case db::CommitOutcome::RolledBack: break; // saved afresh, from the chip as it is now
            }
        }
        return save();
    } catch (const db::Error& e) {
        ui::showMessage(failurePrefix + e.text());
        return false;
    }
}

bool TSalPaySave::SaveNewOrder()
{
    return guarded([this] { return saveNewOrder(); }, QStringLiteral("支付失败："));
}

bool TSalPaySave::SavePickupPayment()
{
    return guarded([this] { return savePickupPayment(); }, QStringLiteral("支付失败："));
}

bool TSalPaySave::saveNewOrder()
{
    if (!dm_.CheckClock())
        return false;
    if (!rereadCard() || !prepareCard())
        return false;
    fillNewHeader(true);
    const bool ok = run(
        [&] {
            stampNewHeader(TtSal_Record::MomentAfterCloses(dm_.adoCnn));
            lockCard();
            insertOrderBody();
            writePayments(true, order.header.dtPayDate, true);
            writeCardJournal();
            addToDrawer(QStringLiteral("更新钱箱金额失败"));
            StorePhotos(order.header.sDocNo);
            writeCardRow(false);
        },
        QStringLiteral("支付失败："));
    if (ok && amounts.card > Currency())
        dm_.NotifyBySms(QStringLiteral("您的卡号") + card.sCardNo + QStringLiteral("消费") + amounts.card.toString(2) +
                            QStringLiteral("元,卡内余额") + CardBalanceAfter().toString(2) + QStringLiteral("元,") +
                            Clock::today().toString(QStringLiteral("yy-MM-dd")),
                        card.sTel, 1);
    return ok;
}

// The header as stored, under its lock, with what the window set on it; a
// refusal ends the save.
void TSalPaySave::lockHeader(bool extra)
{
    TtSal_RecMastRec stored;
    const QString refusal = takeclothes::LockOrderForPayment(dm_.adoCnn, order.header, extra, stored);
    if (!refusal.isEmpty())
        fail(refusal);
    order.header = stored;
}

bool TSalPaySave::savePickupPayment()
{
    if (!rereadCard() || !prepareCard())
        return false;
    return run(
        [&] {
            const QDateTime now = TtSal_Record::MomentAfterCloses(dm_.adoCnn);
            lockCard();
            lockHeader(false);
            TtSal_RecMastRec& h = order.header;
            // The order keeps its number, dates of receipt, customer, discount
            // name, storage fee, lost-ticket mark, receiving clerk, planned
            // pickup and card; an order without a card takes the card that paid.
            h.dtPayDate = now;
            h.dtCloseDate = now;
            h.nPayFlag = 1;
            h.nPayTime = 1;
            if (h.sCardNo.isEmpty())
                h.sCardNo = card.sCardNo;
            h.cPlusCost = amounts.totals.extras;
            h.cTotalAmt = amounts.totals.linesAndExtras();
            h.cCash = amounts.cash;
            h.cCardPay = amounts.card;
            h.cTicketCost = amounts.voucher;
            h.cCredit = amounts.bankCard;
            h.cPDAPay = amounts.handheld;
            h.cRatioAmt = amounts.rounding;
            h.cDisAmt = amounts.allowance;
            h.nPayType = paycalc::HeaderPayType(amounts.cash, amounts.card, amounts.voucher, amounts.handheld);
            h.cTotalCost = amounts.totals.undiscounted;
            h.cFavAmt = h.cTotalCost - amounts.totals.linesAndExtras() - amounts.rounding + amounts.allowance;
            if (!recMast_->UpdateRecord(h, {QStringLiteral(" where sDocNo=:keyDocNo"), {{"keyDocNo", h.sDocNo}}}))
                fail(QStringLiteral("单据主档保存失败"));
            writePayments(true, order.header.dtPayDate, false);
            writeCardJournal();
            addToDrawer(QStringLiteral("更新钱箱金额失败"));
            writeCardRow(true);
        },
        QStringLiteral("支付失败："));
}

bool TSalPaySave::SaveExtraCharges()
{
    return run(
        [&] {
            const QDateTime now = TtSal_Record::MomentAfterCloses(dm_.adoCnn);
            // What was paid before is added to as stored, not as the window read it.
            lockHeader(true);
            TtSal_RecMastRec& h = order.header;
            h.cCash = h.cCash + amounts.cash;
            h.cTicketCost = h.cTicketCost + amounts.voucher;
            h.cCredit = h.cCredit + amounts.bankCard;
            h.cPDAPay = h.cPDAPay + amounts.handheld;
            if (!recMast_->UpdateRecord(h, {QStringLiteral(" where sDocNo=:keyDocNo"), {{"keyDocNo", h.sDocNo}}}))
                fail(QStringLiteral("更新交易主档失败"));
            writePayments(false, now, false); // after the order's payment
            addToDrawer(QStringLiteral("更新钱箱失败"));
        },
        QStringLiteral("支付失败:"));
}

bool TSalPaySave::SaveUnpaidOrder()
{
    fillNewHeader(false);
    return run(
        [&] {
            stampNewHeader(TtSal_Record::MomentAfterCloses(dm_.adoCnn));
            insertOrderBody();
            StorePhotos(order.header.sDocNo);
        },
        QStringLiteral("支付失败："));
}

bool TSalPaySave::AssignTagNumbers()
{
    if (!docSet_) {
        TtSys_DocSet docSet(dm_.adoCnn);
        docSet.LoadRecords();
        if (docSet.Count() == 0)
            return false;
        docSet_ = std::make_unique<TtSys_DocSetRec>(docSet.Record(0));
    }
    const TtSys_DocSetRec& d = *docSet_;
    const QString docNo = order.header.sDocNo;
    auto setTag = [&](size_t i, const QString& tag) {
        order.garments[i].sSeqNo = tag;
        if (i < order.lines.size())
            order.lines[i].sSeqNo = tag;
    };
    if (d.nClotherType == 0) {
        const int n = static_cast<int>(order.lines.size());
        for (size_t i = 0; i < order.garments.size(); ++i) {
            const QString three = QStringLiteral("%1").arg(int(i) + 1, 3, 10, QLatin1Char('0'));
            setTag(i, d.nType1 != 0 ? docNo + QLatin1Char('-') + QString::number(n) + QLatin1Char('-') + three
                                    : docNo + QLatin1Char('-') + three);
        }
        return true;
    }
    TtBas_BarcodeSet ranges(dm_.adoCnn);
    ranges.LockPosRanges(dm_.PosNo);
    for (size_t i = 0; i < order.garments.size(); ++i) {
        // The garment takes the next number of the last range that still has
        // one, and only that range advances.
        TtBas_BarcodeSetRec* from = nullptr;
        for (auto& r : ranges.Records)
            if (r->nStartNo <= r->nEndNo)
                from = r.get();
        if (!from)
            return false;
        setTag(i, d.sClothesPrefix + QStringLiteral("%1").arg(from->nStartNo, d.nClothesSuff, 10, QLatin1Char('0')));
        from->nUsed = 1;
        from->nStartNo += 1;
    }
    for (auto& r : ranges.Records)
        if (r->nUsed && !ranges.SetStartNo(*r))
            return false;
    return true;
}

// The store of a garment type: the type's own when it is loaded, else the
// first one loaded. The store row is locked until the save ends, so two
// counters never hand out the same hook.
bool TSalPaySave::loadStore(TtBas_StoreRec& store, const QString& clothesType)
{
    if (stores_->Count() == 0)
        stores_->LoadRecords();
    if (stores_->Count() == 0) // the save's message tells it as its reason
        return tables::refuseWrite(dm_.adoCnn, QStringLiteral("请设置衣物存放处"));
    TtBas_ClothesType types(dm_.adoCnn);
    const int i = stores_->IndexOfStkNo(types.GetStkNo(clothesType));
    store = stores_->Record(i >= 0 ? i : 0);
    dm_.adoCnn.select(QStringLiteral("select nLastHook from tBas_Store where sStkNo=:sStkNo") +
                          dm_.adoCnn.dialect().lockForUpdate(),
                      {{"sStkNo", store.sStkNo}},
                      [&](const QSqlQuery& q) { store.nLastHook = db::Connection::readInt(tables::rowValue(q, 0)); });
    return true;
}

bool TSalPaySave::AssignHooks()
{
    stores_->ClearRecords();
    if (order.garments.empty())
        return true;
    TtBas_StoreRec store;
    if (!loadStore(store, order.garments.front().sClothesType))
        return false;
    const int n = static_cast<int>(order.garments.size());
    const int start = FindHookRun(store, n);
    if (start < 0) {
        for (TtSal_ClothesRec& g : order.garments)
            if (!HangGarment(g))
                return false;
        return true;
    }
    const int capacity = store.nCanHangQty;
    int at = start;
    for (TtSal_ClothesRec& g : order.garments) {
        TtBas_HangPointRec& hook = hooks_->Record(at);
        g.sStkNo = store.sStkNo;
        g.sStkName = store.sStkName;
        g.nHookNo = hook.nHookNo;
        g.nHangFlag = 1;
        hook.nQty += 1;
        hook.sDocNo = order.header.sDocNo;
        if (hook.nQty >= capacity) {
            hook.nHangFlag = 0;
            ++at;
        }
        if (!hooks_->UpdateHook(hook))
            return false;
    }
    return true;
}

int TSalPaySave::FindHookRun(const TtBas_StoreRec& store, int garments)
{
    const int capacity = store.nCanHangQty;
    if (capacity <= 0 || garments <= 0)
        return -1;
    const int length = (garments + capacity - 1) / capacity;
    hooks_->LoadRecords({QStringLiteral(" where sStkNo =:sStkNo order by nHookNo "), {{"sStkNo", store.sStkNo}}});
    int count = 0;
    for (int i = 0; i < hooks_->Count(); ++i) {
        const TtBas_HangPointRec& h = hooks_->Record(i);
        count = h.nHangFlag == 1 && h.nQty == 0 ? count + 1 : 0;
        if (count == length)
            return i + 1 - count;
    }
    return -1;
}

bool TSalPaySave::HangGarment(TtSal_ClothesRec& garment)
{
    TtBas_StoreRec store;
    if (!loadStore(store, garment.sClothesType))
        return false;
    garment.sStkNo = store.sStkNo;
    garment.sStkName = store.sStkName;
    garment.nHookNo = -1;
    TtBas_HangPointRec hook;
    const int number = TakeHook(order.header.sDocNo, store, hook);
    if (number < 0)
        return tables::refuseWrite(dm_.adoCnn, QStringLiteral("挂衣号已经满，请重新设置"));
    garment.nHookNo = number;
    garment.nHangFlag = 1;
    const int i = stores_->IndexOfStkNo(store.sStkNo);
    if (i >= 0)
        stores_->Record(i).nLastHook = number;
    return hooks_->UpdateHook(hook) && stores_->SetLastHook(store.sStkNo, number);
}

int TSalPaySave::TakeHook(const QString& docNo, TtBas_StoreRec& store, TtBas_HangPointRec& hook)
{
    if (!hooks_->FindDocHook(store.sStkNo, docNo, hook)) {
        if (!hooks_->NextFreeHook(store.sStkNo, store.nLastHook, hook) && !hooks_->NextFreeHook(store.sStkNo, 0, hook))
            return -1;
        hook.sDocNo = docNo;
    }
    hook.nQty += 1;
    if (hook.nQty >= store.nCanHangQty)
        hook.nHangFlag = 0;
    store.nLastHook = hook.nHookNo;
    return hook.nHookNo;
}

void TSalPaySave::StorePhotos(const QString& docNo)
{
    // Photos were taken under the garments' provisional tag numbers.
    std::map<QString, QString> finalTag;
    for (size_t i = 0; i < provisionalTags_.size() && i < order.garments.size(); ++i)
        finalTag[provisionalTags_[i]] = order.garments[i].sSeqNo;
    TtSal_ClothesPhoto photos(dm_.adoCnn);
    for (clothesphotos::TClothesPhotoRow& row : order.photos) {
        const auto it = finalTag.find(row.sSeqNo);
        if (it == finalTag.end())
            continue; // not a garment of this order
        row.sDocNo = docNo;
        row.sSeqNo = it->second;
        TtSal_ClothesPhotoRec r;
        r.sDocNo = docNo;
        r.sSeqNo = row.sSeqNo;
        r.Photo = row.Photo;
        if (!photos.InsertRecord(r))
            fail(QStringLiteral("保存衣物失败"));
    }
}
