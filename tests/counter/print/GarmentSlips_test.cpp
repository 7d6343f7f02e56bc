// The after-sales and garment-flow documents read back from their PDFs:
// their lines in order, the roll width and dash length of each style, the
// styles that print nothing, and the stock-take receipt in jobs of 50 rows.

#include "counter/print/uGarmentSlips.h"
#include "counter/print/uReceiptInputs.h"
#include "counter/tables/uSystSal_RecMast.h"
#include "platform/printers/Printers.h"
#include "tests/counter/print/ReceiptSamples.h"
#include "tests/support/PdfText.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class GarmentSlips : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        printers::setPdfFolderForTest(dir.path());
    }
    void TearDown() override { printers::setPdfFolderForTest({}); }

    TReceiptSettings style(int nPrintor) const
    {
        TReceiptSettings s = receiptsamples::settings();
        s.nPrintor = nPrintor;
        return s;
    }
    QStringList pdfs() const { return testsupport::pdfFiles(dir.path()); }
    static QStringList lines(const QString& pdf) { return testsupport::pdfLines(pdf); }
    static void expectInOrder(const QStringList& got, const QStringList& want, const std::string& what)
    {
        qsizetype at = 0;
        for (const QString& w : want) {
            const qsizetype found = got.indexOf(w.simplified(), at);
            EXPECT_GE(found, at) << what << ": " << w.toStdString() << "\n" << got.join(u'\n').toStdString();
            if (found >= 0)
                at = found + 1;
        }
    }

    static TAfterSalesSlip slip(const QString& reason)
    {
        TAfterSalesSlip s;
        s.sSalNo = QStringLiteral("A0007");
        s.sReason = reason;
        s.sPermiter = QStringLiteral("王经理");
        s.sType = QStringLiteral("退款和索赔");
        s.sCashText = QStringLiteral("30");
        s.sTicketText = QStringLiteral("0.00");
        s.garments = {{QStringLiteral("A0007-1"), QStringLiteral("羊毛大衣"), QStringLiteral("黑色"),
                       QStringLiteral("干洗"), -1, false}};
        return s;
    }

    QTemporaryDir dir;
};

TEST_F(GarmentSlips, ReWashAndRefundReceiptsPrintTheirLinesInOrder)
{
    const QString dashes42(42, u'-');
    ASSERT_EQ(PrintReWashSlip(style(1), slip(QStringLiteral("污渍未净\n领口发黄\r\n袖口起球"))), QString());
    expectInOrder(lines(pdfs().last()),
                  {QStringLiteral("返 洗 单 据"), QStringLiteral("经办人:店长"), dashes42,
                   QStringLiteral("交易单号:A0007"), QStringLiteral("返洗原因:污渍未净"), QStringLiteral("领口发黄"),
                   QStringLiteral("袖口起球"), QStringLiteral("批准人:王经理"), dashes42,
                   QStringLiteral("衣物编号 名称 颜色 服务"), dashes42, QStringLiteral("A0007-1 羊毛大衣 黑色 干洗"),
                   dashes42, QStringLiteral("顾客签字:______________________"), dashes42, QStringLiteral("店号:01"),
                   QStringLiteral("打印时间:2026-03-05 09:30")},
                  "re-wash");

    ASSERT_EQ(PrintRefundSlip(style(0), slip(QString())), QString());
    const QStringList refund = lines(pdfs().last());
    expectInOrder(refund,
                  {QStringLiteral("退 赔 单 据"), QStringLiteral("经办人:店长"), QString(32, u'-'),
                   QStringLiteral("交易单号:A0007"), QStringLiteral("退赔方式:退款和索赔"),
                   QStringLiteral("退赔现金:30"), QStringLiteral("退 赔 券:0.00"), QStringLiteral("退陪原因:"),
                   QStringLiteral("批准人:王经理")},
                  "refund");
    EXPECT_FALSE(refund.contains(dashes42)) << "style 0 draws 32 dashes";
    EXPECT_NEAR(testsupport::pdfInfo(pdfs().last()).pageSize.width(), 58 / 25.4 * 72, 1.0);
}

