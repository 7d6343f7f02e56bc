// The member archive and the member bill on both engines: the list and its
// states, the filter, the card and garment history, loss and its
// cancelling, deleting a card, the re-issue opened from the archive, the
// bill's lines, and the archive with real dialogs.

#include "tests/counter/members/MemberShop.h"
#include "tests/support/FakeCardDevice.h"
#include "tests/support/FaultInjection.h"
#include "tests/support/ModalRobot.h"
#include "tests/support/PdfText.h"

#include "counter/members/uCst_Customer.h"
#include "counter/members/uCst_CustomerEdit.h"
#include "counter/members/uCst_ReNewCard.h"
#include "counter/members/uCustomerBill.h"
#include "counter/sms/uSmsSend.h"
#include "counter/tables/uSystSal_RecMast.h"
#include "platform/printers/Printers.h"
#include "platform/spreadsheet/MemoryWorkbook.h"
#include "tests/support/Money.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QAbstractItemDelegate>
#include <QImage>
#include <optional>
#include <QStyleOptionViewItem>

using counter::TfrmCst_Customer;
using testsupport::ScriptedDialogs;

namespace {

// Fixture with two members and cards in different states: C1 in order, C2 lost, C3 past its end
// and C4 not yet, plus X9 of a type that does not exist. The helpers read the form by card number,
// because row positions may change with a reload.
class ArchiveTest : public testsupport::MemberShopTest {
protected:
    void SetUp() override
    {
        MemberShopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        addCard(QStringLiteral("C1"), 10, 1, 0);
        addCard(QStringLiteral("C2"), 20, 2, 0);
        // C2 is marked lost in its row only, without an entry in tCst_CardHanged. The loss test
        // relies on that difference.
        db().exec("update tCst_Card set nValid=0 where sCardNo='C2'");
        db().exec("insert into tCst_Customer(sNo,sName,nSex,sTel1,nUpLoad,nSmsMk) values('K002','李四',0,'777',0,0)");
        addCard(QStringLiteral("C3"), 30, 3, 0);
        // C3 ends one day before C4. The single day puts the border between expired and in order
        // exactly between the two cards.
        db().exec("update tCst_Card set sCstNo='K002',dtValidity=:d where sCardNo='C3'",
                  {{"d", QDateTime(QDate(2026, 5, 9), QTime(0, 0))}});
        addCard(QStringLiteral("C4"), 40, 4, 0);
        db().exec("update tCst_Card set sCstNo='K002',dtValidity=:d where sCardNo='C4'",
                  {{"d", QDateTime(QDate(2026, 5, 10), QTime(0, 0))}});
        addCard(QStringLiteral("X9"), 1, 0, 0, 9); // a type that does not exist
    }
    QStringList listed(TfrmCst_Customer& form)
    {
        QStringList out;
        for (const counter::TMemberRow& r : form.Rows())
            out << r.sCardNo + "/" + counter::MemberStatus(r.nValid, r.dtValidity, Clock::now().date());
        out.sort();
        return out;
    }
    int rowOf(TfrmCst_Customer& form, const QString& cardNo)
    {
        for (size_t i = 0; i < form.Rows().size(); ++i)
            if (form.Rows()[i].sCardNo == cardNo)
                return int(i);
        // -1 when the card is not listed. Look the row up again after any action that may reload
        // the list.
        return -1;
    }
    // A journal row on each listed card, its document number "R-" and the
    // card's: the pane's first row names the card it shows.
    void journalOnEachCard()
    {
        for (const char* card : {"C1", "C2", "C3", "C4"})
            db().exec("insert into tCst_CardExchange(sCardNo,dtYmd,sDocNo,cCashPay,cFreeCost,cCardAmt,cLeftAmt,"
                      "nPos,nFlag) values(:c,:d,:r,1,0,0,1,1,1)",
                      {{"c", QString::fromLatin1(card)},
                       {"d", QDateTime(QDate(2026, 1, 3), QTime(9, 0))},
                       {"r", QStringLiteral("R-") + QString::fromLatin1(card)}});
    }
    std::string paneCard(TfrmCst_Customer& form)
    {
        // The second column holds the document number, for example "R-C2". A pane with no rows or
        // a single one gives an empty string.
        return form.grdHistory->rowCount() > 1 ? form.grdHistory->item(0, 1)->text().toStdString() : std::string();
    }
    std::string currentCard(TfrmCst_Customer& form)
    {
        const int row = form.grid->currentIndex().row();
        // The model has a totals row that Rows() lacks, so the current row may lie beyond the
        // cards. The range check turns that, and no current row at all, into an empty string.
        return row >= 0 && row < int(form.Rows().size()) ? form.Rows()[size_t(row)].sCardNo.toStdString()
                                                         : std::string();
    }
    // Runs the filter dialog with what fill types into it.
    void filter(TfrmCst_Customer& form, ScriptedDialogs& dialogs,
                const std::function<void(counter::TfrmCst_CustomerCondition&)>& fill)
    {
        // The handler keeps fill by reference, which is sound because btnFindClick below runs the
        // dialog before this helper returns.
        dialogs.modalHandlers.push_back([&](QDialog& d) {
            auto& c = dynamic_cast<counter::TfrmCst_CustomerCondition&>(d);
            fill(c);
            c.btnOkClick();
            // The dialog's own result is passed on, so an OK that the dialog refused is not turned
            // into an acceptance.
            return c.result();
        });
        form.btnFindClick();
    }
};

TEST_P(ArchiveTest, ListsCardsWithTheirStates)
{
    TfrmCst_Customer form(nullptr, 3005, QStringLiteral("会员档案"));
    // X9 is missing from the list because its type cannot be found, and its amounts must not reach
    // the totals either.
    EXPECT_EQ(listed(form), QStringList({"C1/正常", "C2/挂失", "C3/过期", "C4/正常"}))
        << "a card of a missing type is not listed";
    const int c1 = rowOf(form, "C1");
    EXPECT_EQ(form.model->item(c1, 12)->text(), "无限期");
    EXPECT_EQ(form.model->item(c1, 2)->text(), "男");
    const int footer = form.model->rowCount() - 1;
    // The deposits of the four listed cards: 10 + 20 + 30 + 40 = 100. With X9 it would be 101.
    EXPECT_EQ(form.model->item(footer, 9)->text(), "100.00");
    // Four cards with 12 points each.
    EXPECT_EQ(form.model->item(footer, 11)->text(), "48");
}

TEST_P(ArchiveTest, MemberNumbersAreShownWhole)
{
    // The number is changed in both tables, or C3 and C4 would lose their member. The new one has
    // 13 digits, as long as the numbers an issue gives.
    db().exec("update tCst_Customer set sNo='0001000000002' where sNo='K002'");
    db().exec("update tCst_Card set sCstNo='0001000000002' where sCstNo='K002'");
    TfrmCst_Customer form(nullptr, 3005, QStringLiteral("会员档案"));
    QStyleOptionViewItem option;
    // Takes font and style from the grid, so the delegate's size hint is the width this very grid
    // needs for the text.
    option.initFrom(form.grid);
    const QModelIndex number = form.model->index(rowOf(form, "C3"), 0);
    EXPECT_GE(form.grid->columnWidth(0), form.grid->itemDelegate()->sizeHint(option, number).width());
}

TEST_P(ArchiveTest, GroupSmsListsEveryListedMember)
{
    ScriptedDialogs dialogs;
    TfrmCst_Customer form(nullptr, 3005, QStringLiteral("会员档案"));
    QStringList names, mobiles;
    int fill = 0;
    // The lists are copied inside the handler, because the dialog may be gone once the click
    // returns.
    dialogs.modalHandlers.push_back([&](QDialog& d) {
        auto& sms = dynamic_cast<TfrmSmsSend&>(d);
        names = sms.Names;
        mobiles = sms.Mobiles;
        fill = sms.FillFlag;
        return int(QDialog::Rejected);
    });
    form.btnSms->click();
    // One entry for each listed row, not for each member: K002 has two cards and appears twice.
    // The loop below also needs equal sizes to index safely.
    ASSERT_EQ(names.size(), qsizetype(form.Rows().size()));
    EXPECT_EQ(fill, 1);
    for (size_t i = 0; i < form.Rows().size(); ++i) {
        EXPECT_EQ(names[qsizetype(i)], form.Rows()[i].sName);
        EXPECT_EQ(mobiles[qsizetype(i)], form.Rows()[i].sTel1);
    }
    EXPECT_TRUE(mobiles.contains("777"));
}

TEST_P(ArchiveTest, FilterDialog)
{
    ScriptedDialogs dialogs;
    TfrmCst_Customer form(nullptr, 3005, QStringLiteral("会员档案"));
    // All cases run on the same form, and each filter starts again from the full list: "expired"
    // finds C3 right after "normal" had left it out. C3 belongs to 李四, so the name 张三 typed beside
    // its number is ignored.
    struct Case {
        const char* name;
        std::function<void(counter::TfrmCst_CustomerCondition&)> fill;
        QStringList expected;
    } cases[] = {
        {"normal", [](auto& c) { c.cbSts->setCurrentText("正常"); }, {"C1/正常", "C4/正常"}},
        {"expired", [](auto& c) { c.cbSts->setCurrentText("过期"); }, {"C3/过期"}},
        {"lost", [](auto& c) { c.cbSts->setCurrentText("挂失"); }, {"C2/挂失"}},
        {"card number wins",
         [](auto& c) {
             c.edtCardNo->setText("C3");
             c.edtName->setText("张三");
         },
         {"C3/过期"}},
        {"name", [](auto& c) { c.edtName->setText("李"); }, {"C3/过期", "C4/正常"}},
        {"telephone", [](auto& c) { c.edtTel->setText("380000"); }, {"C1/正常", "C2/挂失"}},
        {"registered on the day",
         [](auto& c) {
             c.chkRegFrom->setChecked(true);
             c.dtpRegFrom->setDate(QDate(2026, 1, 2));
             c.chkRegTo->setChecked(true);
             c.dtpRegTo->setDate(QDate(2026, 1, 2));
         },
         {"C1/正常", "C2/挂失", "C3/过期", "C4/正常"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        filter(form, dialogs, c.fill);
        EXPECT_EQ(listed(form), c.expected);
    }
    // There is no month 13, so the dialog refuses its OK and the list keeps the result of the last
    // good filter, all four cards.
    filter(form, dialogs, [](auto& c) { c.edtBirthFrom->setText("13-45"); });
    EXPECT_TRUE(dialogs.shown(QStringLiteral("生日输入错误")));
    EXPECT_EQ(listed(form), QStringList({"C1/正常", "C2/挂失", "C3/过期", "C4/正常"})) << "the list stays";
}

TEST_P(ArchiveTest, LossAndItsCancelling)
{
    ScriptedDialogs dialogs;
    TfrmCst_Customer form(nullptr, 3005, QStringLiteral("会员档案"));
    // C2 is already lost in its row, but it has no entry in tCst_CardHanged yet.
    form.SetCurrentRow(rowOf(form, "C2"));
    form.btnHangClick();
    EXPECT_TRUE(dialogs.shown(QStringLiteral("您没有权限")));
    // Granted while the form is open; the next click already succeeds.
    grantRight(3002);
    form.btnHangClick();
    EXPECT_TRUE(dialogs.shown(QStringLiteral("挂失成功"))) << "lost but not listed: the row is added";
    EXPECT_EQ(one("select sCardNo,sShopNo,nType from tCst_CardHanged"), "C2|0001|0");

    // Reported lost behind the form's back, this time with its entry in the table. Reporting it
    // again from the older list must not add a second one.
    hang(QStringLiteral("C1"), 0);
    form.SetCurrentRow(rowOf(form, "C1"));
    form.btnHangClick();
    EXPECT_EQ(rows("select sCardNo from tCst_CardHanged where sCardNo='C1'").size(), 1) << "no second row";
    EXPECT_EQ(one("select nValid from tCst_Card where sCardNo='C1'"), "0");

    // C1 has now been replaced by N1. Making it valid again would leave two usable cards, so the
    // cancelling is refused.
    db().exec("insert into tCst_IssueCard(sCardNo1,sCardNo2,nCardType,cCashPay,nID) values('C1','N1',1,0,1)");
    form.SetCurrentRow(rowOf(form, "C1"));
    form.btnUnhangClick();
    EXPECT_TRUE(dialogs.shown(QStringLiteral("该客户已经补过卡")));
    form.SetCurrentRow(rowOf(form, "C2"));
    form.btnUnhangClick();
    EXPECT_TRUE(dialogs.shown(QStringLiteral("解挂成功")));
    EXPECT_EQ(one("select nValid from tCst_Card where sCardNo='C2'"), "1");
    // Cancelling removes the entry of C2 only; the one of C1 stays, as its cancelling was refused.
    EXPECT_EQ(rows("select sCardNo from tCst_CardHanged"), QStringList({"C1"}));

    // Set for all types while the form is open, so the refusal shows that the type is asked at the
    // time of the report.
    db().exec("update tCst_CardType set nHanged=1");
    form.SetCurrentRow(rowOf(form, "C4"));
    form.btnHangClick();
    EXPECT_TRUE(dialogs.shown(QStringLiteral("该卡类型不可以挂失")));
}

// A card goes only when it holds no money and is not lost without a new
// card: what a card holds lives in its row. The question defaults to 否; the
// last card takes its member along; the journal, blacklist and re-issue rows
// stay as the card's history.
TEST_P(ArchiveTest, DeletingACardThatHoldsMoneyOrIsLostIsRefused)
{
    // C3 gets its loss entry and its re-issue row here, before the form opens. Together they make
    // it a lost card that may be deleted once it is empty.
    hang(QStringLiteral("C3"), 0);
    db().exec("insert into tCst_IssueCard(sCardNo1,sCardNo2,nCardType,cCashPay,nID) values('C3','N1',1,33,1)");
    // The cases build on each other: C3 must go before C4, so that C4 is then the last card of
    // K002 and takes the member along. For C1 the balance named is deposit plus bonus, 10 + 1 =
    // 11.00, and a bonus of 0.50 alone is enough to refuse.
    struct Case {
        const char* name;
        const char* card;
        const char* prepare;
        const char* told;
        bool gone;
        const char* members; // after it
    } cases[] = {
        {"money on the card", "C1", "", "该会员的卡仍有余额 11.00 元，请先退卡", false, "K001|K002"},
        {"bonus alone", "C1", "update tCst_Card set cInputCash=0,cFreeCost=0.5 where sCardNo='C1'",
         "该会员的卡仍有余额 0.50 元，请先退卡", false, "K001|K002"},
        {"lost, not re-issued, empty", "C2", "update tCst_Card set cInputCash=0,cFreeCost=0 where sCardNo='C2'",
         "该会员的卡已挂失，尚未补卡，不能删除", false, "K001|K002"},
        {"lost and re-issued: emptied by the re-issue", "C3",
         "update tCst_Card set nValid=0,cInputCash=0,cFreeCost=0 where sCardNo='C3'", "删除成功", true,
         "K001|K002"},
        {"the member's last card, empty", "C4", "update tCst_Card set cInputCash=0,cFreeCost=0 where sCardNo='C4'",
         "删除成功", true, "K001"},
    };
    TfrmCst_Customer form(nullptr, 3005, QStringLiteral("会员档案"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (*c.prepare)
            db().exec(QString::fromUtf8(c.prepare)); // the delete reads the card again: the list may be older
        ScriptedDialogs dialogs;
        form.SetCurrentRow(rowOf(form, QString::fromLatin1(c.card)));
        form.btnDeleteClick();
        // Exactly two messages: the question, then the outcome. The question is asked even when
        // the delete is refused afterwards.
        ASSERT_EQ(dialogs.messages.size(), 2u) << dialogs.joined();
        EXPECT_EQ(dialogs.messages[0].buttons, ui::Buttons::YesNoDefaultNo);
        EXPECT_EQ(dialogs.messages[1].text, QString::fromUtf8(c.told));
        EXPECT_EQ(one(QStringLiteral("select count(*) from tCst_Card where sCardNo='%1'").arg(c.card)),
                  c.gone ? "0" : "1");
        // K002 survives the deletion of C3 because C4 still belongs to it. K001 keeps its cards
        // throughout.
        EXPECT_EQ(rows("select sNo from tCst_Customer order by sNo").join(u'|'), QString::fromLatin1(c.members));
    }
    EXPECT_EQ(one("select sCardNo from tCst_CardHanged where sCardNo='C3'"), "C3");
    EXPECT_EQ(one("select sCardNo1 from tCst_IssueCard"), "C3");
}

// A chip card in use holds its money on its chip too, which may be ahead of
// its empty row (topped up at another shop): it goes only once the chip on
// the reader was read and is that card, as new as its row, and empty.
TEST_P(ArchiveTest, AChipCardGoesOnlyOnceItsChipWasReadEmpty)
{
    useMifareAndTypedNumbers();
    testsupport::FakeCardDevice device;
    // The row is empty and its exchange count is 3. The chips below are judged against that count:
    // 4 is ahead of the row, 2 is behind it and 3 is equal.
    const counter::TtCst_CardRec row = addCard(QStringLiteral("C5"), 0, 0, 2);
    // Builds a chip image from the row and changes only number, deposit and count, so that a case
    // differs from the row in nothing else.
    const auto chipOf = [&](const char* no, int cash, int count) {
        counter::TtCst_CardRec c = row;
        c.sCardNo = QString::fromLatin1(no);
        c.cInputCash = Currency::fromInt(cash);
        c.nExchCount = count;
        return c;
    };
    // An empty reader and a foreign card get the same answer: in both cases the chip of C5 was not
    // read.
    const char* const readFirst = "该会员的卡是芯片卡，请将此卡放在读卡器上，读卡确认卡内没有余额后再删除";
    struct Case {
        const char* name;
        std::optional<counter::TtCst_CardRec> onReader;
        const char* told;
    } cases[] = {
        {"no card on the reader", std::nullopt, readFirst},
        {"another card on the reader", chipOf("C1", 0, 3), readFirst},
        {"money on the chip, topped up elsewhere", chipOf("C5", 50, 4), "该会员的卡内仍有余额 50.00 元，请先退卡"},
        {"a chip older than its row", chipOf("C5", 0, 2), "卡内数据比系统记录旧（可能是复制或还原的卡），该卡不能使用，请联系店长"},
        {"the chip read empty", chipOf("C5", 0, 3), "删除成功"},
    };
    TfrmCst_Customer form(nullptr, 3005, QStringLiteral("会员档案"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // nullopt means that no card lies on the reader.
        device.card = c.onReader;
        ScriptedDialogs dialogs;
        form.SetCurrentRow(rowOf(form, QStringLiteral("C5")));
        form.btnDeleteClick();
        ASSERT_EQ(dialogs.messages.size(), 2u) << dialogs.joined();
        EXPECT_EQ(dialogs.messages[1].text, QString::fromUtf8(c.told));
        // Only the last case may remove the row; after the refusals it must still be there.
        EXPECT_EQ(one("select count(*) from tCst_Card where sCardNo='C5'"),
                  QString::fromUtf8(c.told) == QStringLiteral("删除成功") ? "0" : "1");
    }
}

TEST_P(ArchiveTest, AFailedDeleteLeavesEverything)
{
    // Both cards of K002 are emptied, so money is no reason to refuse the delete of C4.
    db().exec("update tCst_Card set cInputCash=0,cFreeCost=0 where sCstNo='K002'");
    ScriptedDialogs dialogs;
    TfrmCst_Customer form(nullptr, 3005, QStringLiteral("会员档案"));
    form.SetCurrentRow(rowOf(form, "C4"));
    // Any statement of the delete failing: one message says why, nothing is gone.
    const QStringList tables{QStringLiteral("tCst_Card"), QStringLiteral("tCst_Customer")};
    const QStringList before = testsupport::tableRows(db(), tables);
    // Runs the delete again and again, failing statement 1, then 2 and so on. Since a failed
    // delete changes nothing, the same form and row serve for the next round.
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        dialogs.messages.clear();
        bool fired = false;
        {
            testsupport::FailNthStatement fault(dm->adoCnn, n);
            form.btnDeleteClick();
            fired = fault.fired();
        }
        // The loop ends when no statement was left to fail, or when the failure struck only after
        // the delete had succeeded.
        if (!fired || dialogs.shown(QStringLiteral("删除成功"))) // past the delete: the list read again
            break;
        ASSERT_EQ(dialogs.messages.size(), 2u) << dialogs.joined(); // the question, then the failure
        const QString text = dialogs.messages[1].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("删除失败\n原因：")) && text.contains("injected fault"))
            << text.toStdString();
        EXPECT_EQ(testsupport::tableRows(db(), tables), before);
    }
    // The loop must have ended with a real success and not merely with a fault that never fired.
    EXPECT_TRUE(dialogs.shown(QStringLiteral("删除成功"))) << dialogs.joined();
    EXPECT_EQ(one("select count(*) from tCst_Card where sCardNo='C4'"), "0");
}

TEST_P(ArchiveTest, CardHistoryKindsAndRemarks)
{
    // Supplies the new number N7 that the history names for the row with flag 8.
    db().exec("insert into tCst_IssueCard(sCardNo1,sCardNo2,nCardType,cCashPay,nID) values('C1','N7',1,0,1)");
    // One journal row for each kind of flag tested, with cash, bonus and fee. Flag 8 is the old
    // card being emptied by a re-issue.
    struct H {
        int flag;
        double cash, free, fee;
    } history[] = {{0, 10, 5, 0}, {1, 100, 20, 0}, {2, -3, 0, 0}, {8, -50, -20, 0}, {5, 2, 0, 0}};
    // Counts the rows for both id and time. Initialisers in braces are evaluated from left to
    // right, so the id uses i before the time raises it: E0 at 8:00, E1 at 8:01.
    int i = 0;
    for (const H& h : history)
        db().exec("insert into tCst_CardExchange(sExchID,sCardNo,nCardType,cCashPay,nInputType,cFreeCost,sDocNo,dtYmd,"
                  "sEmployee,nFlag,cLeftAmt,sNewShopNo,sShopNo,nPos,nUpLoad,cCardAmt) values(:id,'C1',1,:c,0,:f,'',"
                  ":t,'001',:fl,0,'0001','0001',1,0,:fee)",
                  {{"id", QStringLiteral("E%1").arg(i)},
                   {"c", h.cash},
                   {"f", h.free},
                   {"t", QDateTime(QDate(2026, 2, 1), QTime(8, i++))},
                   {"fl", h.flag},
                   {"fee", h.fee}});
    const auto rows = counter::LoadCardHistory(db(), QStringLiteral("C1"), QDateTime(QDate(2026, 1, 2), QTime(8, 0)));
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].sType + "|" + rows[0].sRemarks, "发卡| 底金10.00 赠送5.00");
    // A top-up counts with its bonus: 100 + 20 = 120 in the "in" column.
    EXPECT_EQ(rows[1].cIn, 120_cy);
    // Money taken out keeps its negative sign in cOut.
    EXPECT_EQ(rows[2].cOut, -3_cy);
    EXPECT_EQ(rows[3].sType + "|" + rows[3].sRemarks, "补卡退卡|新卡号N7");
    EXPECT_EQ(rows[4].cIn + rows[4].cOut, 0_cy) << "handheld cash is no card money";
}

