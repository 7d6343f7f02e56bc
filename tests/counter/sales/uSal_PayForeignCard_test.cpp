// A card read by its number is its row, and another shop's row of it is that
// shop's copy, which no movement made here ever reaches: paying with such a
// card of another issuing shop is refused whatever the foreign-card setting
// allows, and nothing of the order stays. A chip card of another shop keeps
// the foreign-card rules.

#include "tests/counter/sales/PayShop.h"
#include "tests/support/FakeCardDevice.h"
#include "tests/support/FixedClock.h"
#include "tests/support/ScriptedDialogs.h"

namespace {

class PayForeignCard : public testsupport::LoggedInShopTest {
protected:
    void SetUp() override
    {
        LoggedInShopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        testsupport::fillPayShop(*dm);
        if (HasFatalFailure())
            return;
        testsupport::openDrawer(db(), 100, 7, 3);
    }
    testsupport::FixedClock clock{QDateTime(QDate(2026, 5, 10), QTime(9, 30))};
    testsupport::ScriptedDialogs dialogs;
};

TEST_P(PayForeignCard, ACardReadByItsNumberPaysOnlyAtTheShopThatIssuedIt)
{
    struct Case {
        const char* name;
        int medium;
        const char* issuer;
        bool saved;
    } cases[] = {
        {"number-only card of another shop", 0, "0002", false},
        {"number-only card of this shop", 0, "0001", true},
        {"chip card of another shop", 1, "0002", true},
    };
    dm->nFreeFlag = 2; // other shops' cards taken as this shop's own
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().exec("delete from tSal_RecMast");
        db().exec("delete from tCst_CardExchange");
        db().exec("update tCst_Card set sShopNo = :s, nICCard = :m, cInputCash = 30, nExchCount = 0",
                  {{"s", QString::fromLatin1(c.issuer)}, {"m", c.medium}});
        testsupport::FakeCardDevice device;
        counter::TtCst_CardRec card;
        ASSERT_TRUE(counter::TtCst_Card(db()).GetRecord(QStringLiteral("C001"), card));
        if (c.medium != 0)
            device.card = card;
        dialogs.messages.clear();
        TSalPaySave s(*dm);
        testsupport::preparePay(s, testsupport::payOrder(1));
        s.card = card;
        s.cardVerified = true;
        s.amounts.card = Currency::fromInt(20);
        EXPECT_EQ(s.SaveNewOrder(), c.saved);
        EXPECT_EQ(db().scalar("select count(*) from tCst_CardExchange").toInt(), c.saved ? 1 : 0);
        EXPECT_EQ(db().scalar("select count(*) from tSal_RecMast").toInt(), c.saved ? 1 : 0);
        EXPECT_EQ(db::Connection::readCurrency(db().scalar("select cInputCash from tCst_Card")),
                  Currency::fromInt(c.saved ? 10 : 30));
        if (!c.saved) {
            EXPECT_NE(dialogs.joined().find("非芯片卡只能在发卡店使用（此卡由0002店发行）"), std::string::npos)
                << dialogs.joined();
        }
    }
}

RUN_ON_BOTH_ENGINES(PayForeignCard);

} // namespace