TEST_F(GarmentSlips, VoidVoucherPrintsOnlyThePaymentsAndCustomerDataThereAre)
{
    counter::TtSal_RecMastRec cashOnly;
    cashOnly.sDocNo = QStringLiteral("A0009");
    cashOnly.nClothesQty = 2;
    cashOnly.dtYmd = QDateTime(QDate(2026, 3, 1), QTime(8, 5));
    cashOnly.cTotalAmt = Currency::fromInt(50);
    cashOnly.cCash = Currency::fromInt(50);
    ASSERT_EQ(PrintVoidVoucher(style(1), cashOnly, QStringLiteral("顾客取消"), QStringLiteral("王经理")), QString());
    const QStringList plain = lines(pdfs().last());
    expectInOrder(plain,
                  {QStringLiteral("单据撤销凭证"), QStringLiteral("经办人:店长"), QStringLiteral("撤单原因:顾客取消"),
                   QStringLiteral("批准人:王经理"), QStringLiteral("交易单号:A0009"), QStringLiteral("衣物件数:2"),
                   QStringLiteral("交易时间:2026-03-01 08:05"), QStringLiteral("总金额:50.00"),
                   QStringLiteral("现金支付:50.00"), QStringLiteral("顾客签字:______________________"),
                   QStringLiteral("店号:01")},
                  "cash only");
    for (const QString& absent : {QStringLiteral("优惠金额"), QStringLiteral("券支付"), QStringLiteral("卡支付"),
                                  QStringLiteral("卡号"), QStringLiteral("顾客姓名"), QStringLiteral("顾客电话")})
        EXPECT_FALSE(plain.join(u'\n').contains(absent)) << absent.toStdString();

    counter::TtSal_RecMastRec full = cashOnly;
    full.cFavAmt = Currency::fromInt(5);
    full.cTicketCost = Currency::fromInt(10);
    full.cCardPay = Currency::fromInt(15);
    full.cCredit = Currency::fromInt(12);
    full.cPDAPay = Currency::fromInt(7);
    full.sCardNo = QStringLiteral("C001");
    full.sCstName = QStringLiteral("张三");
    full.sTel = QStringLiteral("13800000000");
    full.sAddress = QStringLiteral("中山路8号");
    ASSERT_EQ(PrintVoidVoucher(style(0), full, QString(), QStringLiteral("王经理")), QString());
    expectInOrder(lines(pdfs().last()),
                  {QStringLiteral("撤单原因:"), QStringLiteral("优惠金额:5.00"), QStringLiteral("现金支付:50.00"),
                   QStringLiteral("券支付:10.00"), QStringLiteral("银行卡付:12.00"), QStringLiteral("手持机:7.00"),
                   QStringLiteral("卡支付:15.00"), QStringLiteral("卡号:C001"),
                   QStringLiteral("顾客姓名:张三"), QStringLiteral("顾客电话:13800000000"),
                   QStringLiteral("顾客地址:中山路8号")},
                  "every payment");
}

