#include "counter/print/uPrintReceipt.h"
#include "counter/print/uReceiptInputs.h"
#include "platform/printers/Printers.h"
#include "tests/counter/print/ReceiptSamples.h"
#include "tests/support/PdfText.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Every page job of a test becomes a PDF in a folder of its own.
class PageReceiptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        printers::setPdfFolderForTest(dir.path());
    }
    void TearDown() override { printers::setPdfFolderForTest({}); }

    // Prints one copy in the style and returns the PDF's text lines, right-trimmed.
    QStringList print(int style, const TReceiptInputs& in, const TReceiptSettings& base)
    {
        TReceiptSettings s = base;
        s.nPrintor = style;
        EXPECT_EQ(PrintOrderReceipt(in, s), QString());
        pdf = printers::lastPdfFile();
        QStringList lines;
        for (const QString& l : testsupport::pdfText(pdf).split(u'\n'))
            if (!l.trimmed().isEmpty())
                lines << l.trimmed();
        return lines;
    }

    QTemporaryDir dir;
    QString pdf;
};

TEST_F(PageReceiptTest, ThreeRollWidthsPrintTheirLayouts)
{
    struct Case {
        int style;
        double widthMm;
        QStringList lines; // in this order, each trimmed
    } cases[] = {
        {0,
         58,
         {QStringLiteral("洁净洗衣"), QStringLiteral("交易单号:A0001"), QStringLiteral("件数:2件"),
          QStringLiteral("取衣时间:2026-03-08 17:00"), QStringLiteral("卡号:C100"), QStringLiteral("余额:120.00元"),
          QStringLiteral("羊毛大衣 黑色 普通 30.00"), QStringLiteral("附加服务4.00"), QStringLiteral("保值洗"),
          QStringLiteral("附加服务3.00"), QStringLiteral("去渍"),
          QStringLiteral("交易总额:52.00(附加费7.00)"), QStringLiteral("现金支付: 38.00元"),
          QStringLiteral("找零: 8.00元"), QStringLiteral("打印时间:2026-03-05 09:30"), QStringLiteral("广告三"),
          QStringLiteral("顾客联")}},
        {1,
         88,
         {QStringLiteral("洁净洗衣"), QStringLiteral("A0001-1 羊毛大衣 黑色 普通 30.00"),
          // A remark is never cut in two: the value reads as one amount.
          QStringLiteral("挂(A架 12)品牌(雅戈尔)"), QStringLiteral("瑕疵(袖口磨损)保值价(200.00)"),
          QStringLiteral("未取"),
          QStringLiteral("卡支付: 22.00元"), QStringLiteral("顾客联")}},
        {3,
         75,
         {QStringLiteral("衣物数量:3.00"), QStringLiteral("名称 服务 数量 价格 挂衣号"),
          QStringLiteral("羊毛大衣干洗 1 30.00 12/A架"), QStringLiteral("A衬衫长 水洗 2 11.00"),
          QStringLiteral("交易总额:52.00(附加费7.00)"), QStringLiteral("卡支付: 22.00元"), QStringLiteral("顾客联")}},
    };
    for (const Case& c : cases) {
        const QStringList got = print(c.style, receiptsamples::order(), receiptsamples::settings());
        // pdftotext keeps the column gaps as runs of blanks: compare with single blanks.
        QStringList simple;
        for (const QString& l : got)
            simple << l.simplified();
        qsizetype at = 0;
        for (const QString& want : c.lines) {
            const qsizetype found = simple.indexOf(want.simplified(), at);
            EXPECT_GE(found, at) << "style " << c.style << ": " << want.toStdString() << "\n"
                                 << simple.join(u'\n').toStdString();
            if (found >= 0)
                at = found + 1;
        }
        EXPECT_NEAR(testsupport::pdfInfo(pdf).pageSize.width(), c.widthMm / 25.4 * 72, 1.0) << c.style;
    }
}

TEST_F(PageReceiptTest, EdgeCasesOfTheRollLayouts)
{
    TReceiptInputs in = receiptsamples::order();
    TReceiptSettings s = receiptsamples::settings();
    s.nBarcode = 0;
    s.sAddress = QStringLiteral("一二三四五六七八九十"); // 20 bytes: on the prefix's line
    QStringList got = print(0, in, s);
    EXPECT_TRUE(got.contains(QStringLiteral("本店地址:一二三四五六七八九十")));
    s.sAddress += u'A'; // 21 bytes: the prefix stands alone
    s.CopyNo = 3;
    got = print(0, in, s);
    EXPECT_TRUE(got.contains(QStringLiteral("本店地址:")));
    EXPECT_TRUE(got.contains(QStringLiteral("一二三四五六七八九十A")));
    EXPECT_EQ(got.last(), QStringLiteral("留存联"));
    // The pickup reprint has no caption in the TP75 layout.
    got = print(3, in, s);
    EXPECT_EQ(got.last(), QString(37, u'-'));
    // An empty title suppresses the company name on the 88 mm roll only.
    s.sTitle.clear();
    EXPECT_FALSE(print(1, in, s).contains(QStringLiteral("洁净洗衣")));
    EXPECT_TRUE(print(0, in, s).contains(QStringLiteral("洁净洗衣")));
    // Insured washing alone still prints the fee it added to the due.
    in.Extras[1].clear();
    QStringList extrasLines;
    for (const QString& l : print(0, in, s))
        if (l.startsWith(QStringLiteral("附加服务")))
            extrasLines << l;
    EXPECT_EQ(extrasLines, QStringList({QStringLiteral("附加服务4.00")}));
}

// A storage fee paid at pickup has its own line in every roll layout, so
// the due and the fee add up to the money taken.
TEST_F(PageReceiptTest, TheStorageFeeHasItsLine)
{
    TReceiptInputs in = receiptsamples::order();
    in.Mast.cKeepCost = Currency::fromInt(3);
    for (int style : {0, 1, 3}) {
        QStringList simple;
        for (const QString& l : print(style, in, receiptsamples::settings()))
            simple << l.simplified();
        EXPECT_TRUE(simple.contains(QStringLiteral("保管费: 3.00元"))) << style << simple.join(u'\n').toStdString();
    }
}

TEST_F(PageReceiptTest, EachFurtherCopyIsAskedForAndNoEndsThePrinting)
{
    TReceiptSettings s = receiptsamples::settings();
    s.nPrintor = 0;
    struct Case {
        const char* name;
        std::vector<bool> answers;
        int printed;
    } cases[] = {{"yes, then no", {true, false}, 2}, {"no at once", {false}, 1}, {"yes to both", {true, true}, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& f : QDir(dir.path()).entryList({QStringLiteral("*.pdf")}))
            QFile::remove(dir.filePath(f));
        size_t asked = 0;
        EXPECT_EQ(PrintOrderReceipts(receiptsamples::order(), s, 3, false, [&] { return c.answers.at(asked++); }),
                  QString());
        EXPECT_EQ(asked, c.answers.size());
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.pdf")}).size(), c.printed);
    }
}

TEST_F(PageReceiptTest, CopiesStopAtTheFirstRefusalWithTheClerksMessage)
{
    TReceiptSettings s = receiptsamples::settings();
    s.nPrintor = 0;
    EXPECT_EQ(PrintOrderReceipts(receiptsamples::order(), s, 2), QString());
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.pdf")}).size(), 2);
    printers::setPdfFolderForTest(QStringLiteral("/proc/no-such-folder"));
    const QString message = PrintOrderReceipts(receiptsamples::order(), s, 3);
    EXPECT_TRUE(message.contains(QStringLiteral("打印机可能没有打开电源"))) << message.toStdString();
}

} // namespace
