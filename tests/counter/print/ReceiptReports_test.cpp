/*
 * Checks the A4 and the custom receipt at two points: in the rows that FillA4 and FillCustom put
 * into reports.Data, and in the text and page size of the PDF that the print calls write. The
 * fixture sends printing to PDF files in a temporary folder and gives a test one TReceiptReports
 * object for its whole run, so rows or a template left over from an earlier print can show up. The
 * printed text comes from the latest PDF, so it has to be read before the next print.
 */
#include "counter/print/uReceiptInputs.h"
#include "counter/print/uReceiptReports.h"
#include "platform/printers/Printers.h"
#include "tests/counter/print/ReceiptSamples.h"
#include "tests/support/PdfText.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ReceiptReportsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("out"))));
        printers::setPdfFolderForTest(dir.filePath(QStringLiteral("out")));
        s = receiptsamples::settings();
        // Ends in a slash because file names are appended to it directly. The PDFs go to the
        // subfolder out, apart from a template saved here.
        s.ProgramFolder = dir.path() + u'/';
    }
    // The PDF folder is set outside the fixture and would otherwise still name the removed
    // temporary folder in later tests.
    void TearDown() override { printers::setPdfFolderForTest({}); }

    QString printedText() { return testsupport::pdfText(printers::lastPdfFile()).simplified(); }
    // The reference points into reports.Data, so the tests fetch the rows again after a refill.
    const std::vector<QVariantMap>& rows(const QString& pipeline) { return reports.Data[pipeline].rows; }

    QTemporaryDir dir;
    TReceiptSettings s;
    TReceiptReports reports;
};

TEST_F(ReceiptReportsTest, PageLayoutFieldsPaymentKindsAndContinuationRows)
{
    TReceiptInputs in = receiptsamples::order();
    // 50 in cash and 2 in cCredit settle the 52.00; cCardPay is zero, yet sPayType names both 现金
    // and 银行卡.
    in.Mast.cCash = Currency::fromInt(50);
    in.Mast.cCardPay = Currency();
    in.Mast.cCredit = Currency::fromInt(2);
    in.Clothes[1].sFlawName = QString(20, QChar(0x4E2D)); // " " + 40 bytes: 41 bytes of remarks
    reports.FillA4(in, s);
    const QVariantMap& mast = rows(QStringLiteral("Mast")).front();
    EXPECT_EQ(mast["sPayType"].toString(), QStringLiteral("现金 银行卡 "));
    EXPECT_EQ(mast["cNeedPay"].toDouble(), 0.0);
    EXPECT_EQ(mast["sAd1"].toString(), QStringLiteral("广告一"));
    EXPECT_EQ(mast["sAd3"].toString(), QStringLiteral("广告三"));
    const auto& detail = rows(QStringLiteral("Detail"));
    ASSERT_EQ(detail.size(), 3u);
    // The insured value is 200, so 5 % would give 10 instead of 4.
    EXPECT_EQ(detail[0]["cValuePrice"].toDouble(), 4.0); // the fee charged, not 5 % of the value
    // The blank and 19 characters make 1 + 19 * 2 = 39 bytes; the twentieth would end at byte 41,
    // so it moves whole to a continuation row. That third row has no sClothesName key, so it does
    // not pass for another garment.
    EXPECT_EQ(detail[1]["sRemarks"].toString(), QStringLiteral(" ") + QString(19, QChar(0x4E2D)));
    EXPECT_EQ(detail[2]["sRemarks"].toString(), QString(QChar(0x4E2D)));
    EXPECT_FALSE(detail[2].contains(QStringLiteral("sClothesName")));

    // On an unpaid order the amount owed takes the place of the payment names.
    in.Mast.nPayFlag = 0;
    reports.FillA4(in, s);
    EXPECT_EQ(rows(QStringLiteral("Mast")).front()["sPayType"].toString(), QStringLiteral("52.00"));
    EXPECT_EQ(rows(QStringLiteral("Mast")).front()["cNeedPay"].toDouble(), 52.0);

    ASSERT_EQ(reports.PrintReceiptA4(in, s), QString());
    const QString text = printedText();
    for (const char* want : {"洁净洗衣", "洗 衣 单", "洗衣单号： A0001", "羊毛大衣", "广告三", "顾客联"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(want))) << want << "\n" << text.toStdString();
}

