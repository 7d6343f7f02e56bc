#include "counter/tables/uSystSal_RecMast.h"

#include "counter/tables/uSystSys_DocSet.h"
#include "platform/db/Failure.h"

#include <QSqlQuery>
#include <functional>
#include <limits>
#include <optional>

namespace counter {

using R = TtSal_RecMastRec;
using namespace tables;

namespace {
// The due-date lists read the open orders by their planned date; the shift
// sums read orders by the moments they were received and paid. The date of
// receipt carries the order's number, so that the numbers of a period's
// orders (the garment query's bounds) are read off the index alone.
TableDef<R> withDueDateIndex(TableDef<R> d)
{
    d.schema.indexes << QStringLiteral("nIsClose,dtPlanDate") << QStringLiteral("dtYmd,sDocNo")
                     << QStringLiteral("dtPayDate");
    return d;
}
} // namespace

const TableDef<R>& TtSal_RecMast::Definition()
{
    static const TableDef<R> def =
        withDueDateIndex(TableDef<R>("tSal_RecMast", {},
                                     {
                                         col("sDocNo", &R::sDocNo, NoFlags, nullptr, kMaxDocNoLength),
                                         col("sHangNo", &R::sHangNo, NoFlags, nullptr, 20),
                                         col("sBackNo", &R::sBackNo, NoFlags, nullptr, 20),
                                         col("dtYmd", &R::dtYmd),
                                         col("sCstNo", &R::sCstNo, NoFlags, nullptr, 20),
                                         col("sCstName", &R::sCstName, NoFlags, nullptr, 50),
                                         col("nSex", &R::nSex),
                                         col("sAddress", &R::sAddress, NoFlags, nullptr, 200),
                                         col("sTel", &R::sTel, NoFlags, nullptr, 20),
                                         col("sMobile", &R::sMobile, NoFlags, nullptr, 20),
                                         col("nClothesQty", &R::nClothesQty),
                                         col("nPayType", &R::nPayType),
                                         col("dtPayDate", &R::dtPayDate),
                                         col("dtPlanDate", &R::dtPlanDate),
                                         col("dtCloseDate", &R::dtCloseDate),
                                         col("dtRecvDate", &R::dtRecvDate),
                                         col("nPayFlag", &R::nPayFlag),
                                         col("sRecvEmployee", &R::sRecvEmployee, NoFlags, nullptr, 10),
                                         col("sSendEmployee", &R::sSendEmployee, NoFlags, nullptr, 10),
                                         col("nIsClose", &R::nIsClose),
                                         col("nLoseFlag", &R::nLoseFlag),
                                         col("sCardNo", &R::sCardNo, NoFlags, nullptr, 20),
                                         col("nKeepDays", &R::nKeepDays),
                                         col("cKeepCost", &R::cKeepCost),
                                         col("cPlusCost", &R::cPlusCost),
                                         col("cTotalAmt", &R::cTotalAmt),
                                         col("cCash", &R::cCash),
                                         col("cCardPay", &R::cCardPay),
                                         col("cTicketCost", &R::cTicketCost),
                                         col("cChgTicket", &R::cChgTicket),
                                         col("nPayTime", &R::nPayTime),
                                         col("sMemo", &R::sMemo, NoFlags, nullptr, 200),
                                         col("cFavAmt", &R::cFavAmt),
                                         col("cRatioAmt", &R::cRatioAmt),
                                         col("cDisAmt", &R::cDisAmt),
                                         col("nSpecFlag", &R::nSpecFlag),
                                         col("nPos", &R::nPos),
                                         col("nUpLoad", &R::nUpLoad, UploadZero, nullptr, 0, "0"),
                                         col("sDiscountName", &R::sDiscountName, NoFlags, nullptr, 20),
                                         col("sIDCard", &R::sIDCard, NoFlags, nullptr, 20),
                                         col("cTotalCost", &R::cTotalCost),
                                         col("cCredit", &R::cCredit),
                                         col("cPDAPay", &R::cPDAPay),
                                     },
                                     {"sDocNo"}));
    return def;
}

DocNoResult MakeDocNo(const QString& prefix, std::int64_t counter, int digits)
{
    if (counter < 0)
        return {{}, QStringLiteral("单号起始号无效")};
    // The counter column is a 32-bit integer: the last value cannot be
    // followed, so it is never handed out.
    if (counter >= std::numeric_limits<std::int32_t>::max())
        return {{}, QStringLiteral("单号已用完")};
    const QString tooLong = QStringLiteral("单号不能大于20位");
    if (digits > kMaxDocNoLength) // padded to more than fits: refuse before building it
        return {{}, tooLong};
    const QString number = prefix + QString::number(counter).rightJustified(digits, u'0');
    if (number.size() > kMaxDocNoLength)
        return {{}, tooLong};
    return {number, {}};
}

namespace {

struct DocCounter {
    std::int64_t next = 0;
    int digits = 0;
    QString prefix;
};

// The first (only) counter row; none when the settings were never saved.
std::optional<DocCounter> readCounter(db::Connection& c, const DocCounterColumns& cols, bool lockRow)
{
    std::optional<DocCounter> out;
    QString sql = QStringLiteral("Select %1,%2,%3 from tSys_DocSet").arg(cols.start, cols.length, cols.prefix);
    if (lockRow)
        sql += c.dialect().lockForUpdate();
    c.select(sql, {}, [&](const QSqlQuery& q) {
        if (out)
            return;
        const QVariant start = q.value(0);
        out = DocCounter{start.isNull() ? 0 : start.toLongLong(),
                         db::Connection::readInt(q.value(1)) + cols.extraDigits, db::Connection::readText(q.value(2))};
    });
    return out;
}

// The number the counter row stands at and that counter, or why none can be made.
struct NextDocNo {
    QString docNo;
    std::int64_t counter = 0;
    QString refusal;
};

NextDocNo nextDocNo(const std::optional<DocCounter>& counter)
{
    if (!counter)
        return {{}, 0, QStringLiteral("单号设置不存在")};
    const DocNoResult r = MakeDocNo(counter->prefix, counter->next, counter->digits);
    return {r.docNo, counter->next, r.error};
}

// Takes the number of the counter that readLocked reads under the counter
// row's lock, and advances it.
QString takeCounter(db::Connection& c, const DocCounterColumns& cols,
                    const std::function<std::optional<DocCounter>()>& readLocked)
{
    QString failure;
    {
        // Inside the caller's transaction this joins it; called on its own it
        // reads and advances in a transaction of its own, so the number is
        // still taken under the write lock.
        db::Transaction tx(c);
        try {
            // SQLite: the caller's transaction began with the write lock already.
            // PostgreSQL: the row stays locked until the caller's transaction
            // ends, and a second counter waits here and then reads the advanced value.
            const NextDocNo n = nextDocNo(readLocked());
            if (!n.refusal.isEmpty())
                c.refuse(n.refusal);
            c.exec(QStringLiteral("Update tSys_DocSet Set %1=:next").arg(cols.start),
                   {{"next", static_cast<int>(n.counter + 1)}});
            if (tx.commit())
                return n.docNo;
            failure = db::failureMessage(QStringLiteral("单号保存失败"), tx.failure());
        } catch (const db::Error& e) {
            failure = e.text();
        }
    }
    // Told here only when no caller's transaction is left to tell it.
    tellWriteFailure(c, failure);
    return {};
}

} // namespace

const DocCounterColumns kOrderCounter{QStringLiteral("nSuffixStart"), QStringLiteral("nSuffixLong"),
                                      QStringLiteral("sEXPrefix"), 0};

QString TakeCounterNumber(db::Connection& c, const DocCounterColumns& cols)
{
    return takeCounter(c, cols, [&] { return readCounter(c, cols, true); });
}

QString PeekCounterNumber(db::Connection& c, const DocCounterColumns& cols)
{
    const NextDocNo n = nextDocNo(readCounter(c, cols, false));
    if (!n.refusal.isEmpty())
        tellWriteFailure(c, n.refusal);
    return n.docNo;
}

QString TtSal_RecMast::TakeDocNo() { return TakeCounterNumber(Connection, kOrderCounter); }

QString TtSal_RecMast::TakeDocNo(TtSys_DocSetRec& numbering)
{
    return takeCounter(Connection, kOrderCounter, [&]() -> std::optional<DocCounter> {
        if (!TtSys_DocSet(Connection).LockRow(numbering))
            return std::nullopt;
        return DocCounter{numbering.nSuffixStart, numbering.nSuffixLong + kOrderCounter.extraDigits,
                          numbering.sEXPrefix};
    });
}

QString TtSal_RecMast::PeekDocNo() { return PeekCounterNumber(Connection, kOrderCounter); }

} // namespace counter
