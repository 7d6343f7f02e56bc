/*
 * Builds a plain text bill of a member's orders, shows it in a read-only memo and prints the same
 * lines on request. The constructor reads the card's orders and name, while the garments come from
 * the caller; MemberBillLines joins them into lines_. Printing works from lines_ and does not read
 * the database for orders again, so paper and screen agree.
 */
#include "counter/members/uCustomerBill.h"

#include "counter/core/uDatabase.h"
#include "counter/core/uDatabaseHelpers.h"
#include "counter/members/uCardFormKit.h"
#include "counter/members/uCardOps.h"
#include "counter/members/uCst_Customer.h"
#include "counter/tables/uSystCst_Card.h"
#include "counter/tables/uSystSal_RecMast.h"
#include "platform/types/Currency.h"
#include "platform/ui/Dialogs.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace counter {

namespace {
// Two decimals with a dot whatever the system's locale: 12.5 becomes 12.50.
QString money(Currency v) { return QString::number(v.toDouble(), 'f', 2); }
} // namespace

// Orders are printed in the sequence given and none is filtered out here, so sorting and leaving
// out voided orders is up to the caller's query.
QStringList MemberBillLines(const QString& cardNo, const QString& memberName,
                            const std::vector<TtSal_RecMastRec>& orders,
                            const std::vector<TGarmentHistoryRow>& garments, bool serviceColumn,
                            const std::function<Currency(const QString& docNo)>& balanceAfter)
{
    // The rules are as wide as a garment line: 10 for the name, 4 for the colour, 1 blank, 8 for
    // the service and 6 for the price make 29. A changed column width needs a change here too.
    const QString equals(29, u'='), dashes(29, u'-');
    QStringList out = {QStringLiteral("       会员消费明细"), QStringLiteral("卡号:") + cardNo,
                       QStringLiteral("姓名:") + memberName, equals};
    for (const TtSal_RecMastRec& o : orders) {
        out << QStringLiteral("单号:") + o.sDocNo
            << QStringLiteral("收衣时间:") + o.dtYmd.toString(QStringLiteral("yyyy-MM-dd hh:mm")) << dashes;
        out << (serviceColumn ? QStringLiteral(" 名称    颜色 服务      价格")
                              : QStringLiteral(" 名称    颜色           价格"));
        // Garments are matched by document number, so the list may come in any sequence. An order
        // without a match keeps its column heading with nothing under it.
        for (const TGarmentHistoryRow& g : garments) {
            if (g.sDocNo != o.sDocNo)
                continue;
            // Without the service column eight blanks take its place, which keeps the price where
            // it was. The price is fitted as trimmed text, so 25.5 goes in as 25.50.
            out << FitText(g.sClothesName, 10) + FitText(g.sColorName, 4) + QStringLiteral(" ") +
                       (serviceColumn ? FitText(g.sServiceName, 8) : QString(8, u' ')) +
                       FitText(QString::asprintf("%6.2f", g.cTruePrice.toDouble()).trimmed(), 6, 1);
        }
        out << QStringLiteral("交易总额:") + o.cTotalCost.toString() + QStringLiteral("(附加费") + money(o.cPlusCost) +
                   QStringLiteral(")")
            << dashes;
        // Shared by both paid cases; a means of payment gets a line only when its amount is above
        // zero. An order paid with 20.00 in cash and 30.00 from the card prints a cash line, a
        // card line and the balance. balanceAfter is called just for orders with a card payment,
        // so the others cost no lookup.
        auto payments = [&] {
            const Currency change; // the order row keeps no change
            if (o.cCash > 0) {
                out << QStringLiteral("现金支付: ") + money(o.cCash + change) + QStringLiteral("元");
                if (change > 0)
                    out << QStringLiteral("找零: ") + money(change) + QStringLiteral("元");
            }
            if (o.cTicketCost > 0)
                out << QStringLiteral("券支付: ") + money(o.cTicketCost) + QStringLiteral("元");
            if (o.cCredit.toDouble() > 0)
                out << QStringLiteral("银行卡付: ") + o.cCredit.toString() + QStringLiteral("元");
            if (o.cCardPay > 0)
                out << QStringLiteral("卡支付: ") + money(o.cCardPay) + QStringLiteral("元")
                    << QStringLiteral("余额:") + money(balanceAfter(o.sDocNo)) + QStringLiteral("元");
        };
        // An unpaid order shows the amount due and no payments. With nPayTime 0 the discount
        // appears only when there is one; with another nPayTime the storage fee and the discount
        // are printed even at 0.00, and a closed order is marked.
        if (o.nPayFlag == 0) {
            out << QStringLiteral("应收金额:") + money(o.cTotalAmt) + QStringLiteral("元")
                << QStringLiteral("付款方式:(未付款) ");
        } else if (o.nPayTime == 0) {
            out << QStringLiteral("应收金额:") + money(o.cTotalAmt) + QStringLiteral("元");
            if (o.cFavAmt > 0)
                out << QStringLiteral("优惠金额: ") + money(o.cFavAmt) + QStringLiteral("元");
            payments();
        } else {
            out << QStringLiteral("应收金额:") + money(o.cTotalAmt) + QStringLiteral("元(保管费") + money(o.cKeepCost) +
                       QStringLiteral("元)")
                << QStringLiteral("优惠金额: ") + money(o.cFavAmt) + QStringLiteral("元");
            payments();
            if (o.nIsClose == 1)
                out << QStringLiteral("已结单");
        }
        out << equals;
    }
    return out;
}

