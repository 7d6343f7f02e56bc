#include "counter/backoffice/uSys_ClearData.h"

#include "counter/backoffice/uBackUp.h"
#include "counter/backoffice/uReportGrid.h"

#include "counter/core/uDatabase.h"
#include "counter/core/uMain.h"
#include "exchange/uUploadRun.h"
#include "platform/db/Connection.h"
#include "platform/db/Failure.h"
#include "platform/types/Clock.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSqlQuery>

namespace {

// The tables the database has, in lower case.
QSet<QString> existingTables(db::Connection& c)
{
    const QString sql = c.engine() == db::Engine::SQLite
                            ? QStringLiteral("select name from sqlite_master where type = 'table'")
                            : QStringLiteral("select tablename from pg_tables where schemaname = current_schema()");
    QSet<QString> names;
    c.select(sql, {}, [&](const QSqlQuery& q) { names.insert(db::Connection::readText(q.value(0)).toLower()); });
    return names;
}

db::Where dateCondition(const QString& column, const TClearRange& r)
{
    db::Where w(QStringLiteral(" where 1 = 1"));
    AppendDayRange(w, column, r.start, r.end);
    return w;
}

// The conditions that hold, joined by "or"; empty when none is given.
QString anyOf(const QStringList& conditions)
{
    QStringList given;
    for (const QString& c : conditions)
        if (!c.isEmpty())
            given << QStringLiteral("(") + c + QStringLiteral(")");
    return given.join(QStringLiteral(" or "));
}

// The rows, with their columns under the name alias, that the centre has not
// received: of a table the upload sends, every row not marked sent (new,
// changed since, or being sent). Empty for a table the upload does not send.
QString unsent(const QString& table, const QString& alias)
{
    static const QStringList sent = exchange::TUploadRun::Tables();
    if (!sent.contains(table, Qt::CaseInsensitive))
        return {};
    return QStringLiteral("coalesce(%1.nUpLoad, 0) <> 1").arg(alias);
}

// A row of master with a row of child (by sDocNo) the centre has not received.
QString unsentChild(const char* master, const char* child)
{
    const QString own = unsent(QString::fromLatin1(child), QStringLiteral("d"));
    if (own.isEmpty())
        return {};
    return QStringLiteral("exists (select 1 from %1 d where d.sDocNo = %2.sDocNo and %3)")
        .arg(QLatin1String(child), QLatin1String(master), own);
}

// Every clearing keeps what the centre has not received yet: a row the upload
// still has to send is never deleted, and neither is a document one of whose
// rows it still has to send.
class Clearing {
public:
    Clearing(db::Connection& c, const TClearRange& r) : c_(c), r_(r), tables_(existingTables(c)) {}

    // Rows of table whose own date column is in the range, but for those
    // the condition kept (when given) holds for and those still to be sent.
    void dated(const char* table, const char* column, const QString& kept = {})
    {
        if (!has(table, table))
            return;
        db::Where w = dateCondition(QString::fromLatin1(column), r_);
        const QString table_ = QString::fromLatin1(table);
        if (const QString stays = anyOf({kept, unsent(table_, table_)}); !stays.isEmpty())
            w.text += QStringLiteral(" and not (") + stays + QStringLiteral(")");
        c_.exec(QStringLiteral("delete from ") + table_ + w.text, w.params);
    }
    bool has(const char* table) const { return has(table, table); }
    // Rows of child whose document (sDocNo) is one of master's that go (in
    // the range, not kept nor still to be sent); run before master's own
    // rows go, with the same kept.
    void children(const char* child, const char* master, const char* column, const QString& kept = {})
    {
        if (!has(child, master))
            return;
        db::Where w = dateCondition(QString::fromLatin1(column), r_);
        const QString master_ = QString::fromLatin1(master);
        if (const QString stays = anyOf({kept, unsent(master_, master_)}); !stays.isEmpty())
            w.text += QStringLiteral(" and not (") + stays + QStringLiteral(")");
        c_.exec(QStringLiteral("delete from ") + QString::fromLatin1(child) +
                    QStringLiteral(" where sDocNo in (select sDocNo from ") + master_ + w.text + QStringLiteral(")"),
                w.params);
    }
    void all(const char* table)
    {
        if (has(table, table))
            c_.exec(QStringLiteral("delete from ") + QString::fromLatin1(table));
    }
    void sql(const char* table, const char* text)
    {
        if (has(table, table))
            c_.exec(QString::fromLatin1(text));
    }

private:
    bool has(const char* a, const char* b) const
    {
        return tables_.contains(QString::fromLatin1(a).toLower()) && tables_.contains(QString::fromLatin1(b).toLower());
    }
    db::Connection& c_;
    TClearRange r_;
    QSet<QString> tables_;
};

} // namespace

