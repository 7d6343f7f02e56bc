/*
 * Lists members with their cards, finds them by a condition and leads from the current row to
 * editing, blocking, unblocking, re-issue, deletion, bills and bulk messages. requery reads the
 * list with filter_ into rows_ and fills the grid in the same order, so a grid row is an index
 * into rows_; the totals row after it has no entry there. Each change of the current row sets the
 * buttons and loads that card's history below. Actions that change data end in requery, which
 * replaces rows_ and with it any pointer from current().
 */
#include "counter/members/uCst_Customer.h"

#include "counter/sms/uSmsSend.h"

#include "counter/core/uDatabase.h"
#include "counter/core/uRights.h"
#include "counter/core/uSysConfig.h"
#include "counter/members/uCardFormKit.h"
#include "counter/members/uCardForms.h"
#include "counter/members/uCardHang.h"
#include "counter/members/uCst_CardExchange.h"
#include "counter/members/uCst_CustomerEdit.h"
#include "counter/members/uCst_ReNewCard.h"
#include "counter/members/uCustomerBill.h"
#include "counter/tables/uSystCst_Card.h"
#include "counter/tables/uSystCst_CardHanged.h"
#include "counter/tables/uSystCst_CardType.h"
#include "counter/tables/uSystCst_Customer.h"
#include "counter/tables/uSystCst_IssueCard.h"
#include "counter/tables/uSystSal_Clothes.h"
#include "platform/db/Failure.h"
#include "platform/types/Clock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Keys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace counter {

namespace {

// The current row stands out in aqua across the whole list; only the cell
// that has the keyboard focus keeps the normal selection colour. A card that
// is not in order keeps its red row unless it is the current one.
class TCurrentRowDelegate : public QStyledItemDelegate {
public:
    explicit TCurrentRowDelegate(QTableView* view) : QStyledItemDelegate(view), view_(view) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base class fills in the item's own colours first, including the red of a card not in
        // order; what follows overrides them for the current row only.
        QStyledItemDelegate::initStyleOption(option, index);
        const QModelIndex current = view_->currentIndex();
        if (!current.isValid() || index.row() != current.row())
            return;
        if (view_->hasFocus() && index == current)
            return;
        // A selected cell is painted in the selection colour over its background, so the selected
        // state has to go for the aqua to show.
        option->state &= ~QStyle::State_Selected;
        option->backgroundBrush = QColor(Qt::cyan);
    }

private:
    // The view is the delegate's parent as well and deletes it, so the pointer stays good for as
    // long as the delegate paints.
    QTableView* view_;
};

QString money(Currency v) { return QString::number(v.toDouble(), 'f', 2); }
using C = db::Connection;

} // namespace

// Expiry is tested first, so a lost or returned card past its validity shows as expired. The last
// day still counts: a card valid until today is in order today and expired tomorrow. Without a
// validity date only nValid decides. requery paints every row red whose text is not "正常", so that
// word must stay the same in both places.
QString MemberStatus(int nValid, const QDateTime& validity, const QDate& today)
{
    if (validity.isValid() && validity.date() < today)
        return QStringLiteral("过期");
    if (nValid == 0)
        return QStringLiteral("挂失");
    if (nValid == -1)
        return QStringLiteral("退卡");
    return QStringLiteral("正常");
}

// Turns the card's journal into statement lines. The flag of an entry decides its name and whether
// the amount goes into the incoming or the outgoing column; the other column stays zero, which
// lets showCurrentCard add up both without looking at the flag. Entries before regDate are left
// out.
std::vector<TCardHistoryRow> LoadCardHistory(db::Connection& c, const QString& cardNo, const QDateTime& regDate)
{
    std::vector<TCardHistoryRow> out;
    // The join reaches the re-issue row only for flag 8, where it supplies the new card's number.
    // As a left join it keeps all other entries, with that column null.
    c.select(QStringLiteral("select x.dtYmd,x.sDocNo,x.cFreeCost,x.cCashPay,x.cCardAmt,x.cLeftAmt,x.nPos,"
                            "x.sEmployee,x.nFlag,i.sCardNo2 from tCst_CardExchange x "
                            "left join tCst_IssueCard i on x.nFlag=8 and i.sCardNo1=x.sCardNo "
                            "where x.sCardNo=:sCardNo and x.dtYmd>=:dtRegDate"),
             {{"sCardNo", cardNo}, {"dtRegDate", regDate.isValid() ? QVariant(regDate) : QVariant(QDateTime())}},
             [&](const QSqlQuery& q) {
                 TCardHistoryRow r;
                 r.dtDate = C::readDateTime(q.value(0));
                 r.sDocNo = C::readText(q.value(1));
                 const Currency free = C::readCurrency(q.value(2));
                 const Currency cash = C::readCurrency(q.value(3));
                 const Currency fee = C::readCurrency(q.value(4));
                 r.cRest = C::readCurrency(q.value(5));
                 r.nPos = C::readInt(q.value(6));
                 r.sEmployee = C::readText(q.value(7));
                 const int flag = C::readInt(q.value(8));
                 const Currency amount = StatementAmount(flag, cash, free);
                 // Lists the parts that make up the amount and drops those not above zero: 100
                 // cash and 20 free give " 底金100.00 赠送20.00". For an issue with a fee of 5 the
                 // line begins with "工本费5.00".
                 auto parts = [&] {
                     QString s;
                     if (cash > 0)
                         s += QStringLiteral(" 底金") + money(cash);
                     if (free > 0)
                         s += QStringLiteral(" 赠送") + money(free);
                     return s;
                 };
                 switch (flag) {
                 case 0:
                     r.sType = QStringLiteral("发卡");
                     r.cIn = amount;
                     r.sRemarks = (fee > 0 ? QStringLiteral("工本费") + money(fee) : QString()) + parts();
                     break;
                 case 1:
                     r.sType = QStringLiteral("充值");
                     r.cIn = amount;
                     r.sRemarks = parts();
                     break;
                 case 2: r.sType = QStringLiteral("消费"), r.cOut = amount; break;
                 case 3: r.sType = QStringLiteral("手持机充值"), r.cIn = amount; break;
                 case 4: r.sType = QStringLiteral("手持机交易"), r.cOut = amount; break;
                 case 5: r.sType = QStringLiteral("手持机现金"); break; // cash, not card money
                 case 7: r.sType = QStringLiteral("补卡"), r.cIn = amount; break;
                 case 8: {
                     r.sType = QStringLiteral("补卡退卡");
                     r.cOut = amount;
                     const QString newNo = C::readText(q.value(9));
                     if (!newNo.isEmpty())
                         r.sRemarks = QStringLiteral("新卡号") + newNo;
                     break;
                 }
                 case 9: r.sType = QStringLiteral("退卡"), r.cIn = amount; break;
                 case 99: r.sType = QStringLiteral("导入"), r.cIn = amount; break;
                 // An entry with any other flag is still listed, with its date, number and balance
                 // but without a type name or an amount.
                 default: break;
                 }
                 out.push_back(std::move(r));
             });
    return out;
}

