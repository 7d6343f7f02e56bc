// The business summary and the closing records: the summary's sums of a
// period made by the real saves, the three closing texts, the stored times
// of day, the record list by day range, operator and POS, the receipt print,
// and both windows opened from the main window with real dialogs.

#include "tests/counter/core/rights_fixture.h"
#include "tests/counter/sales/PayShop.h"
#include "tests/support/FixedClock.h"
#include "tests/support/ModalRobot.h"

#include "counter/backoffice/uBackOfficeForms.h"
#include "counter/backoffice/uSal_ExchangStat.h"
#include "counter/backoffice/uSal_SaleQuery.h"
#include "counter/core/uFormRegistry.h"
#include "counter/core/uIniKeys.h"
#include "counter/core/uMain.h"
#include "counter/core/uRights.h"
#include "counter/sales/uSal_ShiftClose.h"
#include "counter/tables/uSystSal_Record.h"
#include "platform/db/Values.h"
#include "platform/posprinter/CaptureSink.h"
#include "platform/text/Gbk.h"
#include "tests/support/Money.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QTimer>
#include <algorithm>

using counter::TtSal_Record;
using counter::TtSal_RecordRec;

namespace {

// Fixes the year and month, so the tests name a time by day and hour: at(10, 20, 5) is 2026-05-10
// 20:05.
QDateTime at(int day, int h, int m = 0) { return QDateTime(QDate(2026, 5, day), QTime(h, m)); }
Currency money(double v) { return Currency::fromDouble(v); }

// ---- the closing texts, without a database ----

TtSal_RecordRec sampleRecord()
{
    // The sales amounts differ from one another, so an amount printed on the wrong line or left
    // out of the total changes the text. The three decimals of 12345.678 show the rounding to
    // 12345.68, and that it happens after adding up: the total 12380.678 prints as 12380.68.
    TtSal_RecordRec r;
    r.cSaleCash = Currency::fromDouble(12345.678);
    r.cSaleCard = Currency::fromInt(2);
    r.cSaleTicket = Currency::fromInt(3);
    r.cSaleCredit = money(4);
    r.cSalePDA = money(5);
    r.cSaleCash1 = Currency::fromInt(6);
    r.cSalePDA1 = money(7);
    r.cPdaCash = Currency::fromInt(8);
    // The total equals the 60 in cash and 40 by bank card set below. The closing record prints the
    // 100 as one line, the summary prints the two parts.
    r.cCardInput = Currency::fromInt(100);
    r.cCardReturn = Currency::fromInt(-10);
    r.cCardInputCash = money(60);
    r.cCardInputCredit = money(40);
    r.nCancelQty = 1;
    r.cCancelAmt = Currency::fromDouble(7.5);
    r.nPos = 2;
    r.sEmployeeID = QStringLiteral("001");
    r.dtStart = at(10, 8);
    r.dtEnd = at(10, 20, 5);
    return r;
}

// Every amount starts in one column, whatever its label's width (a Chinese
// character takes two columns of the receipt), and no amount runs past the
// paper.
TEST(ShiftTexts, EachKindWithItsRuleLinesAndAmounts)
{
    // Holds what differs between the kinds of text and the paper styles. The line count and the
    // rule width are separate because the width follows the print style, while the count follows
    // the kind.
    struct Case {
        const char* name;
        TShiftText kind;
        int printStyle;
        qsizetype lines, rule;
        const char* takings; // 12345.678 + 2 + 3 + 4 + 6 + 8, plus the handheld 5 + 7 but in a record
        const char* receiving;
        const char* pickup;
        const char* handheld;
        std::vector<const char*> cardBlock; // the lines after "新发卡"
    };
    // Styles 0 and 2 draw rules of 32 characters and style 1 draws 42. The closing record has 46
    // lines instead of 48 because its card block has three lines where the others have five. An
    // empty card block means that those lines are not compared in that case.
    const std::vector<Case> cases = {
        {"summary, 58 mm",
         TShiftText::Summary,
         0,
         48,
         32,
         "    营业收入  合计:  12380.68元",
         "    [收  衣]  现金:  12345.68元",
         " [取衣付款]:  现金:      6.00元",
         "[手持机导入]  现金:      8.00元",
         {"          现金充值:     60.00元", "        银行卡充值:     40.00元", "            退  卡:    -10.00元",
          "   [手持机] 卡充值:      0.00元", "   [不计收入] 补卡:      0.00元"}},
        {"summary, 88 mm",
         TShiftText::Summary,
         1,
         48,
         42,
         "    营业收入  合计:  12380.68元",
         "    [收  衣]  现金:  12345.68元",
         " [取衣付款]:  现金:      6.00元",
         "[手持机导入]  现金:      8.00元",
         {}},
        {"summary, A4 style",
         TShiftText::Summary,
         2,
         48,
         32,
         "    营业收入  合计:  12380.68元",
         "    [收  衣]  现金:  12345.68元",
         " [取衣付款]:  现金:      6.00元",
         "[手持机导入]  现金:      8.00元",
         {}},
        {"closing record",
         TShiftText::ClosingRecord,
         1,
         46,
         42,
         "   营业收入  合计:  12368.68元",
         "   [收  衣]  现金:  12345.68元",
         "[取衣付款]:  现金:      6.00元",
         "   [手持机]  现金:      8.00元",
         {"           卡充值:    100.00元", "           退  卡:    -10.00元", "  [手持机] 卡充值:      0.00元"}},
        {"shift close",
         TShiftText::ShiftClose,
         0,
         48,
         32,
         "    营业收入  合计:  12380.68元",
         "    [收  衣]  现金:  12345.68元",
         "   [取  衣]:  现金:      6.00元",
         "[手持机导入]  现金:      8.00元",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The print time is handed in as 21:00, apart from the record's own end at 20:05, so the
        // footer lines cannot swap the two unnoticed.
        const QStringList l = ShiftCloseLines(sampleRecord(), QStringLiteral("0001"), c.printStyle, at(10, 21), c.kind);
        ASSERT_EQ(l.size(), c.lines);
        // The lines up to 22 stand at the same index in all kinds of text, so these checks need no
        // case distinction. From 23 on the length of the card block shifts what follows.
        EXPECT_EQ(l[0], QString::fromUtf8(c.takings));
        EXPECT_EQ(l[2], QString::fromUtf8(c.receiving));
        EXPECT_EQ(l[7], QString(c.rule, u'-'));
        EXPECT_EQ(l[8], QString::fromUtf8(c.pickup));
        EXPECT_EQ(l[17], QString::fromUtf8(c.handheld));
        EXPECT_EQ(l[22], QStringLiteral("          新发卡:0"));
        for (size_t i = 0; i < c.cardBlock.size(); ++i)
            EXPECT_EQ(l[23 + static_cast<qsizetype>(i)], QString::fromUtf8(c.cardBlock[i]));
        // The rule that closes the card block is at 23 + 3 = 26 in a closing record and at 23 + 5
        // = 28 in the other kinds.
        EXPECT_EQ(l[23 + (c.kind == TShiftText::ClosingRecord ? 3 : 5)], QString(c.rule, u'-'));
        // Counting from the end makes one set of footer checks fit both lengths: the void line is
        // at 48 - 8 = 40 or at 46 - 8 = 38.
        const qsizetype tail = l.size() - 8; // the void line, then the counts, a rule and the footer
        EXPECT_EQ(l[tail], QStringLiteral("(注: 撤单张数:1张  撤单金额:  7.50元"));
        EXPECT_EQ(l[tail + 2], QString(c.rule, u'-'));
        EXPECT_EQ(l[tail + 3], QStringLiteral("    店号:0001"));
        EXPECT_EQ(l[tail + 4], QStringLiteral("    收银点：2  收银员：001"));
        EXPECT_EQ(l[tail + 5], QStringLiteral("    开始时间：2026-05-10 08:00"));
        EXPECT_EQ(l[tail + 6], QStringLiteral("    结束时间：2026-05-10 20:05"));
        EXPECT_EQ(l[tail + 7], QStringLiteral("    打印时间：2026-05-10 21:00"));
        // Width is measured in GBK bytes, where a Chinese character counts two, as on the paper.
        // The summary's takings line has 19 bytes of label, 10 of amount and 2 for the unit, 31 in
        // all, which fits the 32 of the narrow paper.
        for (qsizetype i = 0; i < tail; ++i) // the void line is longer on any paper
            EXPECT_LE(gbk::byteLength(l[i]), c.rule) << l[i].toStdString();
    }
}

// The two times stand or fall together: if one is missing, empty or no time of day, the other is
// dropped too. With 10:00 and "noon" the result is 06:00 and 06:00, not 10:00 and 06:00.
TEST(SummaryTimes, ReadFromTheIniOrBothSixOClock)
{
    struct Case {
        const char *start, *end;
        QTime wantStart, wantEnd;
    };
    const std::vector<Case> cases = {
        {"10:00", "12:30", QTime(10, 0), QTime(12, 30)}, {"8:05", "20:00", QTime(8, 5), QTime(20, 0)},
        {nullptr, "12:00", QTime(6, 0), QTime(6, 0)}, // a missing key
        {"10:00", "", QTime(6, 0), QTime(6, 0)},         {"25:00", "12:00", QTime(6, 0), QTime(6, 0)},
        {"10:00", "noon", QTime(6, 0), QTime(6, 0)},
    };
    for (const Case& c : cases) {
        // A new folder for each case keeps a start time written by an earlier case from filling in
        // for the missing key.
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        // A null start leaves the key out altogether, which is a different case from the empty end
        // text that is written below.
        if (c.start)
            inikeys::writeText(folder, inikeys::StartTime, QString::fromUtf8(c.start));
        inikeys::writeText(folder, inikeys::EndTime, QString::fromUtf8(c.end));
        const auto [start, end] = ReadSummaryTimes(folder);
        EXPECT_EQ(start, c.wantStart) << (c.start ? c.start : "(missing)") << " " << c.end;
        EXPECT_EQ(end, c.wantEnd) << (c.start ? c.start : "(missing)") << " " << c.end;
    }
}

// ---- the forms on a shop database ----

class BusinessSummary : public rightstest::RightsDbTest {
protected:
    // A fatal failure inside a called function ends that function alone, so SetUp has to look for
    // it after the base class and again after the shop is filled. Going on without a database
    // would use a dm that may not be ready.
    void SetUp() override
    {
        RightsDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        testsupport::fillPayShop(*dm);
        if (HasFatalFailure())
            return;
        // The sales of morning() are made at two POS, so POS 2 gets its money box row here, dated
        // the day before those sales.
        testsupport::addShiftCounter(db(), 20, at(9, 0));
        db().exec(QStringLiteral("insert into tSal_MoneyBox(nPosNo,cBakAmt,cCash,cTicket,dtYmd,nSts) "
                                 "values(2,50,0,0,:d,1)"),
                  {{"d", at(9, 0)}});
    }

    // Saves one order through the real payment code as the given operator at the given POS, then
    // puts dm back to POS 1 and operator 001, which the windows opened afterwards run under. A
    // failed save ends only this function, so tests check HasFatalFailure() once their data is
    // made.
    void sell(int pos, const QString& op, int garments, const std::function<void(TSalPaySave&)>& pay)
    {
        dm->PosNo = pos;
        dm->OperatorID = op;
        TSalPaySave s(*dm);
        testsupport::preparePay(s, testsupport::payOrder(garments));
        // The payment is filled in between preparing and saving. Passing nullptr gives an empty
        // function, which tests false here and leads to an order saved without payment.
        if (pay) {
            pay(s);
            ASSERT_TRUE(s.SaveNewOrder()) << lastText().toStdString();
        } else {
            ASSERT_TRUE(s.SaveUnpaidOrder()) << lastText().toStdString();
        }
        // The form tests open their windows as operator 001 at POS 1, whatever sale came last.
        // That makes it visible that the summary does not limit itself to the current POS or
        // operator.
        dm->PosNo = 1;
        dm->OperatorID = QStringLiteral("001");
    }

    // The morning of 10 May: a sale just before ten, business of two
    // operators at two POS from ten to noon, and a sale at noon sharp.
    void morning()
    {
        // The clock is set before each sale and decides which period the sale falls in. From 10:00
        // up to but not including 12:00 there are three orders with 2 + 2 + 1 = 5 garments: 40 in
        // cash, 20 by voucher with 20 by handheld, and 20 unpaid. The sales at 9:59 and 12:00 lie
        // just outside on either side.
        clock.set(at(10, 9, 59));
        sell(1, QStringLiteral("001"), 1, [](TSalPaySave& s) { s.amounts.cash = money(20); });
        clock.set(at(10, 10));
        sell(1, QStringLiteral("001"), 2, [](TSalPaySave& s) { s.amounts.cash = money(40); });
        clock.set(at(10, 10, 30));
        sell(2, QStringLiteral("002"), 2, [](TSalPaySave& s) {
            s.amounts.voucher = money(20);
            s.amounts.handheld = money(20);
        });
        clock.set(at(10, 11));
        sell(1, QStringLiteral("001"), 1, nullptr);
        clock.set(at(10, 12));
        sell(2, QStringLiteral("001"), 1, [](TSalPaySave& s) { s.amounts.cash = money(20); });
    }

    // Writes a closing record straight into the table, without closing a shift. The shift starts
    // one hour before its end, so a record ending at 00:00 on the 10th starts on the 9th, which
    // tells the two dates apart in a query by day.
    void addRecord(const QDateTime& end, const QString& op, int pos, Currency cash)
    {
        TtSal_RecordRec r;
        r.dtStart = end.addSecs(-3600);
        r.dtEnd = r.cCloseDate = end;
        r.sEmployeeID = op;
        r.nPos = pos;
        r.cSaleCash = cash;
        r.cTotalCash = cash;
        r.cSalePDA = money(1);
        // Counts up within one test, so no two records share a document number.
        r.nDocNo = ++docNo_;
        ASSERT_TRUE(TtSal_Record(db()).InsertRecord(r)) << lastText().toStdString();
    }

    // Gives the text of the newest message, or an empty string if there was none. It also serves
    // as the explanation when a save fails.
    QString lastText() const { return dialogs.messages.empty() ? QString() : dialogs.messages.back().text; }
    // Reads the value as text, so a count is compared with "0" in the same way on both engines.
    QString one(const QString& sql) { return db::Connection::readText(db().scalar(sql)); }
    static QStringList linesOf(const QPlainTextEdit* memo) { return memo->toPlainText().split(u'\n'); }
    static QStringList captions(const QListWidget* list)
    {
        // Sorted, so the comparison does not depend on the order in which the query returns the
        // records. Expected lists must therefore be written in sorted order.
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        out.sort();
        return out;
    }

    // Starts on 10 May at 09:00. Tests move it before they save or open a window, since default
    // dates and print times follow from it.
    testsupport::FixedClock clock{at(10, 9)};
    int docNo_ = 0;
};

// The period takes in its start and leaves out its end. From ten to noon the takings are 40 cash +
// 20 voucher + 20 handheld = 80; the unpaid 20 stands on its own line and is not part of them.
TEST_P(BusinessSummary, SumsEveryPosAndOperatorOfTheHalfOpenPeriodAndSavesNothing)
{
    morning();
    ASSERT_FALSE(HasFatalFailure());
    // The times must be in the ini before the window is created, because it opens with them and
    // fills its text without a click.
    inikeys::writeText(dm->ProgramFolder(), inikeys::StartTime, QStringLiteral("10:00"));
    inikeys::writeText(dm->ProgramFolder(), inikeys::EndTime, QStringLiteral("12:00"));
    clock.set(at(10, 12, 30));
    {
        TfrmSal_ExchangStat form(nullptr, FunctionNo::BusinessSummary, QStringLiteral("营业汇总"));
        form.show();
        EXPECT_EQ(form.dtpStartDate->date(), QDate(2026, 5, 10));
        EXPECT_EQ(form.dtpEndTime->time(), QTime(12, 0));
        const QStringList l = linesOf(form.Memo1);
        ASSERT_EQ(l.size(), 48);
        EXPECT_EQ(l[0], QStringLiteral("    营业收入  合计:     80.00元"));
        EXPECT_EQ(l[2], QStringLiteral("    [收  衣]  现金:     40.00元")) << "the sale before ten and at noon stay out";
        EXPECT_EQ(l[4], QStringLiteral("            洗衣券:     20.00元"));
        EXPECT_EQ(l[6], QStringLiteral("            手持机:     20.00元"));
        EXPECT_EQ(l[14], QStringLiteral("          应收挂帐:     20.00元"));
        // Garments are 2 + 2 + 1 and orders three; the unpaid order counts in both.
        EXPECT_EQ(l[41], QStringLiteral("      收衣总数:  5件  客单数:3"));
        // The summary belongs to no single POS or operator, which the footer shows as -1 and an
        // empty name.
        EXPECT_EQ(l[44], QStringLiteral("    收银点：-1  收银员："));
        EXPECT_EQ(l[45], QStringLiteral("    开始时间：2026-05-10 10:00"));
        EXPECT_EQ(l[46], QStringLiteral("    结束时间：2026-05-10 12:00"));
        EXPECT_EQ(l[47], QStringLiteral("    打印时间：2026-05-10 12:30"));
        // On screen the amounts line up: lines of one GBK width are drawn
        // equally wide, whatever mix of Chinese and digits they hold.
        const QFontMetrics metrics(form.Memo1->font());
        for (int i : {2, 4, 6, 8, 14, 17, 23, 24})
            EXPECT_EQ(metrics.horizontalAdvance(l[i]), metrics.horizontalAdvance(l[0])) << l[i].toStdString();

        // A closing record of the same sums leaves the handheld payment out.
        ASSERT_EQ(form.Records->Count(), 1);
        // The same sums with another kind of text: 40 cash + 20 voucher = 60.
        EXPECT_EQ(ShiftCloseLines(form.Records->Record(0), dm->ShopNo, 0, Clock::now(), TShiftText::ClosingRecord)[0],
                  QStringLiteral("   营业收入  合计:     60.00元"));

        // The next period begins exactly where the last one ended. The noon sale, absent above,
        // has to turn up here, so adjoining periods neither lose a sale nor count it twice.
        form.dtpStartTime->setTime(QTime(12, 0));
        form.dtpEndTime->setTime(QTime(13, 0));
        form.bbNext->click();
        EXPECT_EQ(linesOf(form.Memo1)[2], QStringLiteral("    [收  衣]  现金:     20.00元")) << "noon sharp starts here";
        EXPECT_EQ(form.Records->Count(), 1) << "each query starts a new list";
        form.close();
    }
    // Looking at a summary must not close a shift, so the table of closing records is still empty
    // although the form held a record in memory.
    EXPECT_EQ(one("select count(*) from tSal_Record"), "0");
    // The times entered last are kept for the next opening, in place of the 10:00 and 12:00
    // written at the start of the test.
    EXPECT_EQ(inikeys::readText(dm->ProgramFolder(), inikeys::StartTime), "12:00");
    EXPECT_EQ(inikeys::readText(dm->ProgramFolder(), inikeys::EndTime), "13:00");
    EXPECT_TRUE(dialogs.messages.empty()) << lastText().toStdString();
}

// No times are in the ini here, so the window opens with 06:00 to 06:00 of the same day, a period
// that holds nothing although the morning had sales.
TEST_P(BusinessSummary, EmptyFirstPeriodAReversedPeriodAndADatabaseError)
{
    morning();
    ASSERT_FALSE(HasFatalFailure());
    clock.set(at(10, 12, 30));
    TfrmSal_ExchangStat form(nullptr, FunctionNo::BusinessSummary, QStringLiteral("营业汇总"));
    form.show();
    // Kept as the text that both failing queries below must leave on screen.
    const QString empty = form.Memo1->toPlainText();
    EXPECT_TRUE(empty.startsWith(QStringLiteral("    营业收入  合计:      0.00元"))) << "06:00 to 06:00 is empty";
    EXPECT_TRUE(empty.contains(QStringLiteral("    开始时间：2026-05-10 06:00\n    结束时间：2026-05-10 06:00")));

    // The end is now a day before the start. The query is refused with a message and the old text
    // stays.
    form.dtpEndDate->setDate(QDate(2026, 5, 9));
    form.bbNext->click();
    EXPECT_EQ(lastText(), "截止时间不能早于起止时间");
    EXPECT_EQ(form.Memo1->toPlainText(), empty);

    // With the payments table gone the next query fails in the database. The end date is first set
    // after the start, or the check for a reversed period would answer instead.
    db().exec(QStringLiteral("drop table tSal_Payment"));
    // This period would take in the morning's sales, so a query that went through would change the
    // text and be noticed below.
    form.dtpEndDate->setDate(QDate(2026, 5, 11));
    // The refused period has already left a message, so the test looks for exactly one more
    // instead of for one in all.
    const size_t before = dialogs.messages.size();
    form.bbNext->click();
    ASSERT_EQ(dialogs.messages.size(), before + 1);
    EXPECT_EQ(dialogs.messages.back().icon, ui::Icon::Critical);
    EXPECT_EQ(form.Memo1->toPlainText(), empty);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(one("select count(*) from tSal_Record"), "0");
}

TEST_P(BusinessSummary, ClosingRecordsOfTheDaysByOperatorAndPos)
{
    // The four records sit one minute before and exactly on the edges of the days 10 and 11 May.
    // The second and third are inside; 23:59 on the 9th and 00:00 on the 12th are outside.
    addRecord(at(9, 23, 59), QStringLiteral("001"), 1, 1_cy);
    addRecord(at(10, 0), QStringLiteral("001"), 2, 2_cy);
    addRecord(at(11, 23, 59), QStringLiteral("002"), 1, 3_cy);
    addRecord(at(12, 0), QStringLiteral("001"), 1, 4_cy);
    ASSERT_FALSE(HasFatalFailure());
    clock.set(at(11, 18));

    TfrmSal_SaleQuery form(nullptr, FunctionNo::ClosingQuery, QStringLiteral("结账单查询"));
    form.show();
    // The window opens with the day before the clock's day up to that day itself. The record of
    // 23:59 on the 11th is found although the clock stands at 18:00, because the range goes by
    // whole days.
    EXPECT_EQ(form.dtpstart->date(), QDate(2026, 5, 10));
    EXPECT_EQ(form.dtpEnd->date(), QDate(2026, 5, 11));
    // Each box holds the entry for all, with "" or -1 as its data, followed by two operators or
    // two POS.
    ASSERT_EQ(form.lcbOperator->count(), 3);
    ASSERT_EQ(form.lcbPos->count(), 3);

    struct Case {
        const char* op;
        int pos;
        QStringList want;
    };
    // A caption is the day of closing, the operator, a dash and the POS without a gap:
    // 2026-05-10001-2 is 10 May, operator 001, POS 2. That shift began on the 9th, so the day is
    // not taken from its start.
    const std::vector<Case> cases = {
        {"", -1, {"2026-05-10001-2", "2026-05-11002-1"}},
        {"001", -1, {"2026-05-10001-2"}},
        {"", 1, {"2026-05-11002-1"}},
        {"002", 1, {"2026-05-11002-1"}},
        {"002", 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " " + std::to_string(c.pos));
        form.lcbOperator->setCurrentIndex(form.lcbOperator->findData(QString::fromUtf8(c.op)));
        form.lcbPos->setCurrentIndex(form.lcbPos->findData(c.pos));
        // Operator 002 has no record at POS 2. That case empties the list but must leave the text
        // of the case before it, so the text is kept for comparison.
        const QString before = form.Memo1->toPlainText();
        form.bbNext->click();
        EXPECT_EQ(captions(form.lvClose), c.want);
        if (c.want.isEmpty()) {
            EXPECT_EQ(form.Memo1->toPlainText(), before) << "nothing found leaves the text";
            continue;
        }
        const QStringList l = linesOf(form.Memo1);
        ASSERT_EQ(l.size(), 46);
        // The first record found is shown without a choice in the list. Its amount is padded on
        // the left to ten columns, so 2.00 gets six spaces before it.
        EXPECT_EQ(l[2], QStringLiteral("   [收  衣]  现金:%1元").arg(form.Records->Record(0).cSaleCash.toString(2), 10));
        EXPECT_EQ(l[42], QStringLiteral("    收银点：%1  收银员：%2")
                             .arg(form.Records->Record(0).nPos)
                             .arg(form.Records->Record(0).sEmployeeID));
    }

    // Every record again; choosing the second shows it.
    form.lcbOperator->setCurrentIndex(0);
    form.lcbPos->setCurrentIndex(0);
    form.bbNext->click();
    ASSERT_EQ(form.lvClose->count(), 2);
    // Row numbers of the list and of Records must match, or choosing a row would show another
    // shift's text.
    form.lvClose->setCurrentRow(1);
    EXPECT_TRUE(form.Memo1->toPlainText().contains(QStringLiteral("    收银点：%1  收银员：%2")
                                                       .arg(form.Records->Record(1).nPos)
                                                       .arg(form.Records->Record(1).sEmployeeID)));
    EXPECT_TRUE(form.Memo1->toPlainText().startsWith(QStringLiteral("   营业收入  合计:")));

    // A refused range leaves both records in the list, whereas the database error further down
    // leaves the list empty.
    form.dtpEnd->setDate(QDate(2026, 5, 9));
    form.bbNext->click();
    EXPECT_EQ(lastText(), "结束日期不能早于开始日期");
    EXPECT_EQ(form.lvClose->count(), 2);

    db().exec(QStringLiteral("drop table tSal_Record"));
    form.dtpEnd->setDate(QDate(2026, 5, 11));
    const size_t before = dialogs.messages.size();
    form.bbNext->click();
    ASSERT_EQ(dialogs.messages.size(), before + 1);
    EXPECT_EQ(dialogs.messages.back().icon, ui::Icon::Critical);
    EXPECT_EQ(form.lvClose->count(), 0);
    EXPECT_TRUE(form.isVisible());
}

// Prints from both windows in each style and compares the jobs with the text on screen, then lets
// the printer fail once.
TEST_P(BusinessSummary, PrintsTheTextOnTheReceiptPrinterForStylesZeroAndOne)
{
    morning();
    addRecord(at(10, 12), QStringLiteral("001"), 1, 40_cy);
    ASSERT_FALSE(HasFatalFailure());
    clock.set(at(10, 12, 30));
    posprinter::CaptureSink printer;
    for (int style : {0, 1, 2}) {
        SCOPED_TRACE(style);
        // Set before the windows fill their texts, because the width of the rule lines depends on
        // it.
        dm->nPrintor = style;
        TfrmSal_ExchangStat summary(nullptr, FunctionNo::BusinessSummary, QStringLiteral("营业汇总"));
        summary.show();
        TfrmSal_SaleQuery records(nullptr, FunctionNo::ClosingQuery, QStringLiteral("结账单查询"));
        records.show();
        // Unlike the summary, which fills its text when shown, this window is queried by a click
        // before it has a record to print.
        records.bbNext->click();
        ASSERT_EQ(records.lvClose->count(), 1);
        // Drops the jobs of the style before, so the count of two belongs to this round.
        printer.jobs.clear();
        summary.bbPrint->click();
        records.bbPrint->click();
        if (style == 2) {
            EXPECT_TRUE(printer.jobs.empty()) << "an A4 receipt style prints no closing text";
            continue;
        }
        ASSERT_EQ(printer.jobs.size(), 2u);
        const QString rule(style == 1 ? 42 : 32, u'-');
        // The jobs are paired with the windows in the order of the two clicks, the summary first.
        for (const auto& [job, memo] : {std::pair{printer.jobs[0], summary.Memo1}, {printer.jobs[1], records.Memo1}}) {
            // The job holds GBK bytes with a heading of its own around the text, so the test looks
            // for each screen line inside it instead of comparing the whole.
            const QString text = gbk::toUnicode(job.bytes);
            EXPECT_TRUE(text.contains(QStringLiteral("收银结账单")));
            for (const QString& line : linesOf(memo))
                EXPECT_TRUE(text.contains(line)) << line.toStdString();
            EXPECT_EQ(linesOf(memo)[7], rule) << "the rule of the style";
        }
    }
    EXPECT_TRUE(dialogs.messages.empty()) << lastText().toStdString();

    // From here on the sink reports this error, and the window has to pass its text on to the
    // clerk behind its own prefix.
    printer.failWith = QStringLiteral("打印机未连接");
    dm->nPrintor = 0;
    TfrmSal_SaleQuery records(nullptr, FunctionNo::ClosingQuery, QStringLiteral("结账单查询"));
    records.show();
    records.bbNext->click();
    records.bbPrint->click();
    EXPECT_EQ(lastText(), "打印失败：打印机未连接");
}

// Both windows from the main window's actions, with the Qt dialogs themselves.
TEST_P(BusinessSummary, BothWindowsOpenFromTheMainWindow)
{
    // The rights must be in place before the main window is built, since the test expects its
    // action for the summary to be visible.
    addGroup(1);
    for (int f : {FunctionNo::BusinessSummary, FunctionNo::ClosingQuery}) {
        addFunction(f);
        grant(1, f, true);
    }
    morning();
    addRecord(at(10, 12), QStringLiteral("002"), 2, 40_cy);
    ASSERT_FALSE(HasFatalFailure());
    inikeys::writeText(dm->ProgramFolder(), inikeys::StartTime, QStringLiteral("10:00"));
    inikeys::writeText(dm->ProgramFolder(), inikeys::EndTime, QStringLiteral("12:00"));
    clock.set(at(10, 12, 30));
    RegisterSafetyAndReportForms();
    ui::installDialogs(nullptr); // the real dialogs

    QString summaryFirstLine, recordCaption, titles;
    testsupport::Robot robot;
    // The clicks are queued with a zero timer instead of made here, so they run from the event
    // loop after the robot has its answer. Cancel then closes the window, which lets the next
    // action be triggered.
    robot.act = [&](QWidget* w) {
        if (auto* summary = qobject_cast<TfrmSal_ExchangStat*>(w)) {
            QTimer::singleShot(0, summary, [&, summary] {
                titles += summary->windowTitle() + u'|';
                summaryFirstLine = summary->Memo1->toPlainText().section(u'\n', 0, 0);
                summary->btnCancel->click();
            });
            return true;
        }
        if (auto* records = qobject_cast<TfrmSal_SaleQuery*>(w)) {
            QTimer::singleShot(0, records, [&, records] {
                titles += records->windowTitle();
                records->bbNext->click();
                // With an empty list item(0) would be null. The guard leaves the caption empty,
                // and the comparison at the end reports it.
                if (records->lvClose->count() > 0)
                    recordCaption = records->lvClose->item(0)->text();
                records->btnCancel->click();
            });
            return true;
        }
        return false;
    };
    robot.start();
    {
        TfrmMain window(*dm);
        ASSERT_TRUE(window.Action(QStringLiteral("acExchanggStat"))->isVisible());
        window.Trigger(QStringLiteral("acExchanggStat"));
        window.Trigger(QStringLiteral("acCloseQuery"));
    }
    // The form registry outlives this test, so the names are taken out again, including those of
    // forms that were not opened here.
    for (const char* name : {"acBakeUp", "acRestore", "acClearData", "acDocQuery", "acCardReport", "acSaleReport",
                             "acExchanggStat", "acCloseQuery"})
        forms::Unregister(QString::fromLatin1(name));
    EXPECT_EQ(robot.seen, QStringList({"TfrmSal_ExchangStat", "TfrmSal_SaleQuery"}));
    // The separator is added by the summary alone, so this text also proves the order of the two
    // windows. The second title is the main window's own wording, not the one passed by hand in
    // the other tests.
    EXPECT_EQ(titles, "营业汇总|结账查询");
    EXPECT_EQ(summaryFirstLine, QStringLiteral("    营业收入  合计:     80.00元"));
    EXPECT_EQ(recordCaption, "2026-05-10002-2");
}

RUN_ON_BOTH_ENGINES(BusinessSummary);

} // namespace
