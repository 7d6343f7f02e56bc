// Re-wash, void and refund: the approver checks, each action's rows, the
// drawer and the hooks after it, the refusals for the order's state, the
// shared refund and re-wash numbers, all or nothing under injected faults,
// and each window run with real dialogs.

#include "counter/sales/uAfterSales.h"
#include "counter/sales/uAfterSalesView.h"
#include "counter/sales/uSal_CancelMast.h"
#include "counter/sales/uSal_HangClothes.h"
#include "counter/sales/uSal_RefundMast.h"
#include "counter/sales/uSal_ReturnWash.h"
#include "counter/sales/uSal_Send.h"
#include "counter/sales/uSal_TakeClothesSave.h"
#include "counter/tables/uSystSal_MoneyBox.h"
#include "counter/tables/uSystSys_DocSet.h"
#include "counter/tables/uSystSys_Employee.h"
#include "platform/printers/Printers.h"
#include "tests/counter/core/rights_fixture.h"
#include "tests/counter/sales/GarmentFlowShop.h"
#include "tests/support/FaultInjection.h"
#include "tests/support/Money.h"
#include "tests/support/FixedClock.h"
#include "tests/support/ModalRobot.h"
#include "tests/support/Screenshot.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QAbstractItemDelegate>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

using namespace garmentflow;
using counter::TtSal_RecMastRec;

namespace {

// Runs re-wash, void and refund against a small shop whose orders stand in different states, then
// reads the rows, the drawer and the hooks back. Some tests fill in a form and call its Save,
// others call SaveReWash, SaveVoid or SaveRefund directly, and the last ones run the windows in
// their own event loop. The fixture seeds the shop anew for each test, so the expected numbers
// below start from its SetUp. These are the tables compared before and after a refused or failed
// action.
const QStringList kAfterSalesTables = {
    QStringLiteral("tSal_ReWashMast"), QStringLiteral("tSal_ReWashDetl"), QStringLiteral("tSal_RefundMast"),
    QStringLiteral("tSal_RefundDetl"), QStringLiteral("tSal_CancelMast"), QStringLiteral("tSal_RecMast"),
    QStringLiteral("tSal_RecDetl"),    QStringLiteral("tSal_Clothes"),    QStringLiteral("tSal_MoneyBox"),
    QStringLiteral("tBas_HangPoint"),  QStringLiteral("tSys_DocSet")};

// Builds a garment that hangs on the given hook of a store. Callers also pass 0 and -1, which
// stand for no hook, and a take of 1 for a garment already handed out.
Garment onHook(const QString& tag, const QString& stkNo, int hook, int take = 0)
{
    Garment g(tag, QStringLiteral("衬衣"), 1, 1, take);
    g.stkNo = stkNo;
    g.hookNo = hook;
    return g;
}

// Builds an order whose total is exactly what was paid in cash and vouchers. The rounding
// allowance is kept apart from it: A002 has 50 cash, 20 vouchers and -0.30 allowance, and its
// total is 70.
Order paid(const QString& docNo, int isClose, std::vector<Garment> garments, Currency cash, Currency ratio, Currency ticket)
{
    Order o(docNo, isClose, std::move(garments));
    o.total = cash + ticket;
    o.cash = cash;
    o.ratio = ratio;
    o.ticket = ticket;
    return o;
}

// Adds to the rights fixture a shop with six orders, two possible approvers, a filled drawer and
// hooks in known states. The helpers read the state back as short texts, so that one comparison
// covers several columns.
class AfterSales : public rightstest::RightsDbTest {
protected:
    void SetUp() override
    {
        RightsDbTest::SetUp();
        // A skip or a fatal failure in the base only returns from the base's SetUp, so without
        // this check the seeding would go on with a database that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        addShop(*dm);
        db::Connection& c = dm->adoCnn;
        addGroup(2);
        addGroup(3);
        // Role 2 is granted the three functions and role 3 is refused them. Employee 002 below has
        // role 2 and can approve; employee 003 has role 3 and gives the no-permission cases.
        for (int f : {2010, 2011, 2012}) {
            addFunction(f);
            grant(2, f, true);
            grant(3, f, false);
        }
        c.exec(QStringLiteral("insert into tSys_Operator(sEmployeeID,sEmployeeName,nRoleID) values('002','王经理',2)"));
        c.exec(QStringLiteral("insert into tSys_Operator(sEmployeeID,sEmployeeName,nRoleID) values('003','李四',3)"));
        // The two passwords differ, so a test can give the right approver with the other one's
        // password.
        ASSERT_TRUE(counter::TtSys_Employee(c).SetPassword(QStringLiteral("002"), QStringLiteral("9999")));
        ASSERT_TRUE(counter::TtSys_Employee(c).SetPassword(QStringLiteral("003"), QStringLiteral("1111")));
        // Re-wash and refund numbers are drawn from the refund settings here; the first one taken
        // comes out as RF000001.
        counter::TtSys_DocSetRec doc;
        doc.sEXPrefix = QStringLiteral("A");
        doc.nSuffixLong = 4;
        doc.sRefundPrefix = QStringLiteral("RF");
        doc.nRefundSuff = 5;
        doc.nRefundStart = 1;
        ASSERT_TRUE(counter::TtSys_DocSet(c).InsertRecord(doc));
        addStore(c, QStringLiteral("S1"), QStringLiteral("一号架"), 9, 3);
        // The count of 3 is deliberately not the number of A002's garments on the hook, which is
        // 2. A test can so tell a recount from a subtraction: with one garment gone a recount
        // gives 1, a subtraction 2. The flag starts at 0 so that its change to 1 can be seen.
        c.exec(QStringLiteral("update tBas_HangPoint set nQty=3, nHangFlag=0, sDocNo='A002' where nHookNo=7"));
        c.exec(QStringLiteral("update tBas_HangPoint set nQty=2, nHangFlag=1, sDocNo='A003' where nHookNo=8"));
        // A closed order, paid 50 in cash, with its three garments handed out. It is the one most
        // re-wash and refund tests work on.
        addOrder(c, paid(QStringLiteral("A001"), 1,
                         {onHook(QStringLiteral("A001-1"), "S1", 1, 1), onHook(QStringLiteral("A001-2"), "S1", 1, 1),
                          onHook(QStringLiteral("A001-3"), "S1", 1, 1)},
                         50_cy, 0_cy, 0_cy));
        // An open order with both garments still on hook 7, paid partly in vouchers, for the void
        // tests.
        addOrder(c, paid(QStringLiteral("A002"), 0,
                         {onHook(QStringLiteral("A002-1"), "S1", 7), onHook(QStringLiteral("A002-2"), "S1", 7)}, 50_cy,
                         -0.30_cy, 20_cy));
        // An open order paid by card alone, so a void of it must leave the drawer as it is. Two
        // garments hang on hook 8; the other two carry 0 and -1, which must not be taken for
        // hooks.
        Order card(QStringLiteral("A003"), 0,
                   {onHook(QStringLiteral("A003-1"), "S1", 8), onHook(QStringLiteral("A003-2"), "S1", 8),
                    onHook(QStringLiteral("A003-3"), "S1", 0), onHook(QStringLiteral("A003-4"), "S1", -1)});
        card.total = card.card = 30_cy;
        card.payType = 1;
        addOrder(c, card);
        // The last three orders differ in nIsClose: 3 is refunded, -1 is void and 1 is closed.
        addOrder(c, paid(QStringLiteral("A004"), 3, {Garment(QStringLiteral("A004-1"))}, 10_cy, 0_cy, 0_cy));
        addOrder(c, paid(QStringLiteral("A005"), -1, {Garment(QStringLiteral("A005-1"))}, 10_cy, 0_cy, 0_cy));
        addOrder(c, paid(QStringLiteral("A006"), 1, {Garment(QStringLiteral("A006-1"))}, 10_cy, 0_cy, 0_cy));
        // The drawer of position 1 starts with 100 in cash and 50 in vouchers; each drawer text
        // expected below is worked out from these.
        ASSERT_TRUE(counter::TtSal_MoneyBox(c).AddAmounts(1, Currency::fromInt(100), Currency::fromInt(50), "001"));
        ASSERT_TRUE(pdfDir.isValid());
        // Slips are printed as PDF files into this folder, where pdfCount finds them.
        printers::setPdfFolderForTest(pdfDir.path());
    }
    void TearDown() override
    {
        // The printer setting outlives a single test, so it is cleared while the temporary folder
        // still exists.
        printers::setPdfFolderForTest({});
        RightsDbTest::TearDown();
    }