// Reads the garments taken in on this card since regDate, one line for each garment, for the lower
// pane and for the bill window. The order by time, document and sequence number keeps the garments
// of one document together.
std::vector<TGarmentHistoryRow> LoadGarmentHistory(db::Connection& c, const QString& cardNo, const QDateTime& regDate)
{
    std::vector<TGarmentHistoryRow> out;
    // The storage place is a left join, so a garment without one is still listed. Its detail line,
    // service and document head are inner joins: a garment lacking any of them does not appear.
    c.select(QStringLiteral("select m.sDocNo,m.dtYmd,d.sSeqNo,c.sClothesName,c.sColorName,c.sFlawName,"
                            "s2.sServiceName,d.nClothesQty,d.cTruePrice,d.cValuePrice,s.sStkName,c.nHookNo,"
                            "c.dtTakeDate from tSal_Clothes c left join tBas_Store s on c.sStkNo=s.sStkNo "
                            "inner join tSal_RecDetl d on c.sDocNo=d.sDocNo and c.sSeqNo=d.sSeqNo "
                            "inner join tBas_Service s2 on d.sServiceNo=s2.sServiceNo "
                            "inner join tSal_RecMast m on m.sDocNo=d.sDocNo "
                            "where m.dtYmd>=:dtRegDate and m.sCardNo=:sCardNo order by m.dtYmd,m.sDocNo,d.sSeqNo"),
             {{"dtRegDate", regDate}, {"sCardNo", cardNo}}, [&](const QSqlQuery& q) {
                 TGarmentHistoryRow r;
                 r.sDocNo = C::readText(q.value(0));
                 r.dtYmd = C::readDateTime(q.value(1));
                 r.sSeqNo = C::readText(q.value(2));
                 r.sClothesName = C::readText(q.value(3));
                 r.sColorName = C::readText(q.value(4));
                 r.sFlawName = C::readText(q.value(5));
                 r.sServiceName = C::readText(q.value(6));
                 r.nClothesQty = C::readInt(q.value(7));
                 r.cTruePrice = C::readCurrency(q.value(8));
                 r.cValuePrice = C::readCurrency(q.value(9));
                 r.sStkName = C::readText(q.value(10));
                 r.nHookNo = C::readInt(q.value(11));
                 const QDateTime taken = C::readDateTime(q.value(12));
                 // A garment without a collection time gets a row of zeros instead of an empty
                 // cell, so the column tells that it was not taken yet.
                 r.sTakeDate = taken.isValid() ? taken.toString(QStringLiteral("yyyy-MM-dd hh:mm"))
                                               : QStringLiteral("0000-00-00");
                 out.push_back(std::move(r));
             });
    return out;
}