TEST_P(ArchiveTest, ReissueFromTheArchive)
{
    testsupport::FakeCardDevice device;
    grantRight(3003);
    // Adds the loss entry that C2 lacks after SetUp.
    hang(QStringLiteral("C2"), 0);
    db().exec("update tCst_Card set sShopNo='0001' where sCardNo='C2'"); // a card without a chip of this shop
    ScriptedDialogs dialogs;
    // Queued before the refused attempt on C1. That attempt is turned down before a dialog opens,
    // so the handler is still there for C2.
    dialogs.modalHandlers.push_back([&](QDialog& d) {
        auto& f = dynamic_cast<counter::TfrmCst_ReNewCard&>(d);
        f.show();
        f.edtNewCard->setText(QStringLiteral("C2B"));
        f.btnHangedClick();
        return int(QDialog::Accepted);
    });
    TfrmCst_Customer form(nullptr, 3005, QStringLiteral("会员档案"));
    form.SetCurrentRow(rowOf(form, "C1"));
    form.btnReNewClick();
    EXPECT_TRUE(dialogs.shown(QStringLiteral("该卡未挂失")));
    form.SetCurrentRow(rowOf(form, "C2"));
    form.btnReNewClick();
    EXPECT_TRUE(dialogs.shown(QStringLiteral("补卡成功")));
    // Deposit 20 and bonus 2 of the lost card have moved to C2B, which is valid.
    EXPECT_EQ(one("select cInputCash,cFreeCost,nValid from tCst_Card where sCardNo='C2B'"), "20|2|1");
    EXPECT_GE(rowOf(form, "C2B"), 0) << "the list shows the new card";
}