    // Reads the order from the table each time. A missing order is recorded as a failure, but the
    // test goes on with an empty record.
    TtSal_RecMastRec order(const QString& docNo)
    {
        TtSal_RecMastRec r;
        EXPECT_TRUE(counter::TtSal_RecMast(dm->adoCnn).GetRecord(docNo, r));
        return r;
    }
    // The rows come sorted by tag, so position 0 is the garment tagged -1, position 1 the one
    // tagged -2 and so on. The tests rely on this for their ticks and row numbers.
    std::unique_ptr<counter::TtSal_Clothes> garmentsOf(const QString& docNo)
    {
        auto g = std::make_unique<counter::TtSal_Clothes>(dm->adoCnn);
        g->LoadRecords({QStringLiteral(" where c.sDocNo=:d order by c.sDocNo, c.sSeqNo"), {{"d", docNo}}});
        return g;
    }
    // Gives an after-sales form the order and its garments, and shows it;
    // the garments returned must outlive the form.
    template <class Form> std::unique_ptr<counter::TtSal_Clothes> showOn(Form& form, const QString& docNo)
    {
        auto garments = garmentsOf(docNo);
        form.OrderRec = order(docNo);
        // The form gets a plain pointer and the caller keeps the ownership. A caller that drops
        // the returned pointer leaves the form with a dangling one.
        form.ClothesList = garments.get();
        form.show();
        return garments;
    }
    // Cash, a slash, then vouchers, each with two decimals, as in "100.00/50.00" for the untouched
    // drawer.
    QString drawer()
    {
        counter::TtSal_MoneyBoxRec r;
        counter::TtSal_MoneyBox(dm->adoCnn).GetRecord(1, r);
        return r.cCash.toString(2) + u'/' + r.cTicket.toString(2);
    }
    // Count, usable flag and order number joined by slashes: "1/1/A002" is one garment of A002 on
    // a usable hook, "0/1/" an empty hook without an order. A hook number with no row gives an
    // empty text.
    QString hook(int n)
    {
        QString out;
        dm->adoCnn.select(QStringLiteral("select nQty, nHangFlag, sDocNo from tBas_HangPoint where nHookNo=:h"),
                          {{"h", n}}, [&](const QSqlQuery& q) {
                              out = QStringLiteral("%1/%2/%3")
                                        .arg(db::Connection::readInt(tables::rowValue(q, 0)))
                                        .arg(db::Connection::readInt(tables::rowValue(q, 1)))
                                        .arg(db::Connection::readText(tables::rowValue(q, 2)));
                          });
        return out;
    }
    int count(const QString& sql) { return intOf(dm->adoCnn, sql); }
    // Re-washes the garments at the given positions of the order (in tag order).
    void reWash(const QString& docNo, const std::vector<int>& ticked)
    {
        auto garments = garmentsOf(docNo);
        std::vector<counter::TtSal_ClothesRec> list;
        // Save takes the garments as values, so the records are copied out of the table object.
        // The ticks are positions in this copy.
        for (auto& r : garments->Records)
            list.push_back(*r);
        counter::TtSal_RecDetl lineTable(dm->adoCnn);
        lineTable.LoadRecords({QStringLiteral(" where d.sDocNo=:d order by d.sDocNo, d.sSeqNo"), {{"d", docNo}}});
        std::vector<counter::TtSal_RecDetlRec> lines;
        for (auto& r : lineTable.Records)
            lines.push_back(*r);
        TtSal_RecMastRec o = order(docNo);
        const aftersales::TOutcome out = aftersales::SaveReWash(dm->adoCnn, o, lines, list, ticked, {}, who());
        // A fatal failure here leaves only this helper; the calling test still runs on to its own
        // checks.
        ASSERT_TRUE(out.done) << out.error.toStdString();
    }
    int pdfCount() const { return int(QDir(pdfDir.path()).entryList({QStringLiteral("*.pdf")}).size()); }
    // Position 1, with employee 001 acting and employee 002 approving. These are the values the
    // tests look for in nPosNo, sEmployeeID and sPermiter.
    aftersales::TActor who() const { return {1, QStringLiteral("001"), QStringLiteral("002")}; }
    // An index of -1 clears the box, which is how a test leaves the approver unchosen. A name that
    // indexOf does not find also gives -1, so a misspelt name ends in the same state.
    static void approve(TApproverBox& box, int index, const QString& password)
    {
        box.cbPermit->setCurrentIndex(index);
        box.edtPsw->setText(password);
    }
    // The approvers as the drop-down lists them.
    int indexOf(TApproverBox& box, const QString& name) { return box.cbPermit->findText(name); }