// Builds the where clause for the member list. It uses the aliases c1 for the customer and c2 for
// the card, which the select in requery must keep. Starting from "1=1" lets every part simply
// begin with "and". Nothing is returned when a birthday is not a real day; an empty filter returns
// a clause that lets all rows through.
std::optional<db::Where> BuildMemberCondition(const TMemberFilter& f, const db::Dialect& d, const QDate& today)
{
    db::Where w(QStringLiteral(" where 1=1"));
    // Adds the text and its parameter together, so the two cannot drift apart. What the clerk
    // typed goes in as a bound value, not as part of the statement. Each name may occur once in a
    // clause, hence a separate one for every field.
    auto contains = [&](const QString& column, const QString& name, const QString& text) {
        w.text += QStringLiteral(" and ") + d.containsText(column, name);
        w.params.push_back({name, db::Dialect::containsPattern(text)});
    };
    auto bind = [&](const QString& text, const QString& name, const QVariant& v) {
        w.text += text;
        w.params.push_back({name, v});
    };
    // A card number stands alone: the status, the dates and all other fields are ignored, so a
    // card is found whatever else is still filled in.
    if (!f.cardNo.isEmpty()) {
        contains(QStringLiteral("c2.sCardNo"), QStringLiteral("fCardNo"), f.cardNo);
        return w;
    }
    const QDateTime todayStart = today.startOfDay();
    // Matches what MemberStatus calls in order: valid, and either without an end date or not past
    // it. Comparing with the start of today keeps a card that ends today. The text for all cards,
    // or no choice at all, matches no branch and adds no condition.
    if (f.status == QStringLiteral("正常"))
        bind(QStringLiteral(" and c2.nValid=1 and (c2.dtValidity is null or c2.dtValidity>=:fToday)"),
             QStringLiteral("fToday"), todayStart);
    else if (f.status == QStringLiteral("挂失"))
        w.text += QStringLiteral(" and c2.nValid=0");
    else if (f.status == QStringLiteral("退卡"))
        w.text += QStringLiteral(" and c2.nValid=-1");
    else if (f.status == QStringLiteral("过期"))
        bind(QStringLiteral(" and c2.dtValidity is not null and c2.dtValidity<:fToday"), QStringLiteral("fToday"),
             todayStart);
    if (!f.name.isEmpty())
        contains(QStringLiteral("c1.sName"), QStringLiteral("fName"), f.name);
    if (!f.plate.isEmpty())
        contains(QStringLiteral("c1.sIDCard"), QStringLiteral("fPlate"), f.plate);
    if (f.regFrom.isValid())
        bind(QStringLiteral(" and c2.dtRegDate>=:fRegFrom"), QStringLiteral("fRegFrom"), f.regFrom.startOfDay());
    // An upper day is included whole: up to the 15th becomes earlier than the 16th at midnight, so
    // a card registered on the 15th at 18:00 is found. A plain comparison with the 15th would lose
    // everything after midnight of that day. The last-use and birthday ranges are closed in the
    // same way.
    if (f.regTo.isValid())
        bind(QStringLiteral(" and c2.dtRegDate<:fRegTo"), QStringLiteral("fRegTo"), f.regTo.addDays(1).startOfDay());
    if (f.lastFrom.isValid())
        bind(QStringLiteral(" and c1.dtLastTime>=:fLastFrom"), QStringLiteral("fLastFrom"), f.lastFrom.startOfDay());
    if (f.lastTo.isValid())
        bind(QStringLiteral(" and c1.dtLastTime<:fLastTo"), QStringLiteral("fLastTo"),
             f.lastTo.addDays(1).startOfDay());
    if (!f.tel.isEmpty())
        contains(QStringLiteral("c1.sTel1"), QStringLiteral("fTel"), f.tel);
    // Puts the typed month and day into the year 2000, so the range fits birthdays stored in that
    // year. It is a leap year, so 02-29 is accepted, while 02-30 gives an invalid date.
    auto birthday = [](const QString& text) {
        return QDate::fromString(QStringLiteral("2000-") + text, QStringLiteral("yyyy-MM-dd"));
    };
    // An untouched box is not empty: its input mask leaves the dash in the text. A lone dash
    // therefore means no limit, not a wrong birthday.
    const bool fromSet = !f.birthFrom.trimmed().isEmpty() && f.birthFrom.trimmed() != QStringLiteral("-");
    const bool toSet = !f.birthTo.trimmed().isEmpty() && f.birthTo.trimmed() != QStringLiteral("-");
    if (fromSet) {
        const QDate b = birthday(f.birthFrom.trimmed());
        // A half-typed or impossible birthday rejects the whole condition. Dropping only this part
        // would list more members than the clerk asked for.
        if (!b.isValid())
            return std::nullopt;
        bind(QStringLiteral(" and c1.dtBirthDay>=:fBirthFrom"), QStringLiteral("fBirthFrom"), b.startOfDay());
    }
    if (toSet) {
        const QDate b = birthday(f.birthTo.trimmed());
        if (!b.isValid())
            return std::nullopt;
        bind(QStringLiteral(" and c1.dtBirthDay<:fBirthTo"), QStringLiteral("fBirthTo"), b.addDays(1).startOfDay());
    }
    if (!f.address.isEmpty())
        contains(QStringLiteral("c1.sAddress"), QStringLiteral("fAddress"), f.address);
    return w;
}

