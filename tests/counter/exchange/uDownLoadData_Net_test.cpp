// The counter's exchange window on the real centre: a day of the shop made
// by the real payment saves goes up in both modes and arrives as the shop has
// it; the window refuses to run on anything but a centre connection of its
// own; the download takes the centre's base data over. One test drives the
// window with the program's own message boxes.

#include "counter/exchange/uDownLoadData_Net.h"
#include "counter/sales/uSal_PaySave.h"
#include "tests/counter/exchange/centre_fixture.h"
#include "exchange/uSystSal_CancelMast1.h"
#include "exchange/uSystSal_Record1.h"
#include "exchange/uSystSal_RefundDetl1.h"
#include "exchange/uSystSal_RefundMast1.h"
#include "exchange/uSystSal_ReWashMast1.h"
#include "exchange/uSystSal_TicketSale1.h"
#include "tests/counter/sales/PayShop.h"
#include "tests/exchange/exchange_fixture.h"
#include "tests/support/FaultInjection.h"
#include "tests/support/ShopDb.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlRecord>
#include <QTimer>

namespace {

using centretest::CentreFolderTest;

class ExchangeWindow : public CentreFolderTest {
protected:
    void SetUp() override
    {
        CentreFolderTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        shop = std::make_unique<testsupport::ShopDb>(db::Engine::SQLite);
        dm = dataModule();
        ASSERT_TRUE(dm->adoCnn.open(shop->settings()));
        current = std::make_unique<testsupport::CurrentDataModule>(*dm);
        testsupport::fillPayShop(*dm);
        if (HasFatalFailure())
            return;
        dm->ShopNo = env.shops[0].shopNo;
        // The after-sales and shift tables, where the shop's schema lacks them.
        using namespace exchange;
        exchangetest::ensureShopTable(dm->adoCnn, TtSal_CancelMast::Definition());
        exchangetest::ensureShopTable(dm->adoCnn, TtSal_Record::Definition());
        exchangetest::ensureShopTable(dm->adoCnn, TtSal_RefundDetl::Definition());
        exchangetest::ensureShopTable(dm->adoCnn, TtSal_RefundMast::Definition());
        exchangetest::ensureShopTable(dm->adoCnn, TtSal_ReWashMast::Definition());
        exchangetest::ensureShopTable(dm->adoCnn, TtSal_TicketSale::Definition());
    }
    void TearDown() override
    {
        current.reset();
        dm.reset();
        shop.reset();
    }

    // A day of the shop: orders saved by the payment window's save.
    void sellDay(int orders)
    {
        for (int i = 0; i < orders; ++i) {
            TSalPaySave s(*dm);
            testsupport::preparePay(s, testsupport::payOrder(1 + i % 3));
            s.amounts.cash = s.amounts.totals.linesAndExtras();
            s.typedName = QStringLiteral("顾客%1").arg(i);
            ASSERT_TRUE(s.SaveNewOrder()) << i;
        }
    }

    // The columns both sides have, row by row, sorted.
    QStringList rows(db::Connection& c, const QString& sql)
    {
        QStringList out;
        c.select(sql, {}, [&](const QSqlQuery& q) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i) {
                bool number = false;
                const double d = q.value(i).toString().toDouble(&number);
                cells << (number ? QString::number(d) : q.value(i).toString()); // 20.0 and 20.0000 alike
            }
            out << cells.join(u'|');
        });
        out.sort();
        return out;
    }

    std::unique_ptr<testsupport::ShopDb> shop;
    std::unique_ptr<TdmDatabase> dm;
    std::unique_ptr<testsupport::CurrentDataModule> current;
};