    // A member, so it is made before SetUp runs and stays in place until the test is over.
    testsupport::FixedClock clock{QDateTime(QDate(2026, 5, 10), QTime(9, 30))};
    // The folder and the slips in it are deleted with the fixture, after TearDown.
    QTemporaryDir pdfDir;
};

// --- re-wash ----------------------------------------------------------------

TEST_P(AfterSales, ReWashOfOneGarmentPutsItBackAtTheStartAndReopensTheOrder)
{
    TfrmSal_ReturnWash form;
    const auto garments = showOn(form, QStringLiteral("A001"));
    EXPECT_EQ(form.summary->Text(QStringLiteral("付款方式：")), "现金");
    EXPECT_EQ(form.summary->Text(QStringLiteral("应收金额：")), "0.00");
    ASSERT_EQ(form.lvClothes->rowCount(), 3);
    approve(*form.approver, indexOf(*form.approver, "王经理"), "9999");
    // Row 1 is the garment tagged A001-2, as the list is in tag order; the row checks below look
    // for that tag.
    form.lvClothes->item(1, 0)->setCheckState(Qt::Checked);
    form.Memo1->setPlainText(QStringLiteral("污渍未净\n领口发黄"));
    form.cbPrintSum->setCurrentIndex(2);
    ASSERT_TRUE(form.Save()) << dialogs.texts().size();

    EXPECT_EQ(form.Saved, 1);
    EXPECT_EQ(dialogs.texts().back(), "返洗成功");
    // The first number from the counter, with the acting employee, the approver and the position,
    // and no money: a re-wash charges nothing.
    EXPECT_EQ(count("select count(*) from tSal_ReWashMast where sDocNo='RF000001' and sSalNo='A001' and "
                    "sPermiter='002' and sEmployeeID='001' and nPosNo=1 and cCash=0 and nUpLoad=0"),
              1);
    EXPECT_EQ(textOf(dm->adoCnn, "select sRemarks from tSal_ReWashMast"), "污渍未净\n领口发黄");
    EXPECT_EQ(count("select count(*) from tSal_ReWashDetl where sDocNo='RF000001' and sSeqNo='A001-2' and "
                    "sClothesNo='0101'"),
              1);
    EXPECT_EQ(count("select count(*) from tSal_ReWashDetl"), 1);
    // The flag goes up by one with each re-wash of the garment; the unticked neighbour stays at 0.
    EXPECT_EQ(count("select nFreeFlag from tSal_RecDetl where sSeqNo='A001-2'"), 1);
    EXPECT_EQ(count("select nFreeFlag from tSal_RecDetl where sSeqNo='A001-1'"), 0);
    // The garment was handed out and had hook 1. After the re-wash the flags are back at 0, the
    // pickup date is gone and the hook is -1. The store number may be empty or null, as both mean
    // that it has none.
    EXPECT_EQ(count("select count(*) from tSal_Clothes where sSeqNo='A001-2' and nSendFlag=0 and nHangFlag=0 and "
                    "nHookNo=-1 and nTakeFlag=0 and dtTakeDate is null and (sStkNo='' or sStkNo is null)"),
              1)
        << "back at the start of the flow and not handed out";
    // The garments that were not ticked stay handed out and keep their hook number.
    EXPECT_EQ(count("select nTakeFlag from tSal_Clothes where sSeqNo='A001-1'"), 1);
    EXPECT_EQ(count("select nHookNo from tSal_Clothes where sSeqNo='A001-1'"), 1);
    // One garment back in the flow is enough to reopen the whole order, and the order keeps the
    // number of the re-wash document in sBackNo.
    EXPECT_EQ(count("select nIsClose from tSal_RecMast where sDocNo='A001'"), 0);
    EXPECT_EQ(textOf(dm->adoCnn, "select sBackNo from tSal_RecMast where sDocNo='A001'"), "RF000001");
    // The form's own order record changes along with the row, so it can be used on without reading
    // it again.
    EXPECT_EQ(form.OrderRec.nIsClose, 0);
    EXPECT_EQ(garments->Record(1).nHookNo, -1) << "the caller's garments take the new values";
    EXPECT_EQ(pdfCount(), 2);
}

TEST_P(AfterSales, ReWashTwiceAndARefundShareOneCounter)
{
    auto garments = garmentsOf(QStringLiteral("A001"));
    std::vector<counter::TtSal_ClothesRec> list;
    for (auto& r : garments->Records)
        list.push_back(*r);
    counter::TtSal_RecDetl lineTable(dm->adoCnn);
    lineTable.LoadRecords({QStringLiteral(" where d.sDocNo='A001' order by d.sDocNo, d.sSeqNo"), {}});
    std::vector<counter::TtSal_RecDetlRec> lines;
    for (auto& r : lineTable.Records)
        lines.push_back(*r);
    // One order record and one garment list serve both saves, without being read again in between.
    // The garment's count still reaches 2.
    TtSal_RecMastRec o = order(QStringLiteral("A001"));
    EXPECT_EQ(aftersales::SaveReWash(dm->adoCnn, o, lines, list, {0}, {}, who()).docNo, "RF000001");
    EXPECT_EQ(aftersales::SaveReWash(dm->adoCnn, o, lines, list, {0}, {}, who()).docNo, "RF000002");
    EXPECT_EQ(count("select nFreeFlag from tSal_RecDetl where sSeqNo='A001-1'"), 2);
    // The refund is made on a different, closed order. It takes the third number, so the counter
    // is shared between the two kinds of document and not kept for each order.
    TtSal_RecMastRec closed = order(QStringLiteral("A006"));
    auto a006 = garmentsOf(QStringLiteral("A006"));
    const aftersales::TOutcome refund =
        aftersales::SaveRefund(dm->adoCnn, closed, {a006->Record(0)}, {0}, QStringLiteral("退款"), 0_cy, 0_cy, {}, who());
    EXPECT_TRUE(refund.done) << refund.error.toStdString();
    EXPECT_EQ(refund.docNo, "RF000003");
}

// A re-washed garment leaves its hook for the washing: the hook counts only
// what still hangs on it, as a pickup's recount leaves it, and is usable.
TEST_P(AfterSales, ReWashGivesTheGarmentsHookBack)
{
    reWash(QStringLiteral("A002"), {0});
    // The hook was seeded with 3. One of A002's two garments has gone and one is left, so the 1
    // comes from counting the garments and not from taking one off the stored number.
    EXPECT_EQ(hook(7), "1/1/A002");
    reWash(QStringLiteral("A002"), {1});
    // With its last garment gone the hook also loses the order number.
    EXPECT_EQ(hook(7), "0/1/");
    reWash(QStringLiteral("A003"), {0, 1, 2, 3}); // hook numbers 0 and -1 are no hooks
    EXPECT_EQ(hook(8), "0/1/");
    // None of the re-washed garments may still name a hook, or the next recount would put them
    // back on it.
    EXPECT_EQ(count("select count(*) from tSal_Clothes where nHookNo > 0 and sDocNo in ('A002','A003')"), 0);
}

TEST_P(AfterSales, ApproverAndSelectionChecksComeFirstAndWriteNothing)
{
    // Each row fails at a later check than the row before it, so the rows also fix the order:
    // approver chosen, permission, password, garment ticked, question answered. In the second row
    // the password is that employee's own, so only the permission can be the reason; in the third
    // it belongs to the other employee.
    struct Case {
        const char* approver; // nullptr: none chosen
        const char* password;
        bool tick;
        ui::Answer answer;
        const char* message; // nullptr: no message (the question was answered No)
    } cases[] = {
        {nullptr, "9999", true, ui::Answer::Yes, "请选择批准人"},
        {"李四", "1111", true, ui::Answer::Yes, "该员工没有权限"},
        {"王经理", "1111", true, ui::Answer::Yes, "密码不正确"},
        {"王经理", "9999", false, ui::Answer::Yes, "请选择要返洗的衣服"},
        {"王经理", "9999", true, ui::Answer::No, nullptr},
    };
    // Taken once before the loop, so the comparison at the end covers all the rows together.
    const QStringList before = testsupport::tableRows(dm->adoCnn, kAfterSalesTables);
    for (const Case& c : cases) {
        // A fresh set for each row, so that its texts hold the messages of this row alone and its
        // one answer cannot be left over for the next.
        testsupport::ScriptedDialogs local;
        local.answers.push_back(c.answer);
        auto garments = garmentsOf(QStringLiteral("A001"));
        TfrmSal_ReturnWash form;
        form.OrderRec = order(QStringLiteral("A001"));
        form.ClothesList = garments.get();
        form.show();
        approve(*form.approver, c.approver ? indexOf(*form.approver, QString::fromUtf8(c.approver)) : -1,
                QString::fromUtf8(c.password));
        if (c.tick)
            form.lvClothes->item(0, 0)->setCheckState(Qt::Checked);
        // A refusal returns false and leaves Saved at 0, so the code that opened the form sees no
        // finished action.
        EXPECT_FALSE(form.Save());
        EXPECT_EQ(form.Saved, 0);
        const std::vector<QString> texts = local.texts();
        if (c.message)
            EXPECT_EQ(texts, std::vector<QString>({QString::fromUtf8(c.message)}));
        else
            EXPECT_EQ(texts, std::vector<QString>({"是否返洗，请确认"}));
    }
    EXPECT_EQ(testsupport::tableRows(dm->adoCnn, kAfterSalesTables), before);
}

TEST_P(AfterSales, AMissingCounterRowSavesNoDocumentUnderAnEmptyNumber)
{
    // Without this row no document number can be taken, though the order, the approver and the
    // ticked garment are all in order.
    dm->adoCnn.exec(QStringLiteral("delete from tSys_DocSet"));
    const QStringList before = testsupport::tableRows(dm->adoCnn, kAfterSalesTables);
    auto garments = garmentsOf(QStringLiteral("A001"));
    TfrmSal_ReturnWash form;
    form.OrderRec = order(QStringLiteral("A001"));
    form.ClothesList = garments.get();
    form.show();
    approve(*form.approver, indexOf(*form.approver, "王经理"), "9999");
    form.lvClothes->item(0, 0)->setCheckState(Qt::Checked);
    EXPECT_FALSE(form.Save());
    // After the question, one message: the number that could not be taken is the reason.
    ASSERT_EQ(dialogs.messages.size(), 2u) << dialogs.joined();
    // The first message is the question, so the save itself was reached; the second gives the
    // reason for its failure.
    EXPECT_EQ(dialogs.messages[1].text, QStringLiteral("保存错误\n原因：单号设置不存在"));
    TtSal_RecMastRec closed = order(QStringLiteral("A006"));
    auto a006 = garmentsOf(QStringLiteral("A006"));
    // The refund draws on the same counter and must fail the same way. It asks for 5 in cash, so a
    // payout made before the number was taken would show in the drawer's row.
    EXPECT_FALSE(
        aftersales::SaveRefund(dm->adoCnn, closed, {a006->Record(0)}, {0}, QStringLiteral("退款"), 5_cy, 0_cy, {}, who())
            .done);
    EXPECT_EQ(testsupport::tableRows(dm->adoCnn, kAfterSalesTables), before);
    // The failed saves must have ended their transactions, or later work on this connection would
    // still run inside one.
    EXPECT_FALSE(dm->adoCnn.inTransaction());
}

// --- void -------------------------------------------------------------------

TEST_P(AfterSales, VoidGivesBackWhatThePaymentsPutInAndTheHooks)
{
    // A third garment on hook 7, from another order, so the void has to tell whose garments leave
    // the hook.
    addOrder(dm->adoCnn, paid(QStringLiteral("A007"), 0, {onHook(QStringLiteral("A007-1"), "S1", 7)}, 10_cy, 0_cy, 0_cy));
    auto garments = garmentsOf(QStringLiteral("A002"));
    TfrmSal_CancelMast form;
    form.OrderRec = order(QStringLiteral("A002"));
    form.Clothes = garments.get();
    form.show();
    approve(*form.approver, indexOf(*form.approver, "王经理"), "9999");
    form.Memo1->setPlainText(QStringLiteral("顾客取消"));
    ASSERT_TRUE(form.Save());
    EXPECT_EQ(form.Saved, 1);
    EXPECT_EQ(dialogs.texts().front(), "撤单成功！");
    // The drawer had 100 and 50: 100 less 50 in cash is 50, and 50 less 20 in vouchers is 30. Had
    // the -0.30 allowance been counted, the cash would not be a round 50.
    EXPECT_EQ(drawer(), "50.00/30.00") << "cash 50 and vouchers 20 as paid, the rounding allowance aside";
    // The amount of 70 is the 50 in cash and the 20 in vouchers together. Void documents are
    // numbered by nIndexNo and do not use the re-wash and refund counter.
    EXPECT_EQ(count("select count(*) from tSal_CancelMast where nIndexNo=1 and sSalNo='A002' and cAmt=70 and "
                    "sPermiter='002' and sEmployeeID='001' and nPosNo=1 and nUpLoad=0"),
              1);
    EXPECT_EQ(count("select nIsClose from tSal_RecMast where sDocNo='A002'"), -1);
    EXPECT_EQ(form.OrderRec.nIsClose, -1);
    EXPECT_EQ(hook(7), "1/1/A007") << "another order's garment is still on it";
    // Three garments still name hook 7 while its count is 1. The count therefore leaves out the
    // garments of void orders; counting by hook number alone would give 3.
    EXPECT_EQ(count("select nHookNo from tSal_Clothes where sSeqNo='A002-1'"), 7) << "garments keep their hooks";
    EXPECT_EQ(pdfCount(), 1);

    // A card-only order: the drawer stays; only real hooks are given back.
    TtSal_RecMastRec card = order(QStringLiteral("A003"));
    const aftersales::TOutcome out = aftersales::SaveVoid(dm->adoCnn, card, {}, who());
    ASSERT_TRUE(out.done) << out.error.toStdString();
    // The second void takes the next index number, returned as text.
    EXPECT_EQ(out.docNo, "2");
    EXPECT_EQ(drawer(), "50.00/30.00");
    EXPECT_EQ(hook(8), "0/1/");
    EXPECT_EQ(hook(1), "0/1/") << "hook numbers 0 and -1 are no hooks";
}

// The hooks come from the garments themselves: a garment whose service has
// since left the price list still gives its hook back.
TEST_P(AfterSales, VoidGivesTheHooksBackOfGarmentsWhoseServiceWasRemoved)
{
    dm->adoCnn.exec(QStringLiteral("delete from tBas_Service"));
    TtSal_RecMastRec o = order(QStringLiteral("A002"));
    const aftersales::TOutcome out = aftersales::SaveVoid(dm->adoCnn, o, {}, who());
    ASSERT_TRUE(out.done) << out.error.toStdString();
    EXPECT_EQ(hook(7), "0/1/");
}

TEST_P(AfterSales, VoidIsRefusedForTheOrderStatesThatForbidIt)
{
    // A006 refunded with cash, then reopened by a re-wash: it is open again,
    // but its refund already paid out.
    TtSal_RecMastRec a006 = order(QStringLiteral("A006"));
    // The refund goes first, as it needs a closed order; the re-wash then brings the order back to
    // 0.
    auto a006Garments = garmentsOf(QStringLiteral("A006"));
    ASSERT_TRUE(aftersales::SaveRefund(dm->adoCnn, a006, {a006Garments->Record(0)}, {0}, QStringLiteral("退款"), 10_cy,
                                       0_cy, {}, who())
                    .done);
    reWash(QStringLiteral("A006"), {0});
    ASSERT_EQ(order(QStringLiteral("A006")).nIsClose, 0);
    // A002 is open, but one of its garments left the shop with the customer.
    ASSERT_TRUE(takeclothes::TakeGarment(dm->adoCnn, QStringLiteral("A002"), QStringLiteral("A002-2"), Clock::now()).ok());
    // The first three orders are refused by their nIsClose. A006 and A002 are both open, so their
    // refusals must come from other data: the refund document of the one and the garment taken
    // from the other.
    struct Case {
        const char* docNo;
        const char* refusal;
    } cases[] = {
        {"A001", "本单已完成，不能撤单"},
        {"A004", "本单已经退赔，不能撤单"},
        {"A005", "本单已经撤过，不能再次撤单"},
        {"A006", "本单已经退赔，不能撤单"},
        {"A002", "该单已有衣物取走，不能撤单；如需退款，请先结单，再退赔"},
    };
    // Taken after the preparations above, so that it holds their rows and shows only what the
    // refused voids might add.
    const QStringList before = testsupport::tableRows(dm->adoCnn, kAfterSalesTables);
    for (const Case& c : cases) {
        TtSal_RecMastRec o = order(QString::fromUtf8(c.docNo));
        const aftersales::TOutcome out = aftersales::SaveVoid(dm->adoCnn, o, {}, who());
        EXPECT_FALSE(out.done) << c.docNo;
        // A state that forbids the action is reported in refusal; error is for a save that went
        // wrong.
        EXPECT_EQ(out.refusal, QString::fromUtf8(c.refusal));
    }
    EXPECT_EQ(testsupport::tableRows(dm->adoCnn, kAfterSalesTables), before);

    // The form is given no garments here, as the approver check ends the save before they are
    // needed.
    TfrmSal_CancelMast form;
    form.OrderRec = order(QStringLiteral("A002"));
    form.show();
    approve(*form.approver, indexOf(*form.approver, "李四"), "1111");
    EXPECT_FALSE(form.Save());
    // This is the only message of the whole test, so the direct calls above returned their
    // refusals without showing a dialog.
    EXPECT_EQ(dialogs.texts(), std::vector<QString>({"该员工没有权限！"}));

    // The way the refusal names works: the order closed, its refund goes through.
    ASSERT_TRUE(takeclothes::CloseOrder(dm->adoCnn, QStringLiteral("A002"), Clock::now()).ok());
    TtSal_RecMastRec closed = order(QStringLiteral("A002"));
    auto a002 = garmentsOf(QStringLiteral("A002"));
    // The list passed holds one garment, A002-2, so its tick is position 0 in that list and not
    // its position in the order.
    const aftersales::TOutcome refund = aftersales::SaveRefund(dm->adoCnn, closed, {a002->Record(1)}, {0},
                                                               QStringLiteral("退款"), 5_cy, 0_cy, {}, who());
    EXPECT_TRUE(refund.done) << refund.refusal.toStdString() << refund.error.toStdString();
    EXPECT_EQ(order(QStringLiteral("A002")).nIsClose, 3);
}

TEST_P(AfterSales, AFailingVoidLeavesNothingAndTheDrawerAsItWas)
{
    const QString before = drawer();
    testsupport::expectAllOrNothing(
        dm->adoCnn, kAfterSalesTables,
        [&] {
            // The action can run more than once, so the order is read inside it; a record left
            // from an earlier run could carry a changed state.
            TtSal_RecMastRec o = order(QStringLiteral("A002"));
            const bool done = aftersales::SaveVoid(dm->adoCnn, o, QStringLiteral("x"), who()).done;
            EXPECT_EQ(o.nIsClose, done ? -1 : 0) << "the caller's order changes only with the commit";
            return done;
        },
        [&](int) { EXPECT_EQ(drawer(), before); });
    // The last run went through, so the payments are given back once: 100 less 50 and 50 less 20.
    // A larger fall would mean that a failed run had kept its payout.
    EXPECT_EQ(drawer(), "50.00/30.00");
}

// --- refund -----------------------------------------------------------------

TEST_P(AfterSales, RefundOfOneGarmentTakesTheCashFromTheDrawer)
{
    // Two copies of the slip are asked for, matching the two PDF files counted at the end.
    dm->nReturnPrints = 2;
    TfrmSal_RefundMast form;
    const auto garments = showOn(form, QStringLiteral("A001"));
    EXPECT_EQ(form.edtRefundAmt->text(), "0.00");
    approve(*form.approver, indexOf(*form.approver, "王经理"), "9999");
    // The third choice, which is stored by its text, as the check of sType below shows.
    form.cbRefundType->setCurrentIndex(2);
    form.lvClothes->item(2, 0)->setCheckState(Qt::Checked);
    form.edtRefundAmt->setText(QStringLiteral("30"));
    ASSERT_TRUE(form.Save()) << dialogs.texts().back().toStdString();
    EXPECT_EQ(dialogs.texts().back(), "退赔成功");
    EXPECT_EQ(count("select count(*) from tSal_RefundMast where sDocNo='RF000001' and sSalNo='A001' and cCash=30 and "
                    "cTicket=0 and sPermiter='002' and nPosNo=1 and nUpLoad=0"),
              1);
    EXPECT_EQ(textOf(dm->adoCnn, "select sType from tSal_RefundMast"), "退款和索赔");
    // The refund's detail row keeps the garment's tag in sClothesNo, unlike the re-wash's detail
    // row, which has the tag in sSeqNo and a clothes number in sClothesNo.
    EXPECT_EQ(textOf(dm->adoCnn, "select sClothesNo from tSal_RefundDetl where sSalNo='A001'"), "A001-3");
    EXPECT_EQ(count("select count(*) from tSal_RefundDetl"), 1);
    // 100 less the 30 refunded leaves 70; no vouchers were given back, so their 50 stay.
    EXPECT_EQ(drawer(), "70.00/50.00");
    EXPECT_EQ(count("select nIsClose from tSal_RecMast where sDocNo='A001'"), 3);
    EXPECT_EQ(form.OrderRec.nIsClose, 3);
    EXPECT_EQ(pdfCount(), 2);
    EXPECT_EQ(count("select nHookNo from tSal_Clothes where sSeqNo='A001-3'"), 1) << "garments are not touched";
}

// The refund by keys: it opens on its cash field, whose preset "0.00" the
// typed amount replaces (it gave "0.0010") and which shows it in two
// decimals once left; Tab then follows the layout and
// passes the garment list and the reason as one stop each, Space ticking the
// garment in hand.
TEST_P(AfterSales, RefundIsFilledInByKeys)
{
    TfrmSal_RefundMast form;
    const auto garments = showOn(form, QStringLiteral("A001"));
    // Qt reports a focus widget only for an active window, so the form is made active and the
    // pending events are handled before the first key is sent.
    QApplication::setActiveWindow(&form);
    QApplication::processEvents();
    // The key goes to whichever widget has the focus at that moment, so a Tab sent by one call
    // decides where the next one lands. Backtab carries Shift, as it does from a real keyboard.
    const auto key = [](int k, const QString& text = {}) {
        QWidget* at = QApplication::focusWidget();
        ASSERT_NE(at, nullptr);
        QKeyEvent down(QEvent::KeyPress, k, k == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier, text);
        QApplication::sendEvent(at, &down);
    };
    // The text in the event is what an edit box inserts, so this also types characters that have
    // no key of their own, such as the Chinese reason below.
    const auto type = [&](const QString& text) {
        for (const QChar c : text)
            key(c.unicode(), QString(c));
    };
    ASSERT_EQ(QApplication::focusWidget(), form.edtRefundAmt);
    type(QStringLiteral("10"));
    EXPECT_EQ(form.edtRefundAmt->text(), QStringLiteral("10"));

    // Starting from the cash field, each Tab must reach the next entry here. The list and the
    // reason appear once each, so a Tab that moved between cells or was typed into the text would
    // fail at the following entry.
    const QList<QWidget*> tabOrder = {form.edtTicket, form.cbRefundType, form.lvClothes, form.Memo1,
                                      form.approver->cbPermit, form.approver->edtPsw};
    for (QWidget* next : tabOrder) {
        key(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), next) << next->metaObject()->className();
        if (next == form.edtTicket) {
            EXPECT_EQ(form.edtRefundAmt->text(), QStringLiteral("10.00")) << "left, the amount shows two decimals";
        }
        if (next == form.lvClothes) {
            // Down goes from the first row to the second and Space ticks it, which is why row 1 is
            // the ticked one at the end.
            key(Qt::Key_Down);
            key(Qt::Key_Space);
        }
        if (next == form.Memo1)
            type(QStringLiteral("破损"));
    }
    EXPECT_EQ(TickedRows(*form.lvClothes), std::vector<int>{1});
    EXPECT_EQ(form.Memo1->toPlainText(), QStringLiteral("破损"));
}