TfrmCst_CustomerCondition::TfrmCst_CustomerCondition(QWidget* owner) : TfrmBase(owner, 0, QString())
{
    FiltersOnly = true;
    setObjectName(QStringLiteral("frmCst_CustomerCondition"));
    setWindowTitle(QStringLiteral("查询"));
    auto* grid = new QGridLayout;
    edtCardNo = AddBox(grid, 0, 0, QStringLiteral("卡号"), QStringLiteral("edtCardNo"));
    edtName = AddBox(grid, 1, 0, QStringLiteral("姓名"), QStringLiteral("edtName"));
    edtIDCard = AddBox(grid, 1, 1, QStringLiteral("车 牌 号"), QStringLiteral("edtIDCard"));
    edtTel = AddBox(grid, 2, 0, QStringLiteral("联系电话"), QStringLiteral("edtTel"));
    edtAddress = AddBox(grid, 2, 1, QStringLiteral("地址"), QStringLiteral("edtAddress"));
    edtBirthFrom = AddBox(grid, 3, 0, QStringLiteral("生日"), QStringLiteral("edtBirthFrom"));
    edtBirthTo = AddBox(grid, 3, 1, QStringLiteral("至"), QStringLiteral("edtBirthTo"));
    for (QLineEdit* b : {edtBirthFrom, edtBirthTo}) {
        // In this mask the digits may stay blank, so a limit can be left out; whether they form a
        // real day is checked when the condition is built.
        b->setInputMask(QStringLiteral("##-##"));
        b->setToolTip(QStringLiteral("如1月1号输入01-01"));
    }
    cbSts = new QComboBox;
    cbSts->addItems({QStringLiteral("[全部]"), QStringLiteral("正常"), QStringLiteral("挂失"), QStringLiteral("退卡"),
                     QStringLiteral("过期")});
    // With no choice the text is empty, which BuildMemberCondition treats like the entry for all
    // cards.
    cbSts->setCurrentIndex(-1);
    grid->addWidget(new QLabel(QStringLiteral("状态")), 0, 2);
    grid->addWidget(cbSts, 0, 3);
    // A date box always holds some date, so each one gets a tick box that says whether it counts.
    // Both start at today.
    auto datePair = [&](int row, const QString& caption, QCheckBox*& from, QDateEdit*& dFrom, QCheckBox*& to,
                        QDateEdit*& dTo) {
        from = new QCheckBox(caption);
        to = new QCheckBox(QStringLiteral("至"));
        dFrom = new QDateEdit(Clock::now().date());
        dTo = new QDateEdit(Clock::now().date());
        grid->addWidget(from, row, 0);
        grid->addWidget(dFrom, row, 1);
        grid->addWidget(to, row, 2);
        grid->addWidget(dTo, row, 3);
    };
    datePair(4, QStringLiteral("注册日期"), chkRegFrom, dtpRegFrom, chkRegTo, dtpRegTo);
    datePair(5, QStringLiteral("最后消费时间"), chkLastFrom, dtpLastFrom, chkLastTo, dtpLastTo);
    btnOk = NewButton(this, QStringLiteral("确定"), QStringLiteral("btnOk"));
    btnCancel = NewButton(this, QStringLiteral("取消"), QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* all = new QVBoxLayout(this);
    all->addLayout(grid);
    all->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &TfrmCst_CustomerCondition::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmCst_CustomerCondition::btnOkClick()
{
    TMemberFilter f;
    f.cardNo = edtCardNo->text();
    f.status = cbSts->currentText();
    f.name = edtName->text();
    f.plate = edtIDCard->text();
    f.tel = edtTel->text();
    f.birthFrom = edtBirthFrom->text();
    f.birthTo = edtBirthTo->text();
    f.address = edtAddress->text();
    // An unticked limit leaves its date invalid, and that is how BuildMemberCondition knows there
    // is no limit on that side.
    if (chkRegFrom->isChecked())
        f.regFrom = dtpRegFrom->date();
    if (chkRegTo->isChecked())
        f.regTo = dtpRegTo->date();
    if (chkLastFrom->isChecked())
        f.lastFrom = dtpLastFrom->date();
    if (chkLastTo->isChecked())
        f.lastTo = dtpLastTo->date();
    const std::optional<db::Where> w = BuildMemberCondition(f, dmDatabase->adoCnn.dialect(), Clock::now().date());
    if (!w) {
        // The window stays open with all its fields, so the clerk can correct the birthday;
        // Condition and Confirmed are still unchanged.
        ui::showMessage(QStringLiteral("生日输入错误"), this);
        return;
    }
    // The caller looks at Confirmed, not at the dialog's result, and takes Condition only when it
    // is set. Both are therefore filled before the window closes.
    Condition = *w;
    Confirmed = true;
    accept();
}

TfrmCst_Customer::TfrmCst_Customer(QWidget* owner, int functionId, const QString& titleText)
    : TfrmBase(owner, functionId, titleText)
{
    FiltersOnly = true;
    setObjectName(QStringLiteral("frmCst_Customer"));
    setWindowTitle(QStringLiteral("客户档案"));
    setWindowState(Qt::WindowMaximized);
    btnFind = NewButton(this, QStringLiteral("查找"), QStringLiteral("btnFind"));
    btnNew = NewButton(this, QStringLiteral("新增"), QStringLiteral("btnNew"));
    btnEdit = NewButton(this, QStringLiteral("修改"), QStringLiteral("btnEdit"));
    btnHang = NewButton(this, QStringLiteral("挂失"), QStringLiteral("btnHang"));
    btnUnhang = NewButton(this, QStringLiteral("解挂"), QStringLiteral("btnUnhang"));
    btnReNew = NewButton(this, QStringLiteral("补卡"), QStringLiteral("btnReNew"));
    btnDelete = NewButton(this, QStringLiteral("删除"), QStringLiteral("btnDelete"));
    btnExport = NewButton(this, QStringLiteral("导出"), QStringLiteral("btnExport"));
    btnSms = NewButton(this, QStringLiteral("短信群发"), QStringLiteral("btnSms"));
    btnBill = NewButton(this, QStringLiteral("消费单据"), QStringLiteral("btnBill"));
    btnClose = NewButton(this, QStringLiteral("退出"), QStringLiteral("btnClose"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b :
         {btnFind, btnNew, btnEdit, btnHang, btnUnhang, btnReNew, btnDelete, btnExport, btnSms, btnBill, btnClose})
        buttons->addWidget(b);
    buttons->addStretch();
    // The sixteen columns are addressed by position: the cells and the totals in requery follow
    // this order, with cash at 9, free money at 10 and points at 11. Moving a column means
    // changing both places.
    model = new QStandardItemModel(0, 16, this);
    model->setHorizontalHeaderLabels(
        {QStringLiteral("客户编号"), QStringLiteral("客户名称"), QStringLiteral("性别"), QStringLiteral("生日"),
         QStringLiteral("联系电话"), QStringLiteral("车牌号"), QStringLiteral("注册日期"), QStringLiteral("卡号"),
         QStringLiteral("卡类型"), QStringLiteral("剩余金额"), QStringLiteral("剩余赠送"), QStringLiteral("积分"),
         QStringLiteral("有效期"), QStringLiteral("状态"), QStringLiteral("地址"), QStringLiteral("最后消费时间")});
    grid = new QTableView;
    grid->setObjectName(QStringLiteral("grid"));
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->hide();
    grid->setItemDelegate(new TCurrentRowDelegate(grid));
    // The current member's card history shows below; Enter on the member
    // reads it again. Tab goes on to the history and the buttons, which act
    // on the current member.
    ui::ChooseByKeys(grid, [this](const QModelIndex& i) { SetCurrentRow(i.row()); });
    auto makeGrid = [](const QStringList& heads) {
        auto* g = new QTableWidget(0, int(heads.size()));
        g->setHorizontalHeaderLabels(heads);
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        g->verticalHeader()->hide();
        ui::ShowByKeys(g);
        return g;
    };
    grdHistory = makeGrid({QStringLiteral("时间"), QStringLiteral("单号"), QStringLiteral("充值"),
                           QStringLiteral("消费"), QStringLiteral("余额"), QStringLiteral("收银点"),
                           QStringLiteral("收银员"), QStringLiteral("类型"), QStringLiteral("备注")});
    grdGarments = makeGrid({QStringLiteral("单号"), QStringLiteral("时间"), QStringLiteral("衣物编号"),
                            QStringLiteral("衣物名称"), QStringLiteral("颜色"), QStringLiteral("瑕疵"),
                            QStringLiteral("服务"), QStringLiteral("衣物数量"), QStringLiteral("金额"),
                            QStringLiteral("存放处"), QStringLiteral("挂衣点"), QStringLiteral("取衣时间")});
    tabs = new QTabWidget;
    tabs->addTab(grdHistory, QStringLiteral("充值/扣款"));
    tabs->addTab(grdGarments, QStringLiteral("消费记录"));
    auto* all = new QVBoxLayout(this);
    all->addLayout(buttons);
    all->addWidget(grid, 3);
    all->addWidget(tabs, 2);
    connect(btnFind, &QPushButton::clicked, this, &TfrmCst_Customer::btnFindClick);
    connect(btnNew, &QPushButton::clicked, this, &TfrmCst_Customer::btnNewClick);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmCst_Customer::btnEditClick);
    connect(btnHang, &QPushButton::clicked, this, &TfrmCst_Customer::btnHangClick);
    connect(btnUnhang, &QPushButton::clicked, this, &TfrmCst_Customer::btnUnhangClick);
    connect(btnReNew, &QPushButton::clicked, this, &TfrmCst_Customer::btnReNewClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmCst_Customer::btnDeleteClick);
    connect(btnExport, &QPushButton::clicked, this, &TfrmCst_Customer::btnExportClick);
    connect(btnBill, &QPushButton::clicked, this, &TfrmCst_Customer::btnBillClick);
    connect(btnSms, &QPushButton::clicked, this, &TfrmCst_Customer::btnSmsClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Whatever makes a row current (a click, the arrows, a reload) sets the
    // buttons and shows that row's card below: the pane never shows another
    // member than the one the buttons act on.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        setButtons();
        showCurrentCard();
    });
    RunShowingDbError([&] { requery(); });
    // The window opens with the keyboard in the list: the first arrow key
    // chooses a member, not the button next to "查找".
    grid->setFocus();
}

TfrmCst_Customer::~TfrmCst_Customer() = default;

void TfrmCst_Customer::showEvent(QShowEvent* e)
{
    TfrmBase::showEvent(e);
    RunShowingDbError([&] {
        // The right is read at every showing, so a change of role takes effect the next time the
        // window opens. If the read fails, canDelete_ keeps its former value.
        canDelete_ =
            LoadFormRights(dmDatabase->adoCnn, dmDatabase->OperatorRoleID, FunctionNo::MemberArchive).canDelete;
    });
    btnDelete->setEnabled(canDelete_);
}

// Reads the list again with the current filter and rebuilds the grid. The rows are first read into
// a local vector: if the select throws, rows_ and the grid still show the former list and still
// fit together.
void TfrmCst_Customer::requery()
{
    TdmDatabase& dm = *dmDatabase;
    std::vector<TMemberRow> rows;
    // The inner joins make this a list of cards, not of persons: a member with two cards has two
    // rows, one without a card has none, and neither has a card whose type is unknown. The values
    // are read by position, so a column added in the middle shifts every index after it.
    dm.adoCnn.select(
        QStringLiteral("select c1.sNo,c1.sName,c1.nSex,c1.dtBirthDay,c1.sTel1,c1.sIDCard,c2.dtRegDate,c2.sCardNo,"
                       "t.sTypeName,c2.nCardType,c2.cInputCash,c2.cFreeCost,c2.dtValidity,c2.nValid,c1.sAddress,"
                       "c2.nValue,c1.dtLastTime from tCst_Customer c1 inner join tCst_Card c2 on c1.sNo=c2.sCstNo "
                       "inner join tCst_CardType t on c2.nCardType=t.nTypeNo") +
            filter_.text,
        filter_.params, [&](const QSqlQuery& q) {
            TMemberRow r;
            r.sNo = C::readText(q.value(0));
            r.sName = C::readText(q.value(1));
            r.nSex = C::readInt(q.value(2));
            r.dtBirthDay = C::readDateTime(q.value(3));
            r.sTel1 = C::readText(q.value(4));
            r.sIDCard = C::readText(q.value(5));
            r.dtRegDate = C::readDateTime(q.value(6));
            r.sCardNo = C::readText(q.value(7));
            r.sTypeName = C::readText(q.value(8));
            r.nCardType = C::readInt(q.value(9));
            r.cInputCash = C::readCurrency(q.value(10));
            r.cFreeCost = C::readCurrency(q.value(11));
            r.dtValidity = C::readDateTime(q.value(12));
            r.nValid = C::readInt(q.value(13));
            r.sAddress = C::readText(q.value(14));
            r.nValue = C::readInt(q.value(15));
            r.dtLastTime = C::readDateTime(q.value(16));
            rows.push_back(std::move(r));
        });
    // The list read, the row in hand is found again by its card number (the
    // row's key) in the new one; a card no longer listed leaves the first row.
    const TMemberRow* was = current();
    // The number is copied before rows_ is replaced, because was points into the old vector.
    const QString wasCardNo = was ? was->sCardNo : QString();
    // Clearing the current index empties the lower pane through the connection. Otherwise the view
    // would choose new current rows while the old ones are being removed, and each would be looked
    // up in the new rows_ by a position from the old grid.
    grid->selectionModel()->clearCurrentIndex();
    rows_ = std::move(rows);
    const QDate today = Clock::now().date();
    model->removeRows(0, model->rowCount());
    Currency cash, free;
    // The sum is 64 bits wide because the points of many cards together can pass the range of an
    // int.
    qint64 points = 0;
    for (const TMemberRow& r : rows_) {
        cash += r.cInputCash;
        free += r.cFreeCost;
        points += r.nValue;
        const QString sts = MemberStatus(r.nValid, r.dtValidity, today);
        QList<QStandardItem*> row;
        for (const QString& cell :
             {r.sNo, r.sName, r.nSex == 1 ? QStringLiteral("男") : QStringLiteral("女"),
              r.dtBirthDay.toString(QStringLiteral("MM-dd")), r.sTel1, r.sIDCard,
              r.dtRegDate.toString(QStringLiteral("yyyy-MM-dd")), r.sCardNo, r.sTypeName, money(r.cInputCash),
              money(r.cFreeCost), QString::number(r.nValue),
              r.dtValidity.isValid() ? r.dtValidity.toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("无限期"),
              sts, r.sAddress, r.dtLastTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))}) {
            auto* item = new QStandardItem(cell);
            // The colour is set on each cell, as the items carry it, not the row. The delegate
            // covers it with aqua while the row is current.
            if (sts != QStringLiteral("正常"))
                item->setBackground(Qt::red);
            row << item;
        }
        model->appendRow(row);
    }
    // The totals are an ordinary model row after the last card, so they take part in the export of
    // the grid too. current() gives null for that row, and the actions that need a member thus
    // find none.
    QList<QStandardItem*> footer;
    for (int c = 0; c < 16; ++c)
        footer << new QStandardItem(c == 0    ? QStringLiteral("合计：")
                                    : c == 9  ? money(cash)
                                    : c == 10 ? money(free)
                                    : c == 11 ? QString::number(points)
                                              : QString());
    model->appendRow(footer);
    grid->resizeColumnToContents(0); // member numbers are read whole
    if (rows_.empty())
        return;
    const auto kept = std::find_if(rows_.begin(), rows_.end(),
                                   [&](const TMemberRow& r) { return r.sCardNo == wasCardNo; });
    // This fires the row change that sets the buttons and loads the history. Nothing was current
    // before, so it fires even when the same card is chosen again. An empty list returns above and
    // leaves the pane cleared.
    grid->setCurrentIndex(model->index(kept == rows_.end() ? 0 : int(kept - rows_.begin()), 0));
}

