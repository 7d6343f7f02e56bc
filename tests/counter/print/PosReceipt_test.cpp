#include "counter/core/uDatabase.h"
#include "counter/print/uPosPrint.h"
#include "counter/print/uPosReceipt.h"
#include "platform/posprinter/CaptureSink.h"
#include "tests/counter/print/ReceiptSamples.h"
#include "tests/support/Golden.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class PosReceiptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        savedLogoFolder = LogoFolder;
        LogoFolder = dir.path() + u'/';
        // A small two-tone logo: a black frame around a white field.
        QImage logo(24, 16, QImage::Format_RGB32);
        logo.fill(Qt::black);
        for (int y = 3; y < 13; ++y)
            for (int x = 3; x < 21; ++x)
                logo.setPixel(x, y, qRgb(255, 255, 255));
        ASSERT_TRUE(logo.save(LogoFolder + QStringLiteral("Logo.bmp"), "BMP"));
    }
    void TearDown() override { LogoFolder = savedLogoFolder; }

    static QStringList texts(const TPrint& p)
    {
        QStringList out;
        for (const auto& l : p.Lines)
            out << l->sText;
        return out;
    }

    QTemporaryDir dir;
    QString savedLogoFolder;
    posprinter::CaptureSink sink;
};

TEST_F(PosReceiptTest, BothWidthsMatchTheirGoldenBytes)
{
    const TReceiptInputs in = receiptsamples::order();
    TReceiptSettings s = receiptsamples::settings();
    s.PosPortDevice = QStringLiteral("/dev/usb/lp7");
    ASSERT_EQ(PrintReceiptBtp2001(in, s), QString());
    s.CopyNo = 3;
    s.CompanyShortName.clear(); // the stored logo prints in its place
    ASSERT_EQ(PrintReceiptBtp2002(in, s), QString());
    ASSERT_EQ(sink.jobs.size(), 2u);
    EXPECT_EQ(sink.jobs[0].target, QStringLiteral("/dev/usb/lp7"));
    testsupport::expectGolden(QStringLiteral(GOLDEN_DIR), QStringLiteral("receipt_pos32.bin"), sink.jobs[0].bytes);
    testsupport::expectGolden(QStringLiteral(GOLDEN_DIR), QStringLiteral("receipt_pos42.bin"), sink.jobs[1].bytes);
}

TEST_F(PosReceiptTest, LinesOfTheNarrowLayout)
{
    TPrint p;
    BuildReceiptBtp2001(p, receiptsamples::order(), receiptsamples::settings());
    const QStringList t = texts(p);
    // The name column: "A" and four hanzi would end inside the fifth, so it
    // is cut at nine bytes and a blank keeps the colour column at byte 11.
    EXPECT_TRUE(t.contains(QStringLiteral("A衬衫长袖 白    普通   11.00"))) << t.join(u'\n').toStdString();
    // Insured washing counts at the fee the line charged (4.00), not its rate.
    EXPECT_TRUE(t.contains(QStringLiteral("       \\附加服务:") + QString(21, u' ') + QStringLiteral("4.00")));
    EXPECT_TRUE(t.contains(QStringLiteral("      保值洗")));
    EXPECT_TRUE(t.contains(QStringLiteral("交易总额: 52.00元(附加费  7.00元)")));
    EXPECT_TRUE(t.contains(QStringLiteral("现金支付:     38.00元")));
    EXPECT_TRUE(t.contains(QStringLiteral("找零:      8.00元")));
    // The remarks wrapped at 30 bytes, each piece after six blanks; a remark
    // is never cut in two, so the value reads as one amount.
    const qsizetype coat = t.indexOf(QStringLiteral("羊毛大衣  黑色  普通   30.00"));
    ASSERT_GE(coat, 0);
    EXPECT_EQ(t[coat + 1], QStringLiteral("       \\挂(12) \\品牌(雅戈尔)"));
    EXPECT_EQ(t[coat + 2], QStringLiteral("       \\瑕疵(袖口磨损)"));
    EXPECT_EQ(t[coat + 3], QStringLiteral("       \\保值价(200.00)"));
    EXPECT_EQ(t.last(), QStringLiteral("顾客联"));
    EXPECT_EQ(p.Lines[1]->nKind, 1); // the order number as a barcode
}

