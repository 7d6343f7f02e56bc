#pragma once
// Cards in every state a handheld terminal's payment may meet when it is
// imported, and what becomes of the payment: the memory-card import and the
// serial download take their card rows through the same lock and checks as
// the till, so both meet these cards alike.

#include "platform/db/Connection.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace testsupport {

struct TerminalCardCase {
    const char* name;
    const char* cardNo;  // the card the terminal recorded a payment of 10 on
    bool beforeLoss;     // made before the cards' loss (else after it)
    const char* refusal; // nullptr: taken
    const char* newCard; // the re-issue's new card that takes it instead
};

// When the lost cards of the cases were reported lost.
inline QDateTime terminalCardsLoss() { return QDateTime(QDate(2025, 12, 1), QTime(9, 0)); }

inline const std::vector<TerminalCardCase>& terminalCardCases()
{
    static const char* const afterLoss = "该卡已于2025-12-01 09:00挂失，挂失后的交易不能记入";
    static const std::vector<TerminalCardCase> cases = {
        {"a card of this shop without a chip", "G1", false, nullptr, nullptr},
        {"a card lost after the record", "L1", true, nullptr, nullptr},
        {"a card lost before the record", "L2", false, afterLoss, nullptr},
        {"a chip card lost after the record", "LC", true, nullptr, nullptr},
        {"a returned card", "R1", false, "该卡已经退卡", nullptr},
        {"another shop's card without a chip", "F1", false, "非芯片卡只能在发卡店使用（此卡由0002店发行）", nullptr},
        {"a card without a chip re-issued since, the record before its loss", "O1", true, nullptr, "N1"},
        {"a card without a chip re-issued since, the record after its loss", "O2", false, afterLoss, nullptr},
        {"a chip card re-issued since", "OC", true,
         "该卡已补卡（新卡号NC），芯片卡的余额在新卡上，其记录不能自动记入，请在新卡上处理后结清", nullptr},
    };
    return cases;
}

// When the terminal made the record of case i (to the minute).
inline QDateTime terminalRecordTime(size_t i)
{
    const TerminalCardCase& c = terminalCardCases().at(i);
    return terminalCardsLoss().addDays(c.beforeLoss ? -1 : 15).addSecs(60 * qint64(i));
}

// The line the import's message gives a case's record made at `when`.
inline QString terminalNoteOf(const TerminalCardCase& c, const QDateTime& when)
{
    return QStringLiteral("%1  %2  10.00元：%3")
        .arg(QLatin1String(c.cardNo), when.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
             c.refusal ? QString::fromUtf8(c.refusal) : QStringLiteral("记入新卡") + QLatin1String(c.newCard));
}

// told names each case's record that was refused or given to a new card,
// with its reason, and where the refused ones are kept.
inline void expectTerminalNotesIn(const QString& told)
{
    const auto& cases = terminalCardCases();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        if (cases[i].refusal || cases[i].newCard) {
            EXPECT_TRUE(told.contains(terminalNoteOf(cases[i], terminalRecordTime(i)))) << told.toStdString();
        }
    }
    EXPECT_TRUE(told.contains(QStringLiteral("这些记录已保存在“手持机未导入记录”中"))) << told.toStdString();
}

// The records refused are kept at the shop with their reasons, once each,
// waiting.
inline void expectTerminalRefusedKept(db::Connection& c)
{
    QStringList refused;
    for (const TerminalCardCase& k : terminalCardCases())
        if (k.refusal)
            refused << QStringLiteral("%1|%2|0").arg(QLatin1String(k.cardNo), QString::fromUtf8(k.refusal));
    QStringList kept;
    c.select(QStringLiteral("select sCardNo, sReason, nState from tCst_TermRefused order by nID"), {},
             [&](const QSqlQuery& q) {
                 kept << QStringLiteral("%1|%2|%3")
                             .arg(db::Connection::readText(q.value(0)), db::Connection::readText(q.value(1)))
                             .arg(db::Connection::readInt(q.value(2)));
             });
    refused.sort();
    kept.sort();
    EXPECT_EQ(kept, refused);
}

