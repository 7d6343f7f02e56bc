/*
 * Shows and prints the journal of one stored-value card: money put on in one list, money spent in
 * another, with totals, balance, points and card state. A query or a card read goes through
 * lookup, which turns the filter boxes into a set of cards; a single hit goes straight to
 * showStatement, while several fill a combo box from which the user picks. showStatement loads the
 * journal into statement_ and writes the grids and labels. The ticket and the report are built
 * from that same statement_, card_ and label text without reading the journal again, so they
 * repeat the last statement shown.
 */
#include "counter/members/uCst_CardExchange.h"

#include "counter/cards/uCardChip.h"
#include "counter/core/uDatabase.h"
#include "counter/core/uDatabaseHelpers.h"
#include "counter/members/uCardFormKit.h"
#include "counter/members/uCardForms.h"
#include "counter/members/uCardOps.h"
#include "counter/tables/uCardError.h"
#include "counter/tables/uSystCst_CardHanged.h"
#include "counter/tables/uSystCst_CardType.h"
#include "platform/printers/Printers.h"
#include "platform/reports/Report.h"
#include "platform/text/Gbk.h"
#include "platform/types/Clock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Keys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

namespace counter {

namespace {

// Formats with two fixed decimals, so 12.5 becomes 12.50. The Currency overload below goes through
// this one, which keeps money and the points figure in the same form.
QString money(double v) { return QString::number(v, 'f', 2); }
QString money(Currency v) { return money(v.toDouble()); }
// An invalid date-time gives an empty string here, so a row or card without a date shows a blank.
QString minutes(const QDateTime& d) { return d.toString(QStringLiteral("yyyy-MM-dd hh:mm")); }

// These two tests split the journal between the two lists. They must not overlap, because
// LoadCardStatement asks isMoneyIn first and puts a row into one list at most. A flag in neither
// set, 5 for instance, is left out of the rows and of the totals, so a new flag has to be added
// here as well as in GridKind.
bool isMoneyIn(int flag) { return flag == 0 || flag == 1 || flag == 3 || flag == 9 || flag == 99 || flag == 7; }
bool isMoneyOut(int flag) { return flag == 2 || flag == 4 || flag == 8; }

} // namespace

// Wording for the type column of the screen grids. An unlisted flag gives an empty string.
QString TStatementRow::GridKind() const
{
    switch (nFlag) {
    case 0: return QStringLiteral("发卡");
    case 1: return QStringLiteral("充值");
    case 3: return QStringLiteral("手持机充值");
    case 7: return QStringLiteral("补卡");
    case 9: return QStringLiteral("退卡");
    case 99: return QStringLiteral("导入");
    case 2: return QStringLiteral("电脑交易");
    case 4: return QStringLiteral("直接扣款");
    case 8: return QStringLiteral("补卡退卡");
    default: return {};
    }
}

// Wording for the ticket and the report. It follows GridKind except for two flags: 9 prints blank,
// and 4 prints as 手持机交易 where the grid says 直接扣款.
QString TStatementRow::PrintKind() const
{
    if (nFlag == 9)
        return {};
    if (nFlag == 4)
        return QStringLiteral("手持机交易");
    return GridKind();
}

// Reads the journal of one card and adds up its totals in the same pass. The period is half open:
// from is included, before is not, and an invalid value leaves that side unbounded. A card without
// journal rows gives empty lists and an invalid lastOut.
TCardStatement LoadCardStatement(db::Connection& c, const QString& cardNo, const QDateTime& from,
                                 const QDateTime& before)
{
    // tCst_IssueCard is joined twice because it links an old number (sCardNo1) to a new one
    // (sCardNo2). A flag 7 row belongs to the new card and looks up the old number; a flag 8 row
    // belongs to the old card and looks up the new one. The flag test stands in the join
    // condition, not in the where clause, so that other journal rows are kept with empty numbers.
    // The totals count on at most one match per row in the joined tables.
    QString sql = QStringLiteral("select x.dtYmd,x.sDocNo,x.cCashPay,x.cFreeCost,x.cLeftAmt,x.nInputType,x.nPos,"
                                 "x.nFlag,x.sEmployee,e.sEmployeeName,i1.sCardNo1,i2.sCardNo2 "
                                 "from tCst_CardExchange x "
                                 "left join tSys_Operator e on e.sEmployeeID=x.sEmployee "
                                 "left join tCst_IssueCard i1 on x.nFlag=7 and i1.sCardNo2=x.sCardNo "
                                 "left join tCst_IssueCard i2 on x.nFlag=8 and i2.sCardNo1=x.sCardNo "
                                 "where x.sCardNo=:sCardNo");
    db::Params params{{"sCardNo", cardNo}};
    // The condition and its parameter are added together, so the SQL text and the bound values
    // stay in step.
    if (from.isValid()) {
        sql += QStringLiteral(" and x.dtYmd>=:dFrom");
        params.push_back({"dFrom", from});
    }
    if (before.isValid()) {
        sql += QStringLiteral(" and x.dtYmd<:dBefore");
        params.push_back({"dBefore", before});
    }
    TCardStatement s;
    c.select(sql, params, [&](const QSqlQuery& q) {
        TStatementRow r;
        // The value indexes follow the column order of the select list above; a column added in
        // the middle shifts those behind it.
        r.dtYmd = db::Connection::readDateTime(q.value(0));
        r.sDocNo = db::Connection::readText(q.value(1));
        r.cCashPay = db::Connection::readCurrency(q.value(2));
        r.cFreeCost = db::Connection::readCurrency(q.value(3));
        r.cLeftAmt = db::Connection::readCurrency(q.value(4));
        r.nInputType = db::Connection::readInt(q.value(5));
        r.nPos = db::Connection::readInt(q.value(6));
        r.nFlag = db::Connection::readInt(q.value(7));
        r.sEmployee = db::Connection::readText(q.value(8));
        r.sEmployeeName = db::Connection::readText(q.value(9));
        const QString oldNo = db::Connection::readText(q.value(10));
        const QString newNo = db::Connection::readText(q.value(11));
        // The remark depends on the joined number as well as the flag, so a row without a matching
        // issue record gets no bare caption.
        if (r.nFlag == 7 && !oldNo.isEmpty())
            r.sRemarks = QStringLiteral("旧卡号") + oldNo;
        if (r.nFlag == 8 && !newNo.isEmpty())
            r.sRemarks = QStringLiteral("新卡号") + newNo;
        if (isMoneyIn(r.nFlag)) {
            // The sums are taken before the row is moved into its list, since the row's contents
            // can't be relied on after std::move. The same order holds in the branch for money
            // spent.
            s.inCash += r.cCashPay;
            s.inFree += r.cFreeCost;
            s.in.push_back(std::move(r));
        } else if (isMoneyOut(r.nFlag)) {
            s.outTotal += r.Amount();
            // The query has no order by, so the latest spending is found by comparing and not by
            // taking the last row. The isValid test lets the first row set the value.
            if (!s.lastOut.isValid() || r.dtYmd > s.lastOut)
                s.lastOut = r.dtYmd;
            s.out.push_back(std::move(r));
        }
    });
    return s;
}

// Points are worked out from the value totals on the card record, not from the journal, so the
// chosen period does not change them. With cCashValue 250 and costValue 100 the first part is 2.5;
// with cInputValue 300 and inputValue 200 the second is 1.5, together 4. A rate of zero or less
// switches its part off, which also avoids a division by zero.
double StatementPoints(const TtCst_CardRec& card, Currency costValue, Currency inputValue)
{
    double points = 0; // a figure with decimals, not money
    if (costValue > 0)
        points += card.cCashValue.toDouble() / costValue.toDouble();
    if (inputValue > 0)
        points += card.cInputValue.toDouble() / inputValue.toDouble();
    return points;
}

// Builds the whole form in code. Widgets created without a parent are taken over by the form when
// they are laid out in all, which is installed on this, so the raw pointers need no delete.
TfrmCst_CardExchange::TfrmCst_CardExchange(QWidget* owner, int functionId, const QString& titleText)
    : TfrmBase(owner, functionId, titleText)
{
    FiltersOnly = true;
    setObjectName(QStringLiteral("frmCst_CardExchange"));
    setWindowTitle(QStringLiteral("会员卡交易记录"));
    setWindowState(Qt::WindowMaximized);
    TdmDatabase& dm = *dmDatabase;
    // One card object serves both the searches in lookup and the card reading in btnReadClick; its
    // loaded records are therefore working data and are copied out before they are kept.
    cards_ = cardforms::NewCardObject(dm);

    auto* filter = new QGridLayout;
    edtTel = AddBox(filter, 0, 0, QStringLiteral("电话/手机"), QStringLiteral("edtTel"));
    edtName = AddBox(filter, 0, 1, QStringLiteral("姓名"), QStringLiteral("edtName"));
    edtCardNo = AddBox(filter, 0, 2, QStringLiteral("卡号"), QStringLiteral("edtCardNo"));
    edtIDCard = AddBox(filter, 0, 3, QStringLiteral("车牌号"), QStringLiteral("edtIDCard"));
    chkStart = new QCheckBox(QStringLiteral("起止日期"));
    chkEnd = new QCheckBox;
    dtpStart = new QDateEdit;
    dtpEnd = new QDateEdit;
    for (QDateEdit* d : {dtpStart, dtpEnd}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    // The default period is yesterday and today. On 10 May it runs from 9 May 00:00 up to 11 May
    // 00:00, because showStatement counts the end day in full.
    const QDate today = Clock::now().date();
    dtpStart->setDate(today.addDays(-1));
    dtpEnd->setDate(today);
    chkStart->setChecked(true);
    chkEnd->setChecked(true);
    filter->addWidget(chkStart, 1, 0);
    filter->addWidget(dtpStart, 1, 1);
    filter->addWidget(chkEnd, 1, 2, Qt::AlignRight);
    filter->addWidget(dtpEnd, 1, 3);
    filter->addWidget(new QLabel(QStringLiteral("会员卡：")), 1, 4);
    cbCard = new QComboBox;
    cbCard->setObjectName(QStringLiteral("cbCard"));
    filter->addWidget(cbCard, 1, 5);

    btnQuery = NewButton(this, QStringLiteral("查询"), QStringLiteral("btnQuery"));
    btnRead = NewButton(this, QStringLiteral("读卡"), QStringLiteral("btnRead"));
    btnPrint = NewButton(this, QStringLiteral("打印"), QStringLiteral("btnPrint"));
    btnTicket = NewButton(this, QStringLiteral("打印小票"), QStringLiteral("btnTicket"));
    btnClose = NewButton(this, QStringLiteral("关闭"), QStringLiteral("btnClose"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnQuery, btnRead, btnPrint, btnTicket, btnClose})
        buttons->addWidget(b);
    buttons->addStretch();

    lbName = new QLabel;
    lbRest = new QLabel;
    lbInput = new QLabel;
    lbCost = new QLabel;
    lbSts = new QLabel;
    auto makeGrid = [](const QStringList& heads) {
        auto* g = new QTableWidget(0, int(heads.size()));
        g->setHorizontalHeaderLabels(heads);
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->verticalHeader()->hide();
        ui::ShowByKeys(g);
        return g;
    };
    // The column order of both grids is repeated by position in fillGrids, so a heading moved here
    // needs its cell moved there.
    grdInput = makeGrid({QStringLiteral("充值时间"), QStringLiteral("充值类型"), QStringLiteral("充值现金"),
                         QStringLiteral("赠送金额"), QStringLiteral("收银员"), QStringLiteral("收银点"),
                         QStringLiteral("类型"), QStringLiteral("备注")});
    grdCost = makeGrid({QStringLiteral("交易时间"), QStringLiteral("交易单号"), QStringLiteral("交易金额"),
                        QStringLiteral("余额"), QStringLiteral("收银员"), QStringLiteral("收银点"),
                        QStringLiteral("类型"), QStringLiteral("备注")});

    auto* all = new QVBoxLayout(this);
    all->addLayout(filter);
    all->addLayout(buttons);
    auto* info = new QHBoxLayout;
    info->addWidget(lbName);
    info->addWidget(lbSts);
    all->addLayout(info);
    all->addWidget(lbRest);
    all->addWidget(lbInput);
    all->addWidget(lbCost);
    all->addWidget(new QLabel(QStringLiteral("充值记录")));
    all->addWidget(grdInput);
    all->addWidget(new QLabel(QStringLiteral("消费记录")));
    all->addWidget(grdCost);

    connect(btnQuery, &QPushButton::clicked, this, &TfrmCst_CardExchange::btnQueryClick);
    connect(btnRead, &QPushButton::clicked, this, &TfrmCst_CardExchange::btnReadClick);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmCst_CardExchange::btnPrintClick);
    connect(btnTicket, &QPushButton::clicked, this, &TfrmCst_CardExchange::btnTicketClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // This signal also comes when code fills or clears the combo box, not just when the user
    // picks; choosing_ is there to tell the two apart.
    connect(cbCard, &QComboBox::currentIndexChanged, this, &TfrmCst_CardExchange::cbCardChange);
}

TfrmCst_CardExchange::~TfrmCst_CardExchange() = default;

void TfrmCst_CardExchange::btnQueryClick()
{
    // At least one box must be filled. The dates alone do not count, because they limit the
    // journal of a card already found and do not search for cards.
    if (edtTel->text().isEmpty() && edtCardNo->text().isEmpty() && edtName->text().isEmpty() &&
        edtIDCard->text().isEmpty()) {
        ui::showMessage(QStringLiteral("请输入电话或卡号"), this);
        return;
    }
    RunShowingDbError([&] { lookup(); });
}

// Turns the filled boxes into found, in the order number, name, plate, phone. A later search that
// hits replaces the earlier result and does not narrow it: with both number and name filled, the
// cards of that name remain. A name or plate without a hit ends the query and leaves the screen,
// found_ and card_ as they were.
void TfrmCst_CardExchange::lookup()
{
    TdmDatabase& dm = *dmDatabase;
    // The column name is pasted into the SQL text, so callers must pass a fixed name from the
    // code; the typed text travels as a bound value. The match is exact, and sorting by card
    // number gives the combo box its order.
    auto search = [&](const QString& column, const QString& text) {
        cards_->LoadRecords(db::Where(QStringLiteral(" where %1=:v order by sCardNo").arg(column), {{"v", text}}));
        return cards_->Count() > 0;
    };
    std::vector<TtCst_CardRec> found;
    // Copies the hits out of cards_, because the next search loads that object again.
    auto take = [&] {
        found.clear();
        for (int i = 0; i < cards_->Count(); ++i)
            found.push_back(cards_->Record(i));
    };
    if (!edtCardNo->text().isEmpty()) {
        if (!search(QStringLiteral("sCardNo"), edtCardNo->text())) {
            // A returned card has no card row any more; its journal stays.
            if (TtCst_CardHanged(dm.adoCnn).GetHangType(edtCardNo->text()) != 1) {
                ui::showMessage(QStringLiteral("该卡号不存在"), this);
                return;
            }
            // A record holding just the number is enough to go on, since LoadCardStatement selects
            // by sCardNo alone. The other fields keep their defaults, so name and balance do not
            // come from the database here.
            TtCst_CardRec returned;
            returned.sCardNo = edtCardNo->text();
            found = {returned};
        } else {
            take();
        }
    }
    if (!edtName->text().isEmpty()) {
        if (!search(QStringLiteral("sCstName"), edtName->text()))
            return;
        take();
    }
    if (!edtIDCard->text().isEmpty()) {
        if (!search(QStringLiteral("sIDCard"), edtIDCard->text()))
            return;
        take();
    }
    if (!edtTel->text().isEmpty()) {
        // The phone is matched against both number columns of the customer, and the cards are then
        // searched by customer number. If customers share a phone, the one with the lowest sNo is
        // taken. Without a matching customer the result of the earlier boxes stands.
        const QVariant customer =
            dm.adoCnn.scalar(QStringLiteral("select sNo from tCst_Customer where sTel1=:t or sMobile=:t order by sNo") +
                                 dm.adoCnn.dialect().limit(1),
                             {{"t", edtTel->text()}});
        if (customer.isValid()) {
            if (!search(QStringLiteral("sCstNo"), db::Connection::readText(customer)))
                return;
            take();
        }
    }
    // Reached with nothing found when the phone was the sole box filled and no customer has it;
    // the previous statement stays on screen.
    if (found.empty())
        return;
    found_ = found;
    // Clearing the combo box and adding its first item both raise currentIndexChanged. While
    // choosing_ is set cbCardChange ignores them, so filling the list does not load a statement.
    // It must be reset on both ways out, or later picks would be ignored too.
    choosing_ = true;
    cbCard->clear();
    if (found_.size() > 1) {
        for (const TtCst_CardRec& r : found_)
            cbCard->addItem(r.sCardNo);
        cbCard->setCurrentIndex(0);
        choosing_ = false;
        return;
    }
    choosing_ = false;
    // A single hit needs no choice: the combo box stays empty and the statement is shown at once,
    // limited by the ticked dates.
    card_ = found_.front();
    showStatement(true);
}

void TfrmCst_CardExchange::cbCardChange(int index)
{
    // An emptied combo box reports index -1. The range test keeps the index inside found_, whose
    // order is the order of the items.
    if (choosing_ || index < 0 || index >= int(found_.size()) || found_.size() < 2)
        return;
    card_ = found_[size_t(index)];
    // With false both limits stay invalid, so a card picked from the list shows its whole journal
    // whatever the date boxes hold.
    RunShowingDbError([&] { showStatement(false); });
}

// Loads the statement of card_ and refreshes the screen from it. card_ must be set first.
// statement_ and the label texts remain afterwards as the source for both printouts.
void TfrmCst_CardExchange::showStatement(bool withDates)
{
    TdmDatabase& dm = *dmDatabase;
    QDateTime from, before;
    if (withDates && chkStart->isChecked())
        from = dtpStart->date().startOfDay();
    // The limit is the start of the day after the end date, and the query compares with less than.
    // An end date of 10 May gives 11 May 00:00, so a sale at 23:59 on the 10th still counts.
    if (withDates && chkEnd->isChecked())
        before = dtpEnd->date().addDays(1).startOfDay();
    statement_ = LoadCardStatement(dm.adoCnn, card_.sCardNo, from, before);
    fillGrids();
    const QString typeName = TtCst_CardType(dm.adoCnn).GetTypeName(card_.nCardType);
    lbName->setText(QStringLiteral("姓名：") + card_.sCstName + QStringLiteral("  卡类型：") + typeName +
                    QStringLiteral("  注册日期：") + minutes(card_.dtRegDate));
    // The balance is topped-up money plus bonus money: 80.00 and 20.00 show as 100.00. It comes
    // from the card record, while the two lines below total the journal rows loaded, so a shorter
    // period changes them and not the balance.
    lbRest->setText(QStringLiteral("卡余额：") + money(card_.cInputCash + card_.cFreeCost) +
                    QStringLiteral("  其中充值金额：") + money(card_.cInputCash) + QStringLiteral(" 赠送金额：") +
                    money(card_.cFreeCost));
    lbInput->setText(QStringLiteral("充值金额：") + money(statement_.inCash) + QStringLiteral(" 赠送金额：") +
                     money(statement_.inFree) + QStringLiteral(" 总计：") +
                     money(statement_.inCash + statement_.inFree));
    // The number of purchases is the number of rows in the spending list, so a flag 8 row counts
    // as one as well.
    lbCost->setText(QStringLiteral("消费总额：") + money(statement_.outTotal) + QStringLiteral(" 消费次数：") +
                    QString::number(statement_.out.size()) + QStringLiteral(" 积分：") +
                    money(StatementPoints(card_, dm.cCostValue, dm.cInputValue)) + QStringLiteral(" 最后消费时间：") +
                    (statement_.lastOut.isValid() ? minutes(statement_.lastOut) : QStringLiteral("0000-00-00")));
    const int hang = TtCst_CardHanged(dm.adoCnn).GetHangType(card_.sCardNo);
    // Hang type 0 shows as lost and 1 as returned; other values show as normal. Type 1 is also
    // what lets lookup accept a number without a card row.
    lbSts->setText(hang == 0 ? QStringLiteral("挂失") : hang == 1 ? QStringLiteral("退卡") : QStringLiteral("正常"));
}

// Writes statement_ into the two grids, one row per entry and a total row below. setItem hands the
// new item to the table, which deletes the one it replaces.
void TfrmCst_CardExchange::fillGrids()
{
    auto put = [](QTableWidget* g, int row, const QStringList& cells) {
        for (int c = 0; c < cells.size(); ++c)
            g->setItem(row, c, new QTableWidgetItem(cells[c]));
    };
    // Repainting is held back while the cells are filled and must be switched on again at the end,
    // or the grid would stay frozen.
    grdInput->setUpdatesEnabled(false);
    // One row more than the entries, for the totals; after the loop row points at it. Three
    // entries give four rows, with the totals in row 3.
    grdInput->setRowCount(int(statement_.in.size()) + 1);
    int row = 0;
    for (const TStatementRow& r : statement_.in)
        put(grdInput, row++,
            {minutes(r.dtYmd), QString(), money(r.cCashPay), money(r.cFreeCost), r.sEmployeeName,
             QString::number(r.nPos), r.GridKind(), r.sRemarks});
    put(grdInput, row, {QStringLiteral("总计："), QString(), money(statement_.inCash), money(statement_.inFree)});
    grdInput->setUpdatesEnabled(true);
    grdCost->setUpdatesEnabled(false);
    grdCost->setRowCount(int(statement_.out.size()) + 1);
    row = 0;
    for (const TStatementRow& r : statement_.out)
        put(grdCost, row++,
            {minutes(r.dtYmd), r.sDocNo, money(r.Amount()), money(r.cLeftAmt), r.sEmployeeName, QString::number(r.nPos),
             r.GridKind(), r.sRemarks});
    put(grdCost, row, {QStringLiteral("总计："), QString(), money(statement_.outTotal)});
    grdCost->setUpdatesEnabled(true);
}

void TfrmCst_CardExchange::btnReadClick()
{
    // The card as every card form reads it: the contact reader, the Mifare
    // reader, else the number typed in the card number dialog.
    TtCst_CardRec r;
    // found is kept apart from the result of RunShowingDbError: the first tells whether a card was
    // read, the second whether the database call went through. Either one failing ends the action
    // with the boxes unchanged.
    bool found = false;
    if (!RunShowingDbError([&] { found = cardforms::ReadMemberCard(*dmDatabase, *cards_, this, {}, r).found; }) ||
        !found)
        return;
    // The number read is put into the box and queried as if typed, so the date limits and the
    // handling of returned cards apply to it too.
    edtCardNo->setText(r.sCardNo);
    btnQueryClick();
}

// Builds the ticket as plain text lines for one of two paper widths, 33 or 42 columns. Money put
// on comes first and money spent second, so the lines do not run by date across the two groups.
QStringList TfrmCst_CardExchange::TicketLines() const
{
    TdmDatabase& dm = *dmDatabase;
    const bool narrow = dm.nPrintor == 0;
    const QString dash(narrow ? 33 : 42, u'-');
    // The widths add up to the length of the dashed line: 7+7+7+6+6 is 33 and 8+8+8+10+8 is 42.
    // The last column is exactly as wide as its date, six digits or eight. fit uses the cell's
    // position as index, so a line may hold at most five cells.
    const std::vector<int> widths = narrow ? std::vector<int>{7, 7, 7, 6, 6} : std::vector<int>{8, 8, 8, 10, 8};
    const QString dateFormat = narrow ? QStringLiteral("yyMMdd") : QStringLiteral("yyyyMMdd");
    auto fit = [&](const QStringList& cells) {
        QString line;
        for (int i = 0; i < cells.size(); ++i)
            line += FitText(cells[i], widths[size_t(i)]);
        return line;
    };
    const int titleIndent = std::max(0, int(22 - gbk::byteLength(dm.sTitle) / 2));
    const QString heading = QStringLiteral("会员卡对帐单");
    const int pageBytes = narrow ? 33 : 42;
    QStringList lines;
    lines << QString(titleIndent, u' ') + dm.sTitle;
    // Centring counts GBK bytes, as a Chinese character takes two columns. The six characters of
    // the heading are 12 bytes, which gives an indent of 10 on 33 columns and 15 on 42. The lower
    // bound of 0 keeps a long text from asking for a negative number of blanks.
    lines << QString(std::max(0, int((pageBytes - gbk::byteLength(heading)) / 2)), u' ') + heading;
    lines << QStringLiteral("  ");
    lines << QStringLiteral("姓名：") + card_.sCstName << QStringLiteral("卡号：") + card_.sCardNo
          << QStringLiteral("余额：") + money(card_.cInputCash + card_.cFreeCost);
    lines << dash;
    lines << (narrow ? QStringLiteral("单号    消费   充值   操作  日期")
                     : QStringLiteral("交易单号   消费   充值   操作内容  日期"));
    lines << dash;
    // The second column is spending and the third is money put on, so these rows carry a fixed
    // 0.00 in the second and the rows of the next loop carry it in the third.
    for (const TStatementRow& r : statement_.in)
        lines << fit(
            {r.sDocNo, QStringLiteral("0.00"), money(r.Amount()), r.PrintKind(), r.dtYmd.toString(dateFormat)});
    for (const TStatementRow& r : statement_.out)
        lines << fit(
            {r.sDocNo, money(r.Amount()), QStringLiteral("0.00"), r.PrintKind(), r.dtYmd.toString(dateFormat)});
    lines << QString() << dash << QStringLiteral("店号:") + dm.ShopNo
          << QStringLiteral("打印日期") + Clock::now().toString(QStringLiteral(":yyyy-MM-dd hh:mm"));
    return lines;
}

void TfrmCst_CardExchange::btnTicketClick()
{
    TdmDatabase& dm = *dmDatabase;
    const QString error = PrintCardVoucher(dm, QStringLiteral("会员卡对帐单"), TicketLines(), 1);
    if (!error.isEmpty())
        ui::showMessage(QStringLiteral("打印失败：") + error, this);
}

// Prints the statement as a full-page report. It first describes the layout as bands of elements,
// then fills one pipeline per list, and hands both to reports::Print. The fields find their data
// by pipeline and field name, so the names in the layout and in the appended rows must agree.
void TfrmCst_CardExchange::btnPrintClick()
{
    using reports::Band;
    using reports::Element;
    auto label = [](double x, double y, double w, const QString& text, double size = 9) {
        Element e;
        e.x = x;
        e.y = y;
        e.w = w;
        e.h = 5;
        e.text = text;
        e.size = size;
        return e;
    };
    auto field = [](double x, double w, const QString& pipeline, const QString& name, const QString& format = {}) {
        Element e;
        e.type = QStringLiteral("field");
        e.x = x;
        e.w = w;
        e.pipeline = pipeline;
        e.field = name;
        e.format = format;
        return e;
    };
    auto rule = [](double y) {
        Element e;
        e.type = QStringLiteral("line");
        e.y = y;
        e.w = 200;
        e.h = 0;
        return e;
    };
    // Left edges of the seven columns. Headings, fields and sums all take their position from
    // here, which keeps them aligned; heads indexes it by position, so it can take no more than
    // seven texts.
    const std::vector<double> xs = {0, 38, 70, 98, 126, 152, 170};
    // Puts a line of headings between two rules, one 0.5 above and one 0.5 below the labels, which
    // are 5 high. At y 42 the rules lie at 41.5 and 47.5, within the title band's height of 50.
    auto heads = [&](double y, const QStringList& texts) {
        std::vector<Element> out;
        for (int i = 0; i < texts.size(); ++i)
            out.push_back(label(xs[size_t(i)], y, 30, texts[i]));
        out.push_back(rule(y - 0.5));
        out.push_back(rule(y + 5.5));
        return out;
    };
    reports::Template t;
    Band title;
    title.kind = QStringLiteral("title");
    title.height = 50;
    // The figures are taken from the screen labels, so the heading of the report matches what the
    // user sees.
    title.elements = {label(0, 0, 200, QStringLiteral("会员卡对账单"), 14),
                      label(0, 9, 200, lbName->text()),
                      label(0, 15, 200, lbRest->text()),
                      label(0, 21, 200, lbInput->text()),
                      label(0, 27, 200, lbCost->text()),
                      label(0, 33, 200, QStringLiteral("打印日期：") + Clock::now().toString("yyyy-MM-dd"))};
    for (Element& e : heads(42, {QStringLiteral("充值时间"), QStringLiteral("充值类型"), QStringLiteral("充值现金"),
                                 QStringLiteral("赠送金额"), QStringLiteral("收银员"), QStringLiteral("收银点"),
                                 QStringLiteral("类型")}))
        title.elements.push_back(e);
    Band in;
    in.pipeline = QStringLiteral("In");
    const QString I = in.pipeline;
    in.elements = {field(xs[0], 36, I, "dtYmd", "yyyy-MM-dd hh:mm"),
                   field(xs[1], 30, I, "sInpupTypeName"),
                   field(xs[2], 26, I, "cCashPay", "0.00"),
                   field(xs[3], 26, I, "cFreeCost", "0.00"),
                   field(xs[4], 24, I, "sEmployeeName"),
                   field(xs[5], 16, I, "nPos"),
                   field(xs[6], 30, I, "sFlag")};
    // This band closes the first list and opens the second: the sums stand at the top, the
    // headings of the spending list at 14, with their lower rule at 19.5 inside the height of 22.
    Band middle;
    middle.kind = QStringLiteral("summary");
    middle.height = 22;
    // Made as an ordinary field and then switched to a sum, so it has the column position and
    // number format of the figures it totals.
    Element sumCash = field(xs[2], 26, I, "cCashPay", "0.00");
    sumCash.type = QStringLiteral("sum");
    Element sumFree = field(xs[3], 26, I, "cFreeCost", "0.00");
    sumFree.type = QStringLiteral("sum");
    middle.elements = {label(0, 0, 36, QStringLiteral("充值总计：")), sumCash, sumFree};
    for (Element& e : heads(14, {QStringLiteral("交易时间"), QStringLiteral("单号"), QStringLiteral("交易金额"),
                                 QStringLiteral("余额"), QStringLiteral("收银员"), QStringLiteral("收银点"),
                                 QStringLiteral("类型")}))
        middle.elements.push_back(e);
    Band out;
    out.pipeline = QStringLiteral("Out");
    const QString O = out.pipeline;
    out.elements = {field(xs[0], 36, O, "dtYmd", "yyyy-MM-dd hh:mm"),
                    field(xs[1], 30, O, "sDocNo"),
                    field(xs[2], 26, O, "CostAmt", "0.00"),
                    field(xs[3], 26, O, "cLeftAmt", "0.00"),
                    field(xs[4], 24, O, "sEmployeeName"),
                    field(xs[5], 16, O, "nPos"),
                    field(xs[6], 30, O, "sFlag")};
    for (Element& e : in.elements)
        e.y = 0;
    Band end;
    end.kind = QStringLiteral("summary");
    Element sumCost = field(xs[2], 26, O, "CostAmt", "0.00");
    sumCost.type = QStringLiteral("sum");
    end.elements = {label(0, 0, 36, QStringLiteral("消费总计：")), sumCost};
    // The bands are copied in here in printing order, so a change to one of them has to come
    // before this line.
    t.bands = {title, in, middle, out, end};

    reports::DataSet data;
    // The keys are the same strings the bands carry as their pipeline. pin is finished with before
    // data[O] is requested, so nothing depends on the reference outliving that insertion.
    reports::Pipeline& pin = data[I];
    pin.fields = {"dtYmd", "sInpupTypeName", "cCashPay", "cFreeCost", "sEmployeeName", "nPos", "sFlag"};
    for (const TStatementRow& r : statement_.in)
        pin.Append({{"dtYmd", r.dtYmd},
                    {"sInpupTypeName", QString()},
                    {"cCashPay", r.cCashPay.toDouble()},
                    {"cFreeCost", r.cFreeCost.toDouble()},
                    {"sEmployeeName", r.sEmployeeName},
                    {"nPos", r.nPos},
                    {"sFlag", r.PrintKind()}});
    reports::Pipeline& pout = data[O];
    pout.fields = {"dtYmd", "sDocNo", "CostAmt", "cLeftAmt", "sEmployeeName", "nPos", "sFlag"};
    // CostAmt is not a journal column but the result of Amount(), the same figure that the grid
    // shows and outTotal adds up.
    for (const TStatementRow& r : statement_.out)
        pout.Append({{"dtYmd", r.dtYmd},
                     {"sDocNo", r.sDocNo},
                     {"CostAmt", r.Amount().toDouble()},
                     {"cLeftAmt", r.cLeftAmt.toDouble()},
                     {"sEmployeeName", r.sEmployeeName},
                     {"nPos", r.nPos},
                     {"sFlag", r.PrintKind()}});
    // The report printer as configured: an installed queue or a PDF folder
    // (relative to the program folder), else the default printer.
    const QString queue =
        printers::queueOf(printers::anchorPdfQueue(ReportPrinterName, dmDatabase->ProgramFolder()), ReportPrinterIndex);
    // Print reports failure through its text; an empty string means there is nothing to tell the
    // user.
    const QString error = reports::Print(t, data, queue, QStringLiteral("会员卡对账单"));
    if (!error.isEmpty())
        ui::showMessage(QStringLiteral("打印失败：") + error, this);
}

} // namespace counter
