#include "counter/members/uCardIssue.h"

#include "counter/cards/uCardChip.h"
#include "counter/cards/uCardLayouts.h"
#include "counter/core/uDatabase.h"
#include "counter/tables/uSystCst_CardExchange.h"
#include "counter/tables/uSystCst_ClearCard.h"
#include "counter/tables/uSystSal_MoneyBox.h"
#include "counter/tables/uSystSal_Record.h"
#include "platform/types/Clock.h"
#include "platform/ui/Dialogs.h"

using namespace counter;

QString WithChipNote(const QString& head, const cardchip::TTransactionResult& r)
{
    // Not known to have failed: told as what is known, with no failure before it.
    if (r.inDoubt)
        return r.error;
    QString text = head;
    // A head that already names the cause is not told it twice.
    if (!r.error.isEmpty() && !head.endsWith(r.error))
        text += QStringLiteral("：") + r.error;
    if (r.restore == 1)
        text += QStringLiteral("\n卡已恢复为原来的内容");
    else if (r.restore == -1)
        text += QStringLiteral("\n卡未能恢复，请重新读卡核对余额");
    return text;
}

TtCst_CardExchangeRec MoneyInRow(const TdmDatabase& dm, const TtCst_CardRec& card, int flag, Currency deposit,
                                 Currency gift, Currency cash, Currency credit, const QDateTime& now)
{
    TtCst_CardExchangeRec x;
    x.sCardNo = card.sCardNo;
    x.nCardType = card.nCardType;
    x.cCashPay = deposit;
    x.nInputType = -1;
    x.cFreeCost = gift;
    x.dtYmd = now;
    x.sEmployee = dm.OperatorID;
    x.nFlag = flag;
    x.cLeftAmt = (card.cInputCash + card.cFreeCost);
    x.sNewShopNo = card.sShopNo;
    x.sShopNo = dm.ShopNo;
    x.nPos = dm.PosNo;
    x.nUpLoad = 0;
    x.cCash = deposit > Currency() ? cash : Currency();
    x.cCredit = deposit > Currency() ? credit : Currency();
    return x;
}

TCardIssue::TCardIssue(TdmDatabase& dm, TtCst_Card& cards) : dm_(dm), cards_(cards) {}

bool TCardIssue::Issue(TCardIssueInput& in)
{
    if (!CardNoFitsChip(in.card.sCardNo, in.card.nICCard)) {
        // Cut on the chip, the number would later read as another card.
        ui::showMessage(QStringLiteral("卡号不能超过%1位").arg(ChipCardNoLength(in.card.nICCard)));
        return false;
    }
    TtCst_CustomerRec& c = in.customer;
    c.sTel2.clear();
    c.nUpLoad = 0;
    c.nSmsMk = 0;
    c.sCustomerType.clear();

    TtCst_CardRec& r = in.card;
    r.nRecState = 1;
    r.cCardCost = in.fee;
    r.cInputCash = in.deposit;
    r.cFreeCost = in.gift;
    r.sShopNo = dm_.ShopNo;
    r.nValid = 1;
    r.nUpLoad = 0;
    r.cSumCost = Currency();
    r.cSumInput = (in.deposit + in.gift);
    r.nExchCount = 1;
    r.cCashValue = Currency();
    r.cInputValue = in.deposit;
    r.nValue = 0;

    const Currency drawer = in.fee + in.deposit;
    TtCst_Customer customers(dm_.adoCnn);
    TtCst_CardExchange journal(dm_.adoCnn);
    TtSal_MoneyBox box(dm_.adoCnn);
    cardchip::TChipWrite chip; // the card was blank before the issue
    const cardchip::TTransactionResult res = cardchip::RunTransaction(
        dm_, cards_, chip,
        [&] {
            // Stamped after any shift close running now: the journal row and
            // the drawer's cash fall in one shift.
            const QDateTime now = TtSal_Record::MomentAfterCloses(dm_.adoCnn);
            c.dtRegDate = c.dtLastTime = r.dtRegDate = now;
            // The new member's number takes the customers' numbering lock, which
            // every card issue takes: a second counter issuing the same card
            // number waits here for the first, and is then told the number
            // exists (asked after the lock, so on the server as on the file).
            c.sNo = customers.NextCustomerNo(dm_.ShopNo, now);
            if (cards_.RecordExists(r.sCardNo))
                cardchip::Fail(QStringLiteral("该卡号已经存在"));
            if (!customers.InsertRecord(c))
                cardchip::Fail(QString());
            r.sCstNo = c.sNo;
            if (!cards_.InsertRecord(r, in.password))
                cardchip::Fail(QString());
            TtCst_CardExchangeRec x = MoneyInRow(dm_, r, 0, in.deposit, in.gift, in.cashPart, in.creditPart, now);
            x.sExchID = journal.NextExchID(dm_.ShopNo, now);
            x.cCardAmt = in.fee;
            if (!journal.InsertRecord(x))
                cardchip::Fail(QString());
            if (drawer > Currency() && !box.AddAmounts(dm_.PosNo, drawer, Currency(), dm_.OperatorID))
                cardchip::Fail(QStringLiteral("更新钱箱金额失败"));
            cardchip::WriteInStep(dm_, cards_, r, chip);
        });
    if (res.committed)
        return true;
    ui::showMessage(WithChipNote(QStringLiteral("发卡失败"), res));
    return false;
}

bool TCardIssue::Clear(const TtCst_CardRec& card)
{
    TtCst_ClearCard log(dm_.adoCnn);
    cardchip::TChipWrite chip;
    chip.before = card;
    const cardchip::TTransactionResult res = cardchip::RunTransaction(
        dm_, cards_, chip,
        [&] {
            TtCst_ClearCardRec x;
            x.sCardNo = card.sCardNo;
            x.dtYmd = Clock::now();
            x.sEmployeeNo = dm_.OperatorID;
            x.nPosNo = dm_.PosNo;
            x.cInputCash = card.cInputCash;
            x.cFreeCost = card.cFreeCost;
            x.nID = log.NextIndexNo();
            x.nUpLoad = 0;
            if (!log.InsertRecord(x))
                cardchip::Fail(QStringLiteral("保存清卡记录失败"));
            cardchip::ClearInStep(dm_, cards_, card.nICCard, chip, QString());
        });
    if (res.committed)
        return true;
    ui::showMessage(
        WithChipNote(QStringLiteral("清卡失败"), res));
    return false;
}