TEST_P(AfterSales, RefundInputsAreCheckedBeforeAnythingIsWritten)
{
    // Each row has one wrong input and the rest good, so its message has one possible cause. An
    // empty cash field is refused like a text that is no number and is not read as 0.
    struct Case {
        int kind;
        bool tick;
        const char* cash;
        const char* ticket;
        const char* message;
        bool cashFocused;
    } cases[] = {
        {-1, true, "1", "0", "请选择退赔方式", false},  {0, false, "1", "0", "请选择要退赔的衣服", false},
        {0, true, "abc", "0", "金额输入错误", true},    {0, true, "", "0", "金额输入错误", true},
        {0, true, "1", "x", "券输入错误", false},       {0, true, "-5", "0", "退赔金额不能小于0", true},
        {0, true, "0", "-1", "退赔券不能小于0", false},
    };
    const QStringList before = testsupport::tableRows(dm->adoCnn, kAfterSalesTables);
    for (const Case& c : cases) {
        testsupport::ScriptedDialogs local;
        auto garments = garmentsOf(QStringLiteral("A001"));
        TfrmSal_RefundMast form;
        form.OrderRec = order(QStringLiteral("A001"));
        form.ClothesList = garments.get();
        form.show();
        // The cash field is to take the focus when it is at fault, and that needs an active
        // window.
        form.activateWindow();
        approve(*form.approver, indexOf(*form.approver, "王经理"), "9999");
        form.cbRefundType->setCurrentIndex(c.kind);
        if (c.tick)
            form.lvClothes->item(0, 0)->setCheckState(Qt::Checked);
        form.edtRefundAmt->setText(QString::fromUtf8(c.cash));
        form.edtTicket->setText(QString::fromUtf8(c.ticket));
        EXPECT_FALSE(form.Save());
        // The message stands alone, without the payout question, so the inputs are checked before
        // the clerk is asked anything.
        EXPECT_EQ(local.texts(), std::vector<QString>({QString::fromUtf8(c.message)}));
        // With a wrong cash amount the whole text is selected, so that the next typing replaces
        // it.
        if (c.cashFocused) {
            EXPECT_EQ(form.edtRefundAmt->selectedText(), form.edtRefundAmt->text()) << c.message;
        }
    }
    EXPECT_EQ(testsupport::tableRows(dm->adoCnn, kAfterSalesTables), before);
}

