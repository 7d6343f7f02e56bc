#include "exchange/uUploadRun.h"
#include "exchange/CentreRules.h"
#include "exchange/uUploadLock.h"

#include "exchange/uSystCst_Card1.h"
#include "exchange/uSystCst_CardExchange1.h"
#include "exchange/uSystCst_ClearCard1.h"
#include "exchange/uSystCst_CstValueProc1.h"
#include "exchange/uSystCst_Customer1.h"
#include "exchange/uSystCst_IssueCard1.h"
#include "exchange/uSystSal_CancelMast1.h"
#include "exchange/uSystSal_Clothes1.h"
#include "exchange/uSystSal_Payment1.h"
#include "exchange/uSystSal_RecDetl1.h"
#include "exchange/uSystSal_RecMast1.h"
#include "exchange/uSystSal_Record1.h"
#include "exchange/uSystSal_RefundDetl1.h"
#include "exchange/uSystSal_RefundMast1.h"
#include "exchange/uSystSal_ReWashMast1.h"
#include "exchange/uSystSal_ServicePlus1.h"
#include "exchange/uSystSal_TicketSale1.h"
#include "platform/db/Connection.h"

#include <QSqlQuery>
#include <algorithm>
#include <map>
#include <vector>

namespace exchange {

namespace {

enum class Stamp { None, Always, WhenEmpty };
enum class RangeBy { Own, Order, Refund };

struct Ctx {
    db::Connection& shop;
    db::Connection& centre;
    const QString& shopNo;
    const UploadChoice& choice;
    UploadObserver& observer;
    UploadResult& result;
};

struct StepDef {
    const char* caption;
    const char* failure;
    const char* dateColumn;
    RangeBy rangeBy;
    Stamp stamp;
    void (*run)(Ctx&, const StepDef&);
    QString (*table)(); // the shop table the step sends
    // The order the rows go in (nullptr: as loaded): cards and card journal
    // rows by card, so that every uploader takes the centre's card locks in
    // one order, and a card's rows in the order they were made.
    const char* orderBy = nullptr;
};


// The range's condition on the step's rows (without "where"): the rows of
// the days from start up to, not including, the day after end.
QString rangeText(const StepDef& s)
{
    const QString own = QString::fromLatin1(s.dateColumn) + QStringLiteral(" >= :dtRangeStart and ") +
                        QString::fromLatin1(s.dateColumn) + QStringLiteral(" < :dtRangeEnd");
    switch (s.rangeBy) {
    case RangeBy::Order: return QStringLiteral("sDocNo in (select sDocNo from tSal_RecMast where ") + own + u')';
    case RangeBy::Refund: return QStringLiteral("sDocNo in (select sDocNo from tSal_RefundMast where ") + own + u')';
    case RangeBy::Own: break;
    }
    return own;
}

db::Params rangeParams(const UploadChoice& c)
{
    return {{QStringLiteral("dtRangeStart"), QDateTime(c.start, QTime(0, 0))},
            {QStringLiteral("dtRangeEnd"), QDateTime(c.end.addDays(1), QTime(0, 0))}};
}

// False when the shop's database has no such table (a shop whose version
// does not keep it yet): it has nothing of that kind to send.
bool shopHasTable(db::Connection& c, const QString& table)
{
    const QString sql = c.engine() == db::Engine::SQLite
                            ? QStringLiteral("select 1 from sqlite_master where type = 'table' and lower(name) = :t")
                            : QStringLiteral("select 1 from pg_tables where schemaname = current_schema() "
                                             "and tablename = :t");
    return c.scalar(sql, {{QStringLiteral("t"), table.toLower()}}).isValid();
}

// Why a row with an empty key is not sent; empty for a table whose rows
// always have one.
template <class Rec>
QString emptyKeyText(const Rec& r)
{
    if constexpr (std::is_same_v<Rec, TtCst_CardRec>)
        return r.sCardNo.isEmpty() ? QStringLiteral("卡号为空的会员卡未上传") : QString();
    else if constexpr (std::is_same_v<Rec, TtCst_CustomerRec>)
        return r.sNo.isEmpty() ? QStringLiteral("编号为空的会员档案未上传") : QString();
    else
        return {};
}

template <class Rec>
void stamp(Rec& r, Stamp s, const QString& shopNo)
{
    if constexpr (requires { r.sShopNo; }) {
        if (s == Stamp::Always || (s == Stamp::WhenEmpty && r.sShopNo.isEmpty()))
            r.sShopNo = shopNo;
    }
}

// This shop's copy of a member another shop registered (a member the
// counter added with that shop's card): only the member's own shop sends
// it, so the copy is not sent and is marked sent; empty for a row to send.
template <class Rec>
QString notOursText(const Rec& r, const QString& shopNo)
{
    if constexpr (std::is_same_v<Rec, TtCst_CustomerRec>) {
        const QString owner = MemberNumberShop(r.sNo);
        if (!owner.isEmpty() && owner != shopNo)
            return QStringLiteral("会员%1是%2店的会员，本店的副本不上传").arg(r.sNo, owner);
    }
    return {};
}

// The tables whose rows the centre may refuse: cards, members and the card
// journal; the rows of the others are the sending shop's own.
template <class C>
constexpr bool mayBeRefused()
{
    return std::is_same_v<C, TtCst_Card> || std::is_same_v<C, TtCst_Customer> || std::is_same_v<C, TtCst_CardExchange>;
}

// The row as the centre names a refused one: its key without the shop.
template <class C, class Rec>
QString refusalKey(const C& obj, const Rec& r)
{
    const QStringList& key = C::Definition().key;
    const QVariantList values = obj.KeyOf(r);
    QStringList out;
    for (qsizetype i = 0; i < key.size(); ++i)
        if (key[i].compare(QLatin1String("sShopNo"), Qt::CaseInsensitive) != 0)
            out << values[i].toString();
    return out.join(u'/');
}

// What a step's rows are, for the texts that name one ("会员卡交易记录").
QString rowsNoun(const StepDef& s)
{
    QString noun = QString::fromUtf8(s.caption);
    noun.remove(QStringLiteral("上传"));
    noun.remove(QStringLiteral("..."));
    return noun;
}

// After the centre's commit: the rows it took are marked sent, the ones it
// refused back to unsent, in one transaction of the shop; then told, a
// refused row by its key with the centre's reason.
template <class C>
void finishBatch(Ctx& x, const StepDef& s, C& obj, const std::vector<int>& rows,
                 const std::map<QString, QString>& refused)
{
    auto reasonOf = [&](int i) {
        const auto it = refused.find(refusalKey(obj, obj.Record(i)));
        return it == refused.end() ? QString() : it->second;
    };
    QString markFailure;
    try {
        db::Transaction tx(x.shop);
        for (int i : rows) {
            const QVariantList markKey = obj.MarkKeyOf(obj.Record(i));
            if (reasonOf(i).isEmpty())
                obj.MarkSentIfUnchanged(markKey);
            else
                obj.UnmarkSending(markKey);
        }
        if (!tx.commit())
            markFailure = tx.failure();
    } catch (const db::Error& e) {
        markFailure = e.text(); // the rows stay marked as being sent: the next run sends them again
    }
    if (!markFailure.isEmpty())
        x.observer.RowFailed(markFailure);
    for (int i : rows) {
        if (const QString reason = reasonOf(i); !reason.isEmpty()) {
            const QString told = rowsNoun(s) + refusalKey(obj, obj.Record(i)) + QStringLiteral("：") + reason;
            ++x.result.refused;
            x.result.refusals << told;
            x.observer.RowRefused(told);
        } else {
            ++x.result.sent;
            x.observer.RowDone();
        }
    }
}

template <class C>
void unmarkRows(C& obj, const std::vector<int>& rows)
{
    for (int i : rows) {
        try {
            obj.UnmarkSending(obj.MarkKeyOf(obj.Record(i)));
        } catch (const db::Error&) {
            // still marked as being sent: the next run sends it again
        }
    }
}

// One centre transaction for the rows: each sent, the reasons of the ones
// the centre refused read, then the commit. A batch the centre cannot take
// as a whole goes again row by row; a single row that fails is told with
// the step's failure text after the database's text in the "数据信息" box.
template <class C>
void sendBatch(Ctx& x, const StepDef& s, C& obj, const std::vector<int>& rows)
{
    const bool single = rows.size() == 1;
    std::map<QString, QString> refused;
    QString failText;
    bool rowByRow = false;
    try {
        db::Transaction tx(x.centre); // a centre that cannot begin ends the run
        try {
            // The batch's inserts in one round trip: on a long link a batch
            // costs a few round trips, not one a row.
            std::vector<const std::remove_reference_t<decltype(obj.Record(0))>*> batch;
            for (int i : rows)
                batch.push_back(&obj.Record(i));
            const std::vector<int> taken = obj.SendRecordsRemote(batch, x.centre);
            const bool untaken = std::find(taken.begin(), taken.end(), 0) != taken.end();
            for (size_t i = 0; i < rows.size(); ++i)
                x.observer.RowSending();
            if constexpr (mayBeRefused<C>()) {
                const QString& table = C::Definition().schema.table;
                if (untaken)
                    x.centre.select(QString::fromLatin1(kRefusedNow), {}, [&](const QSqlQuery& q) {
                        if (q.value(0).toString().compare(table, Qt::CaseInsensitive) == 0)
                            refused[q.value(1).toString()] = q.value(2).toString();
                    });
            }
            if (!tx.commit())
                failText = tx.failure().isEmpty() ? QStringLiteral("中心数据库提交失败") : tx.failure();
        } catch (const db::Error& e) {
            if (single) {
                tables::showWriteFailure(e.text());
                failText = QString::fromUtf8(s.failure);
            } else {
                rowByRow = true;
            }
        }
    } catch (const db::Error& e) {
        unmarkRows(obj, rows);
        x.result.stopped = true;
        x.result.stopText = e.text();
        return;
    }
    if (rowByRow) {
        for (int i : rows) {
            sendBatch(x, s, obj, {i});
            if (x.result.stopped)
                return;
        }
        return;
    }
    if (!failText.isEmpty()) {
        unmarkRows(obj, rows);
        x.result.failed += static_cast<int>(rows.size());
        x.observer.RowFailed(single ? failText : QStringLiteral("%1(%2行未上传)").arg(failText).arg(rows.size()));
        return;
    }
    finishBatch(x, s, obj, rows, refused);
}

template <class C>
void runStep(Ctx& x, const StepDef& s)
{
    C obj(x.shop);
    const bool range = x.choice.mode == UploadMode::Range;
    db::Where toMark;
    if (x.choice.mode == UploadMode::Unsent)
        toMark = db::Where(QStringLiteral(" where nUpLoad = 0"));
    else if (range)
        toMark = db::Where(QStringLiteral(" where ") + rangeText(s), rangeParams(x.choice));
    db::Where toLoad(QStringLiteral(" where nUpLoad = 2"));
    if (range)
        toLoad = db::Where(QStringLiteral(" where nUpLoad = 2 and ") + rangeText(s), rangeParams(x.choice));
    if (s.orderBy)
        toLoad.text += QStringLiteral(" order by ") + QLatin1String(s.orderBy);
    try {
        if (!shopHasTable(x.shop, C::Definition().schema.table)) {
            x.observer.RowsLoaded(0);
            return;
        }
        obj.MarkSending(toMark);
        obj.LoadRecords(toLoad);
    } catch (const db::Error& e) {
        x.observer.StepFailed(e.text());
        return;
    }
    x.observer.RowsLoaded(obj.Count());
    std::vector<int> batch;
    for (int i = 0; i < obj.Count(); ++i) {
        auto& r = obj.Record(i);
        const QVariantList markKey = obj.MarkKeyOf(r);
        if constexpr (requires { r.nUpLoad; })
            r.nUpLoad = 0; // as the counter left it; 2 is the upload's own mark
        if (const QString empty = emptyKeyText(r); !empty.isEmpty()) {
            unmarkRows(obj, {i});
            x.observer.RowNotSent(empty);
            continue;
        }
        if (const QString notOurs = notOursText(r, x.shopNo); !notOurs.isEmpty()) {
            try {
                obj.MarkSentIfUnchanged(markKey);
            } catch (const db::Error& e) {
                x.observer.RowFailed(e.text());
            }
            ++x.result.notSent;
            x.observer.RowNotSent(notOurs);
            x.observer.RowDone();
            continue;
        }
        stamp(r, s.stamp, x.shopNo);
        batch.push_back(i);
        if (static_cast<int>(batch.size()) == TUploadRun::kBatchRows) {
            sendBatch(x, s, obj, batch);
            batch.clear();
            if (x.result.stopped)
                return;
        }
    }
    if (!batch.empty())
        sendBatch(x, s, obj, batch);
}

template <class C>
QString tableOf()
{
    return C::Definition().schema.table;
}

// clang-format off
const StepDef kSteps[] = {
    {"上传会员卡...", "上传会员卡失败", "dtRegDate", RangeBy::Own, Stamp::WhenEmpty, runStep<TtCst_Card>, tableOf<TtCst_Card>, "sCardNo"},
    {"上传会员卡交易记录...", "上传卡交易记录失败", "dtYmd", RangeBy::Own, Stamp::Always, runStep<TtCst_CardExchange>, tableOf<TtCst_CardExchange>,
     "sCardNo, dtYmd, sExchID"},
    {"上传清卡记录...", "上传卡清空记录失败", "dtYmd", RangeBy::Own, Stamp::Always, runStep<TtCst_ClearCard>, tableOf<TtCst_ClearCard>},
    {"上传积分兑换记录...", "上传积分兑换记录失败", "dtYmd", RangeBy::Own, Stamp::Always, runStep<TtCst_CstValueProc>, tableOf<TtCst_CstValueProc>},
    {"上传会员档案记录...", "上传会员档案失败", "dtRegDate", RangeBy::Own, Stamp::None, runStep<TtCst_Customer>, tableOf<TtCst_Customer>},
    {"上传补卡记录...", "上传补卡记录失败", "dtYmd", RangeBy::Own, Stamp::Always, runStep<TtCst_IssueCard>, tableOf<TtCst_IssueCard>},
    {"上传撤单记录...", "上传撤单记录失败", "dtCancelDate", RangeBy::Own, Stamp::Always, runStep<TtSal_CancelMast>, tableOf<TtSal_CancelMast>},
    {"上传收衣记录...", "上传单据衣物明细失败", "dtYmd", RangeBy::Order, Stamp::Always, runStep<TtSal_Clothes>, tableOf<TtSal_Clothes>},
    {"上传支付记录...", "上传付款记录失败", "dtYmd", RangeBy::Order, Stamp::Always, runStep<TtSal_Payment>, tableOf<TtSal_Payment>},
    {"上传单据明细...", "上传单据明细失败", "dtYmd", RangeBy::Order, Stamp::Always, runStep<TtSal_RecDetl>, tableOf<TtSal_RecDetl>},
    {"上传单据主档...", "上传单据主档失败", "dtYmd", RangeBy::Own, Stamp::Always, runStep<TtSal_RecMast>, tableOf<TtSal_RecMast>},
    {"上传交班记录...", "上传收银员结账记录失败", "cCloseDate", RangeBy::Own, Stamp::Always, runStep<TtSal_Record>, tableOf<TtSal_Record>},
    {"上传退赔明细...", "上传退赔明细失败", "dtYmd", RangeBy::Refund, Stamp::Always, runStep<TtSal_RefundDetl>, tableOf<TtSal_RefundDetl>},
    {"上传退赔主档...", "上传退赔主档失败", "dtYmd", RangeBy::Own, Stamp::Always, runStep<TtSal_RefundMast>, tableOf<TtSal_RefundMast>},
    {"上传返洗记录...", "上传返洗主档失败", "dtDate", RangeBy::Own, Stamp::Always, runStep<TtSal_ReWashMast>, tableOf<TtSal_ReWashMast>},
    {"上传附加服务...", "上传附加服务失败", "dtYmd", RangeBy::Order, Stamp::Always, runStep<TtSal_ServicePlus>, tableOf<TtSal_ServicePlus>},
    {"上传卖券记录...", "上传券销售记录失败", "dtYmd", RangeBy::Own, Stamp::Always, runStep<TtSal_TicketSale>, tableOf<TtSal_TicketSale>},
};
// clang-format on
constexpr int kServicePlusStep = 15; // index in kSteps

} // namespace

TUploadRun::TUploadRun(db::Connection& shop, db::Connection& centre, QString shopNo)
    : shop_(shop), centre_(centre), shopNo_(std::move(shopNo))
{
}

QStringList TUploadRun::Captions(bool withServicePlus)
{
    QStringList out;
    for (int i = 0; i < static_cast<int>(std::size(kSteps)); ++i)
        if (withServicePlus || i != kServicePlusStep)
            out << QString::fromUtf8(kSteps[i].caption);
    return out;
}

QString TUploadRun::DoneCaption() { return QStringLiteral("上传完毕"); }

QString TUploadRun::RefusalSummary(const UploadResult& r)
{
    if (r.refused == 0)
        return {};
    constexpr int kShown = 3;
    return QStringLiteral("本次中心拒收%1行：%2%3")
        .arg(r.refused)
        .arg(r.refusals.mid(0, kShown).join(QStringLiteral("；")))
        .arg(r.refusals.size() > kShown ? QStringLiteral("等") : QString());
}

QStringList TUploadRun::Tables()
{
    QStringList out;
    for (const StepDef& s : kSteps)
        out << s.table();
    return out;
}

UploadResult TUploadRun::Run(const UploadChoice& choice, UploadObserver& observer, bool withServicePlus)
{
    UploadResult result;
    TUploadLock lock(shop_);
    try {
        if (!lock.TryLock()) {
            result.stopped = true;
            result.stopText = QStringLiteral("本店数据正在由 %1 上传，请等它完成后再上传").arg(lock.Holder());
            return result;
        }
    } catch (const db::Error& e) {
        result.stopped = true;
        result.stopText = e.text();
        return result;
    }
    Ctx x{shop_, centre_, shopNo_, choice, observer, result};
    int step = 0;
    for (int i = 0; i < static_cast<int>(std::size(kSteps)); ++i) {
        if (!withServicePlus && i == kServicePlusStep)
            continue;
        ++step;
        observer.StepStarted(step, QString::fromUtf8(kSteps[i].caption));
        kSteps[i].run(x, kSteps[i]);
        if (result.stopped)
            return result;
        observer.StepEnded(step);
    }
    return result;
}

} // namespace exchange
