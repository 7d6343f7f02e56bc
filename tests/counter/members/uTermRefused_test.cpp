// The terminals' records the imports refused, kept at the shop: charged to
// their card once it takes them, or settled by hand with a note, each once
// whatever two counters do at once, and the list worked by keys alone.

#include "tests/counter/members/MemberShop.h"
#include "tests/counter/members/TerminalCards.h"
#include "tests/support/BetweenReadAndSave.h"
#include "tests/support/ModalRobot.h"

#include "counter/cards/uCardChip.h"
#include "counter/members/uMCImport.h"
#include "counter/members/uTermRefused.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

using counter::TtCst_TermRefused;

namespace {

class TermRefusedTest : public testsupport::MemberShopTest {
protected:
    void SetUp() override
    {
        MemberShopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        testsupport::addTerminalCards(db());
        // The memory card's payment of 10 on each card of the cases.
        testsupport::ScriptedDialogs quiet;
        counter::TMCImport import(dm->adoCnn);
        import.ShopNo = dm->ShopNo;
        import.PosNo = dm->PosNo;
        const auto& cases = testsupport::terminalCardCases();
        for (size_t i = 0; i < cases.size(); ++i) {
            auto row = std::make_unique<counter::TtCst_CardExchangeRec>();
            row->sCardNo = QString::fromLatin1(cases[i].cardNo);
            row->nFlag = 4;
            row->cCashPay = Currency::fromInt(10);
            row->sDocNo = QString::number(i + 1);
            row->dtYmd = testsupport::terminalRecordTime(i);
            import.Exchanges.Records.push_back(std::move(row));
        }
        ASSERT_EQ(import.Import(0, 0, dm->OperatorID, Clock::now(), [](const auto&) { return true; }),
                  counter::TMCImport::ImportResult::Done);
    }
    int idOf(const char* cardNo)
    {
        return one(QStringLiteral("select nID from tCst_TermRefused where sCardNo='%1'").arg(QLatin1String(cardNo)))
            .toInt();
    }
    QString kept(const char* cardNo)
    {
        return one(QStringLiteral("select nState,sSettledBy,sNote from tCst_TermRefused where sCardNo='%1'")
                       .arg(QLatin1String(cardNo)));
    }
    QString card(const char* cardNo)
    {
        return one(QStringLiteral("select cInputCash + cFreeCost, (select count(*) from tCst_CardExchange x where "
                                  "x.sCardNo=c.sCardNo) from tCst_Card c where sCardNo='%1'")
                       .arg(QLatin1String(cardNo)));
    }
    // The card L2, reported lost by mistake, found again.
    void foundAgain(const char* cardNo)
    {
        db().exec(QStringLiteral("delete from tCst_CardHanged where sCardNo='%1'").arg(QLatin1String(cardNo)));
        db().exec(QStringLiteral("update tCst_Card set nValid=1 where sCardNo='%1'").arg(QLatin1String(cardNo)));
    }
    counter::TRefusedSettle charge(TdmDatabase& at, int id)
    {
        return counter::ChargeRefused(*cardchip::NewCardObject(at), id, at.OperatorID, Clock::now());
    }
};

TEST_P(TermRefusedTest, AKeptRecordIsChargedOnceItsCardTakesItOrSettledByHand)
{
    struct Case {
        const char* name;
        const char* cardNo;
        bool byHand;       // settled by hand (with note), else charged to its card
        const char* note;  // for a settle by hand
        bool found;        // the card is found again first (its loss taken back)
        const char* told;  // the refusal; nullptr: done
        const char* state; // the kept record's state, settler and note after it
        const char* after; // the card's balance and journal rows after it
    } cases[] = {
        {"its card lost before it, still", "L2", false, "", false,
         "该卡已于2025-12-01 09:00挂失，挂失后的交易不能记入", "0||", "100|0"},
        {"the card found again", "L2", false, "", true, nullptr, "1|001|", "90|1"},
        {"charged once only", "L2", false, "", false, "该记录已由其他收银台处理", "1|001|", "90|1"},
        {"a chip card re-issued: settled by hand without a note", "OC", true, "", false, "请输入处理说明", "0||",
         "0|0"},
        {"a chip card re-issued: settled by hand", "OC", true, "新卡NC上直接扣款10元", false, nullptr,
         "2|001|新卡NC上直接扣款10元", "0|0"},
        {"settled once only", "OC", true, "又一次", false, "该记录已由其他收银台处理", "2|001|新卡NC上直接扣款10元",
         "0|0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.found)
            foundAgain(c.cardNo);
        const counter::TRefusedSettle done =
            c.byHand ? counter::SettleRefused(dm->adoCnn, idOf(c.cardNo), QString::fromUtf8(c.note), dm->OperatorID,
                                              Clock::now())
                     : charge(*dm, idOf(c.cardNo));
        EXPECT_EQ(done.refusal, c.told ? QString::fromUtf8(c.told) : QString());
        EXPECT_EQ(done.done, c.told == nullptr) << done.cause.toStdString();
        EXPECT_EQ(kept(c.cardNo), QString::fromUtf8(c.state));
        EXPECT_EQ(card(c.cardNo), QString::fromLatin1(c.after));
    }
    // The journal row the charge wrote is named on the kept record.
    EXPECT_EQ(one("select x.sCardNo, x.nFlag, x.cCashPay from tCst_TermRefused r inner join "
                  "tCst_CardExchange x on x.sExchID = r.sExchID where r.sCardNo='L2'"),
              "L2|4|10");
}

// Two managers settle one record at two counters: the second settles it
// between the first one's look and its save. The record is settled once and
// the card charged at most once.
TEST_P(TermRefusedTest, TwoCountersSettleOneRecordOnce)
{
    foundAgain("L2");
    TdmDatabase second(shop().folder());
    ASSERT_TRUE(second.adoCnn.open(shop().settings()));
    second.PosNo = 2;
    second.ShopNo = dm->ShopNo;
    second.OperatorID = QStringLiteral("002");
    const int id = idOf("L2");
    struct Case {
        const char* name;
        bool otherCharges; // else it settles by hand
    } cases[] = {{"the other charges it", true}, {"the other settles it by hand", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().exec("update tCst_TermRefused set nState=0, sSettledBy=null, sNote=null, sExchID=null");
        db().exec("delete from tCst_CardExchange where sCardNo='L2'");
        db().exec("update tCst_Card set cInputCash=100, cFreeCost=0 where sCardNo='L2'");
        counter::TRefusedSettle other;
        counter::TRefusedSettle first;
        {
            testsupport::BetweenReadAndSave between(dm->adoCnn, [&] {
                other = c.otherCharges ? charge(second, id)
                                       : counter::SettleRefused(second.adoCnn, id, QStringLiteral("现金已收"),
                                                                second.OperatorID, Clock::now());
            });
            first = charge(*dm, id);
            EXPECT_TRUE(between.fired());
        }
        EXPECT_TRUE(other.done) << other.cause.toStdString();
        EXPECT_FALSE(first.done);
        EXPECT_EQ(first.refusal, QStringLiteral("该记录已由其他收银台处理"));
        EXPECT_EQ(kept("L2").section(u'|', 0, 1), c.otherCharges ? "1|002" : "2|002");
        EXPECT_EQ(card("L2"), c.otherCharges ? "90|1" : "100|0");
    }
}

// The list by keys: it opens on its records; Enter on one asks to charge it
// (Enter there is No); Tab to the note, typed, Enter asks to settle it, Y.
TEST_P(TermRefusedTest, TheListIsWorkedByKeysAlone)
{
    using testsupport::keyAtFocus;
    useRealDialogs();
    counter::TfrmTermRefused form(nullptr, 3014, QStringLiteral("手持机未导入记录"));
    testsupport::showActive(form);
    ASSERT_EQ(form.grid->rowCount(), 5);
    ASSERT_EQ(QApplication::focusWidget(), form.grid);
    const int oc = [&] {
        for (int r = 0; r < form.grid->rowCount(); ++r)
            if (form.grid->item(r, 0)->text() == QStringLiteral("OC"))
                return r;
        return -1;
    }();
    ASSERT_GE(oc, 0);
    form.grid->setCurrentCell(oc, 0);

    testsupport::Robot robot;
    robot.act = [](QWidget* w) { return testsupport::answerByKey(w, Qt::Key_Return); };
    robot.start();
    keyAtFocus(Qt::Key_Return);
    EXPECT_EQ(robot.seen, QStringList({"是否将此扣款记入会员卡\n卡号：OC  金额：10.00元"}));
    EXPECT_EQ(kept("OC"), "0||");

    testsupport::showActive(form);
    ASSERT_EQ(QApplication::focusWidget(), form.grid);
    keyAtFocus(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), form.edtNote);
    testsupport::typeAtFocus(QStringLiteral("新卡上已扣"));
    robot.seen.clear();
    robot.act = testsupport::answerYesByKey;
    keyAtFocus(Qt::Key_Return);
    EXPECT_EQ(robot.seen, QStringList({"是否结清此记录（不记入会员卡）\n卡号：OC  金额：10.00元", "已结清"}));
    EXPECT_EQ(kept("OC"), "2|001|新卡上已扣");
    EXPECT_EQ(form.grid->rowCount(), 4) << "only records waiting are listed";
    form.chkAll->setChecked(true);
    EXPECT_EQ(form.grid->rowCount(), 5);
}

RUN_ON_BOTH_ENGINES(TermRefusedTest);

} // namespace
