/*
 * Lists the member cards that match the filters, with a row of totals at the end, and reports a
 * chosen card lost or cancels the loss. A query rebuilds the whole model and forgets the chosen
 * row. Moving to a card's row stores it in current_ and sets the caption of btnHang from the
 * blacklist; pressing the button then acts on current_, and the caption decides the direction.
 * After a successful change the query runs again, so the list shows the new state.
 */
#include "counter/members/uCst_CardQuery.h"

#include "counter/core/uDatabase.h"
#include "counter/core/uDatabaseHelpers.h"
#include "counter/core/uRights.h"
#include "counter/members/uCardFormKit.h"
#include "counter/members/uCardHang.h"
#include "counter/tables/uSystCst_CardHanged.h"
#include "counter/tables/uSystCst_CardType.h"
#include "counter/tables/uSystCst_IssueCard.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Keys.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace counter {

namespace {
// Two decimals throughout, so 12.5 shows as 12.50 in the rows and the totals alike.
QString money(double v) { return QString::number(v, 'f', 2); }
} // namespace

TfrmCst_CardQuery::TfrmCst_CardQuery(QWidget* owner, int functionId, const QString& titleText)
    : TfrmBase(owner, functionId, titleText)
{
    FiltersOnly = true;
    setObjectName(QStringLiteral("frmCst_CardQuery"));
    setWindowTitle(QStringLiteral("卡查询"));
    setWindowState(Qt::WindowMaximized);
    TdmDatabase& dm = *dmDatabase;
    types_ = std::make_unique<TtCst_CardType>(dm.adoCnn);
    auto* filter = filters_ = new QGridLayout;
    edtName = AddBox(filter, 0, 0, QStringLiteral("姓名"), QStringLiteral("edtName"));
    edtCardNo = AddBox(filter, 0, 1, QStringLiteral("卡号"), QStringLiteral("edtCardNo"));
    edtTel = AddBox(filter, 0, 2, QStringLiteral("电话/手机"), QStringLiteral("edtTel"));
    edtIDCard = AddBox(filter, 1, 0, QStringLiteral("车牌"), QStringLiteral("edtIDCard"));
    edtAddress = AddBox(filter, 1, 1, QStringLiteral("地址"), QStringLiteral("edtAddress"));
    cbCard = new QComboBox;
    cbCard->setObjectName(QStringLiteral("cbCard"));
    filter->addWidget(new QLabel(QStringLiteral("类型")), 1, 4);
    filter->addWidget(cbCard, 1, 5);
    btnQuery = NewButton(this, QStringLiteral("查询"), QStringLiteral("btnQuery"));
    btnHang = NewButton(this, QStringLiteral("挂失"), QStringLiteral("btnHang"));
    btnExport = NewButton(this, QStringLiteral("导出"), QStringLiteral("btnExport"));
    btnClose = NewButton(this, QStringLiteral("关闭"), QStringLiteral("btnClose"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnQuery, btnHang, btnExport, btnClose})
        buttons->addWidget(b);
    buttons->addStretch();
    // Twelve columns in the order in which query() appends its cells; CardNoAt relies on the card
    // number being column 0.
    model = new QStandardItemModel(0, 12, this);
    model->setHorizontalHeaderLabels(
        {QStringLiteral("卡号"), QStringLiteral("卡类型"), QStringLiteral("工本费"), QStringLiteral("充值金额"),
         QStringLiteral("赠送金额"), QStringLiteral("发卡日期"), QStringLiteral("状态"), QStringLiteral("客户编号"),
         QStringLiteral("客户名称"), QStringLiteral("会员类型"), QStringLiteral("电话"), QStringLiteral("地址")});
    grid = new QTableView;
    grid->setObjectName(QStringLiteral("grid"));
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->hide();
    auto* all = new QVBoxLayout(this);
    all->addLayout(filter);
    all->addLayout(buttons);
    all->addWidget(grid);
    connect(btnQuery, &QPushButton::clicked, this, &TfrmCst_CardQuery::btnQueryClick);
    connect(btnHang, &QPushButton::clicked, this, &TfrmCst_CardQuery::btnHangClick);
    connect(btnExport, &QPushButton::clicked, this, &TfrmCst_CardQuery::btnExportClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // The current row (made so by a click or the arrows) is the card 挂失 /
    // 解挂 acts on; Enter on it reads its blacklist state again.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& i) { gridClick(i.row()); });
    ui::ChooseByKeys(grid, [this](const QModelIndex& i) { gridClick(i.row()); });
    // The window opens in its first filter box; Tab goes through the filters
    // to 查询 and on to the list, so after a query the list is one Tab away.
    SetTabOrder({edtName, edtCardNo, edtTel, edtIDCard, edtAddress, cbCard, btnQuery, grid, btnHang, btnExport,
                 btnClose});
    edtName->setFocus();

    RunShowingDbError([&] {
        types_->LoadRecords();
        // This entry has index 0 and no type number, and query() filters by type only above 0. If
        // loading the types fails, the box stays empty with index -1, which also means no type
        // filter.
        cbCard->addItem(QStringLiteral("[所有卡]"));
        for (int i = 0; i < types_->Count(); ++i)
            cbCard->addItem(types_->Record(i).sTypeName, types_->Record(i).nTypeNo);
    });
}

TfrmCst_CardQuery::~TfrmCst_CardQuery() = default;

QString TfrmCst_CardQuery::CardNoAt(int row) const
{
    // The last row holds the totals and is no card. With three cards rowCount is 4, so rows 0 to 2
    // give a number and row 3 gives an empty string. Before the first query rowCount is 0 and
    // every row is refused.
    if (row < 0 || row >= model->rowCount() - 1)
        return {};
    return model->item(row, 0)->text();
}

void TfrmCst_CardQuery::keyPressEvent(QKeyEvent* e)
{
    // The boxes filter together, none leads to the next: Enter in any of
    // them presses 查询, which keeps the keyboard one Tab before the list.
    QWidget* focus = QApplication::focusWidget();
    // indexOf gives -1 for a widget outside the filter layout, so Enter on the grid or on a button
    // goes on to the base class.
    if (ui::IsEnterPress(e) && focus && filters_->indexOf(FieldOf(focus)) >= 0) {
        btnQuery->setFocus(Qt::OtherFocusReason);
        btnQueryClick();
        return;
    }
    TfrmBase::keyPressEvent(e);
}

void TfrmCst_CardQuery::btnQueryClick()
{
    RunShowingDbError([&] { query(); });
}

// Lets database errors through: both callers, btnQueryClick and btnHangClick, run it inside their
// own RunShowingDbError.
void TfrmCst_CardQuery::query()
{
    TdmDatabase& dm = *dmDatabase;
    const db::Dialect& d = dm.adoCnn.dialect();
    // The card password is no column of a list.
    QString sql = QStringLiteral(
        "select c.sCardNo,t.sTypename,c.cCardCost,c.cInputCash,c.cFreeCost,c.dtRegDate,c.sCstNo,c.sCstName,"
        "cu.sCustomerType,c.sTel,cu.sAddress,h.nType from tCst_Card c "
        "left join tCst_CardType t on c.nCardType=t.nTypeNo left join tCst_Customer cu on c.sCstNo=cu.sNo "
        "left join tCst_CardHanged h on h.sCardNo=c.sCardNo where 1=1");
    db::Params params;
    // Each filter adds its own "and" to the "where 1=1" and binds the typed text as a parameter,
    // so quotes in a name cannot break the statement. Empty boxes add nothing; with no filter at
    // all, every card is listed.
    auto contains = [&](const QString& column, const char* name, const QString& text) {
        sql += QStringLiteral(" and ") + d.containsText(column, QString::fromLatin1(name));
        params.push_back({name, db::Dialect::containsPattern(text)});
    };
    if (!edtName->text().isEmpty())
        contains(QStringLiteral("c.sCstName"), "pName", edtName->text());
    if (!edtCardNo->text().isEmpty())
        contains(QStringLiteral("c.sCardNo"), "pCardNo", edtCardNo->text());
    // Looks in both the card's telephone and the member's mobile, with one bound value for the two
    // places. The brackets are needed: without them the "or" would let in cards that fail the
    // other filters.
    if (!edtTel->text().isEmpty()) {
        sql += QStringLiteral(" and (") + d.containsText(QStringLiteral("c.sTel"), QStringLiteral("pTel")) +
               QStringLiteral(" or ") + d.containsText(QStringLiteral("cu.sMobile"), QStringLiteral("pTel")) +
               QStringLiteral(")");
        params.push_back({"pTel", db::Dialect::containsPattern(edtTel->text())});
    }
    if (!edtAddress->text().isEmpty())
        contains(QStringLiteral("cu.sAddress"), "pAddress", edtAddress->text());
    // The plate must match in full, unlike the text filters above, which find a part; half a plate
    // finds nothing.
    if (!edtIDCard->text().isEmpty()) {
        sql += QStringLiteral(" and c.sIDCard=:pIDCard");
        params.push_back({"pIDCard", edtIDCard->text()});
    }
    if (cbCard->currentIndex() > 0) {
        sql += QStringLiteral(" and c.nCardType=:pType");
        params.push_back({"pType", cbCard->currentData().toInt()});
    }
    sql += QStringLiteral(" order by c.sCardNo");
    // The old rows go before the select runs, so if it fails at the start the grid is empty and
    // does not show an earlier result under new filters.
    model->removeRows(0, model->rowCount());
    double cost = 0, input = 0, free = 0;
    dm.adoCnn.select(sql, params, [&](const QSqlQuery& q) {
        auto text = [&](int i) { return db::Connection::readText(q.value(i)); };
        const double c = db::Connection::readDouble(q.value(2));
        const double in = db::Connection::readDouble(q.value(3));
        const double fr = db::Connection::readDouble(q.value(4));
        // The totals add up the rows of this query, so they follow the filters: two cards with 100
        // and 50 in this column give 150.00.
        cost += c;
        input += in;
        free += fr;
        // The blacklist is left-joined, so null means the card is not on it. 1 is shown as
        // returned and any other value as lost.
        const QVariant hang = q.value(11);
        const QString status = hang.isNull()                        ? QStringLiteral("正常")
                               : db::Connection::readInt(hang) == 1 ? QStringLiteral("退卡")
                                                                    : QStringLiteral("已挂失");
        // The cells follow the headers, not the select: the status, read from column 11, goes in
        // at position 6, and columns 6 to 10 of the select each move one place to the right.
        QList<QStandardItem*> row;
        for (const QString& cell :
             {text(0), text(1), money(c), money(in), money(fr),
              db::Connection::readDateTime(q.value(5)).toString(QStringLiteral("yyyy-MM-dd hh:mm")), status, text(6),
              text(7), text(8), text(9), text(10)})
            row << new QStandardItem(cell);
        model->appendRow(row);
    });
    // The totals row is added even when no card was found, as CardNoAt counts on it being last. It
    // fills five columns only; for the others model->item gives null.
    QList<QStandardItem*> footer;
    for (const QString& cell : {QStringLiteral("合计："), QString(), money(cost), money(input), money(free)})
        footer << new QStandardItem(cell);
    model->appendRow(footer);
    // The rows are new, so an old row number could now stand for a different card. With -1,
    // CardNoAt gives an empty number and btnHangClick asks for a choice.
    current_ = -1;
}

void TfrmCst_CardQuery::gridClick(int row)
{
    const QString cardNo = CardNoAt(row);
    // The totals row and an invalid index leave current_ and the button as they were.
    if (cardNo.isEmpty())
        return;
    current_ = row;
    RunShowingDbError([&] {
        // 0, lost, turns the button to 解挂; 1, returned, disables it, as a returned card can be
        // neither reported nor released; other answers offer 挂失.
        const int hang = TtCst_CardHanged(dmDatabase->adoCnn).GetHangType(cardNo);
        btnHang->setEnabled(hang != 1);
        btnHang->setText(hang == 0 ? QStringLiteral("解挂") : QStringLiteral("挂失"));
    });
}

void TfrmCst_CardQuery::btnHangClick()
{
    TdmDatabase& dm = *dmDatabase;
    const QString cardNo = CardNoAt(current_);
    RunShowingDbError([&] {
        TtCst_CardHanged hanged(dm.adoCnn);
        // Read again because the caption dates from when the row was chosen, and another counter
        // may have changed the blacklist since. -1 stands for no card chosen.
        const int hang = cardNo.isEmpty() ? -1 : hanged.GetHangType(cardNo);
        if (hang == 1)
            return ui::showMessage(QStringLiteral("该卡已经退卡"), this);
        if (!HasRight(dm.OperatorRoleID, FunctionNo::Blacklist))
            return ui::showMessage(QStringLiteral("您没有权限"), this);
        // The caption is the state here. It outlives a query, which resets current_ but not the
        // button, so this branch has to test for an empty number as well.
        if (btnHang->text() == QStringLiteral("解挂")) {
            if (cardNo.isEmpty())
                return ui::showMessage(QStringLiteral("请选择要挂失的卡"), this);
            // A re-issued card stays blocked, since a new card has taken its place.
            if (TtCst_IssueCard(dm.adoCnn).RecordExists(cardNo))
                return ui::showMessage(QStringLiteral("该卡已经补卡"), this);
            if (!UnhangCard(dm, cardNo, QStringLiteral("解挂失败"), this))
                return;
            ui::showMessage(QStringLiteral("解挂成功"), this);
        } else {
            if (cardNo.isEmpty())
                return ui::showMessage(QStringLiteral("请选择要挂失的卡"), this);
            // The caption still said 挂失, so the loss was entered after the row was chosen.
            if (hang == 0)
                return ui::showMessage(QStringLiteral("该卡已经挂失"), this);
            if (!HangCard(dm, cardNo, QStringLiteral("挂失失败"), this))
                return;
            ui::showMessage(QStringLiteral("挂失成功"), this);
        }
        // Reached only after a successful change, since the refusals above return from the lambda.
        query();
    });
}

void TfrmCst_CardQuery::btnExportClick()
{
    try {
        // Failures are caught here because an exception must not leave a slot into Qt's event
        // loop.
        ExportGridToExcel(QStringLiteral("会员卡"), *grid);
    } catch (const std::exception& e) {
        ui::showMessage(QString::fromLocal8Bit(e.what()), this);
    }
}

} // namespace counter