// Null when nothing is current or the totals row is. The pointer goes into rows_ and is good only
// until the next requery; whoever needs a value later copies it first.
const TMemberRow* TfrmCst_Customer::current() const
{
    const int row = grid->currentIndex().row();
    return row >= 0 && row < int(rows_.size()) ? &rows_[size_t(row)] : nullptr;
}

// Only a card with nValid 1 can be blocked; unblocking is offered for anything else, a returned
// card or the totals row included. This is a first sorting by the list as last read, and the click
// methods check the state again with their own messages.
void TfrmCst_Customer::setButtons()
{
    const TMemberRow* r = current();
    const bool valid = r && r->nValid == 1;
    btnHang->setEnabled(valid);
    btnUnhang->setEnabled(!valid);
}

void TfrmCst_Customer::SetCurrentRow(int row)
{
    if (row < 0 || row >= int(rows_.size()))
        return;
    // Making the same row current again fires no signal, so for that case the history is read
    // directly. For another row the connection does it, and a call here as well would load
    // everything twice.
    if (grid->currentIndex().row() != row)
        grid->setCurrentIndex(model->index(row, 0)); // the pane follows
    else
        showCurrentCard(); // read again
}

void TfrmCst_Customer::showCurrentCard()
{
    const TMemberRow* current = this->current();
    // Without a member both grids and garments_ are emptied together, so nothing of the former
    // card stays behind.
    if (!current) {
        grdHistory->setRowCount(0);
        grdGarments->setRowCount(0);
        garments_.clear();
        return;
    }
    const TMemberRow& r = *current;
    RunShowingDbError([&] {
        const std::vector<TCardHistoryRow> history = LoadCardHistory(dmDatabase->adoCnn, r.sCardNo, r.dtRegDate);
        // One row more than there are entries, for the totals of the incoming and outgoing amounts
        // below them. With no entries at all the totals stand alone in the first row.
        grdHistory->setRowCount(int(history.size()) + 1);
        Currency in, out;
        int i = 0;
        for (const TCardHistoryRow& h : history) {
            in += h.cIn;
            out += h.cOut;
            const QStringList cells = {h.dtDate.toString(QStringLiteral("yyyy-MM-dd hh:mm")),
                                       h.sDocNo,
                                       money(h.cIn),
                                       money(h.cOut),
                                       money(h.cRest),
                                       QString::number(h.nPos),
                                       h.sEmployee,
                                       h.sType,
                                       h.sRemarks};
            for (int c = 0; c < cells.size(); ++c)
                grdHistory->setItem(i, c, new QTableWidgetItem(cells[c]));
            ++i;
        }
        grdHistory->setItem(i, 0, new QTableWidgetItem(QStringLiteral("合计：")));
        grdHistory->setItem(i, 2, new QTableWidgetItem(money(in)));
        grdHistory->setItem(i, 3, new QTableWidgetItem(money(out)));
        // garments_ is replaced together with the grid, entry for entry, so a row of the grid can
        // be found in it by its number.
        garments_ = LoadGarmentHistory(dmDatabase->adoCnn, r.sCardNo, r.dtRegDate);
        grdGarments->setRowCount(int(garments_.size()));
        i = 0;
        for (const TGarmentHistoryRow& g : garments_) {
            const QStringList cells = {g.sDocNo,
                                       g.dtYmd.toString(QStringLiteral("yyyy-MM-dd hh:mm")),
                                       g.sSeqNo,
                                       g.sClothesName,
                                       g.sColorName,
                                       g.sFlawName,
                                       g.sServiceName,
                                       QString::number(g.nClothesQty),
                                       money(g.cTruePrice),
                                       g.sStkName,
                                       counter::HookNoText(g.nHookNo),
                                       g.sTakeDate};
            for (int c = 0; c < cells.size(); ++c)
                grdGarments->setItem(i, c, new QTableWidgetItem(cells[c]));
            ++i;
        }
    });
}

