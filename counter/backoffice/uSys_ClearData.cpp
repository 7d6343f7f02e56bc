#include "counter/backoffice/uSys_ClearData.h"

#include "counter/backoffice/uBackUp.h"
#include "counter/backoffice/uReportGrid.h"

#include "counter/core/uDatabase.h"
#include "counter/core/uIniKeys.h"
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

#include <algorithm>
#include <array>
#include <memory>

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

// The condition alone, without its " where ".
QString inRange(const QString& column, const TClearRange& r)
{
    return dateCondition(column, r).text.mid(QStringLiteral(" where ").size());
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

int readInt(const QVariant& v) { return db::Connection::readInt(v); }

const QString kUnsentWhy = QStringLiteral("中心尚未接收");

// What a clearing keeps of what the centre has not received: at a shop that
// sends to a centre, every row of a table the upload sends that is not marked
// sent (new, changed since, or being sent).
class Unsent {
public:
    explicit Unsent(bool keep) : keep_(keep) {}

    // The rows of table, its columns under alias, still to be sent; empty
    // when nothing of the table is kept for the centre.
    QString of(const QString& table, const QString& alias) const
    {
        static const QStringList sent = exchange::TUploadRun::Tables();
        if (!keep_ || !sent.contains(table, Qt::CaseInsensitive))
            return {};
        return QStringLiteral("coalesce(%1.nUpLoad, 0) <> 1").arg(alias);
    }
    // A row of master with a row of child (by sDocNo) still to be sent.
    QString child(const char* master, const char* child) const
    {
        const QString own = of(QString::fromLatin1(child), QStringLiteral("d"));
        if (own.isEmpty())
            return {};
        return QStringLiteral("exists (select 1 from %1 d where d.sDocNo = %2.sDocNo and %3)")
            .arg(QLatin1String(child), QLatin1String(master), own);
    }

private:
    bool keep_;
};

// The rows of the range of the tables that are dated on their own: each
// delete keeps what a kept condition holds for and what the centre has not
// received, and tells how many rows went; what stays of the range is counted
// after it.
class Clearing {
public:
    Clearing(db::Connection& c, const TClearRange& r, const Unsent& unsent, TClearReport& report)
        : c_(c), r_(r), unsent_(unsent), report_(report), tables_(existingTables(c))
    {
    }

    bool has(const char* table) const { return tables_.contains(QString::fromLatin1(table).toLower()); }

    // Rows of table whose own date column is in the range, but for those
    // kept holds for and those still to be sent; told as what.
    void dated(const char* table, const char* column, const char* what, const QString& kept = {})
    {
        if (!has(table))
            return;
        const QString table_ = QString::fromLatin1(table);
        db::Where w = dateCondition(QString::fromLatin1(column), r_);
        if (const QString stays = anyOf({kept, unsent_.of(table_, table_)}); !stays.isEmpty())
            w.text += QStringLiteral(" and not (") + stays + QStringLiteral(")");
        cleared(what, c_.exec(QStringLiteral("delete from ") + table_ + w.text, w.params));
    }
    // Rows of child whose document (sDocNo) is one of master's that go (in
    // the range, not kept nor still to be sent); run before master's own
    // rows go, with the same kept.
    void children(const char* child, const char* master, const char* column, const QString& kept = {})
    {
        if (!has(child) || !has(master))
            return;
        const QString master_ = QString::fromLatin1(master);
        db::Where w = dateCondition(QString::fromLatin1(column), r_);
        if (const QString stays = anyOf({kept, unsent_.of(master_, master_)}); !stays.isEmpty())
            w.text += QStringLiteral(" and not (") + stays + QStringLiteral(")");
        c_.exec(QStringLiteral("delete from ") + QString::fromLatin1(child) +
                    QStringLiteral(" where sDocNo in (select sDocNo from ") + master_ + w.text + QStringLiteral(")"),
                w.params);
    }
    // What stays of table's range after dated: kept for the centre.
    void keptForCentre(const char* table, const char* column, const char* what)
    {
        if (!has(table))
            return;
        const db::Where w = dateCondition(QString::fromLatin1(column), r_);
        kept(what, readInt(c_.scalar(QStringLiteral("select count(*) from ") + QString::fromLatin1(table) + w.text,
                                     w.params)),
             kUnsentWhy);
    }
    void all(const char* table)
    {
        if (has(table))
            c_.exec(QStringLiteral("delete from ") + QString::fromLatin1(table));
    }
    void cleared(const char* what, int rows) { report_.cleared.push_back({QString::fromUtf8(what), rows, {}}); }
    void kept(const char* what, int rows, const QString& why)
    {
        if (rows > 0)
            report_.kept.push_back({QString::fromUtf8(what), rows, why});
    }

private:
    db::Connection& c_;
    TClearRange r_;
    const Unsent& unsent_;
    TClearReport& report_;
    QSet<QString> tables_;
};

void commitOrThrow(db::Transaction& tx)
{
    if (!tx.commit())
        throw db::Error(db::failureMessage(QStringLiteral("事务提交失败"), tx.failure()));
}

// ---------------------------------------------------------------------------
// Orders

const char* const kOrderChildren[] = {"tSal_Clothes", "tSal_Payment", "tSal_RecDetl", "tSal_ServicePlus"};

// Why an order stays, by the number its keep condition gives (0: it goes).
const std::array<const char*, 5> kOrderKept = {"", "未结单或衣物未取走", "衣物仍在挂衣号上", "在清空范围外还有付款",
                                               "中心尚未接收"};

// The number of the reason an order m stays (kOrderKept), as an expression:
// one not closed or with a garment not taken back (a void order's garments
// are no longer held), a hook that still holds its garments, a payment dated
// outside the range (a later pickup payment: the day it was taken keeps its
// figures), and a row of it the centre has not received. Its date bounds are
// the range's own parameters.
QString orderKeepReason(const TClearRange& range, const QSet<QString>& tables, const Unsent& unsent)
{
    QStringList whens{QStringLiteral("when m.nIsClose = 0 or (m.nIsClose <> -1 and exists (select 1 from "
                                     "tSal_Clothes c where c.sDocNo = m.sDocNo and c.nTakeFlag <> 1)) then 1"),
                      // The hooks that hold garments are few: read once, not once per order.
                      QStringLiteral("when m.sDocNo in (select h.sDocNo from tBas_HangPoint h where h.nQty > 0) then 2")};
    QStringList outside;
    if (range.start.isValid())
        outside << QStringLiteral("p.dtPayDate < :dtStart");
    if (range.end.isValid())
        outside << QStringLiteral("p.dtPayDate >= :dtEnd");
    if (!outside.isEmpty())
        whens << QStringLiteral("when exists (select 1 from tSal_Payment p where p.sDocNo = m.sDocNo and (") +
                     outside.join(QStringLiteral(" or ")) + QStringLiteral(")) then 3");
    QStringList toSend{unsent.of(QStringLiteral("tSal_RecMast"), QStringLiteral("m"))};
    for (const char* child : kOrderChildren)
        if (tables.contains(QString::fromLatin1(child).toLower()))
            toSend << unsent.child("m", child);
    if (const QString stays = anyOf(toSend); !stays.isEmpty())
        whens << QStringLiteral("when ") + stays + QStringLiteral(" then 4");
    return QStringLiteral("case ") + whens.join(u' ') + QStringLiteral(" else 0 end");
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

// Walks the orders of the range in the order of their date and number (the
// orders' date index), a batch at a time.
class OrderWalk {
public:
    OrderWalk(db::Connection& c, const TClearRange& range, const Unsent& unsent, int batch)
        : c_(c), range_(range), tables_(existingTables(c)), reason_(orderKeepReason(range, tables_, unsent)),
          batch_(batch)
    {
        for (const char* t : {"tSal_RecMast", "tSal_Clothes", "tSal_Payment", "tBas_HangPoint"})
            if (!tables_.contains(QString::fromLatin1(t).toLower()))
                throw db::Error(QStringLiteral("缺少数据表 ") + QString::fromLatin1(t));
    }

    // The orders of the range there are to look at.
    int Count()
    {
        const db::Where w = dateCondition(QStringLiteral("m.dtYmd"), range_);
        return readInt(c_.scalar(QStringLiteral("select count(*) from tSal_RecMast m") + w.text, w.params));
    }

    // The next batch: those that may go are cleared in a transaction of
    // their own, the rest counted by why they stay. The orders are looked
    // for before the write lock is taken, so other counters do not wait for
    // the look; under the lock those found are read again, so an order a
    // counter changed meanwhile is judged as it is now. False when no order
    // was left; looked counts the orders looked at.
    bool Next(int& looked, int& cleared, std::array<int, 5>& kept)
    {
        db::Where search = dateCondition(QStringLiteral("m.dtYmd"), range_);
        search.text += QStringLiteral(" and m.dtYmd is not null");
        if (!lastDoc_.isEmpty()) {
            search.text += QStringLiteral(" and (m.dtYmd, m.sDocNo) > (:lastYmd, :lastDoc)");
            db::SetParam(search.params, QStringLiteral(":lastYmd"), lastYmd_);
            db::SetParam(search.params, QStringLiteral(":lastDoc"), lastDoc_);
        }
        QStringList found;
        int rows = 0;
        c_.select(QStringLiteral("select m.sDocNo, m.dtYmd, ") + reason_ + QStringLiteral(" from tSal_RecMast m") +
                      search.text + QStringLiteral(" order by m.dtYmd, m.sDocNo") + c_.dialect().limit(batch_),
                  search.params, [&](const QSqlQuery& q) {
                      lastDoc_ = db::Connection::readText(q.value(0));
                      lastYmd_ = db::Connection::readDateTime(q.value(1));
                      const int why = readInt(q.value(2));
                      if (why == 0)
                          found << lastDoc_;
                      else
                          kept[size_t(why)] += 1;
                      ++looked;
                      ++rows;
                  });
        if (found.isEmpty())
            return rows > 0; // a batch whose orders all stay moves the walk on too

        db::Transaction tx(c_);
        db::Params params = dateCondition(QStringLiteral("m.dtYmd"), range_).params;
        QString sql = QStringLiteral("select m.sDocNo, ") + reason_ + QStringLiteral(" from tSal_RecMast m where m.") +
                      docNoIn(found, params) + QStringLiteral(" order by m.sDocNo");
        if (c_.engine() != db::Engine::SQLite)
            sql += QStringLiteral(" for update of m");
        QStringList docs;
        c_.select(sql, params, [&](const QSqlQuery& q) {
            if (const int why = readInt(q.value(1)); why != 0)
                kept[size_t(why)] += 1;
            else
                docs << db::Connection::readText(q.value(0));
        });
        if (!docs.isEmpty()) {
            db::Params del;
            const QString in = QStringLiteral(" where ") + docNoIn(docs, del);
            for (const char* child : kOrderChildren)
                if (tables_.contains(QString::fromLatin1(child).toLower()))
                    c_.exec(QStringLiteral("delete from ") + QString::fromLatin1(child) + in, del);
            cleared += c_.exec(QStringLiteral("delete from tSal_RecMast") + in, del);
        }
        commitOrThrow(tx);
        return true;
    }

private:
    db::Connection& c_;
    TClearRange range_;
    QSet<QString> tables_;
    QString reason_;
    int batch_;
    QDateTime lastYmd_;
    QString lastDoc_;
};

// ---------------------------------------------------------------------------
// Cards

// A card that holds customers' money, its columns under the name card.
QString holdsMoney(const QString& card)
{
    return QStringLiteral("coalesce(%1.cInputCash, 0) + coalesce(%1.cFreeCost, 0) > 0").arg(card);
}

// A chip card whose chip may hold money: in use, or reported lost and not
// re-issued (a re-issue moves its money to the new card). Only a read of the
// chip could tell it holds nothing.
QString chipMayHoldMoney(const QString& card)
{
    return QStringLiteral("coalesce(%1.nICCard, 0) in (1, 2) and (coalesce(%1.nValid, 1) = 1 or (%1.nValid = 0 and "
                          "not exists (select 1 from tCst_IssueCard i where i.sCardNo1 = %1.sCardNo)))")
        .arg(card);
}

// Card transactions of the range go in batches: each batch the rows from one
// moment up to the moment `batch` rows later (on the journal's date index),
// so no statement reads more than a batch.
void clearCardTransactions(db::Connection& c, const TClearRange& range, const Unsent& unsent, int batch,
                           const std::function<void(int)>& looked, TClearReport& report)
{
    const QString journal = QStringLiteral("tCst_CardExchange");
    // A card's money is its journal: the journal of a card that keeps its
    // row stays whole.
    const QString stays =
        anyOf({QStringLiteral("exists (select 1 from tCst_Card k where k.sCardNo = tCst_CardExchange.sCardNo)"),
               unsent.of(journal, journal)});
    const auto from = [&](const QString& bound, const QDateTime& at) {
        db::Where w = dateCondition(QStringLiteral("dtYmd"), range);
        w.text += QStringLiteral(" and dtYmd is not null");
        if (at.isValid()) {
            w.text += QStringLiteral(" and dtYmd ") + bound + QStringLiteral(" :dtFrom");
            db::SetParam(w.params, QStringLiteral(":dtFrom"), at);
        }
        return w;
    };
    int cleared = 0;
    QDateTime at;
    for (;;) {
        const db::Where part = from(QStringLiteral(">="), at);
        // The moment batch rows on; none: the rest of the range is this batch.
        const QDateTime upto = db::Connection::readDateTime(
            c.scalar(QStringLiteral("select dtYmd from tCst_CardExchange") + part.text +
                         QStringLiteral(" order by dtYmd") + c.dialect().limit(1) +
                         QStringLiteral(" offset %1").arg(batch),
                     part.params));
        // As many rows of one moment as a batch, or more, go together.
        const bool oneMoment = upto.isValid() && at.isValid() && upto == at;
        db::Where del = part;
        if (upto.isValid()) {
            del.text += oneMoment ? QStringLiteral(" and dtYmd <= :dtUpto") : QStringLiteral(" and dtYmd < :dtUpto");
            db::SetParam(del.params, QStringLiteral(":dtUpto"), upto);
        }
        db::Transaction tx(c);
        cleared += c.exec(QStringLiteral("delete from tCst_CardExchange") + del.text + QStringLiteral(" and not (") +
                              stays + QStringLiteral(")"),
                          del.params);
        commitOrThrow(tx);
        looked(batch);
        if (!upto.isValid())
            break;
        if (!oneMoment) {
            at = upto;
            continue;
        }
        // Past that moment: the next one on.
        const db::Where after = from(QStringLiteral(">"), upto);
        at = db::Connection::readDateTime(
            c.scalar(QStringLiteral("select min(dtYmd) from tCst_CardExchange") + after.text, after.params));
        if (!at.isValid())
            break;
    }
    report.cleared.push_back({QStringLiteral("会员卡交易记录"), cleared, {}});
    const db::Where w = dateCondition(QStringLiteral("x.dtYmd"), range);
    c.select(QStringLiteral("select count(*), coalesce(sum(case when exists (select 1 from tCst_Card k where "
                            "k.sCardNo = x.sCardNo) then 1 else 0 end), 0) from tCst_CardExchange x") +
                 w.text,
             w.params, [&](const QSqlQuery& q) {
                 const int left = readInt(q.value(0)), ofCards = readInt(q.value(1));
                 if (ofCards > 0)
                     report.kept.push_back({QStringLiteral("会员卡交易记录"), ofCards, QStringLiteral("会员卡仍在使用")});
                 if (left - ofCards > 0)
                     report.kept.push_back({QStringLiteral("会员卡交易记录"), left - ofCards, kUnsentWhy});
             });
}

// Member data, in one transaction: the cards of the range that may go, the
// members of the range who hold no card that stays, the loss reports.
void clearMembers(db::Connection& c, const TClearChoice& choice, const Unsent& unsent, TClearReport& report)
{
    db::Transaction tx(c);
    Clearing x(c, choice.range, unsent, report);
    // Kept or not by each row as the delete finds it: a card another counter
    // topped up a moment ago stays.
    const auto cardStays = [&](const QString& card) {
        return anyOf({choice.cardsWithMoney ? QString() : holdsMoney(card), chipMayHoldMoney(card),
                      unsent.of(QStringLiteral("tCst_Card"), card)});
    };
    x.dated("tCst_Card", "dtRegDate", "会员卡", cardStays(QStringLiteral("tCst_Card")));
    // A member stays with a card that stays, of the range or not.
    QString outside = QStringLiteral("not (") + inRange(QStringLiteral("k.dtRegDate"), choice.range) + u')';
    if (choice.range.start.isValid() || choice.range.end.isValid())
        outside += QStringLiteral(" or k.dtRegDate is null");
    const QString memberKept =
        x.has("tCst_Card") ? QStringLiteral("exists (select 1 from tCst_Card k where k.sCstNo = tCst_Customer.sNo and "
                                            "(") +
                                 outside + QStringLiteral(" or ") + cardStays(QStringLiteral("k")) +
                                 QStringLiteral("))")
                           : QString();
    x.dated("tCst_Customer", "dtRegDate", "会员", memberKept);
    x.dated("tCst_CardHanged", "dtYmd", "挂失记录");
    // What stays of the range, and why.
    if (x.has("tCst_Card")) {
        const db::Where w = dateCondition(QStringLiteral("k.dtRegDate"), choice.range);
        const QString chip = chipMayHoldMoney(QStringLiteral("k"));
        const QString money = choice.cardsWithMoney ? QStringLiteral("1 = 0")
                                                    : QStringLiteral("not (") + chip + QStringLiteral(") and ") +
                                                          holdsMoney(QStringLiteral("k"));
        c.select(QStringLiteral("select count(*), coalesce(sum(case when ") + money +
                     QStringLiteral(" then 1 else 0 end), 0), coalesce(sum(case when ") + chip +
                     QStringLiteral(" then 1 else 0 end), 0) from tCst_Card k") + w.text,
                 w.params, [&](const QSqlQuery& q) {
                     const int left = readInt(q.value(0)), withMoney = readInt(q.value(1)),
                               chips = readInt(q.value(2));
                     x.kept("会员卡", withMoney, QStringLiteral("仍有余额"));
                     x.kept("会员卡", chips, ChipCardKeptText());
                     x.kept("会员卡", left - withMoney - chips, kUnsentWhy);
                 });
    }
    if (x.has("tCst_Customer")) {
        const db::Where w = dateCondition(QStringLiteral("tCst_Customer.dtRegDate"), choice.range);
        c.select(QStringLiteral("select count(*), coalesce(sum(case when ") +
                     (memberKept.isEmpty() ? QStringLiteral("1 = 0") : memberKept) +
                     QStringLiteral(" then 1 else 0 end), 0) from tCst_Customer") + w.text,
                 w.params, [&](const QSqlQuery& q) {
                     const int left = readInt(q.value(0)), withCards = readInt(q.value(1));
                     x.kept("会员", withCards, QStringLiteral("仍有保留的会员卡"));
                     x.kept("会员", left - withCards, kUnsentWhy);
                 });
    }
    commitOrThrow(tx);
}

// The rows of the business data dated on their own, in one transaction, and
// what is cleared whatever the range: the drawers and the messages.
void clearDatedBusiness(db::Connection& c, const TClearRange& range, const Unsent& unsent, TClearReport& report)
{
    db::Transaction tx(c);
    Clearing x(c, range, unsent, report);
    x.dated("tSal_Record", "dtStart", "交班记录");
    x.dated("tSal_CancelMast", "dtCancelDate", "撤单记录");
    // A refund stays whole while a row of it is still to be sent.
    const QString refundToSend = unsent.child("tSal_RefundMast", "tSal_RefundDetl");
    x.children("tSal_RefundDetl", "tSal_RefundMast", "dtYmd", refundToSend);
    x.dated("tSal_RefundMast", "dtYmd", "退赔单", refundToSend);
    x.children("tSal_ReWashDetl", "tSal_ReWashMast", "dtDate");
    x.dated("tSal_ReWashMast", "dtDate", "返洗单");
    x.dated("tSal_TicketSale", "dtYmd", "售券记录");
    if (x.has("tSal_MoneyBox")) {
        c.exec(QStringLiteral("update tSal_MoneyBox set cBakAmt = 0, cCash = 0, cTicket = 0"));
        report.drawersZeroed = true;
    }
    x.all("tSal_MoneyBoxDetl");
    x.all("Message");
    x.all("Message2");
    x.keptForCentre("tSal_Record", "dtStart", "交班记录");
    x.keptForCentre("tSal_CancelMast", "dtCancelDate", "撤单记录");
    x.keptForCentre("tSal_RefundMast", "dtYmd", "退赔单");
    x.keptForCentre("tSal_ReWashMast", "dtDate", "返洗单");
    x.keptForCentre("tSal_TicketSale", "dtYmd", "售券记录");
    commitOrThrow(tx);
}

// The card journal's logs dated on their own, in one transaction.
void clearCardLogs(db::Connection& c, const TClearRange& range, const Unsent& unsent, TClearReport& report)
{
    db::Transaction tx(c);
    Clearing x(c, range, unsent, report);
    const struct {
        const char* table;
        const char* what;
    } logs[] = {{"tCst_CardHanged", "挂失记录"},
                {"tCst_ClearCard", "清卡记录"},
                {"tCst_CstValueProc", "积分兑换记录"},
                {"tCst_IssueCard", "补卡记录"}};
    for (const auto& l : logs) {
        x.dated(l.table, "dtYmd", l.what);
        x.keptForCentre(l.table, "dtYmd", l.what);
    }
    commitOrThrow(tx);
}

} // namespace

int TClearReport::Cleared(const QString& what) const
{
    int n = 0;
    for (const TClearLine& l : cleared)
        if (l.what == what)
            n += l.rows;
    return n;
}

int TClearReport::Kept(const QString& what, const QString& why) const
{
    int n = 0;
    for (const TClearLine& l : kept)
        if (l.what == what && (why.isEmpty() || l.why == why))
            n += l.rows;
    return n;
}

QString TClearReport::Text() const
{
    QStringList done;
    QStringList seen;
    for (const TClearLine& l : cleared)
        if (!seen.contains(l.what)) {
            seen << l.what;
            if (const int n = Cleared(l.what); n > 0)
                done << QStringLiteral("%1 %2").arg(l.what).arg(n);
        }
    QStringList lines;
    lines << QStringLiteral("已清空：") + (done.isEmpty() ? QStringLiteral("没有可清空的数据") : done.join(QStringLiteral("，")));
    if (drawersZeroed)
        lines << QStringLiteral("钱箱金额已清零");
    if (!kept.empty()) {
        lines << QStringLiteral("保留：");
        for (const TClearLine& l : kept)
            lines << QStringLiteral("  %1 %2：%3").arg(l.what).arg(l.rows).arg(l.why);
    }
    return lines.join(u'\n');
}

bool ShopSendsToCentre(db::Connection& c, const QString& folder)
{
    QString dir = folder;
    if (!dir.isEmpty() && !dir.endsWith(u'/'))
        dir += u'/';
    const bool server = inikeys::readInt(dir, inikeys::ConnectType) == 0;
    if (!inikeys::readText(dir, server ? inikeys::Host : inikeys::CenterDataSource).trimmed().isEmpty() ||
        !inikeys::readText(dir, inikeys::UploadCenterDataSource).trimmed().isEmpty())
        return true;
    // A row the upload marked sent (or is sending): only the tables whose
    // rows are not lines of a document, which go with their document.
    const QSet<QString> tables = existingTables(c);
    for (const QString& t : exchange::TUploadRun::Tables()) {
        if (!tables.contains(t.toLower()) || t.endsWith(QStringLiteral("Detl"), Qt::CaseInsensitive) ||
            t.compare(QStringLiteral("tSal_Clothes"), Qt::CaseInsensitive) == 0 ||
            t.compare(QStringLiteral("tSal_Payment"), Qt::CaseInsensitive) == 0 ||
            t.compare(QStringLiteral("tSal_ServicePlus"), Qt::CaseInsensitive) == 0)
            continue;
        if (c.scalar(QStringLiteral("select 1 from ") + t + QStringLiteral(" where nUpLoad in (1, 2)") +
                     c.dialect().limit(1))
                .isValid())
            return true;
    }
    return false;
}

TClearReport RunDataClearing(db::Connection& c, const TClearChoice& choice, const TClearProgress& progress, int batch)
{
    TClearReport report;
    const Unsent unsent(choice.keepUnsent);
    QString failed;
    try {
        // The rows there are to look at, for the progress.
        int total = 0, looked = 0;
        std::unique_ptr<OrderWalk> orders;
        if (choice.sale) {
            failed = QStringLiteral("清空营业数据失败");
            orders = std::make_unique<OrderWalk>(c, choice.range, unsent, batch);
            total += orders->Count();
        }
        const bool journal = choice.exchange && existingTables(c).contains(QStringLiteral("tcst_cardexchange"));
        if (journal) {
            const db::Where w = dateCondition(QStringLiteral("dtYmd"), choice.range);
            total += readInt(c.scalar(QStringLiteral("select count(*) from tCst_CardExchange") + w.text, w.params));
        }
        const auto tell = [&] {
            if (progress)
                progress(std::min(looked, total), total);
        };
        tell();
        if (orders) {
            int cleared = 0;
            std::array<int, 5> kept{};
            try {
                while (orders->Next(looked, cleared, kept))
                    tell();
            } catch (const db::Error&) {
                report.cleared.push_back({QStringLiteral("订单"), cleared, {}});
                throw;
            }
            report.cleared.push_back({QStringLiteral("订单"), cleared, {}});
            for (size_t why = 1; why < kept.size(); ++why)
                if (kept[why] > 0)
                    report.kept.push_back({QStringLiteral("订单"), kept[why], QString::fromUtf8(kOrderKept[why])});
            clearDatedBusiness(c, choice.range, unsent, report);
        }
        if (choice.member) {
            failed = QStringLiteral("清空会员资料失败");
            clearMembers(c, choice, unsent, report);
        }
        if (choice.exchange) {
            failed = QStringLiteral("清空会员交易记录失败");
            if (journal)
                clearCardTransactions(c, choice.range, unsent, batch,
                                      [&](int rows) {
                                          looked += rows;
                                          tell();
                                      },
                                      report);
            clearCardLogs(c, choice.range, unsent, report);
        }
        tell();
    } catch (const db::Error& e) {
        report.failed = failed + QStringLiteral("\n") + e.text();
    }
    return report;
}

TCardsWithMoney CountCardsWithMoney(db::Connection& c, const TClearRange& range)
{
    if (!existingTables(c).contains(QStringLiteral("tcst_card")))
        return {};
    const db::Where w = dateCondition(QStringLiteral("k.dtRegDate"), range);
    const QString chip = chipMayHoldMoney(QStringLiteral("k"));
    const QString money = QStringLiteral("not (") + chip + QStringLiteral(") and ") + holdsMoney(QStringLiteral("k"));
    TCardsWithMoney m;
    c.select(QStringLiteral("select coalesce(sum(case when ") + money +
                 QStringLiteral(" then 1 else 0 end), 0), sum(case when ") + money +
                 QStringLiteral(" then coalesce(k.cInputCash, 0) + coalesce(k.cFreeCost, 0) end), coalesce(sum(case "
                                "when ") +
                 chip + QStringLiteral(" then 1 else 0 end), 0) from tCst_Card k") + w.text,
             w.params,
             [&](const QSqlQuery& q) {
                 m.cards = readInt(q.value(0));
                 m.amount = db::Connection::readCurrency(q.value(1));
                 m.chipCards = readInt(q.value(2));
             },
             db::Numerics::Exact);
    return m;
}

QString CardsWithMoneyText(const TCardsWithMoney& m)
{
    return QStringLiteral("%1张卡仍有余额 %2元").arg(m.cards).arg(m.amount.toString(2));
}

QString ChipCardKeptText() { return QStringLiteral("芯片卡（卡内余额未经读卡确认）"); }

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
    lblCentre = new QLabel(this);
    lblCentre->setObjectName(QStringLiteral("lblCentre"));
    lblCentre->setWordWrap(true);
    RunShowingDbError([&] { keepUnsent_ = ShopSendsToCentre(dmDatabase->adoCnn, dmDatabase->ProgramFolder()); });
    lblCentre->setText(keepUnsent_ ? QStringLiteral("本店向中心上传数据：中心尚未接收的数据不清空")
                                   : QStringLiteral("本店没有设置中心，也从未上传数据：清空时不等待上传"));
    grid->addWidget(lblCentre, 2, 0, 1, 3);
    lblCardMoney = new QLabel(this);
    lblCardMoney->setObjectName(QStringLiteral("lblCardMoney"));
    lblCardMoney->setWordWrap(true);
    chkCardMoney = new QCheckBox(QStringLiteral("仍有余额的会员卡及其会员也清空"), this);
    chkCardMoney->setObjectName(QStringLiteral("chkCardMoney"));
    grid->addWidget(lblCardMoney, 3, 0, 1, 3);
    grid->addWidget(chkCardMoney, 4, 0, 1, 3);
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnClose = new QPushButton(QStringLiteral("取消"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnClose);
    grid->addLayout(buttons, 5, 0, 1, 3);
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
    QStringList told;
    if (m.cards > 0)
        told << CardsWithMoneyText(m) + QStringLiteral("，不清空");
    if (m.chipCards > 0)
        told << QStringLiteral("%1张芯片卡不清空：卡内余额未经读卡确认").arg(m.chipCards);
    lblCardMoney->setText(told.join(u'\n'));
    lblCardMoney->setVisible(!told.isEmpty());
    chkCardMoney->setChecked(false);
    chkCardMoney->setVisible(m.cards > 0);
}

void TfrmSys_ClearData::btnOKClick()
{
    if (!chkSale->isChecked() && !chkCard->isChecked() && !chkExchange->isChecked()) {
        ui::showMessage(QStringLiteral("请选择要清空的数据"), this);
        return;
    }
    TClearChoice choice;
    choice.range = Range();
    choice.sale = chkSale->isChecked();
    choice.member = chkCard->isChecked();
    choice.exchange = chkExchange->isChecked();
    choice.keepUnsent = keepUnsent_;
    // The customers' money the member data would take is counted again and
    // told; it goes only when the operator ticked it.
    choice.cardsWithMoney = choice.member && !chkCardMoney->isHidden() && chkCardMoney->isChecked();
    TCardsWithMoney m;
    if (choice.member && !RunShowingDbError([&] { m = CountCardsWithMoney(dmDatabase->adoCnn, choice.range); }))
        return;
    QString question = QStringLiteral("清空的数据将无法恢复，确实要清空吗？");
    if (m.cards > 0)
        question = CardsWithMoneyText(m) +
                   (choice.cardsWithMoney ? QStringLiteral("，这些卡及其会员将一并清空。\n")
                                          : QStringLiteral("，这些卡及其会员将保留。\n")) +
                   question;
    if (!ui::askDefaultNo(question, this))
        return;
    // The clearing runs on its own connection away from the window's thread;
    // the bar counts the orders and card transactions looked at.
    const db::ConnectionSettings settings = dmDatabase->adoCnn.settings();
    TWorkProgress progress;
    TClearReport report;
    RunWithProgress(
        this, QStringLiteral("正在清空数据..."),
        [&] {
            db::Connection c;
            if (!c.open(settings)) {
                report.failed = QStringLiteral("清空数据失败\n") + c.lastError();
                return;
            }
            report = RunDataClearing(c, choice, [&](int done, int total) {
                progress.total = total;
                progress.done = done;
            });
        },
        &progress);
    // The main window beneath shows members and garments that may be gone.
    if (auto* main = qobject_cast<TfrmMain*>(parentWidget()))
        main->ShowAgain();
    if (!report.failed.isEmpty()) {
        // What was done before the failure stays done: it is told too.
        ui::showMessage(report.failed + QStringLiteral("\n\n") + report.Text(), this);
        showCardsWithMoney();
        return;
    }
    ui::showMessage(QStringLiteral("清空数据成功\n") + report.Text(), this);
    accept();
}