TEST_P(ArchiveTest, BillLines)
{
    // Builds an order of 30 in which whatever the card does not pay is paid in cash. A1 thus has
    // 20 from the card and 10 in cash.
    auto order = [&](const char* no, int flag, int time, int close, Currency cardPay, const QDateTime& when) {
        counter::TtSal_RecMastRec o;
        o.sDocNo = QString::fromLatin1(no);
        o.sCardNo = QStringLiteral("C1");
        o.dtYmd = when;
        o.nPayFlag = flag;
        o.nPayTime = time;
        o.nIsClose = close;
        o.cTotalCost = Currency::fromInt(30);
        o.cTotalAmt = Currency::fromInt(30);
        o.cCardPay = cardPay;
        o.cCash = 30_cy - cardPay;
        return o;
    };
    const QDateTime later(QDate(2026, 3, 1), QTime(10, 0));
    std::vector<counter::TtSal_RecMastRec> orders = {order("A1", 1, 0, 0, 20_cy, later), order("A2", 0, 0, 0, 0_cy, later)};
    counter::TGarmentHistoryRow shirt;
    shirt.sDocNo = QStringLiteral("A1");
    shirt.sClothesName = QStringLiteral("衬衫");
    shirt.sColorName = QStringLiteral("白");
    shirt.sServiceName = QStringLiteral("干洗");
    shirt.cTruePrice = 15_cy;
    // The balance comes from a callback, so the lines can be tested without a card row; here it
    // answers 55 for any card.
    const QStringList lines = counter::MemberBillLines(QStringLiteral("C1"), QStringLiteral("张三"), orders, {shirt},
                                                       true, [](const QString&) { return 55_cy; });
    EXPECT_TRUE(lines.contains("衬衫      白   干洗     15.00")) << lines.join("\n").toStdString();
    EXPECT_TRUE(lines.contains("卡支付: 20.00元"));
    // The balance belongs directly under the card payment, so the line after it is checked and not
    // just its presence.
    EXPECT_EQ(lines[lines.indexOf("卡支付: 20.00元") + 1], "余额:55.00元");
    EXPECT_TRUE(lines.contains("付款方式:(未付款) "));
    EXPECT_EQ(lines.count("余额:55.00元"), 1) << "no balance line without card payment";
}