void TfrmCst_Customer::btnFindClick()
{
    TfrmCst_CustomerCondition d(this);
    ui::execModal(d);
    // Closing the window without confirming leaves filter_ as it was. A confirmed condition stays
    // in force for every later requery, also after an edit or a deletion, until the next search
    // replaces it.
    if (!d.Confirmed)
        return;
    filter_ = d.Condition;
    RunShowingDbError([&] { requery(); });
}

void TfrmCst_Customer::btnNewClick()
{
    RunShowingDbError([&] {
        TfrmCst_CustomerEdit edit(this);
        edit.NewCustomer();
        ui::execModal(edit);
        // The list is read again however the edit window was closed, as nothing is asked about its
        // result.
        requery();
    });
}

void TfrmCst_Customer::btnEditClick()
{
    const TMemberRow* r = current();
    if (!r)
        return;
    // r points into rows_, which requery replaces; the number is copied so that the edit does not
    // hang on that row.
    const QString no = r->sNo;
    RunShowingDbError([&] {
        TfrmCst_CustomerEdit edit(this);
        edit.EditCustomer(no);
        ui::execModal(edit);
        requery();
    });
}

void TfrmCst_Customer::btnHangClick()
{
    TdmDatabase& dm = *dmDatabase;
    RunShowingDbError([&] {
        const TMemberRow* r = current();
        if (!r || r->sCardNo.isEmpty())
            return ui::showMessage(QStringLiteral("请选择要挂失的卡"), this);
        const QString cardNo = r->sCardNo;
        const bool listed = TtCst_CardHanged(dm.adoCnn).RecordExists(cardNo);
        if (r->nValid == -1)
            return ui::showMessage(QStringLiteral("该卡已经退卡"), this);
        // A card counts as blocked only when its row and the blacklist agree. If the row says lost
        // but the list has no entry, blocking goes on.
        if (r->nValid == 0 && listed)
            return ui::showMessage(QStringLiteral("该卡已经挂失"), this);
        if (!HasRight(dm.OperatorRoleID, FunctionNo::Blacklist))
            return ui::showMessage(QStringLiteral("您没有权限"), this);
        TtCst_CardTypeRec type;
        if (!TtCst_CardType(dm.adoCnn).GetRecord(r->nCardType, type))
            return ui::showMessage(QStringLiteral("该卡类型不存在"), this);
        // The type must be found before its setting can be read; a type with nHanged 1 does not
        // allow blocking at all.
        if (type.nHanged == 1)
            return ui::showMessage(QStringLiteral("该卡类型不可以挂失"), this);
        if (ui::messageBox(QStringLiteral("询问"), cardforms::CardQuestion(QStringLiteral("是否挂失该卡"), cardNo, {}),
                           ui::Buttons::YesNo, ui::Icon::Warning, this) != ui::Answer::Yes)
            return;
        // A false result ends the method without reading the list again and without the success
        // message.
        if (!HangCard(dm, cardNo, QStringLiteral("保存失败"), this))
            return;
        requery();
        ui::showMessage(QStringLiteral("挂失成功"), this);
    });
}