TEST_F(GarmentSlips, GarmentListsInBothRollWidths)
{
    const std::vector<TSlipGarment> rows = {
        {QStringLiteral("A0007-1"), QStringLiteral("羊毛大衣"), QStringLiteral("黑色"), QStringLiteral("干洗"), 3,
         true},
        {QStringLiteral("A0007-2"), QStringLiteral("衬衣"), QStringLiteral("白色"), QStringLiteral("水洗"), 4, false},
    };
    struct Case {
        int style;
        TGarmentListKind kind;
        QString last;
        QStringList want;
    } cases[] = {
        {1,
         TGarmentListKind::Send,
         QStringLiteral("中心洗衣厂 W1"),
         {QStringLiteral("送洗衣物清单"), QStringLiteral("打印时间:2026-03-05 09:30"), QString(42, u'-'),
          QStringLiteral("编号 名称 颜色 服务"), QString(42, u'-'), QStringLiteral("A0007-1 羊毛大衣 黑色 干洗 返洗"),
          QStringLiteral("A0007-2 衬衣 白色 水洗"), QString(42, u'-'), QStringLiteral("总计：2件"),
          QStringLiteral("店号：01"), QStringLiteral("洗衣处:中心洗衣厂 W1"), QStringLiteral("验收签字:")}},
        {0,
         TGarmentListKind::Hang,
         QStringLiteral("一号架"),
         {QStringLiteral("上挂衣物清单"), QString(32, u'-'), QStringLiteral("编号 名称 颜色 服务 挂衣号"),
          QStringLiteral("A0007-1羊毛大衣"), QStringLiteral("黑色 干洗 3"), QStringLiteral("A0007-2衬衣"),
          QStringLiteral("白色 水洗 4"), QStringLiteral("总计：2件"), QStringLiteral("存放处:一号架")}},
        {1,
         TGarmentListKind::Transfer,
         QStringLiteral("二号架"),
         {QStringLiteral("转移衣物清单"), QStringLiteral("编号 名称 颜色 服务 挂衣号"),
          QStringLiteral("A0007-1 羊毛大衣 黑色 干洗 3"), QStringLiteral("存放处:二号架")}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(PrintGarmentList(style(c.style), c.kind, rows, c.last), QString());
        expectInOrder(lines(pdfs().last()), c.want, "style " + std::to_string(c.style));
    }
    const int before = int(pdfs().size());
    EXPECT_EQ(PrintGarmentList(style(1), TGarmentListKind::Send, {}, QString()), QString());
    EXPECT_EQ(pdfs().size(), before) << "an empty list prints nothing";
}

TEST_F(GarmentSlips, OtherStylesPrintNoneOfTheSixDocuments)
{
    for (int s : {2, 3, 4, 5, 6}) {
        EXPECT_EQ(PrintReWashSlip(style(s), slip(QStringLiteral("x"))), QString());
        EXPECT_EQ(PrintRefundSlip(style(s), slip(QStringLiteral("x"))), QString());
        EXPECT_EQ(PrintVoidVoucher(style(s), counter::TtSal_RecMastRec(), QString(), QString()), QString());
        EXPECT_EQ(PrintGarmentList(style(s), TGarmentListKind::Hang, {TSlipGarment()}, QString()), QString());
    }
    EXPECT_TRUE(pdfs().isEmpty());
    // The next job prints normally.
    EXPECT_EQ(PrintReWashSlip(style(0), slip(QString())), QString());
    EXPECT_EQ(pdfs().size(), 1);
}

TEST_F(GarmentSlips, StockTakeReceiptPrintsJobsOfFiftyRowsWithAPause)
{
    std::vector<TStockTakeRow> rows;
    for (int i = 1; i <= 120; ++i)
        rows.push_back(
            {QStringLiteral("T%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("衬衣"), QStringLiteral("白")});
    std::vector<int> pauses;
    ASSERT_EQ(PrintStockTakeReceipt(style(2), rows, [&](int ms) { pauses.push_back(ms); }), QString());
    EXPECT_EQ(pauses, std::vector<int>({3000, 3000}));
    const QStringList files = pdfs();
    ASSERT_EQ(files.size(), 3);
    const int perJob[] = {50, 50, 20};
    for (int j = 0; j < 3; ++j) {
        const QStringList got = lines(files.at(j));
        EXPECT_EQ(got.filter(QRegularExpression(QStringLiteral("^T\\d{4} 衬衣 白$"))).size(), perJob[j]) << j;
        EXPECT_EQ(got.contains(QString(32, u'-')), j != 1) << "a rule under the heading and after the last row";
    }
    expectInOrder(lines(files.at(0)),
                  {QStringLiteral("洁净洗衣"), QStringLiteral("衣物盘点"), QStringLiteral("经办人：001"),
                   QStringLiteral("打印：260305 09:30"), QStringLiteral("衣物件数：120"), QString(32, u'-'),
                   QStringLiteral("衣物编号 衣物名称 颜色"), QStringLiteral("T0001 衬衣 白")},
                  "first job");
    EXPECT_TRUE(lines(files.at(2)).last() == QString(32, u'-'));
}

} // namespace
