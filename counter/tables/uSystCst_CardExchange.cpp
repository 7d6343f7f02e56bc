/*
 * Describes the card journal table, blanks the cash fields of movements that take no money, and
 * answers what a caller asks before adding a row. The two existence tests tell whether a movement
 * is already stored, and NextExchID gives the number to put in sExchID before the insert. Number
 * and insert belong in one write transaction, since nothing here reserves the number.
 */
#include "counter/tables/uSystCst_CardExchange.h"

#include "counter/tables/uDayNumber.h"

namespace counter {

using R = TtCst_CardExchangeRec;
using namespace tables;

const TableDef<R>& TtCst_CardExchange::Definition()
{
    static const TableDef<R> def = [] {
        TableDef<R> d("tCst_CardExchange", {},
                      {
                          col("sCardNo", &R::sCardNo, NoFlags, nullptr, 20),
                          col("nCardType", &R::nCardType),
                          col("cCashPay", &R::cCashPay),
                          col("nInputType", &R::nInputType),
                          col("cFreeCost", &R::cFreeCost),
                          col("sDocNo", &R::sDocNo, NoFlags, nullptr, 20),
                          col("dtYmd", &R::dtYmd),
                          col("sEmployee", &R::sEmployee, NoFlags, nullptr, 10),
                          col("nFlag", &R::nFlag),
                          col("cLeftAmt", &R::cLeftAmt),
                          col("sExchID", &R::sExchID, NoFlags, nullptr, 20),
                          col("sNewShopNo", &R::sNewShopNo, NoFlags, nullptr, 4),
                          col("sShopNo", &R::sShopNo, NoFlags, nullptr, 4),
                          col("nPos", &R::nPos),
                          col("nUpLoad", &R::nUpLoad, NoFlags, nullptr, 0, "0"),
                          col("cCardAmt", &R::cCardAmt),
                          col("cCash", &R::cCash),
                          col("cCredit", &R::cCredit),
                      },
                      {});
        // The shift sums read the journal by its moment.
        d.schema.indexes << QStringLiteral("sExchID") << QStringLiteral("sCardNo") << QStringLiteral("dtYmd");
        return d;
    }();
    return def;
}

bool TtCst_CardExchange::InsertRecord(R& r)
{
    // Works on the caller's own record: a spending (nFlag 2) passed with cCash 50 is stored with
    // 0, and r.cCash is 0 afterwards too.
    if (r.nFlag != 0 && r.nFlag != 1) {
        r.cCash = Currency();
        r.cCredit = Currency();
    }
    return TableFrame::InsertRecord(r);
}

bool TtCst_CardExchange::RecordExists(const QString& cardNo, int flag, const QDateTime& moment)
{
    // The query selects a constant, so a valid result means a row was found. The moment is
    // compared for equality, so a nearby time does not match.
    return Connection
        .scalar(
            QStringLiteral("select 1 from tCst_CardExchange where sCardNo=:sCardNo and dtYmd=:dtYmd and nFlag=:nFlag "),
            {{"sCardNo", cardNo}, {"dtYmd", moment}, {"nFlag", flag}})
        .isValid();
}

bool TtCst_CardExchange::TerminalRowExists(const TtCst_CardExchangeRec& r)
{
    // The document number separates movements of one card and kind at the same moment: numbers 17
    // and 18 count as two.
    return Connection
        .scalar(QStringLiteral("select 1 from tCst_CardExchange where sCardNo=:sCardNo and nFlag=:nFlag "
                               "and dtYmd=:dtYmd and sDocNo=:sDocNo"),
                {{"sCardNo", r.sCardNo}, {"nFlag", r.nFlag}, {"dtYmd", r.dtYmd}, {"sDocNo", r.sDocNo}})
        .isValid();
}

QString TtCst_CardExchange::NextExchID(const QString& shopNo, const QDateTime& date)
{
    // Must come before the highest number is read, or two counters could read the same one. With
    // shop 0001 on 5 March 2024, 0001240305000041 is followed by 0001240305000042.
    lockForNumbers();
    return NextDayNumber(Connection, Def().schema.table, QStringLiteral("sExchID"), shopNo, date.date(), 6,
                         QStringLiteral("流水号已用完"));
}

int TtCst_CardExchange::GetCardType(const QString& cardNo)
{
    // Reads the card table, not the journal; a row that stores type 0 looks the same as no row.
    return db::Connection::readInt(Connection.scalar(
        QStringLiteral("select nCardType from tCst_Card where sCardNo=:sCardNo"), {{"sCardNo", cardNo}}));
}

} // namespace counter