void TfrmCst_Customer::btnUnhangClick()
{
    TdmDatabase& dm = *dmDatabase;
    RunShowingDbError([&] {
        const TMemberRow* r = current();
        if (!r || r->sCardNo.isEmpty())
            return ui::showMessage(QStringLiteral("请选择要挂失的卡"), this);
        const QString cardNo = r->sCardNo;
        if (r->nValid == -1)
            return ui::showMessage(QStringLiteral("该卡已经退卡"), this);
        // Here too both sources count: a card that is valid by its row but still on the blacklist
        // can be unblocked.
        if (r->nValid == 1 && !TtCst_CardHanged(dm.adoCnn).RecordExists(cardNo))
            return ui::showMessage(QStringLiteral("该卡没有挂失"), this);
        // A card that has been re-issued must stay blocked. Its money went to the new card, so
        // freeing the old one would put two cards for the same money into use.
        if (TtCst_IssueCard(dm.adoCnn).RecordExists(cardNo))
            return ui::showMessage(QStringLiteral("该客户已经补过卡"), this);
        if (!HasRight(dm.OperatorRoleID, FunctionNo::Blacklist))
            return ui::showMessage(QStringLiteral("您没有权限"), this);
        if (ui::messageBox(QStringLiteral("询问"), QStringLiteral("是否解挂该卡"), ui::Buttons::YesNo,
                           ui::Icon::Warning, this) != ui::Answer::Yes)
            return;
        if (!UnhangCard(dm, cardNo, QStringLiteral("保存失败"), this))
            return;
        requery();
        ui::showMessage(QStringLiteral("解挂成功"), this);
    });
}

void TfrmCst_Customer::btnReNewClick()
{
    TdmDatabase& dm = *dmDatabase;
    RunShowingDbError([&] {
        // A centre database, when one is set up, is where the re-issue looks
        // cards up; through the application server the shop's rows serve.
        if (dm.Config && dm.Config->ReadConnectType() != 0 && !dm.ConnectCenter())
            return;
        if (!HasRight(dm.OperatorRoleID, FunctionNo::CardReissue))
            return ui::showMessage(QStringLiteral("您没有权限"), this);
        const TMemberRow* r = current();
        if (!r || r->sCardNo.isEmpty())
            return ui::showMessage(QStringLiteral("请选择要补发的卡"), this);
        // Of the three states only a blocked card remains after these two checks. A card still in
        // use must be blocked before it is replaced, and a returned one has nothing left to carry
        // over.
        if (r->nValid == 1)
            return ui::showMessage(QStringLiteral("该卡未挂失"), this);
        if (r->nValid == -1)
            return ui::showMessage(QStringLiteral("该卡已退"), this);
        TfrmCst_ReNewCard form(this, FunctionNo::CardReissue, QStringLiteral("补卡"));
        // The number is handed over before the window is shown. The list is read again afterwards
        // whatever the outcome, as the old and the new card may both have changed.
        form.OldCardNo = r->sCardNo;
        ui::execModal(form);
        requery();
    });
}

namespace {

// Why the card's row may not go, empty when it may. chip: the card's chip as
// read just before (null: not read).
QString cardDeleteRefusal(db::Connection& c, const TtCst_CardRec& card, const TtCst_CardRec* chip)
{
    const Currency held = card.cInputCash + card.cFreeCost;
    // Any balance other than zero refuses, a negative one as well. Cash and free money count
    // together, since deleting the row would lose the record of both.
    if (held != Currency())
        return QStringLiteral("该会员的卡仍有余额 %1 元，请先退卡").arg(held.toString(2));
    // A lost card may still be re-issued from its row, so the row stays until that has happened.
    // Once a re-issue is recorded, the old row may go.
    if (card.nValid == 0 && !TtCst_IssueCard(c).RecordExists(card.sCardNo))
        return QStringLiteral("该会员的卡已挂失，尚未补卡，不能删除");
    if (!CardDeleteNeedsChip(card))
        return {};
    // Refused both when no chip was read and when another card lies on the reader; an empty card
    // of someone else proves nothing about this one.
    if (!chip || chip->sCardNo != card.sCardNo)
        return QStringLiteral("该会员的卡是芯片卡，请将此卡放在读卡器上，读卡确认卡内没有余额后再删除");
    // The chip's count must not lie behind the row's: with 12 in the row and 11 on the chip, the
    // image is from before the last change and its balance says nothing about now. An equal or
    // higher count goes on to the balance check.
    if (chip->nExchCount < card.nExchCount)
        return OldChipImageText();
    // A chip may be ahead of its row, so the row's zero is not enough: money found on the chip
    // refuses the deletion as well.
    if (const Currency onChip = chip->cInputCash + chip->cFreeCost; onChip != Currency())
        return QStringLiteral("该会员的卡内仍有余额 %1 元，请先退卡").arg(onChip.toString(2));
    return {};
}

} // namespace