namespace {

const char* const kOrderChildren[] = {"tSal_Clothes", "tSal_Payment", "tSal_RecDetl", "tSal_ServicePlus"};

// An order the shop still holds stays whatever its date: one not closed, a
// garment not taken back, a hook that still holds its garments. So does an
// order with a payment dated outside the range (a later pickup payment), so
// that the day it was taken keeps its figures, and an order of which the
// centre has not received every row. tables: those the database has.
db::Where clearableOrders(const TClearRange& range, const QSet<QString>& tables)
{
    db::Where w = dateCondition(QStringLiteral("m.dtYmd"), range);
    w.text += QStringLiteral(
        " and m.nIsClose <> 0"
        " and not exists (select 1 from tSal_Clothes c where c.sDocNo = m.sDocNo and c.nTakeFlag <> 1"
        " and m.nIsClose <> -1)"
        " and not exists (select 1 from tBas_HangPoint h where h.sDocNo = m.sDocNo and h.nQty > 0)");
    QStringList toSend{unsent(QStringLiteral("tSal_RecMast"), QStringLiteral("m"))};
    for (const char* child : kOrderChildren)
        if (tables.contains(QString::fromLatin1(child).toLower()))
            toSend << unsentChild("m", child);
    if (const QString stays = anyOf(toSend); !stays.isEmpty())
        w.text += QStringLiteral(" and not (") + stays + QStringLiteral(")");
    QStringList outside;
    if (range.start.isValid())
        outside << QStringLiteral("p.dtPayDate < :dtStart");
    if (range.end.isValid())
        outside << QStringLiteral("p.dtPayDate >= :dtEnd");
    if (!outside.isEmpty())
        w.text += QStringLiteral(" and not exists (select 1 from tSal_Payment p where p.sDocNo = m.sDocNo and (") +
                  outside.join(QStringLiteral(" or ")) + QStringLiteral("))");
    return w;
}

// "sDocNo in (:d0,:d1,...)" with the order numbers bound in params.
QString docNoIn(const QStringList& docs, db::Params& params)
{
    QStringList marks;
    for (int i = 0; i < docs.size(); ++i) {
        marks << QStringLiteral(":d") + QString::number(i);
        db::SetParam(params, marks.back(), docs[i]);
    }
    return QStringLiteral("sDocNo in (") + marks.join(QLatin1Char(',')) + QStringLiteral(")");
}

// One batch of whole orders after lastDoc (from the first when empty), in its
// own transaction. The orders are looked for before the write lock is taken:
// at a shop's size that search reads far more orders than it finds, and other
// counters would wait for it. Under the lock the orders found are read again,
// so an order a counter opened again meanwhile is kept. Returns the last order
// number looked at (empty when there was none left) and adds the orders
// cleared to cleared.
QString clearOrderBatch(db::Connection& c, const TClearRange& range, const QString& lastDoc, int batch,
                        const QSet<QString>& tables, int& cleared)
{
    db::Where search = clearableOrders(range, tables);
    if (!lastDoc.isEmpty()) {
        search.text += QStringLiteral(" and m.sDocNo > :lastDoc");
        db::SetParam(search.params, QStringLiteral(":lastDoc"), lastDoc);
    }
    search.text += QStringLiteral(" order by m.sDocNo ") + c.dialect().limit(batch);
    QStringList found;
    c.select(QStringLiteral("select m.sDocNo from tSal_RecMast m") + search.text, search.params,
             [&](const QSqlQuery& q) { found << db::Connection::readText(q.value(0)); });
    if (found.isEmpty())
        return {};

    db::Transaction tx(c);
    db::Where again = clearableOrders(range, tables);
    again.text += QStringLiteral(" and m.") + docNoIn(found, again.params) + QStringLiteral(" order by m.sDocNo");
    if (c.engine() != db::Engine::SQLite)
        again.text += QStringLiteral(" for update");
    QStringList docs;
    c.select(QStringLiteral("select m.sDocNo from tSal_RecMast m") + again.text, again.params,
             [&](const QSqlQuery& q) { docs << db::Connection::readText(q.value(0)); });
    if (!docs.isEmpty()) {
        db::Params params;
        const QString in = QStringLiteral(" where ") + docNoIn(docs, params);
        for (const char* child : kOrderChildren)
            if (tables.contains(QString::fromLatin1(child).toLower()))
                c.exec(QStringLiteral("delete from ") + QString::fromLatin1(child) + in, params);
        c.exec(QStringLiteral("delete from tSal_RecMast") + in, params);
    }
    // Ended, not rolled back, also when nothing was left: a caller's transaction goes on.
    if (!tx.commit())
        throw db::Error(db::failureMessage(QStringLiteral("事务提交失败"), tx.failure()));
    cleared += static_cast<int>(docs.size());
    return found.last();
}

} // namespace