TEST_P(AfterSales, RefundStatesAndAClaimWithoutMoney)
{
    auto a006 = garmentsOf(QStringLiteral("A006"));
    TtSal_RecMastRec closed = order(QStringLiteral("A006"));
    // Both amounts are 0, which is allowed: the claim still writes its document and moves the
    // order out of the closed state.
    const aftersales::TOutcome claim =
        aftersales::SaveRefund(dm->adoCnn, closed, {a006->Record(0)}, {0}, QStringLiteral("索赔"), 0_cy, 0_cy, {}, who());
    ASSERT_TRUE(claim.done) << claim.error.toStdString();
    EXPECT_EQ(drawer(), "100.00/50.00") << "a claim without money leaves the drawer";
    EXPECT_EQ(count("select count(*) from tSal_RefundMast where sSalNo='A006'"), 1);

    // The first row is the order just claimed on, so its refusal shows the state that the claim
    // left behind. A002 is refused with the same text because it is still open.
    struct Case {
        const char* docNo;
        const char* refusal;
    } cases[] = {
        {"A006", "该单据没有完成，无法退赔"}, // refunded now
        {"A005", "该单据已经撤单，不能退赔"},
        {"A002", "该单据没有完成，无法退赔"},
    };
    for (const Case& c : cases) {
        TtSal_RecMastRec o = order(QString::fromUtf8(c.docNo));
        const aftersales::TOutcome out =
            aftersales::SaveRefund(dm->adoCnn, o, {a006->Record(0)}, {0}, QStringLiteral("退款"), 1_cy, 0_cy, {}, who());
        EXPECT_FALSE(out.done);
        EXPECT_EQ(out.refusal, QString::fromUtf8(c.refusal)) << c.docNo;
    }
    // A closed order that already has a refund document.
    dm->adoCnn.exec(QStringLiteral("update tSal_RecMast set nIsClose=1 where sDocNo='A006'"));
    // The order is closed again, so its state no longer forbids a refund; the refusal must come
    // from the document written above.
    TtSal_RecMastRec again = order(QStringLiteral("A006"));
    EXPECT_EQ(aftersales::SaveRefund(dm->adoCnn, again, {a006->Record(0)}, {0}, QStringLiteral("退款"), 1_cy, 0_cy, {}, who())
                  .refusal,
              "该交易单已填过退赔单，不能再次退赔");
    EXPECT_EQ(drawer(), "100.00/50.00");
}