TEST_P(ArchiveTest, BillLeavesVoidedOrdersOut)
{
    // Two orders that differ only in number and nIsClose: -1 is voided and left out, 3 stays on
    // the bill.
    for (int close : {-1, 3}) {
        counter::TtSal_RecMastRec o;
        o.sDocNo = QStringLiteral("D%1").arg(close);
        o.sCardNo = QStringLiteral("C1");
        o.dtYmd = Clock::now();
        o.nIsClose = close;
        ASSERT_TRUE(counter::TtSal_RecMast(db()).InsertRecord(o));
    }
    // Built after the orders were stored, because the bill gathers its lines while it is being
    // constructed.
    counter::TfrmCustomerBill bill(nullptr, QStringLiteral("C1"), {});
    EXPECT_FALSE(bill.Lines().contains("单号:D-1"));
    EXPECT_TRUE(bill.Lines().contains("单号:D3"));
    EXPECT_EQ(bill.Lines()[2], "姓名:张三");
}

TEST_P(ArchiveTest, ExportsTheListAsASpreadsheet)
{
    spreadsheet::MemoryWorkbookFactory books;
    spreadsheet::installWorkbookFactory(&books);
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    // The chosen name has no extension; the export adds .xlsx itself.
    dialogs.fileNames.push_back(dir.filePath(QStringLiteral("会员档案")));
    TfrmCst_Customer form(nullptr, 3005, QStringLiteral("会员档案"));
    form.btnExportClick();
    // Uninstalled before the first ASSERT. A failed ASSERT leaves the function at once, and the
    // global pointer would then refer to a destroyed local object.
    spreadsheet::installWorkbookFactory(nullptr);
    ASSERT_EQ(books.saved.size(), 1u);
    EXPECT_TRUE(books.saved[0].path.endsWith(QStringLiteral("会员档案.xlsx"))) << books.saved[0].path.toStdString();
    const spreadsheet::MemorySheet& sheet = books.saved[0].sheets.at(0);
    EXPECT_EQ(sheet.text(0, 0), "客户编号");
    EXPECT_EQ(sheet.text(0, 7), "卡号");
    QStringList cardNos;
    // Row 0 holds the headings, so the card numbers start at row 1. The totals row has no number
    // and gives the empty entry.
    for (int r = 1; r < sheet.usedRows(); ++r)
        cardNos << sheet.text(r, 7);
    cardNos.sort();
    EXPECT_EQ(cardNos, QStringList({"", "C1", "C2", "C3", "C4"})) << "the cards and the totals row";
    EXPECT_TRUE(dialogs.shown(QStringLiteral("已经导出到 ") + books.saved[0].path)) << dialogs.joined();
}