int CountClearableOrders(db::Connection& c, const TClearRange& range)
{
    const db::Where w = clearableOrders(range, existingTables(c));
    return db::Connection::readInt(c.scalar(QStringLiteral("select count(*) from tSal_RecMast m") + w.text, w.params));
}

void ClearBusinessData(db::Connection& c, const TClearRange& range, const TClearProgress& progress, int batch)
{
    const QSet<QString> tables = existingTables(c);
    for (const char* t : {"tSal_RecMast", "tSal_Clothes", "tSal_Payment", "tBas_HangPoint"})
        if (!tables.contains(QString::fromLatin1(t).toLower()))
            throw db::Error(QStringLiteral("缺少数据表 ") + QString::fromLatin1(t));
    // Orders go in batches, each its own short transaction, so the other
    // counters wait at most for one batch; a failure keeps every order whole.
    const int total = progress ? CountClearableOrders(c, range) : 0;
    int cleared = 0;
    QString last;
    for (;;) {
        if (progress)
            progress(cleared, total);
        last = clearOrderBatch(c, range, last, batch, tables, cleared);
        if (last.isEmpty())
            break;
    }
    // What remains is dated on its own and is not held by an open order.
    db::Transaction tx(c);
    Clearing x(c, range);
    x.dated("tSal_Record", "dtStart");
    x.dated("tSal_CancelMast", "dtCancelDate");
    // A refund stays whole while a row of it is still to be sent.
    const QString refundToSend = unsentChild("tSal_RefundMast", "tSal_RefundDetl");
    x.children("tSal_RefundDetl", "tSal_RefundMast", "dtYmd", refundToSend);
    x.dated("tSal_RefundMast", "dtYmd", refundToSend);
    x.children("tSal_ReWashDetl", "tSal_ReWashMast", "dtDate");
    x.dated("tSal_ReWashMast", "dtDate");
    x.dated("tSal_TicketSale", "dtYmd");
    x.sql("tSal_MoneyBox", "update tSal_MoneyBox set cBakAmt = 0, cCash = 0, cTicket = 0");
    x.all("tSal_MoneyBoxDetl");
    x.all("Message");
    x.all("Message2");
    if (!tx.commit())
        throw db::Error(db::failureMessage(QStringLiteral("事务提交失败"), tx.failure()));
    if (progress)
        progress(cleared, total);
}

namespace {

// A card that holds customers' money, its columns under the name card.
QString holdsMoney(const QString& card)
{
    return QStringLiteral("coalesce(%1.cInputCash, 0) + coalesce(%1.cFreeCost, 0) > 0").arg(card);
}

} // namespace

TCardsWithMoney CountCardsWithMoney(db::Connection& c, const TClearRange& range)
{
    const QSet<QString> tables = existingTables(c);
    if (!tables.contains(QStringLiteral("tcst_card")))
        return {};
    // The cards of the range, and those of its members (the same bounds).
    const db::Where w = dateCondition(QStringLiteral("k.dtRegDate"), range);
    QString reached = w.text.mid(QStringLiteral(" where ").size());
    if (tables.contains(QStringLiteral("tcst_customer")))
        reached = QStringLiteral("(") + reached + QStringLiteral(") or exists (select 1 from tCst_Customer m") +
                  dateCondition(QStringLiteral("m.dtRegDate"), range).text + QStringLiteral(" and m.sNo = k.sCstNo)");
    TCardsWithMoney m;
    c.select(QStringLiteral("select count(*), sum(coalesce(k.cInputCash, 0) + coalesce(k.cFreeCost, 0)) "
                            "from tCst_Card k where ") +
                 holdsMoney(QStringLiteral("k")) + QStringLiteral(" and (") + reached + QStringLiteral(")"),
             w.params,
             [&](const QSqlQuery& q) {
                 m.cards = db::Connection::readInt(q.value(0));
                 m.amount = db::Connection::readCurrency(q.value(1));
             },
             db::Numerics::Exact);
    return m;
}

