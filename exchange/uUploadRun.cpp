#include "exchange/uUploadRun.h"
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

// Why the centre already has what the row would bring, for a card whose
// exchange count the centre has reached (the card stays as the centre has
// it and the row is marked sent); empty when the row is to be sent.
template <class C, class Rec>
QString alreadyAtCentre(C& obj, const Rec& r, db::Connection& centre)
{
    if constexpr (std::is_same_v<C, TtCst_Card>) {
        const int count = obj.GetExchCountRemote(r.sCardNo, centre);
        if (count != -1 && count == r.nExchCount)
            return QStringLiteral("会员卡%1未上传：中心的交易次数与本店相同(%2次)").arg(r.sCardNo).arg(count);
        if (count != -1 && count > r.nExchCount)
            return QStringLiteral("会员卡%1未上传：中心的交易次数(%2次)多于本店(%3次)")
                .arg(r.sCardNo)
                .arg(count)
                .arg(r.nExchCount);
    }
    return {};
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
    const QString failure = QString::fromUtf8(s.failure);
    auto unmark = [&](const QVariantList& key) {
        try {
            obj.UnmarkSending(key);
        } catch (const db::Error&) {
            // still marked as being sent: the next run sends it again
        }
    };
    for (int i = 0; i < obj.Count(); ++i) {
        auto& r = obj.Record(i);
        const QVariantList markKey = obj.MarkKeyOf(r);
        if constexpr (requires { r.nUpLoad; })
            r.nUpLoad = 0; // as the counter left it; 2 is the upload's own mark
        if (const QString empty = emptyKeyText(r); !empty.isEmpty()) {
            unmark(markKey);
            x.observer.RowNotSent(empty);
            continue;
        }
        stamp(r, s.stamp, x.shopNo);

        QString failText, notSentText;
        try {
            db::Transaction tx(x.centre); // a centre that cannot begin ends the run
            try {
                notSentText = alreadyAtCentre(obj, r, x.centre);
                // The centre turns the insert of a row it has already into
                // an update of that row (the shops hold no update right).
                if (notSentText.isEmpty() && !obj.InsertRecordRemote(r, x.centre))
                    failText = failure;
                else if (!tx.commit())
                    failText = QStringLiteral("中心数据库提交失败");
            } catch (const db::Error& e) {
                failText = e.text();
            }
        } catch (const db::Error& e) {
            unmark(markKey);
            x.result.stopped = true;
            x.result.stopText = e.text();
            return;
        }
        if (!failText.isEmpty()) {
            unmark(markKey);
            ++x.result.failed;
            x.observer.RowFailed(failText);
            continue;
        }
        // The centre has the row: only now is it marked sent. When this
        // fails the row is sent again next time, as an update.
        try {
            obj.MarkSentIfUnchanged(markKey);
        } catch (const db::Error& e) {
            x.observer.RowFailed(e.text());
        }
        if (notSentText.isEmpty()) {
            ++x.result.sent;
        } else {
            ++x.result.notSent;
            x.observer.RowNotSent(notSentText);
        }
        x.observer.RowDone();
    }
}

template <class C>
QString tableOf()
{
    return C::Definition().schema.table;
}

// clang-format off
const StepDef kSteps[] = {
    {"上传会员卡...", "上传会员卡失败", "dtRegDate", RangeBy::Own, Stamp::WhenEmpty, runStep<TtCst_Card>, tableOf<TtCst_Card>},
    {"上传会员卡交易记录...", "上传卡交易记录失败", "dtYmd", RangeBy::Own, Stamp::Always, runStep<TtCst_CardExchange>, tableOf<TtCst_CardExchange>},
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