// Only a chip card in use has to be shown. A lost card cannot be put on the reader and a returned
// one is out of use, so demanding them would make their rows impossible to delete.
bool CardDeleteNeedsChip(const TtCst_CardRec& row) { return (row.nICCard == 1 || row.nICCard == 2) && row.nValid == 1; }

// Deletes the card's row, and the member with it when that was the last card, in one transaction.
// The result has three forms: done, a refusal for the clerk, or a cause from the database. chip
// must have been read beforehand, as the reader is not used while the locks are held; null means
// it was not read.
TMemberDelete DeleteMemberCard(db::Connection& c, const QString& customerNo, const QString& cardNo,
                               const TtCst_CardRec* chip)
{
    TMemberDelete out;
    // The card's journal, blacklist and re-issue rows stay: they are its history.
    try {
        db::Transaction tx(c);
        TtCst_Card cards(c);
        // All cards of the member are locked first, so that the count below, which decides whether
        // the member goes too, is not overtaken by another counter.
        cards.LockCardsOfCustomer(customerNo);
        TtCst_CardRec card;
        bool ok = true;
        // The row is read again under its lock, and the refusal is judged by this state, not by
        // the list on the screen. A member without a card number, or a card already gone, skips
        // this part and goes on to the member.
        if (!cardNo.isEmpty() && cards.LockRecord(cardNo, card)) {
            out.refusal = cardDeleteRefusal(c, card, chip);
            if (!out.refusal.isEmpty())
                return out; // the guard ends the transaction
            ok = cards.DeleteRecords(db::Where(QStringLiteral(" where sCardNo=:sCardNo"), {{"sCardNo", cardNo}}));
        }
        if (ok) {
            // Counted after the card's deletion, in the same transaction: of two cards one is left
            // and the member stays; of one card none is left and the member goes too.
            cards.LoadRecords(db::Where(QStringLiteral(" where sCstNo=:sCstNo"), {{"sCstNo", customerNo}}));
            if (cards.Count() == 0)
                ok = TtCst_Customer(c).DeleteRecords(
                    db::Where(QStringLiteral(" where sNo=:sNo"), {{"sNo", customerNo}}));
        }
        // Commits only when every delete succeeded. If one failed, the cause comes from the
        // connection; if the commit itself failed, it comes from the transaction.
        out.done = ok && tx.commit();
        if (!out.done)
            out.cause = ok ? tx.failure() : c.transactionFailure();
    } catch (const db::Error& e) {
        out.done = false;
        out.cause = e.text();
    }
    return out;
}

void TfrmCst_Customer::btnDeleteClick()
{
    TdmDatabase& dm = *dmDatabase;
    const TMemberRow* r = current();
    // Unlike the other actions, this one asks for a member number, not a card number, since the
    // member can be deleted even when the card has gone.
    if (!r || r->sNo.isEmpty())
        return ui::showMessage(QStringLiteral("请选择要删除的会员"), this);
    if (ui::messageBox(QStringLiteral("询问"), QStringLiteral("是否删除该会员"), ui::Buttons::YesNoDefaultNo, ui::Icon::Warning,
                       this) != ui::Answer::Yes)
        return;
    // Both numbers are copied, as r would be left dangling once the list is read again.
    const QString customerNo = r->sNo, cardNo = r->sCardNo;
    // A chip card in use is read off the reader before the transaction: the
    // delete then checks, under the card's lock, that it is this card and empty.
    std::optional<TtCst_CardRec> chip;
    try {
        TtCst_CardRec row;
        // The stored row decides whether the reader is needed, as the list may be out of date. If
        // the row is missing or needs no chip, chip stays empty and is passed on as null.
        if (!cardNo.isEmpty() && TtCst_Card(dm.adoCnn).GetRecord(cardNo, row) && CardDeleteNeedsChip(row))
            chip = cardforms::ReadChip(dm, *cardforms::NewCardObject(dm), this);
    } catch (const db::Error& e) {
        return ui::showMessage(db::failureMessage(QStringLiteral("删除失败"), e), this);
    }
    const TMemberDelete deleted = DeleteMemberCard(dm.adoCnn, customerNo, cardNo, chip ? &*chip : nullptr);
    // A refusal is a rule the clerk can act on, such as returning the card first, and is shown as
    // it is. A failure gets the database's cause added.
    if (!deleted.refusal.isEmpty())
        return ui::showMessage(deleted.refusal, this);
    if (!deleted.done)
        return ui::showMessage(db::failureMessage(QStringLiteral("删除失败"), deleted.cause), this);
    ui::showMessage(QStringLiteral("删除成功"), this);
    RunShowingDbError([&] { requery(); });
}

void TfrmCst_Customer::btnExportClick()
{
    RunShowingDbError([&] {
        try {
            dmDatabase->SaveGridAsXls(QStringLiteral("会员档案"), *grid);
        } catch (const std::runtime_error& e) {
            // The text of a runtime error is in the system's local encoding, so it is converted
            // from that before it is shown.
            ui::showMessage(QString::fromLocal8Bit(e.what()), this);
        }
    });
}

void TfrmCst_Customer::btnBillClick()
{
    const TMemberRow* r = current();
    if (!r || r->sCardNo.isEmpty())
        return;
    // The number and the registration date come from the same row, so the bill starts at the same
    // day as the history in the lower pane.
    const QString cardNo = r->sCardNo;
    const QDateTime regDate = r->dtRegDate;
    RunShowingDbError([&] {
        // The bill lists the garments of the card it is for.
        TfrmCustomerBill bill(this, cardNo, LoadGarmentHistory(dmDatabase->adoCnn, cardNo, regDate));
        ui::execModal(bill);
    });
}

void TfrmCst_Customer::btnSmsClick()
{
    // Every listed member, each ticked, as the bulk window's list.
    TfrmSmsSend form(this);
    // Names and numbers are added in pairs, so the same position in both lists means the same
    // member. A member with two cards is in rows_ twice and so in both lists twice.
    for (const TMemberRow& r : rows_) {
        form.Names << r.sName;
        form.Mobiles << r.sTel1;
    }
    form.FillFlag = 1;
    ui::execModal(form);
}

} // namespace counter
