// The document query: which filters count together, the close dates ending
// before their last day, and photo thumbnails that survive a bad photo.

#include "counter/backoffice/uSal_RecMastQuery.h"
#include "platform/spreadsheet/MemoryWorkbook.h"
#include "tests/support/DataModuleFixture.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>

namespace {

// Checks the document query at three levels: the search function against seeded orders, the
// thumbnail function on images made in memory, and the whole window with its order list, lines,
// photos, export and footer. SetUp stores five orders in early May 2024 that differ in dates,
// state, customer and card, and the expected results are worked out from those rows. The window
// tests untick both date boxes before querying, then read results from the form's lists, the
// scripted dialogs and an in-memory workbook.
QDateTime at(int day, int h = 10) { return QDateTime(QDate(2024, 5, day), QTime(h, 0)); }

// Encodes a solid red picture, so that a thumbnail's pixels tell photo (red) from margin (white).
QByteArray png(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

class DocQuery : public testsupport::LoggedInShopTest {
protected:
    void SetUp() override
    {
        LoggedInShopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        struct Order {
            const char* no;
            QDateTime received, closed;
            // 1 is closed, 0 open and -1 void; an order that is not closed gets a null close date.
            int close;
            const char* name;
            const char* address;
            const char* card;
        };
        // The hours are chosen for the edges of the date filters: D2 closes at 23:00 on the 2nd
        // and D3 at 09:00 on the 3rd, so a close range ending on the 3rd must take the first and
        // leave the second.
        const Order orders[] = {
            {"D1", at(1), at(1, 18), 1, "张三", "东街1号", "K1"},
            {"D2", at(2), at(2, 23), 1, "李四", "西街2号", "K2"},
            {"D3", at(3), at(3, 9), 1, "张三", "东街3号", "K1"},
            {"D4", at(3), QDateTime(), 0, "王五", "南路", ""},
            {"D5", at(4), QDateTime(), -1, "张三", "东街5号", "K1"},
        };
        for (const Order& o : orders)
            db().exec(QStringLiteral("insert into tSal_RecMast(sDocNo, dtYmd, dtCloseDate, nIsClose, sCstName, "
                                     "sAddress, sCardNo, nClothesQty, cTotalAmt) "
                                     "values(:d, :r, :c, :n, :m, :a, :k, 2, 30)"),
                      {{":d", QString::fromLatin1(o.no)},
                       {":r", o.received},
                       {":c", o.closed},
                       {":n", o.close},
                       {":m", QString::fromUtf8(o.name)},
                       {":a", QString::fromUtf8(o.address)},
                       {":k", QString::fromLatin1(o.card)}});
        db().exec(QStringLiteral("insert into tSal_RecDetl(sDocNo, sSeqNo, sClothesName, nClothesQty, cTruePrice) "
                                 "values('D1', 'S1', '衬衣', 1, 15)"));
        // Only S1 and S3 hold a readable image. S2 has bytes that are no picture and S4 has none,
        // which gives the window test two photos to pass over.
        for (const auto& [seq, bytes] : {std::pair{"S1", png(300, 400)}, std::pair{"S2", QByteArray("broken")},
                                         std::pair{"S3", png(400, 300)}, std::pair{"S4", QByteArray()}})
            db().exec(QStringLiteral("insert into tSal_ClothesPhoto(sDocNo, sSeqNo, Photo) values('D1', :s, :p)"),
                      {{":s", QString::fromLatin1(seq)}, {":p", bytes}});
    }
    db::Connection& db() { return dm->adoCnn; }
    // Keeps the order in which the query returns its rows, so the comparisons check the sorting as
    // well as the selection.
    QStringList found(const TDocSearch& s)
    {
        QStringList nos;
        for (const QVariantMap& r : QueryOrders(db(), s))
            nos << r.value(QStringLiteral("sDocNo")).toString();
        return nos;
    }
};

TEST_P(DocQuery, FiltersCountAsTheyShould)
{
    struct Case {
        const char* name;
        // Filled by position: receipt from and to, type, order number, name, a field left empty in
        // every case, card number, address, close from and to. A new member placed among these
        // would shift the values in the cases below.
        TDocSearch search;
        QStringList orders;
    };
    const QDate d1(2024, 5, 1), d2(2024, 5, 2), d3(2024, 5, 3), d4(2024, 5, 4);
    // The mixed cases show which filter wins. With close dates set, receipt dates of the 4th, type
    // 3 and another name would each rule out D1 and D2, yet both are found. An order number
    // likewise overrides dates, type, name and address, but not the card: D2 carries K2, so asking
    // for it with K1 finds nothing. Null receipt dates set no limit.
    const Case cases[] = {
        {"receipt dates take the whole end day", {d2, d3, 0, {}, {}, {}, {}, {}, {}, {}}, {"D2", "D3", "D4"}},
        {"type", {d1, d4, 2, {}, {}, {}, {}, {}, {}, {}}, {"D1", "D2", "D3"}},
        {"name", {d1, d4, 0, {}, "张三", {}, {}, {}, {}, {}}, {"D1", "D3", "D5"}},
        {"address contains", {d1, d4, 0, {}, {}, {}, {}, "东街", {}, {}}, {"D1", "D3", "D5"}},
        {"close dates end before their last day", {d1, d4, 0, {}, {}, {}, {}, {}, d1, d3}, {"D1", "D2"}},
        {"close dates drop receipt dates, type and name", {d4, d4, 3, {}, "王五", {}, {}, {}, d1, d3}, {"D1", "D2"}},
        {"order number counts alone", {d4, d4, 3, "D2", "张三", {}, {}, "东街", {}, {}}, {"D2"}},
        {"card number applies after an order number", {{}, {}, 0, "D2", {}, {}, "K1", {}, {}, {}}, {}},
        {"card number", {{}, {}, 0, {}, {}, {}, "K1", {}, {}, {}}, {"D1", "D3", "D5"}},
        {"a quote is only text", {{}, {}, 0, {}, "x' or '1'='1", {}, {}, {}, {}, {}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(found(c.search), c.orders);
    }
}

TEST(DocQueryPhotos, ThumbnailsKeepProportionsAndCentre)
{
    // 300 x 400: 75 wide from x = 12; 400 x 300: 133 wide from x = -16.
    const QImage portrait = PhotoThumbnail(png(300, 400));
    ASSERT_EQ(portrait.size(), QSize(100, 100));
    // The photo covers columns 12 to 86, so columns 5 and 95 lie in the white margins on either
    // side.
    EXPECT_EQ(portrait.pixel(5, 50), qRgb(255, 255, 255));
    EXPECT_EQ(portrait.pixel(50, 50), qRgb(255, 0, 0));
    EXPECT_EQ(portrait.pixel(95, 50), qRgb(255, 255, 255));
    const QImage landscape = PhotoThumbnail(png(400, 300));
    // Height is always scaled to 100, so a wide picture loses its sides instead of getting bands
    // above and below, and red reaches both edges.
    EXPECT_EQ(landscape.pixel(0, 50), qRgb(255, 0, 0));
    EXPECT_EQ(landscape.pixel(99, 50), qRgb(255, 0, 0));
    EXPECT_TRUE(PhotoThumbnail(QByteArray("broken")).isNull());
    EXPECT_TRUE(PhotoThumbnail({}).isNull());
}

TEST_P(DocQuery, WindowShowsLinesPhotosAndExports)
{
    testsupport::ScriptedDialogs dialogs;
    spreadsheet::MemoryWorkbookFactory books;
    spreadsheet::installWorkbookFactory(&books);
    TfrmSal_RecMastQuery form;
    form.show();
    // With both boxes unticked the receipt dates do not limit the search, so all five seeded
    // orders are expected.
    form.chkStart1->setChecked(false);
    form.chkEnd1->setChecked(false);
    form.btnQuery->click();
    ASSERT_EQ(form.orders->rows().size(), 5u);
    EXPECT_EQ(form.orders->rows()[0].value(QStringLiteral("sIsClose")).toString(), QStringLiteral("已结"));
    // An open order's close date is not set: shown empty.
    const int closeColumn = 9;
    ASSERT_EQ(OrderListColumns()[closeColumn].heading, QStringLiteral("结单时间"));
    EXPECT_EQ(form.orders->grid->model()->index(3, closeColumn).data().toString(), QString());
    EXPECT_EQ(form.orders->grid->model()->index(0, closeColumn).data().toString(), QStringLiteral("2024-05-01 18:00"));
    // Choosing the first row, D1, is what fills the lines and the photos checked next.
    form.orders->grid->selectRow(0);
    EXPECT_EQ(form.lines->rows().size(), 1u);
    // The broken and the empty photo are passed over; the others still show.
    ASSERT_EQ(form.lvPhoto->count(), 2);
    // S2 is left out of the photos as well as the list, so positions in the two agree and S3 comes
    // second.
    EXPECT_EQ(form.photos[1].sSeqNo, QStringLiteral("S3"));
    form.lvPhotoClick(0);
    EXPECT_EQ(dialogs.modalForms, std::vector<QString>{QStringLiteral("TfrmShowPhoto")});

    // The name is given without an extension; the message checked below shows that .xlsx is added.
    dialogs.fileNames = {QStringLiteral("/tmp/orders")};
    form.btnExport->click();
    ASSERT_EQ(books.saved.size(), 1u);
    // Headings stand in sheet row 1 and orders start at row 2, so D4, the fourth order, is in row
    // 5. Dates and amounts are compared as typed values, not as the text the grid displays.
    const spreadsheet::MemorySheet& sheet = books.saved[0].sheets.at(0);
    EXPECT_EQ(sheet.text(1, 0), QStringLiteral("单号"));
    EXPECT_EQ(sheet.text(2, 0), QStringLiteral("D1"));
    EXPECT_EQ(sheet.value(2, 1), QVariant(at(1)));             // 收衣时间
    EXPECT_EQ(sheet.value(2, 16), QVariant(30.0));             // 总金额
    EXPECT_EQ(sheet.value(5, closeColumn), QVariant());        // D4 open: no close date
    EXPECT_TRUE(dialogs.shown(QStringLiteral("已经导出到 /tmp/orders.xlsx"))) << dialogs.joined();
    spreadsheet::installWorkbookFactory(nullptr);
}

// The order list's footer: stopped part way it says how many rows its sums
// hold and never "总计"; read whole it is the total. A void's money is told
// apart and is in neither. Checked against sums the database gives.
TEST_P(DocQuery, FootersSayWhatTheySumAndKeepVoidsApart)
{
    // The five seeded orders would otherwise count in the sums.
    db().exec(QStringLiteral("delete from tSal_RecMast"));
    // Order i has quantity i and amount 10 × i, except the second, which is void with 22.00. The
    // zero-padded numbers make text order equal numeric order, which the comparison on sDocNo
    // below relies on. The void comes early so that even a list stopped after its first four rows
    // has met it.
    for (int i = 1; i <= 30; ++i)
        db().exec(QStringLiteral("insert into tSal_RecMast(sDocNo, dtYmd, nIsClose, nClothesQty, cTotalAmt, cCash) "
                                 "values(:d, :t, :c, :q, :a, :a)"),
                  {{":d", QStringLiteral("F%1").arg(i, 2, 10, QLatin1Char('0'))},
                   {":t", at(2)},
                   {":c", i == 2 ? -1 : 1},
                   {":q", i},
                   {":a", i == 2 ? 22.0 : 10.0 * i}});
    // Takes the expected sum from the database up to the last order read, because how far the
    // reader gets before it stops is not fixed.
    const auto sumUpTo = [&](const QString& last) {
        return QString::number(db().scalar(QStringLiteral("select sum(cTotalAmt) from tSal_RecMast "
                                                          "where sDocNo <= :d and nIsClose <> -1"),
                                           {{":d", last}})
                                   .toDouble(),
                               'f', 2);
    };
    const QString voidApart = QStringLiteral("（作废 1 行未计入：衣物数量 2  总金额 22.00  现金支付 22.00）");
    TfrmSal_RecMastQuery form;
    form.show();
    form.chkStart1->setChecked(false);
    form.chkEnd1->setChecked(false);
    // Small pages make thirty rows arrive in several steps, leaving a point at which the reading
    // can be stopped.
    form.orders->FirstPage = 4;
    form.orders->Page = 4;
    // Esc in the list as the first page shows stops it (the reader is at most
    // two pages ahead), and leaves the window open.
    const QMetaObject::Connection stopAtFirst =
        QObject::connect(form.orders->grid->model(), &QAbstractItemModel::rowsInserted, [&] {
            // Sent from within the insertion of rows, so the key arrives while the list is still
            // filling and not after it is complete.
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(form.orders->grid, &esc);
        });
    form.btnQuery->click();
    ASSERT_TRUE(form.orders->finishFill());
    // Must come before readWhole, whose inserted rows would otherwise send Esc again.
    QObject::disconnect(stopAtFirst);
    const size_t read = form.orders->rowCount();
    ASSERT_LT(read, 30u) << "the list was not stopped part way";
    EXPECT_TRUE(form.isVisible());
    const QString lastRead = form.orders->value(read - 1, QStringLiteral("sDocNo")).toString();
    QString footer = form.orders->footer->text();
    EXPECT_TRUE(footer.startsWith(QStringLiteral("已停止，已读 %1 行合计：").arg(read))) << footer.toStdString();
    EXPECT_FALSE(footer.contains(QStringLiteral("总计")));
    EXPECT_TRUE(footer.contains(QStringLiteral("总金额 ") + sumUpTo(lastRead))) << footer.toStdString();
    EXPECT_TRUE(footer.endsWith(voidApart)) << footer.toStdString();

    ASSERT_TRUE(form.orders->readWhole());
    footer = form.orders->footer->text();
    EXPECT_TRUE(footer.startsWith(QStringLiteral("总计："))) << footer.toStdString();
    // The quantities 1 to 30 add up to 465; without the void's 2 that is 463. The amounts likewise
    // give 4630.00.
    EXPECT_TRUE(footer.contains(QStringLiteral("衣物数量 463  ")) && footer.contains(QStringLiteral("总金额 ") + sumUpTo(QStringLiteral("F30"))))
        << footer.toStdString();
    EXPECT_TRUE(footer.endsWith(voidApart)) << footer.toStdString();
}

RUN_ON_BOTH_ENGINES(DocQuery);

} // namespace