TEST_P(ArchiveTest, BillPrintsOnTheNarrowReceiptStylesOnly)
{
    counter::TtSal_RecMastRec o;
    o.sDocNo = QStringLiteral("B77");
    o.sCardNo = QStringLiteral("C1");
    o.dtYmd = Clock::now();
    o.nPayFlag = 1;
    o.cTotalAmt = Currency::fromInt(30);
    o.cCash = Currency::fromInt(30);
    ASSERT_TRUE(counter::TtSal_RecMast(db()).InsertRecord(o));
    QTemporaryDir pdfs;
    printers::setPdfFolderForTest(pdfs.path());
    // Counts the files in the folder anew on each call, so the same check works before and after
    // printing.
    const auto printedFiles = [&] { return QDir(pdfs.path()).entryList(QDir::Files).size(); };
    counter::TfrmCustomerBill bill(nullptr, QStringLiteral("C1"), {});
    dm->nPrintor = 2;
    bill.btnPrintClick();
    EXPECT_EQ(printedFiles(), 0) << "an A4 receipt style prints no bill";
    // The same bill prints after the style is changed, so the style is looked up at the click and
    // not when the bill was built.
    dm->nPrintor = 1;
    bill.btnPrintClick();
    EXPECT_EQ(printedFiles(), 1);
    // Blanks are removed before the search, so the padding and column layout of the receipt do not
    // matter.
    const QString printed = testsupport::pdfTextWithoutBlanks(printers::lastPdfFile());
    printers::setPdfFolderForTest({});
    for (const char* line : {"会员消费单据", "卡号:C1", "姓名:张三", "单号:B77", "现金支付:30.00元"})
        EXPECT_TRUE(printed.contains(QString::fromUtf8(line))) << line << " in " << printed.toStdString();
}