TEST_P(AfterSales, AFailingRefundLeavesNothingAndTheDrawerAsItWas)
{
    auto garments = garmentsOf(QStringLiteral("A001"));
    std::vector<counter::TtSal_ClothesRec> list;
    for (auto& r : garments->Records)
        list.push_back(*r);
    const QString before = drawer();
    testsupport::expectAllOrNothing(
        dm->adoCnn, kAfterSalesTables,
        [&] {
            TtSal_RecMastRec o = order(QStringLiteral("A001"));
            // Two of the three garments are ticked and both cash and vouchers are paid out, so a
            // fault can fall between several rows and both drawer amounts.
            return aftersales::SaveRefund(dm->adoCnn, o, list, {0, 2}, QStringLiteral("退款"), 12.5_cy, 5_cy, {}, who()).done;
        },
        [&](int) { EXPECT_EQ(drawer(), before); });
    // One successful run: 100 less 12.50 is 87.50, and 50 less 5 is 45. A failed run that had kept
    // its payout would make these lower.
    EXPECT_EQ(drawer(), "87.50/45.00");
}

// --- the three windows with real dialogs -------------------------------------

// A refund confirmed by Enter in the approver's password: the payout
// question says what is paid out, and when the window closes on "退赔成功"
// the window under it has the keyboard again, in the box that had it.
TEST_P(AfterSales, ARefundByKeysGivesTheKeyboardBackWhenItCloses)
{
    // Takes the scripted dialogs out, so the questions appear as real message boxes that something
    // has to answer.
    ui::installDialogs(nullptr);
    QDialog under;
    auto* lookup = new QLineEdit(&under);
    testsupport::showActive(under);
    // This box has the keyboard before the refund opens and must have it again afterwards.
    lookup->setFocus();
    auto garments = garmentsOf(QStringLiteral("A001"));
    TfrmSal_RefundMast form;
    form.OrderRec = order(QStringLiteral("A001"));
    form.ClothesList = garments.get();
    testsupport::Robot robot;
    QStringList boxes;
    bool filled = false;
    // Called with a window that is showing. The form itself is filled in once; the message boxes
    // that follow are noted by their text and then answered.
    robot.act = [&](QWidget* w) {
        // The exchange returns the old value and sets the flag in one step, so the form is not
        // filled in again if the robot meets it a second time.
        if (w == &form && !std::exchange(filled, true)) {
            // Put off to the event loop, because the Enter at the end opens the payout question
            // and does not return until that is answered. The robot has to be free by then.
            QTimer::singleShot(0, &form, [&] {
                form.cbRefundType->setCurrentIndex(0);
                form.lvClothes->item(0, 0)->setCheckState(Qt::Checked);
                form.edtRefundAmt->setText(QStringLiteral("10"));
                form.approver->cbPermit->setCurrentIndex(indexOf(*form.approver, "王经理"));
                form.approver->edtPsw->setFocus();
                testsupport::typeAtFocus(QStringLiteral("9999"));
                testsupport::keyAtFocus(Qt::Key_Return);
            });
            return true;
        }
        if (const auto* box = qobject_cast<QMessageBox*>(w))
            boxes << box->text();
        return testsupport::answerYesByKey(w); // Enter on the payout is No
    };
    robot.start();
    EXPECT_EQ(ui::execModal(form), int(QDialog::Accepted));
    // Enter in the password was enough to start the save, and both boxes came in this order. The
    // amounts in the question are the 10 typed and no vouchers.
    EXPECT_EQ(boxes, QStringList({"是否退赔，请确认\n退赔金额：10.00元  退赔券：0.00元", "退赔成功"}));
    EXPECT_EQ(QApplication::activeWindow(), &under);
    EXPECT_EQ(QApplication::focusWidget(), lookup);
}