QString CardsWithMoneyText(const TCardsWithMoney& m)
{
    return QStringLiteral("%1张卡仍有余额 %2元").arg(m.cards).arg(m.amount.toString(2));
}

void ClearMemberData(db::Connection& c, const TClearRange& range, bool withMoney)
{
    Clearing x(c, range);
    // Kept or not by each row as the delete finds it: a card another counter
    // topped up a moment ago stays. A member stays with a card that stays for
    // its money or for the centre.
    auto cardKept = [&](const QString& card) {
        return anyOf({withMoney ? QString() : holdsMoney(card), unsent(QStringLiteral("tCst_Card"), card)});
    };
    QString memberKept;
    if (const QString k = cardKept(QStringLiteral("k")); !k.isEmpty() && x.has("tCst_Card"))
        memberKept = QStringLiteral("exists (select 1 from tCst_Card k where k.sCstNo = tCst_Customer.sNo and (") +
                     k + QStringLiteral("))");
    x.dated("tCst_Card", "dtRegDate", withMoney ? QString() : holdsMoney(QStringLiteral("tCst_Card")));
    x.dated("tCst_Customer", "dtRegDate", memberKept);
    x.dated("tCst_CardHanged", "dtYmd");
}

void ClearCardTransactions(db::Connection& c, const TClearRange& range)
{
    Clearing x(c, range);
    // A card's money is its journal: the journal of a card that keeps its row
    // stays whole.
    x.dated("tCst_CardExchange", "dtYmd",
            x.has("tCst_Card")
                ? QStringLiteral("exists (select 1 from tCst_Card k where k.sCardNo = tCst_CardExchange.sCardNo)")
                : QString());
    for (const char* t : {"tCst_CardHanged", "tCst_ClearCard", "tCst_CstValueProc", "tCst_IssueCard"})
        x.dated(t, "dtYmd");
}

QString RunDataClearing(db::Connection& c, const TClearRange& range, bool sale, bool member, bool exchange,
                        const TClearProgress& progress, bool cardsWithMoney)
{
    const QString saleFailed = QStringLiteral("清空营业数据失败");
    const QString memberFailed = QStringLiteral("清空会员资料失败");
    const QString exchangeFailed = QStringLiteral("清空会员交易记录失败");
    QString failed;
    try {
        if (sale) {
            failed = saleFailed;
            ClearBusinessData(c, range, progress);
        }
        // Member rows and card transactions hold nothing an order needs: the
        // two groups go together, all or nothing.
        if (member || exchange) {
            failed = member ? memberFailed : exchangeFailed;
            db::Transaction tx(c);
            if (member)
                ClearMemberData(c, range, cardsWithMoney);
            if (exchange) {
                failed = exchangeFailed;
                ClearCardTransactions(c, range);
            }
            if (!tx.commit())
                throw db::Error(db::failureMessage(QStringLiteral("事务提交失败"), tx.failure()));
        }
    } catch (const db::Error& e) {
        return failed + QStringLiteral("\n") + e.text();
    }
    return {};
}