TEST_P(ArchiveTest, WindowWithRealDialogs)
{
    useRealDialogs();
    grantRight(3002);
    TfrmCst_Customer form(nullptr, 3005, QStringLiteral("会员档案"));
    form.show();
    form.SetCurrentRow(rowOf(form, "C4"));
    QStringList texts;
    // Prepared before the click, which returns only when both boxes have been answered: Yes to the
    // question, then OK to the message.
    testsupport::answerBoxes({QMessageBox::YesRole, QMessageBox::AcceptRole}, &texts);
    form.btnHang->click();
    EXPECT_EQ(texts, QStringList({"是否挂失该卡\n卡号：C4", "挂失成功"})) << "the question names the card";
    EXPECT_EQ(one("select nValid from tCst_Card where sCardNo='C4'"), "0");
}

// By keys alone with the real dialogs: the window opens in the member list,
// the arrows choose a member, Enter shows its card's history, the list gives
// Tab and Shift+Tab back (Ctrl+Tab turns the history's pages), and 挂失 for
// the member chosen is reached and pressed by keys.
TEST_P(ArchiveTest, AMemberIsChosenAndReportedLostByKeysAlone)
{
    useRealDialogs();
    grantRight(3002);
    // The document number R1 is what the history pane must show once C4 is chosen.
    db().exec("insert into tCst_CardExchange(sCardNo,dtYmd,sDocNo,cCashPay,cFreeCost,cCardAmt,cLeftAmt,nPos,nFlag) "
              "values('C4',:d,'R1',40,0,0,40,1,1)",
              {{"d", QDateTime(QDate(2026, 1, 3), QTime(9, 0))}});
    TfrmCst_Customer form(nullptr, 3005, QStringLiteral("会员档案"));
    testsupport::showActive(form);
    ASSERT_EQ(QApplication::focusWidget(), form.grid) << "the window opens in the member list";
    // The key loop below counts from the top, so it needs the list to start on row 0.
    ASSERT_EQ(form.grid->currentIndex().row(), 0);
    for (int row = 0; row < rowOf(form, "C4"); ++row)
        testsupport::keyAtFocus(Qt::Key_Down);
    testsupport::keyAtFocus(Qt::Key_Return);
    EXPECT_EQ(form.grdHistory->item(0, 1)->text(), "R1") << "Enter shows the card's history";

    // Leaves the list first: Ctrl+Tab is sent to whatever has the focus, and here it must reach
    // the history's pages.
    testsupport::keyAtFocus(Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), form.grid) << "Tab leaves the list";
    testsupport::keyAtFocus(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(form.tabs->currentIndex(), 1) << "Ctrl+Tab turns the history's page";
    // Back in the list the starting point for Shift+Tab is known again, whatever had the focus
    // before.
    form.grid->setFocus(Qt::TabFocusReason);
    // Shift+Tab goes back over the buttons to 挂失; no more presses than buttons.
    for (int i = 0; i < 12 && QApplication::focusWidget() != form.btnHang; ++i)
        testsupport::keyAtFocus(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), form.btnHang);
    QStringList texts;
    // Answers first, key press second: Return on the button opens the question and comes back only
    // after both boxes are closed.
    testsupport::answerBoxes({QMessageBox::YesRole, QMessageBox::AcceptRole}, &texts);
    testsupport::keyAtFocus(Qt::Key_Return);
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0].startsWith("是否挂失")) << texts[0].toStdString();
    EXPECT_EQ(texts[1], "挂失成功");
    EXPECT_EQ(one("select nValid from tCst_Card where sCardNo='C4'"), "0");
}