// After one payment of 10 on each card of the cases: G1, L1 and LC (lost
// after it), and for O1 the new card N1, pay it, each with its journal row;
// nothing else moved.
inline const QStringList kTerminalCardsAfter = {"F1|100|0", "G1|90|1", "L1|90|1", "L2|100|0", "LC|90|1", "N1|90|1",
                                                "N2|100|0", "NC|100|0", "O1|0|0", "O2|0|0", "OC|0|0", "R1|-|0"};

// The cards of terminalCardCases, of this shop (0001) unless said, each
// holding 100 unless its state says otherwise; the new cards N1, N2 and NC
// of the re-issues hold the 100 their old cards held.
inline void addTerminalCards(db::Connection& c)
{
    struct Card {
        const char* no;
        int medium, valid;
        const char* shop;
        int held;
    } cards[] = {
        {"G1", 0, 1, "0001", 100}, {"L1", 0, 0, "0001", 100}, {"L2", 0, 0, "0001", 100}, {"LC", 1, 0, "0001", 100},
        {"F1", 0, 1, "0002", 100}, {"O1", 0, 0, "0001", 0},   {"N1", 0, 1, "0001", 100}, {"O2", 0, 0, "0001", 0},
        {"N2", 0, 1, "0001", 100}, {"OC", 1, 0, "0001", 0},   {"NC", 1, 1, "0001", 100},
    };
    for (const Card& k : cards)
        c.exec(QStringLiteral("insert into tCst_Card(sCardNo,nCardType,cCardCost,cInputCash,cFreeCost,nICCard,sShopNo,"
                              "nValid,nUpLoad,cSumCost,cSumInput,nExchCount,cCashValue,cInputValue,nValue) "
                              "values(:c,1,0,:v,0,:m,:s,:valid,0,0,0,3,0,0,0)"),
               {{"c", QString::fromLatin1(k.no)},
                {"v", k.held},
                {"m", k.medium},
                {"s", QString::fromLatin1(k.shop)},
                {"valid", k.valid}});
    for (const auto& [no, type] : {std::pair{"L1", 0}, std::pair{"L2", 0}, std::pair{"LC", 0}, std::pair{"R1", 1},
                                   std::pair{"O1", 0}, std::pair{"O2", 0}, std::pair{"OC", 0}})
        c.exec(QStringLiteral("insert into tCst_CardHanged(sCardNo,sShopNo,dtYmd,sRemarks,nUpLoad,nType) "
                              "values(:c,'0001',:d,'',0,:t)"),
               {{"c", QString::fromLatin1(no)}, {"d", terminalCardsLoss()}, {"t", type}});
    for (const auto& [from, to, id] : {std::tuple{"O1", "N1", 1}, std::tuple{"O2", "N2", 2}, std::tuple{"OC", "NC", 3}})
        c.exec(QStringLiteral("insert into tCst_IssueCard(sCardNo1,sCardNo2,nCardType,cCashPay,nID) "
                              "values(:a,:b,1,100,:n)"),
               {{"a", QString::fromLatin1(from)}, {"b", QString::fromLatin1(to)}, {"n", id}});
}

// What each card of the cases holds and the journal rows each has, as
// "card|balance|rows" (no row: "card|-|rows"), in card order.
inline QStringList terminalCardsState(db::Connection& c)
{
    QStringList out;
    for (const char* no : {"F1", "G1", "L1", "L2", "LC", "N1", "N2", "NC", "O1", "O2", "OC", "R1"}) {
        const QVariant held = c.scalar(QStringLiteral("select cInputCash + cFreeCost from tCst_Card where sCardNo=:c"),
                                       {{"c", QString::fromLatin1(no)}});
        const int rows = db::Connection::readInt(
            c.scalar(QStringLiteral("select count(*) from tCst_CardExchange where sCardNo=:c"),
                     {{"c", QString::fromLatin1(no)}}));
        out << QStringLiteral("%1|%2|%3")
                   .arg(QLatin1String(no),
                        held.isValid() ? db::Connection::readCurrency(held).toString(0) : QStringLiteral("-"))
                   .arg(rows);
    }
    return out;
}

} // namespace testsupport