TfrmSys_ClearData::TfrmSys_ClearData(QWidget* owner, int functionId, const QString& titleText)
    : TfrmBase(owner, functionId, titleText)
{
    setObjectName(QStringLiteral("frmSys_ClearData"));
    setWindowTitle(QStringLiteral("数据清空"));
    auto* grid = new QGridLayout(this);
    auto picker = [this](QCheckBox*& check, QDateEdit*& date, const QDate& day, const char* name) {
        check = new QCheckBox(this);
        check->setChecked(true);
        date = NewDatePicker(day, this);
        date->setObjectName(QString::fromLatin1(name));
        connect(check, &QCheckBox::toggled, date, &QWidget::setEnabled);
    };
    picker(chkStart, dtpStart, Clock::today().addDays(-1), "dtpStart");
    picker(chkEnd, dtpEnd, Clock::today(), "dtpEnd");
    auto* dates = new QHBoxLayout;
    dates->addWidget(new QLabel(QStringLiteral("起止时间")));
    dates->addWidget(chkStart);
    dates->addWidget(dtpStart);
    dates->addWidget(new QLabel(QStringLiteral("至")));
    dates->addWidget(chkEnd);
    dates->addWidget(dtpEnd);
    grid->addLayout(dates, 0, 0, 1, 3);
    chkSale = new QCheckBox(QStringLiteral("营业数据"), this);
    chkCard = new QCheckBox(QStringLiteral("会员资料"), this);
    chkExchange = new QCheckBox(QStringLiteral("会员卡交易记录"), this);
    int col = 0;
    for (QCheckBox* b : {chkSale, chkCard, chkExchange}) {
        b->setChecked(true);
        grid->addWidget(b, 1, col++);
    }
    lblCardMoney = new QLabel(this);
    lblCardMoney->setObjectName(QStringLiteral("lblCardMoney"));
    chkCardMoney = new QCheckBox(QStringLiteral("仍有余额的会员卡及其会员也清空"), this);
    chkCardMoney->setObjectName(QStringLiteral("chkCardMoney"));
    grid->addWidget(lblCardMoney, 2, 0, 1, 3);
    grid->addWidget(chkCardMoney, 3, 0, 1, 3);
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnClose = new QPushButton(QStringLiteral("取消"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnClose);
    grid->addLayout(buttons, 4, 0, 1, 3);
    connect(btnOK, &QPushButton::clicked, this, &TfrmSys_ClearData::btnOKClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Whatever changes the member data of the range counts its cards again.
    for (QCheckBox* b : {chkStart, chkEnd, chkCard})
        connect(b, &QCheckBox::toggled, this, &TfrmSys_ClearData::showCardsWithMoney);
    for (QDateEdit* d : {dtpStart, dtpEnd})
        connect(d, &QDateEdit::dateChanged, this, &TfrmSys_ClearData::showCardsWithMoney);
    showCardsWithMoney();
}

TClearRange TfrmSys_ClearData::Range() const
{
    return {chkStart->isChecked() ? dtpStart->date() : QDate(), chkEnd->isChecked() ? dtpEnd->date() : QDate()};
}

void TfrmSys_ClearData::showCardsWithMoney()
{
    TCardsWithMoney m;
    if (chkCard->isChecked())
        RunShowingDbError([&] { m = CountCardsWithMoney(dmDatabase->adoCnn, Range()); });
    lblCardMoney->setText(CardsWithMoneyText(m) + QStringLiteral("，不清空"));
    lblCardMoney->setVisible(m.cards > 0);
    chkCardMoney->setChecked(false);
    chkCardMoney->setVisible(m.cards > 0);
}

void TfrmSys_ClearData::btnOKClick()
{
    if (!chkSale->isChecked() && !chkCard->isChecked() && !chkExchange->isChecked()) {
        ui::showMessage(QStringLiteral("请选择要清空的数据"), this);
        return;
    }
    const TClearRange range = Range();
    const bool sale = chkSale->isChecked(), member = chkCard->isChecked(), exchange = chkExchange->isChecked();
    // The customers' money the member data would take is counted again and
    // told; it goes only when the operator ticked it.
    const bool cardsWithMoney = member && !chkCardMoney->isHidden() && chkCardMoney->isChecked();
    TCardsWithMoney m;
    if (member && !RunShowingDbError([&] { m = CountCardsWithMoney(dmDatabase->adoCnn, range); }))
        return;
    QString question = QStringLiteral("清空的数据将无法恢复，确实要清空吗？");
    if (m.cards > 0)
        question = CardsWithMoneyText(m) +
                   (cardsWithMoney ? QStringLiteral("，这些卡及其会员将一并清空。\n")
                                   : QStringLiteral("，这些卡及其会员将保留。\n")) +
                   question;
    if (!ui::askDefaultNo(question, this))
        return;
    // The clearing runs on its own connection away from the window's thread;
    // the bar counts the orders cleared.
    const db::ConnectionSettings settings = dmDatabase->adoCnn.settings();
    TWorkProgress progress;
    QString failed;
    RunWithProgress(
        this, QStringLiteral("正在清空数据..."),
        [&] {
            db::Connection c;
            if (!c.open(settings)) {
                failed = QStringLiteral("清空数据失败\n") + c.lastError();
                return;
            }
            failed = RunDataClearing(
                c, range, sale, member, exchange,
                [&](int done, int total) {
                    progress.total = total;
                    progress.done = done;
                },
                cardsWithMoney);
        },
        &progress);
    // The main window beneath shows members and garments that may be gone.
    if (auto* main = qobject_cast<TfrmMain*>(parentWidget()))
        main->ShowAgain();
    if (!failed.isEmpty()) {
        ui::showMessage(failed, this);
        showCardsWithMoney();
        return;
    }
    ui::showMessage(QStringLiteral("清空数据成功"), this);
    accept();
}