TEST_P(AfterSales, TheThreeWindowsRunWithRealDialogs)
{
    ui::installDialogs(nullptr);
    dm->nReturnPrints = 1;
    // Answers the real boxes and keeps their texts in order, for the comparison at the end.
    BoxAnswerer boxes;
    {
        auto garments = garmentsOf(QStringLiteral("A001"));
        TfrmSal_RefundMast form;
        form.OrderRec = order(QStringLiteral("A001"));
        form.ClothesList = garments.get();
        // The modal call does not return until the window closes, so the filling in is queued
        // beforehand and runs once the window's event loop has started.
        QTimer::singleShot(0, &form, [&] {
            approve(*form.approver, indexOf(*form.approver, "王经理"), "9999");
            form.cbRefundType->setCurrentIndex(0);
            form.lvClothes->item(0, 0)->setCheckState(Qt::Checked);
            form.edtRefundAmt->setText(QStringLiteral("10"));
            form.bbSave->click();
        });
        EXPECT_EQ(ui::execModal(form), int(QDialog::Accepted));
    }
    {
        auto garments = garmentsOf(QStringLiteral("A001"));
        // The refund above left A001 at 3. The re-wash accepts that state and sets it back to 0,
        // which prepares the case of the void below.
        TfrmSal_ReturnWash form;
        form.OrderRec = order(QStringLiteral("A001"));
        form.ClothesList = garments.get();
        QTimer::singleShot(0, &form, [&] {
            approve(*form.approver, indexOf(*form.approver, "王经理"), "9999");
            form.lvClothes->item(0, 0)->setCheckState(Qt::Checked);
            form.bbSave->click();
        });
        EXPECT_EQ(ui::execModal(form), int(QDialog::Accepted));
    }
    {
        // Open again after the re-wash, but refunded already: a void would pay
        // its cash out a second time, so it is refused and the window stays.
        TfrmSal_CancelMast form;
        form.OrderRec = order(QStringLiteral("A001"));
        QTimer::singleShot(0, &form, [&] {
            approve(*form.approver, indexOf(*form.approver, "王经理"), "9999");
            form.bbOK->click();
            // The refused void leaves the window open, so it has to be closed here; otherwise the
            // modal call would not return.
            form.reject();
        });
        EXPECT_EQ(ui::execModal(form), int(QDialog::Rejected));
    }
    // Refund and re-wash each show a question and then a success text. The void shows its refusal
    // alone, with no question before it.
    EXPECT_EQ(boxes.texts,
              QStringList({"是否退赔，请确认\n退赔金额：10.00元  退赔券：0.00元", "退赔成功", "是否返洗，请确认",
                           "返洗成功", "本单已经退赔，不能撤单"}));
    EXPECT_NE(count("select nIsClose from tSal_RecMast where sDocNo='A001'"), -1);
    // The drawer started at 100, and the refund took 10. The re-wash moves no money, and a void
    // let through would have paid out the order's 50 as well.
    EXPECT_EQ(drawer(), "90.00/50.00") << "only the refund's 10 out";
}