TEST_F(ExchangeWindow, ADayOfTheShopArrivesAsTheShopHasItInBothModes)
{
    sellDay(6);
    const QStringList queries = {
        "select sDocNo, nClothesQty, cTotalAmt, cCash, nPayFlag, sCstName from tSal_RecMast",
        "select sDocNo, sSeqNo, sClothesNo, nTakeFlag from tSal_Clothes",
        "select sDocNo, sSeqNo, cServicePrice, sServiceNo from tSal_RecDetl",
        "select sDocNo, nIndexNo, nPayType, cAmt from tSal_Payment",
    };
    for (int mode : {1, 0}) {
        SCOPED_TRACE(mode == 1 ? "direct" : "through the server");
        setMode(mode);
        for (const char* t : {"tSal_RecMast", "tSal_Clothes", "tSal_RecDetl", "tSal_Payment"})
            dm->adoCnn.exec(QStringLiteral("update %1 set nUpLoad = 0").arg(QLatin1String(t)));
        TfrmDownLoadData_Net form(nullptr, 5011, QStringLiteral("数据上传下载"));
        form.show();
        form.sbConnect->click();
        ASSERT_TRUE(form.sbUpLoad->isEnabled()) << dialogs().texts().size();
        form.sbUpLoad->click();
        EXPECT_EQ(form.lbInfo2->text(), QStringLiteral("上传完毕"));
        EXPECT_EQ(form.pb2->value(), form.pb2->maximum());
        EXPECT_TRUE(form.lbInfo->text().isEmpty()) << form.lbInfo->text().toStdString();
        for (const QString& q : queries) {
            const QStringList atShop = rows(dm->adoCnn, q);
            EXPECT_FALSE(atShop.isEmpty()) << q.toStdString();
            EXPECT_EQ(rows(centre->admin(), q + QStringLiteral(" where sShopNo = '0001'")), atShop) << q.toStdString();
            EXPECT_EQ(dm->adoCnn
                          .scalar(q.section(u' ', -1).prepend("select count(*) from ") +
                                  QStringLiteral(" where nUpLoad <> 1"))
                          .toInt(),
                      0);
        }
    }
    EXPECT_TRUE(dialogs().messages.empty()) << dialogs().texts().size();
}

// Only a connection that the window's own "连接" opened to the centre is
// used: a second connection to the shop (as card re-issue opens it) is not.
TEST_F(ExchangeWindow, NeverUploadsIntoTheShopsOwnDatabase)
{
    sellDay(1);
    setMode(1);
    ASSERT_TRUE(dm->adoCenter.open(shop->settings())); // the shop itself
    TfrmDownLoadData_Net form(nullptr, 5011, QStringLiteral("数据上传下载"));
    form.show();
    form.sbUpLoad->click();
    form.sbDownLoad->click();
    ASSERT_EQ(dialogs().texts(), std::vector<QString>({"请选连接服务器", "请选连接服务器"}));
    EXPECT_EQ(dm->adoCnn.scalar("select count(*) from tSal_RecMast where nUpLoad = 1").toInt(), 0);

    form.edtYear->setText(QStringLiteral("二〇〇八"));
    form.sbUpLoad->click();
    EXPECT_EQ(dialogs().texts().back(), QStringLiteral("月份输入错误"));
}

TEST_F(ExchangeWindow, DownloadTakesTheCentresBaseDataOver)
{
    setMode(1);
    centre->admin().exec("insert into tBas_Service(sServiceNo,sServiceName) values('99','中心服务')");
    TfrmDownLoadData_Net form(nullptr, 5011, QStringLiteral("数据上传下载"));
    form.show();
    form.sbConnect->click();
    form.sbDownLoad->click();
    EXPECT_EQ(form.lbInfo2->text(), QStringLiteral("下载完毕"));
    EXPECT_GT(form.pb1->maximum(), 0) << "the shops' step had no rows: the finished run leaves no busy bar";
    EXPECT_EQ(dm->adoCnn.scalar("select sServiceName from tBas_Service where sServiceNo='99'").toString(),
              QStringLiteral("中心服务"));
}

class ExchangeWindowReal : public ExchangeWindow {
protected:
    ExchangeWindowReal() { useScriptedDialogs = false; }
};

// With the program's own boxes: a refused connection says so and leaves the
// window open with both runs off; the window stays up through its messages.
TEST_F(ExchangeWindowReal, RefusedConnectionBoxThenWindowStaysOpen)
{
    setMode(1);
    TIniFile(dir.filePath("poscfg.ini")).WriteString("CENTER", "Password", QStringLiteral("Wr0ng-Pass-77"));
    TfrmDownLoadData_Net form(nullptr, 5011, QStringLiteral("数据上传下载"));
    form.show();
    QStringList shown;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown << box->text();
            box->accept();
        }
    });
    closer.start(20);
    form.sbConnect->click();
    closer.stop();
    EXPECT_TRUE(shown.contains(QStringLiteral("无法连接到服务器"))) << shown.join(u',').toStdString();
    EXPECT_FALSE(form.sbUpLoad->isEnabled());
    EXPECT_FALSE(form.sbDownLoad->isEnabled());
    EXPECT_TRUE(form.isVisible());
}

} // namespace
