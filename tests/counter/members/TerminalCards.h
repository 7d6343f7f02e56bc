#pragma once
// Cards in every state a handheld terminal's payment may meet when it is
// imported, and what becomes of the payment: the memory-card import and the
// serial download take their card rows through the same lock and checks as
// the till, so both meet these cards alike.

#include "platform/db/Connection.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace testsupport {

struct TerminalCardCase {
    const char* name;
    const char* cardNo;  // the card the terminal recorded a payment of 10 on
    const char* refusal; // nullptr: taken
    const char* newCard; // the re-issue's new card that takes it instead
};

inline const std::vector<TerminalCardCase>& terminalCardCases()
{
    static const std::vector<TerminalCardCase> cases = {
        {"a card of this shop without a chip", "G1", nullptr, nullptr},
        {"a lost card", "L1", "该卡已挂失", nullptr},
        {"a returned card", "R1", "该卡已经退卡", nullptr},
        {"another shop's card without a chip", "F1", "非芯片卡只能在发卡店使用（此卡由0002店发行）", nullptr},
        {"a card without a chip re-issued since", "O1", nullptr, "N1"},
        {"a chip card re-issued since", "OC", "该卡已补卡（新卡号NC），芯片卡的记录不能转入新卡", nullptr},
    };
    return cases;
}

// The line the import's message gives a case's record made at `when`.
inline QString terminalNoteOf(const TerminalCardCase& c, const QDateTime& when)
{
    return QStringLiteral("%1  %2  10.00元：%3")
        .arg(QLatin1String(c.cardNo), when.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
             c.refusal ? QString::fromUtf8(c.refusal) : QStringLiteral("记入新卡") + QLatin1String(c.newCard));
}

// told names each case's record, made at when(its place in the cases), that
// was refused or given to a new card, with its reason.
inline void expectTerminalNotesIn(const QString& told, const std::function<QDateTime(size_t)>& when)
{
    const auto& cases = terminalCardCases();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        if (cases[i].refusal || cases[i].newCard) {
            EXPECT_TRUE(told.contains(terminalNoteOf(cases[i], when(i)))) << told.toStdString();
        }
    }
}

// After one payment of 10 on each card of the cases: G1 and, for O1, the new
// card N1 pay it, each with its journal row; nothing else moved.
inline const QStringList kTerminalCardsAfter = {"F1|100|0", "G1|90|1", "L1|100|0", "N1|90|1",
                                                "NC|100|0", "O1|0|0",  "OC|0|0",   "R1|-|0"};

// The cards of terminalCardCases, of this shop (0001) unless said, each
// holding 100 unless its state says otherwise; the new cards N1 and NC of
// the re-issues hold the 100 their old cards held.
inline void addTerminalCards(db::Connection& c)
{
    struct Card {
        const char* no;
        int medium, valid;
        const char* shop;
        int held;
    } cards[] = {
        {"G1", 0, 1, "0001", 100}, {"L1", 0, 0, "0001", 100}, {"F1", 0, 1, "0002", 100}, {"O1", 0, 0, "0001", 0},
        {"N1", 0, 1, "0001", 100}, {"OC", 1, 0, "0001", 0},   {"NC", 1, 1, "0001", 100},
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
    for (const auto& [no, type] : {std::pair{"L1", 0}, std::pair{"R1", 1}, std::pair{"O1", 0}, std::pair{"OC", 0}})
        c.exec(QStringLiteral("insert into tCst_CardHanged(sCardNo,sShopNo,dtYmd,sRemarks,nUpLoad,nType) "
                              "values(:c,'0001',:d,'',0,:t)"),
               {{"c", QString::fromLatin1(no)}, {"d", QDateTime(QDate(2025, 12, 1), QTime(9, 0))}, {"t", type}});
    for (const auto& [from, to, id] : {std::tuple{"O1", "N1", 1}, std::tuple{"OC", "NC", 2}})
        c.exec(QStringLiteral("insert into tCst_IssueCard(sCardNo1,sCardNo2,nCardType,cCashPay,nID) "
                              "values(:a,:b,1,100,:n)"),
               {{"a", QString::fromLatin1(from)}, {"b", QString::fromLatin1(to)}, {"n", id}});
}

// What each card of the cases holds and the journal rows each has, as
// "card|balance|rows" (no row: "card|-|rows"), in card order.
inline QStringList terminalCardsState(db::Connection& c)
{
    QStringList out;
    for (const char* no : {"F1", "G1", "L1", "N1", "NC", "O1", "OC", "R1"}) {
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