TEST_F(ReceiptReportsTest, CustomLayoutRowsAndPaperHeight)
{
    TReceiptInputs in = receiptsamples::order();
    in.Details.push_back(in.Details[1]);
    in.Clothes.push_back(in.Clothes[1]);
    // An empty entry keeps Extras as long as Details and Clothes.
    in.Extras.push_back({});
    in.Mast.cCardPay = Currency();
    in.Mast.sHangNo.clear();
    s.sHello.clear();
    s.sTakeDis.clear();
    s.sAd2.clear();
    s.sAd3.clear();
    reports.FillCustom(in, s);
    ASSERT_EQ(rows(QStringLiteral("Detail")).size(), 3u);
    // Of this garment's two extras only 去渍, whose last value is 1, is listed; 熨烫 has 0.
    EXPECT_EQ(rows(QStringLiteral("Detail"))[1]["sRemarks"].toString(), QStringLiteral("附加服务:去渍 "));
    ASSERT_EQ(rows(QStringLiteral("PayDetail")).size(), 2u);
    EXPECT_EQ(rows(QStringLiteral("PayDetail"))[1]["sPayMent"].toString(), QStringLiteral("现金支付:30.00元"));
    ASSERT_EQ(rows(QStringLiteral("PayDetail1")).size(), 6u);
    // Dividing by 25.4 turns millimetres into inches. The rows add 3 * 0.1667 + 2 * 0.2604 + 6 *
    // 0.1771 = 2.0835 and a fixed 0.75 follows, so the paper grows with the rows; the sum is
    // rounded to two decimals.
    const double title = reports.Report2.BandHeight(QStringLiteral("title")) / 25.4;
    const double summary = reports.Report2.BandHeight(QStringLiteral("summary")) / 25.4;
    EXPECT_DOUBLE_EQ(reports.CustomPaperHeight(),
                     std::round((title + summary + 3 * 0.1667 + 2 * 0.2604 + 6 * 0.1771 + 0.75) * 100) / 100);

    ASSERT_EQ(reports.PrintReceiptCustom(in, s), QString());
    // PDF pages are measured in points, 72 to the inch.
    EXPECT_NEAR(testsupport::pdfInfo(printers::lastPdfFile()).pageSize.height(), reports.CustomPaperHeight() * 72, 1);
    const QString text = printedText();
    for (const char* want : {"交易单号: A0001", "羊毛大衣", "现金支付:30.00元", "店 员:001 店号:01", "顾客联"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(want))) << want << "\n" << text.toStdString();
}

TEST_F(ReceiptReportsTest, TwoPrintsKeepTheirOwnRowsAndANewTemplateFileCounts)
{
    TReceiptInputs first = receiptsamples::order();
    TReceiptInputs second = first;
    second.Mast.sDocNo = QStringLiteral("B0002");
    second.Mast.sHangNo = QStringLiteral("77");
    ASSERT_EQ(reports.PrintReceiptCustom(first, s), QString());
    // A row kept from the first order would bring its 88 into this PDF.
    ASSERT_EQ(reports.PrintReceiptCustom(second, s), QString());
    const QString text = printedText();
    EXPECT_TRUE(text.contains(QStringLiteral("手工单号:77")));
    EXPECT_FALSE(text.contains(QStringLiteral("手工单号:88")));

    // A template saved into the program folder while the program runs.
    reports::Template t = BuiltInReceiptCustom();
    reports::Element mark;
    mark.text = QStringLiteral("本店自制模板");
    mark.w = 60;
    t.bands.front().elements.push_back(mark);
    ASSERT_TRUE(reports::SaveTemplate(s.ProgramFolder + ReceiptTemplateFileName(), t));
    // The same object prints again, so the print itself has to pick up the new file.
    ASSERT_EQ(reports.PrintReceiptCustom(second, s), QString());
    EXPECT_TRUE(printedText().contains(QStringLiteral("本店自制模板")));
    // It stays in the report when the file goes away again.
    ASSERT_TRUE(QFile::remove(s.ProgramFolder + ReceiptTemplateFileName()));
    ASSERT_EQ(reports.PrintReceiptCustom(second, s), QString());
    EXPECT_TRUE(printedText().contains(QStringLiteral("本店自制模板")));
}

} // namespace
