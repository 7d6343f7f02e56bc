// Importing an old member card under injected faults: whichever statement
// fails, the import is reported not done and leaves no customer, card,
// card type or journal row behind, also when a caller's transaction holds it.

#include "counter/tables/uSystCst_Card.h"
#include "platform/secret/Secret.h"
#include "tests/support/FaultInjection.h"
#include "tests/support/FixedClock.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ShopDb.h"

using counter::TtCst_Card;
using counter::TtCst_CardRec;

namespace {

// Imports one old card while the fault helper makes database work fail, and checks the four tables
// an import writes to for leftovers. The import runs once with its own transaction and once inside
// a caller's. In both, the lambda's result tells the helper whether the import claims to be done,
// and that claim has to match what the tables hold.
class CardFaultTest : public testsupport::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        secret::SetMinimalHashCostForTests(true);
        cards = std::make_unique<TtCst_Card>(db());
        cards->SetShop(QStringLiteral("0001"), 3);
    }
    void TearDown() override
    {
        // The card object was built on db(), so it goes before the base class takes the database
        // down.
        cards.reset();
        EngineTest::TearDown();
    }
    // Has a type name but no type number and no customer number, so the import has to create both
    // and touches all four tables.
    static TtCst_CardRec oldCard()
    {
        TtCst_CardRec r;
        r.sCardNo = QStringLiteral("N0001");
        r.sCstName = QStringLiteral("赵六");
        r.sTel = QStringLiteral("13700000000");
        r.sCardTypeName = QStringLiteral("老金卡");
        r.cInputCash = Currency::fromInt(80);
        r.cFreeCost = Currency::fromInt(5);
        r.sShopNo = QStringLiteral("0002");
        r.nValid = 1;
        return r;
    }
    const QStringList tables{QStringLiteral("tCst_Customer"), QStringLiteral("tCst_CardExchange"),
                             QStringLiteral("tCst_Card"), QStringLiteral("tCst_CardType")};
    testsupport::FixedClock clock{QDateTime(QDate(2025, 12, 16), QTime(9, 15))};
    testsupport::ScriptedDialogs dialogs;
    std::unique_ptr<TtCst_Card> cards;
};

TEST_P(CardFaultTest, ImportIsAllOrNothing)
{
    EXPECT_GT(testsupport::expectAllOrNothing(db(), tables,
                                              [&] {
                                                  // A fresh record for each attempt, because the
                                                  // import writes the type and customer number it
                                                  // found or made back into it.
                                                  TtCst_CardRec r = oldCard();
                                                  return cards->ImportOldCard(r, true) == 0;
                                              }),
              0);
    // One card in the end shows that an attempt did go through, and that the failed ones added
    // none.
    EXPECT_EQ(db::Connection::readInt(db().scalar(QStringLiteral("select count(*) from tCst_Card"))), 1);
}

TEST_P(CardFaultTest, ImportInsideTheCallersTransactionIsAllOrNothing)
{
    EXPECT_GT(testsupport::expectAllOrNothing(db(), tables,
                                              [&] {
                                                  db::Transaction tx(db());
                                                  TtCst_CardRec r = oldCard();
                                                  // Leaving before the commit gives up the caller's
                                                  // transaction together with whatever the import had
                                                  // written in it.
                                                  if (cards->ImportOldCard(r, true) != 0)
                                                      return false;
                                                  // The commit can fail too, so its result decides
                                                  // whether the import counts as done.
                                                  return tx.commit();
                                              }),
              0);
}

RUN_ON_BOTH_ENGINES(CardFaultTest);

} // namespace