// 修改 and 补卡, reached from the list by keys, open on the member the arrows
// chose, not on the first row.
TEST_P(ArchiveTest, EditAndReissueOpenByKeysOnTheMemberChosen)
{
    grantRight(3003);
    // The button is a pointer to a member because each case builds its own form. openedOn reads
    // from the dialog what tells its member or card.
    struct Case {
        const char* card;
        QPushButton* TfrmCst_Customer::*button;
        std::function<QString(QDialog&)> openedOn;
        const char* expected;
    };
    const Case cases[] = {
        {"C4", &TfrmCst_Customer::btnEdit,
         [](QDialog& d) { return dynamic_cast<TfrmCst_CustomerEdit&>(d).edtName->text(); }, "李四"},
        {"C2", &TfrmCst_Customer::btnReNew,
         [](QDialog& d) { return dynamic_cast<counter::TfrmCst_ReNewCard&>(d).OldCardNo; }, "C2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card);
        ScriptedDialogs dialogs;
        QString openedOn;
        dialogs.modalHandlers.push_back([&](QDialog& d) {
            // Read while the dialog is alive; afterwards only the copied text is left.
            openedOn = c.openedOn(d);
            return int(QDialog::Rejected);
        });
        TfrmCst_Customer form(nullptr, 3005, QStringLiteral("会员档案"));
        testsupport::showActive(form);
        for (int row = 0; row < rowOf(form, c.card); ++row)
            testsupport::keyAtFocus(Qt::Key_Down);
        QPushButton* button = form.*c.button;
        // The limit on the presses turns a button that cannot be reached by keys into a failed
        // check instead of an endless loop.
        for (int i = 0; i < 12 && QApplication::focusWidget() != button; ++i)
            testsupport::keyAtFocus(Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_EQ(QApplication::focusWidget(), button);
        testsupport::keyAtFocus(Qt::Key_Return);
        EXPECT_EQ(openedOn.toStdString(), c.expected) << dialogs.joined();
    }
}

// 修改 reloads the list; the list stays on the member the arrows chose (the
// row a reload used to fall back to is another), the pane shows that
// member's card, and 补卡 pressed next opens on it.
TEST_P(ArchiveTest, AfterAnEditTheListStaysOnTheMemberChosenByKeys)
{
    using testsupport::keyAtFocus;
    grantRight(3003);
    journalOnEachCard();
    ScriptedDialogs dialogs;
    QString reissued;
    // The handlers are used in the order they are queued: the edit form first, the re-issue
    // second. This one changes the name and saves for real, so that the list is read again.
    dialogs.modalHandlers.push_back([](QDialog& d) {
        auto& edit = dynamic_cast<TfrmCst_CustomerEdit&>(d);
        edit.edtName->setText(QStringLiteral("张三丰"));
        edit.btnSaveClick();
        return edit.result();
    });
    dialogs.modalHandlers.push_back([&](QDialog& d) {
        reissued = dynamic_cast<counter::TfrmCst_ReNewCard&>(d).OldCardNo;
        return int(QDialog::Rejected);
    });
    TfrmCst_Customer form(nullptr, 3005, QStringLiteral("会员档案"));
    testsupport::showActive(form);
    const int member2 = rowOf(form, "C2");
    // C2 must not be the first row. Otherwise staying on it could not be told from falling back to
    // the top.
    ASSERT_GT(member2, 0);
    for (int row = 0; row < member2; ++row)
        keyAtFocus(Qt::Key_Down);
    EXPECT_EQ(paneCard(form), "R-C2") << "the pane follows the arrows";
    // Tabs forward to a button and presses it. The ASSERT leaves only this lambda, so the checks
    // that follow each call are what notice a press that never happened.
    const auto pressByKeys = [&](QPushButton* button) {
        for (int i = 0; i < 20 && QApplication::focusWidget() != button; ++i)
            keyAtFocus(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), button);
        keyAtFocus(Qt::Key_Return);
    };
    pressByKeys(form.btnEdit);
    // Confirms that the edit was saved. Without it, the list staying in place would say nothing
    // about a reload.
    ASSERT_EQ(one("select sName from tCst_Customer where sNo='K001'"), "张三丰") << dialogs.joined();
    EXPECT_EQ(currentCard(form), "C2");
    EXPECT_EQ(form.model->item(rowOf(form, "C2"), 1)->text(), "张三丰") << "the list is read again";
    EXPECT_EQ(paneCard(form), "R-C2");
    pressByKeys(form.btnReNew);
    EXPECT_EQ(reissued.toStdString(), "C2") << dialogs.joined();
}

// Any reload keeps the card in hand current, or the first row when that
// card is no longer listed; the pane shows the current row's card, and
// nothing when no row is left.
TEST_P(ArchiveTest, AReloadKeepsTheCardInHandAndThePaneAgrees)
{
    grantRight(3002);
    journalOnEachCard();
    // Emptied so that the delete is not refused for its balance. C3 is expired but not lost, so
    // nothing else stands in the way.
    db().exec("update tCst_Card set cInputCash=0,cFreeCost=0 where sCardNo='C3'"); // may be deleted
    struct Case {
        const char* name;
        const char* card;
        void (TfrmCst_Customer::*act)();
        const char* current; // empty: the first row's
    } cases[] = {
        {"挂失", "C4", &TfrmCst_Customer::btnHangClick, "C4"},
        {"删除", "C3", &TfrmCst_Customer::btnDeleteClick, ""},
    };
    TfrmCst_Customer form(nullptr, 3005, QStringLiteral("会员档案"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDialogs dialogs;
        form.SetCurrentRow(rowOf(form, QString::fromLatin1(c.card)));
        (form.*c.act)();
        // Worked out after the action, since a deletion changes which card is first. After 挂失 the
        // card itself is expected, after 删除 the one now at the top.
        const std::string expected = *c.current ? c.current : form.Rows().front().sCardNo.toStdString();
        EXPECT_EQ(currentCard(form), expected) << dialogs.joined();
        EXPECT_EQ(paneCard(form), "R-" + expected);
    }
    ScriptedDialogs dialogs;
    // No card number matches Z, so the list ends up empty and the pane must be emptied with it.
    filter(form, dialogs, [](counter::TfrmCst_CustomerCondition& c) { c.edtCardNo->setText(QStringLiteral("Z")); });
    ASSERT_TRUE(form.Rows().empty());
    EXPECT_EQ(form.grdHistory->rowCount(), 0);
}

TEST_P(ArchiveTest, CurrentRowIsAquaAndCardsNotInOrderRed)
{
    TfrmCst_Customer form(nullptr, 3005, QStringLiteral("会员档案"));
    // Cells are judged by their pixels, so the window has to be large enough for the rows and
    // columns tested to be in view.
    form.resize(1200, 700);
    form.show();
    const auto colourAt = [&](const QString& cardNo, int column) {
        const QRect cell = form.grid->visualRect(form.model->index(rowOf(form, cardNo), column));
        // One pixel in from the corner shows the background and avoids the text. The grab is taken
        // anew on each call, so it reflects the latest selection.
        return form.grid->viewport()->grab().toImage().pixelColor(cell.topLeft() + QPoint(1, 1));
    };
    const QColor aqua(Qt::cyan), red(Qt::red);
    form.SetCurrentRow(rowOf(form, "C2"));
    EXPECT_EQ(colourAt("C2", 3), aqua) << "the current row, though its card is lost";
    EXPECT_EQ(colourAt("C3", 3), red) << "an expired card";
    EXPECT_NE(colourAt("C1", 3), aqua);
    EXPECT_NE(colourAt("C1", 3), red);
    // C2 is lost already, so it cannot be reported lost again; C1 below enables the button.
    EXPECT_FALSE(form.btnHang->isEnabled());
    // Moving the row by key sets the buttons and takes the colour along; the
    // focused cell keeps the normal selection colour.
    form.grid->setFocus();
    // Changes the current cell through the grid and not through SetCurrentRow, which is the way an
    // arrow key does it. The colour and the buttons must follow here too.
    form.grid->setCurrentIndex(form.model->index(rowOf(form, "C1"), 3));
    EXPECT_TRUE(form.btnHang->isEnabled());
    // Another column of the row is checked, since the focused cell in column 3 has its own colour.
    EXPECT_EQ(colourAt("C1", 5), aqua);
    EXPECT_EQ(colourAt("C2", 3), red);
    // Some platforms give a test window no keyboard focus. The colour of the focused cell is
    // checked only where there is one.
    if (form.grid->hasFocus()) {
        EXPECT_NE(colourAt("C1", 3), aqua);
    }
}

// Runs the archive tests on both engines, so the list, the filter and the deletes are checked
// against the SQL of each.
RUN_ON_BOTH_ENGINES(ArchiveTest);

} // namespace