TfrmCustomerBill::TfrmCustomerBill(QWidget* owner, const QString& cardNo, std::vector<TGarmentHistoryRow> garments)
    : TfrmBase(owner, 0, QString()), cardNo_(cardNo), garments_(std::move(garments))
{
    FiltersOnly = true;
    setObjectName(QStringLiteral("frmCustomerBill"));
    setWindowTitle(QStringLiteral("客户消费单据"));
    memo = new QPlainTextEdit;
    memo->setReadOnly(true);
    btnPrint = NewButton(this, QStringLiteral("打印"), QStringLiteral("btnPrint"));
    btnClose = NewButton(this, QStringLiteral("关闭"), QStringLiteral("btnClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnClose);
    auto* all = new QVBoxLayout(this);
    all->addWidget(memo);
    all->addLayout(buttons);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmCustomerBill::btnPrintClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    TdmDatabase& dm = *dmDatabase;
    // The whole bill is built before lines_ and the memo are set, so an error thrown on the way
    // leaves both empty instead of showing part of a bill.
    RunShowingDbError([&] {
        TtSal_RecMast orders(dm.adoCnn);
        // The document number as second key gives orders with the same time a fixed sequence.
        orders.LoadRecords(db::Where(QStringLiteral(" where sCardNo=:sCardNo and nIsClose<>-1 order by dtYmd,sDocNo"),
                                     {{"sCardNo", cardNo_}}));
        std::vector<TtSal_RecMastRec> list;
        for (int i = 0; i < orders.Count(); ++i)
            list.push_back(orders.Record(i));
        TtCst_CardRec card;
        // The result is not tested, because only the name is taken from the card: the bill is
        // built from the orders even without a card row.
        TtCst_Card(dm.adoCnn).GetRecord(cardNo_, card);
        lines_ = MemberBillLines(cardNo_, card.sCstName, list, garments_, dm.PrintServiceName == 1,
                                 [&](const QString& docNo) { return dm.GetExchangeBalance(docNo); });
        memo->setPlainText(lines_.join(QLatin1Char('\n')));
    });
}

TfrmCustomerBill::~TfrmCustomerBill() = default;

void TfrmCustomerBill::btnPrintClick()
{
    TdmDatabase& dm = *dmDatabase;
    if (dm.nPrintor != 0 && dm.nPrintor != 1)
        return; // the other receipt styles print no bill
    QStringList page = {QString(9, u' ') + QStringLiteral("会员消费单据"), QString()};
    // The heading goes onto a separate page list, so lines_ stays as shown and the bill can be
    // printed again.
    page << lines_;
    const QString error = PrintCardVoucher(dm, QStringLiteral("会员消费单据"), page, 1);
    if (!error.isEmpty())
        ui::showMessage(QStringLiteral("打印失败：") + error, this);
}

} // namespace counter