// The re-wash and refund tick lists: a tag of the counter's own length is
// read whole beside its tick box.
TEST(AfterSalesTickList, ShowsWholeGarmentTags)
{
    // Made without a parent, so the smart pointer owns the list and deletes it.
    const std::unique_ptr<QTableWidget> list(NewTickList(nullptr));
    counter::TtSal_ClothesRec g;
    g.sSeqNo = QStringLiteral("AA00001-001");
    g.sClothesName = QStringLiteral("衬衫");
    FillTickList(*list, {g});
    QStyleOptionViewItem option;
    // Takes the font and style from the list itself, so that the delegate measures the text as it
    // will be drawn there. The width it asks for includes the tick box, since the cell can be
    // ticked.
    option.initFrom(list.get());
    const int needed = list->itemDelegate()->sizeHint(option, list->model()->index(0, 0)).width();
    EXPECT_GE(list->columnWidth(0), needed);
}

TEST_P(AfterSales, EveryWindowFitsTheScreenAndShowsItsTextsWhole)
{
    // Declared before the forms that point to it, so it is destroyed after them.
    auto garments = garmentsOf(QStringLiteral("A001"));
    TfrmSal_ReturnWash reWash;
    reWash.OrderRec = order(QStringLiteral("A001"));
    reWash.ClothesList = garments.get();
    testsupport::expectShownWhole(reWash, "rewash.png");
    TfrmSal_RefundMast refund;
    refund.OrderRec = order(QStringLiteral("A001"));
    refund.ClothesList = garments.get();
    testsupport::expectShownWhole(refund, "refund.png");
    TfrmSal_CancelMast cancel;
    // The void window gets the open order A002 and no garments, which is enough for showing it.
    cancel.OrderRec = order(QStringLiteral("A002"));
    testsupport::expectShownWhole(cancel, "void.png");
    TfrmSal_Send send(nullptr, 2002, QStringLiteral("送洗"));
    testsupport::expectShownWhole(send, "send.png");
    TfrmSal_HangClothes hang(nullptr, 2003, QStringLiteral("上挂"));
    testsupport::expectShownWhole(hang, "hang.png");
}

// The parameterised tests above run only through this line, once for each database engine. The
// tick list test is a plain TEST and needs no database, so it runs once.
RUN_ON_BOTH_ENGINES(AfterSales);

} // namespace
