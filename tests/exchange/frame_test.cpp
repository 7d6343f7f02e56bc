// The frame's own rules at the shop, on both engines: what a load does with
// NULLs, an empty condition and a table it cannot read, and a refused write.

#include "exchange/uSystCst_Card1.h"
#include "exchange/uSystCst_CardExchange1.h"
#include "tests/exchange/exchange_fixture.h"
#include "tests/support/Money.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ShopDb.h"

using namespace exchange;
using namespace exchangetest;

namespace {

class ExchangeFrameTest : public testsupport::EngineTest {
protected:
    testsupport::ScriptedDialogs dialogs;
};

TEST_P(ExchangeFrameTest, NullsLoadAsEmptyAndEmptyConditionLoadsAll)
{
    db().exec("insert into tCst_CardExchange(sExchID, nFlag) values('000124050600001', 2)");
    db().exec("insert into tCst_CardExchange(sExchID, sShopNo, nFlag) values('000124050600002', '0001', 3)");
    TtCst_CardExchange journal(db());
    journal.LoadRecords();
    ASSERT_EQ(journal.Count(), 2);
    const TtCst_CardExchangeRec& r = journal.Record(0).sExchID.endsWith(u'1') ? journal.Record(0) : journal.Record(1);
    EXPECT_EQ(r.sShopNo, QString()); // so the upload's stamp reaches NULL shop numbers too
    EXPECT_TRUE(r.sShopNo.isEmpty());
    EXPECT_EQ(r.cCashPay, 0_cy);
    EXPECT_FALSE(r.dtYmd.isValid());
    EXPECT_EQ(r.nFlag, 2);

    journal.LoadRecords({" where sExchID=:id", {{"id", "nothing"}}});
    EXPECT_EQ(journal.Count(), 0);
    journal.ClearRecords();
    EXPECT_EQ(journal.Count(), 0);
}

TEST_P(ExchangeFrameTest, FailedLoadLeavesNoRecordsAndRefusedInsertSaysWhy)
{
    TtCst_Card cards(db());
    TtCst_CardRec card = filled(TtCst_Card::Definition(), 7);
    ASSERT_TRUE(cards.InsertRecord(card)); // the shop's own card table takes every exchanged column
    cards.LoadRecords();
    ASSERT_EQ(cards.Count(), 1);
    EXPECT_EQ(cards.GetExchCount(card.sCardNo), card.nExchCount);
    EXPECT_EQ(cards.GetExchCount(QStringLiteral("absent")), -1);

    EXPECT_FALSE(cards.InsertRecord(card)); // the same card number again
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, QStringLiteral("数据信息"));
    EXPECT_FALSE(dialogs.messages[0].text.isEmpty());

    EXPECT_THROW(cards.LoadRecords(" where nosuchcolumn = 1"), db::Error);
    EXPECT_EQ(cards.Count(), 0);
    card.nExchCount = 0; // still usable after the failures
    ASSERT_TRUE(cards.UpdateRecord(card, cards.KeyCondition(card)));
    EXPECT_EQ(cards.GetExchCount(card.sCardNo), 0);
}

RUN_ON_BOTH_ENGINES(ExchangeFrameTest);

} // namespace