TEST_F(PosReceiptTest, EdgeCases)
{
    TReceiptInputs in = receiptsamples::order();
    in.Mast.nPayFlag = 0;
    in.Mast.sCardNo.clear();
    in.Card.sCardNo.clear();
    in.Mast.sHangNo.clear();
    in.Details[1].nClothesQty = 1;
    in.Details[1].sSpeedName = QStringLiteral("一般");
    TReceiptSettings s = receiptsamples::settings();
    s.CompanyShortName.clear();
    s.sAddress.clear();
    s.CopyNo = 3;
    TPrint p;
    BuildReceiptBtp2001(p, in, s);
    const QStringList t = texts(p);
    EXPECT_EQ(p.Lines[2]->nKind, 2); // the stored logo in place of the company name
    int amounts = 0;
    for (const auto& l : p.Lines)
        if (l->sText.startsWith(QStringLiteral("应收金额")) || l->sText.startsWith(QStringLiteral("付款方式"))) {
            ++amounts;
            EXPECT_EQ(l->nHeightTimes, 2);
        }
    EXPECT_EQ(amounts, 2);
    EXPECT_TRUE(t.contains(QStringLiteral("手工单号: ")));
    EXPECT_TRUE(t.contains(QStringLiteral("本店地址:")));
    EXPECT_EQ(t.last(), QStringLiteral("留存联"));
    // The second garment: quantity 1, normal speed, no other remarks: no remarks line.
    const qsizetype shirt = t.indexOf(QStringLiteral("A衬衫长袖 白    普通   11.00"));
    ASSERT_GE(shirt, 0);
    EXPECT_TRUE(t[shirt + 1].startsWith(QStringLiteral("       \\附加服务:")));
    // A line saved with the express list's old entry "一般 " is normal speed too.
    in.Details[1].sSpeedName = QStringLiteral("一般 ");
    TPrint again;
    BuildReceiptBtp2001(again, in, s);
    for (const QString& l : texts(again))
        EXPECT_FALSE(l.contains(QStringLiteral("快慢"))) << l.toStdString();
}

TEST_F(PosReceiptTest, EmptyListSendsNothingAndARefusedJobIsReported)
{
    TPrint empty;
    EXPECT_EQ(empty.PrintAll(), QString());
    EXPECT_TRUE(sink.jobs.empty());
    sink.failWith = QStringLiteral("/dev/usb/lp0: No such device");
    EXPECT_EQ(PrintReceiptBtp2001(receiptsamples::order(), receiptsamples::settings()),
              QStringLiteral("/dev/usb/lp0: No such device"));
}

TEST(EscPosJob, LineCommands)
{
    TPrint p;
    p.Add(QStringLiteral("中A"), 2, 1);
    p.Add(QStringLiteral("A1"), 1, 1, 1);
    p.Add(QString(), 1, 1, 2);
    posprinter::CaptureSink sink;
    const QString saved = LogoFolder;
    LogoFolder = QStringLiteral("/nonexistent/");
    ASSERT_EQ(p.PrintAll(), QString());
    LogoFolder = saved;
    ASSERT_EQ(sink.jobs.size(), 1u);
    // Reset and GB mode; no logo stored (the file is missing); a tall text
    // line and its feed; the barcode (x 50, width 2, 50 dots, no text line,
    // Code 39 with the data's byte count) and its feed; the logo at x 20
    // with no feed; six feeds and the cut.
    EXPECT_EQ(sink.jobs[0].bytes.toHex(' '),
              QByteArray("1b 40 1c 26 1d 21 01 d6 d0 41 0a 1b 24 32 00 1d 77 02 1d 68 32 1d 48 00 1d 6b 45 02 41 31 0a "
                         "1b 24 14 00 1d 2f 00 0a 0a 0a 0a 0a 0a 1d 56 00"));
}

} // namespace
