// The card statement on both engines: the lists and sums of a fixture
// history, the date range, the order of the searches, a name shared by two
// cards, the ticket and the window with a real dialog.

#include "tests/counter/members/MemberShop.h"

#include "counter/cards/uReadCardNo.h"
#include "counter/members/uCst_CardExchange.h"
#include "platform/printers/Printers.h"
#include "tests/support/Money.h"
#include "tests/support/PdfText.h"

#include <QDir>
#include <QTemporaryDir>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

using counter::TfrmCst_CardExchange;
using testsupport::ScriptedDialogs;

namespace {

// Builds a small history for card C1 and checks how the statement form finds a card, splits its
// movements into an in-list and an out-list, adds them up and prints them. A test fills the search
// fields, runs the query and reads the result from Statement(), Card() and the labels, or from the
// ticket lines and the PDF. The form opens with a date range of 9 and 10 May, so tests that need
// the whole history untick both dates first.
class CardStatementTest : public testsupport::MemberShopTest {
protected:
    void SetUp() override
    {
        MemberShopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        counter::TtCst_CardRec c = addCard(QStringLiteral("C1"), 80, 15, 1);
        // The two point values are shown as one sum: 30 + 20 gives the 50.00 in the spending line.
        db().exec("update tCst_Card set cCashValue=30,cInputValue=20 where sCardNo='C1'");
        addCard(QStringLiteral("C2"), 5, 0, 0);
        // Takes C2 out of the searches for the fixture member's name; the test that needs a shared
        // name sets it back.
        db().exec("update tCst_Card set sCstName='李四',sIDCard='B9' where sCardNo='C2'");
        db().exec("insert into tSys_Operator(sEmployeeID,sEmployeeName) values('001','小王')");
        // The source of the old card number in the remark of the re-issue row.
        db().exec("insert into tCst_IssueCard(sCardNo1,sCardNo2,nCardType,cCashPay,nID) values('OLD','C1',1,0,1)");
        // day, hour, doc, flag, cash, free, left
        struct H {
            int day, hour;
            const char* doc;
            int flag;
            // The last column is the running balance: 60 + 10 = 70, then 70 + 60 = 130, 130 - 25 =
            // 105 and 105 - 10 = 95. The row with flag 5 leaves it at 95, which is also the card's
            // 80 + 15.
            double cash, free, left;
        } history[] = {
            {8, 10, "", 7, 60, 10, 70},    {9, 9, "", 1, 50, 10, 130}, {9, 18, "A0001", 2, -20, -5, 105},
            {10, 8, "H77", 4, -10, 0, 95}, {10, 9, "", 5, -3, 0, 95},  {10, 23, "", 3, 0, 0, 95},
        };
        for (const H& h : history)
            db().exec("insert into tCst_CardExchange(sExchID,sCardNo,nCardType,cCashPay,nInputType,cFreeCost,sDocNo,"
                      "dtYmd,sEmployee,nFlag,cLeftAmt,sNewShopNo,sShopNo,nPos,nUpLoad) values(:id,'C1',1,:c,0,:f,:d,"
                      ":t,'001',:fl,:l,'0001','0001',1,0)",
                      {{"id", QStringLiteral("X%1%2").arg(h.day).arg(h.hour)},
                       {"c", h.cash},
                       {"f", h.free},
                       {"d", QString::fromLatin1(h.doc)},
                       {"t", QDateTime(QDate(2026, 5, h.day), QTime(h.hour, 0))},
                       {"fl", h.flag},
                       {"l", h.left}});
    }
};

TEST_P(CardStatementTest, ListsEveryMovementAndAddsUp)
{
    TfrmCst_CardExchange form(nullptr, 3007, QStringLiteral("对账单"));
    // The default range would drop the first row, that of 8 May.
    form.chkStart->setChecked(false);
    form.chkEnd->setChecked(false);
    form.edtCardNo->setText(QStringLiteral("C1"));
    form.btnQueryClick();
    const counter::TCardStatement& s = form.Statement();
    ASSERT_EQ(s.in.size(), 3u) << "issue-side rows: re-issue in, top-up, handheld top-up";
    ASSERT_EQ(s.out.size(), 2u) << "handheld cash (5) is in neither list";
    // 60 + 50 + 0 from the rows with flags 7, 1 and 3; their free amounts give 10 + 10 + 0. The
    // out-list adds cash and free together: -20 - 5 and -10 make -35.
    EXPECT_EQ(s.inCash, 110_cy);
    EXPECT_EQ(s.inFree, 20_cy);
    EXPECT_EQ(s.outTotal, -35_cy);
    EXPECT_EQ(form.lbInput->text(), "充值金额：110.00 赠送金额：20.00 总计：130.00");
    // The last spending is the 08:00 row with flag 4. The later rows of that day, flags 5 and 3,
    // are not in the out-list and so do not move the time.
    EXPECT_EQ(form.lbCost->text(), "消费总额：-35.00 消费次数：2 积分：50.00 最后消费时间：2026-05-10 08:00");
    EXPECT_EQ(form.lbRest->text(), "卡余额：95.00  其中充值金额：80.00 赠送金额：15.00");
    EXPECT_EQ(form.lbName->text(), "姓名：张三  卡类型：金卡  注册日期：2026-01-02 08:00");
    EXPECT_EQ(form.lbSts->text(), "正常");
    EXPECT_EQ(form.grdInput->item(0, 6)->text(), "补卡");
    EXPECT_EQ(form.grdInput->item(0, 7)->text(), "旧卡号OLD");
    EXPECT_EQ(form.grdInput->item(0, 4)->text(), "小王");
    EXPECT_EQ(form.grdCost->item(1, 6)->text(), "直接扣款");
    // The same movement has two wordings: the grid calls it a direct deduction, the printout a
    // handheld transaction.
    EXPECT_EQ(s.out[1].PrintKind(), "手持机交易");
}

TEST_P(CardStatementTest, DateRangeTakesTheWholeLastDay)
{
    TfrmCst_CardExchange form(nullptr, 3007, QStringLiteral("对账单"));
    // One day as both ends: the 09:00 top-up goes in and the 18:00 spending goes out, while the
    // rows of 8 and 10 May are left out.
    form.dtpStart->setDate(QDate(2026, 5, 9));
    form.dtpEnd->setDate(QDate(2026, 5, 9));
    form.edtCardNo->setText(QStringLiteral("C1"));
    form.btnQueryClick();
    EXPECT_EQ(form.Statement().in.size(), 1u);
    EXPECT_EQ(form.Statement().out.size(), 1u) << "18:00 of the to-date counts";
    EXPECT_EQ(form.lbCost->text().right(16), "2026-05-09 18:00");
}

TEST_P(CardStatementTest, LaterSearchWinsAndAMissLeavesTheStatement)
{
    ScriptedDialogs dialogs;
    TfrmCst_CardExchange form(nullptr, 3007, QStringLiteral("对账单"));
    form.btnQueryClick();
    EXPECT_TRUE(dialogs.shown(QStringLiteral("请输入电话或卡号")));
    // Number and name point to different cards; the name is the later search, so C2 is shown and
    // not C1.
    form.edtCardNo->setText(QStringLiteral("C1"));
    form.edtName->setText(QStringLiteral("李四"));
    form.btnQueryClick();
    EXPECT_EQ(form.Card().sCardNo, "C2");
    // C1 is still in the number field, so this also shows that a failed name search does not fall
    // back to the card found by number.
    form.edtName->setText(QStringLiteral("王五"));
    form.btnQueryClick();
    EXPECT_EQ(form.Card().sCardNo, "C2") << "a search without a card ends the lookup";
    form.edtName->clear();
    form.edtCardNo->clear();
    form.edtTel->setText(QStringLiteral("13900000000"));
    form.btnQueryClick();
    EXPECT_EQ(form.cbCard->count(), 2) << "the mobile number finds the member's two cards";
}

TEST_P(CardStatementTest, ChosenCardIgnoresTheDates)
{
    TfrmCst_CardExchange form(nullptr, 3007, QStringLiteral("对账单"));
    form.edtName->setText(QStringLiteral("张三"));
    // Both cards now carry the name, and the query has to offer a choice instead of picking one.
    db().exec("update tCst_Card set sCstName='张三' where sCardNo='C2'");
    form.btnQueryClick();
    ASSERT_EQ(form.cbCard->count(), 2);
    EXPECT_TRUE(form.Card().sCardNo.isEmpty()) << "nothing shown until a card is picked";
    // Going to 1 and back to 0 makes sure the index really changes; setting the index a combo box
    // already has emits no change signal.
    form.cbCard->setCurrentIndex(1);
    form.cbCard->setCurrentIndex(0);
    EXPECT_EQ(form.Card().sCardNo, "C1");
    // Three rows, where the default dates would leave two: the 8 May row is included.
    EXPECT_EQ(form.Statement().in.size(), 3u);
}

TEST_P(CardStatementTest, TicketColumnsAreByteWide)
{
    dm->nPrintor = 0;
    dm->sTitle = QStringLiteral("洁衣坊");
    TfrmCst_CardExchange form(nullptr, 3007, QStringLiteral("对账单"));
    form.chkStart->setChecked(false);
    form.chkEnd->setChecked(false);
    form.edtCardNo->setText(QStringLiteral("C1"));
    form.btnQueryClick();
    const QStringList lines = form.TicketLines();
    EXPECT_EQ(lines[0], QString(19, u' ') + "洁衣坊");
    EXPECT_EQ(lines[7], "单号    消费   充值   操作  日期");
    // Widths count a Chinese character as two: 7 for the number, 7 for each amount, 6 for the
    // kind, then the date as yymmdd. The 70.00 is 60 cash plus 10 free.
    EXPECT_EQ(lines[9], "       0.00   70.00  补卡  260508");
    // -25.00 is -20 and -5 together. The kind is cut after three characters, which fill its 6
    // columns, so the date follows without a gap.
    EXPECT_EQ(lines[12], "A0001  -25.00 0.00   电脑交260509");
}

// The statement ticket's lines are wider than a 58 mm roll's 32 columns: in
// every style it goes on the wide roll and no line is cut.
TEST_P(CardStatementTest, TheWideStylesTicketIsNotCut)
{
    QTemporaryDir pdfs;
    // The folder is a global setting, so it is put back at the end of the test for those that
    // follow.
    printers::setPdfFolderForTest(pdfs.path());
    for (int style : {0, 1}) {
        SCOPED_TRACE(style);
        dm->nPrintor = style;
        TfrmCst_CardExchange form(nullptr, 3007, QStringLiteral("对账单"));
        form.chkStart->setChecked(false);
        form.chkEnd->setChecked(false);
        form.edtCardNo->setText(QStringLiteral("C1"));
        form.btnQueryClick();
        ScriptedDialogs dialogs;
        form.btnTicketClick();
        const QString pdf = printers::lastPdfFile();
        // The page width comes in points, 72 to the inch: about 227 points are 80 mm.
        EXPECT_NEAR(testsupport::pdfInfo(pdf).pageSize.width() * 25.4 / 72, 80, 1);
        // Text taken from a PDF need not keep the column spacing, so blanks are removed on both
        // sides before comparing.
        const QString printed = testsupport::pdfText(pdf).simplified().remove(u' ');
        for (const QString& line : form.TicketLines())
            EXPECT_TRUE(printed.contains(line.simplified().remove(u' '))) << line.toStdString();
    }
    printers::setPdfFolderForTest({});
}

TEST_P(CardStatementTest, PageReportPrintsBothParts)
{
    QTemporaryDir pdfs;
    printers::setPdfFolderForTest(pdfs.path());
    TfrmCst_CardExchange form(nullptr, 3007, QStringLiteral("对账单"));
    form.chkStart->setChecked(false);
    form.chkEnd->setChecked(false);
    form.edtCardNo->setText(QStringLiteral("C1"));
    form.btnQueryClick();
    form.btnPrintClick();
    printers::setPdfFolderForTest({});
    // Read while the temporary folder still exists; it is deleted with its files at the end of the
    // test.
    const QString text = testsupport::pdfText(printers::lastPdfFile());
    // 130.00 is the cash of 110 plus the free 20, and the two document numbers stand for rows of
    // the out-list.
    for (const char* expected :
         {"会员卡对账单", "充值总计", "130.00", "消费总计", "-35.00", "A0001", "H77", "手持机交易"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
}

TEST_P(CardStatementTest, PageReportGoesToTheReportPrinterSet)
{
    // A report printer that is a PDF folder beside the program, as a shop
    // without a page printer sets it.
    const QString saved = ReportPrinterName;
    ReportPrinterName = QStringLiteral("pdf:reports");
    TfrmCst_CardExchange form(nullptr, 3007, QStringLiteral("对账单"));
    form.edtCardNo->setText(QStringLiteral("C1"));
    ScriptedDialogs dialogs;
    form.btnQueryClick();
    form.btnPrintClick();
    // Put back before the checks, because a failing ASSERT leaves the test at once and would keep
    // the setting for later tests.
    ReportPrinterName = saved;
    EXPECT_TRUE(dialogs.texts().empty()) << "no printing failure";
    // The part after "pdf:" is a folder under the program folder.
    const QStringList printed = testsupport::pdfFiles(QDir(dm->ProgramFolder()).filePath(QStringLiteral("reports")));
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(testsupport::pdfText(printed[0]).contains(QStringLiteral("会员卡对账单")));
}

TEST_P(CardStatementTest, AReIssuedCardShowsTheBalanceMovedAsSpending)
{
    addCard(QStringLiteral("R1"), 0, 0, 0);
    struct H {
        int flag;
        double cash, free;
    } history[] = {{0, 150, 10}, {2, 20, 0}, {8, -130, -10}};
    int n = 0;
    // Entries of a braced list are evaluated in order, so ++n in the id comes before n in the
    // time: R1 is at 09:01, R2 at 09:02 and R3 at 09:03.
    for (const H& h : history)
        db().exec("insert into tCst_CardExchange(sExchID,sCardNo,nCardType,cCashPay,nInputType,cFreeCost,sDocNo,"
                  "dtYmd,sEmployee,nFlag,cLeftAmt,sNewShopNo,sShopNo,nPos,nUpLoad) values(:id,'R1',1,:c,0,:f,'',"
                  ":t,'001',:fl,0,'0001','0001',1,0)",
                  {{"id", QStringLiteral("R%1").arg(++n)},
                   {"c", h.cash},
                   {"f", h.free},
                   {"t", QDateTime(QDate(2026, 5, 9), QTime(9, n))},
                   {"fl", h.flag}});
    TfrmCst_CardExchange form(nullptr, 3007, QStringLiteral("对账单"));
    form.chkStart->setChecked(false);
    form.chkEnd->setChecked(false);
    form.edtCardNo->setText(QStringLiteral("R1"));
    form.btnQueryClick();
    // The moved balance counts with its sign turned, -130 - 10 becoming 140, so with the 20 spent
    // the total is 160 in 2 entries.
    EXPECT_TRUE(form.lbCost->text().startsWith(QStringLiteral("消费总额：160.00 消费次数：2"))) << form.lbCost->text().toStdString();
    ASSERT_EQ(form.Statement().out.size(), 2u);
    EXPECT_EQ(form.Statement().out[1].Amount(), 140_cy);
}

TEST_P(CardStatementTest, AReturnedCardOpensFromItsJournalAndAnUnknownNumberIsSaid)
{
    db().exec("insert into tCst_CardExchange(sExchID,sCardNo,nCardType,cCashPay,nInputType,cFreeCost,sDocNo,"
              "dtYmd,sEmployee,nFlag,cLeftAmt,sNewShopNo,sShopNo,nPos,nUpLoad) values('Z1','C2',1,-5,0,-10,'',"
              ":t,'001',9,0,'0001','0001',1,0)",
              {{"t", QDateTime(QDate(2026, 5, 9), QTime(9, 0))}});
    // With the card row gone, the journal row above and the hang entry are what the form has left
    // to find the card by.
    db().exec("delete from tCst_Card where sCardNo='C2'");
    hang(QStringLiteral("C2"), 1);
    ScriptedDialogs dialogs;
    TfrmCst_CardExchange form(nullptr, 3007, QStringLiteral("对账单"));
    form.chkStart->setChecked(false);
    form.chkEnd->setChecked(false);
    form.edtCardNo->setText(QStringLiteral("C2"));
    form.btnQueryClick();
    EXPECT_EQ(form.Card().sCardNo, "C2");
    EXPECT_EQ(form.lbSts->text(), "退卡");
    // The return is listed on the in-side although its amounts are negative.
    ASSERT_EQ(form.Statement().in.size(), 1u);
    EXPECT_EQ(form.Statement().in[0].GridKind(), "退卡");
    EXPECT_TRUE(dialogs.messages.empty());

    form.edtCardNo->setText(QStringLiteral("C9"));
    form.btnQueryClick();
    EXPECT_TRUE(dialogs.shown(QStringLiteral("该卡号不存在")));
    EXPECT_EQ(form.Card().sCardNo, "C2") << "the statement shown stays";
}

TEST_P(CardStatementTest, ReadCardAsksForTheNumberOnANumberOnlyPos)
{
    db().exec("insert into tCardUse(nType,nSts,nPort,nMacType,nBaud,nPosNo,sShopNo) values(0,1,0,0,0,1,'0001')");
    ScriptedDialogs dialogs;
    // Stands in for the person at the number dialog. The cast to a reference throws if some other
    // dialog is opened, so a wrong form cannot pass unnoticed.
    dialogs.modalHandlers.push_back([](QDialog& d) {
        auto& ask = dynamic_cast<TfrmReadCardNo&>(d);
        ask.edtCardNo->setText(QStringLiteral("C1"));
        ask.bbOkClick();
        return ask.result();
    });
    TfrmCst_CardExchange form(nullptr, 3007, QStringLiteral("对账单"));
    form.chkStart->setChecked(false);
    form.chkEnd->setChecked(false);
    form.btnReadClick();
    EXPECT_EQ(dialogs.modalForms, std::vector<QString>({"TfrmReadCardNo"}));
    EXPECT_EQ(form.edtCardNo->text(), "C1");
    EXPECT_EQ(form.Card().sCardNo, "C1");
    // Reading the card runs the query as well; no query button is pressed here.
    EXPECT_EQ(form.Statement().in.size(), 3u);
}

TEST_P(CardStatementTest, WindowWithRealDialogs)
{
    useRealDialogs();
    TfrmCst_CardExchange form(nullptr, 3007, QStringLiteral("对账单"));
    form.show();
    QStringList texts;
    // One answer for the one box expected, that of the query with empty fields. The second query
    // shows the statement without a message.
    testsupport::answerBoxes({QMessageBox::AcceptRole}, &texts);
    form.btnQuery->click();
    EXPECT_EQ(texts, QStringList({"请输入电话或卡号"}));
    form.edtCardNo->setText(QStringLiteral("C1"));
    form.btnQuery->click();
    EXPECT_EQ(form.grdInput->rowCount(), 3) << "the day before and today: two top-ups and the footer";
}

RUN_ON_BOTH_ENGINES(CardStatementTest);

} // namespace
