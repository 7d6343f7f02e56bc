// List reports read in pages: the pages joined are the whole list at every
// page size, the compact rows give back what was read, and the garment
// window fills page by page without holding its event loop, stops on "停止"
// and exports every page (also those after a "停止"), writing the file away
// from the window's thread, with its own "停止".

#include "counter/backoffice/uClothesStat.h"
#include "counter/backoffice/uCustomerRpt.h"
#include "counter/backoffice/uReportGrid.h"
#include "counter/backoffice/uSal_ClothesQuery.h"
#include "counter/backoffice/uSal_RecMastQuery.h"
#include "counter/backoffice/uSal_StoreQuery.h"
#include "counter/core/uDatabase.h"
#include "platform/db/Connection.h"
#include "platform/printers/Printers.h"
#include "platform/spreadsheet/MemoryWorkbook.h"
#include "platform/spreadsheet/XlsxWorkbook.h"
#include "tests/counter/sales/GarmentFlowShop.h"
#include "tests/support/DataModuleFixture.h"
#include "tests/support/HandledWhileRunning.h"
#include "tests/support/ModalRobot.h"
#include "tests/support/PdfText.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Workbooks of another factory (the .xlsx writer when none is given) that
// take a while over each row and note the thread that writes them, so an
// export lasts long enough to be watched and stopped.
class SlowWorkbooks final : public spreadsheet::WorkbookFactory {
public:
    explicit SlowWorkbooks(spreadsheet::WorkbookFactory* inner = nullptr) : inner_(inner) {}

    std::atomic<int> rows{0};                 // rows begun, over every workbook
    std::atomic<bool> windowThreadWrote{false}; // a cell was written on the window's thread

    std::unique_ptr<spreadsheet::Workbook> create(spreadsheet::RowStorage storage) override
    {
        return std::make_unique<Book>(*this, inner_ ? inner_->create(storage) : spreadsheet::newXlsxWorkbook(storage));
    }

private:
    class Book final : public spreadsheet::Workbook {
    public:
        Book(SlowWorkbooks& owner, std::unique_ptr<spreadsheet::Workbook> inner)
            : owner_(owner), inner_(std::move(inner))
        {
        }
        int addSheet() override { return inner_->addSheet(); }
        int sheetCount() const override { return inner_->sheetCount(); }
        void writeText(int sheet, int row, int column, const QString& text,
                       const spreadsheet::CellFormat& format) override
        {
            writing(column);
            inner_->writeText(sheet, row, column, text, format);
        }
        void writeNumber(int sheet, int row, int column, double value, const spreadsheet::CellFormat& format) override
        {
            writing(column);
            inner_->writeNumber(sheet, row, column, value, format);
        }
        void writeDateTime(int sheet, int row, int column, const QDateTime& value,
                           const spreadsheet::CellFormat& format) override
        {
            writing(column);
            inner_->writeDateTime(sheet, row, column, value, format);
        }
        void setRowFormat(int sheet, int row, const spreadsheet::CellFormat& format) override
        {
            inner_->setRowFormat(sheet, row, format);
        }
        void setPrintGridLines(int sheet, bool print) override { inner_->setPrintGridLines(sheet, print); }
        spreadsheet::SaveResult save(const QString& path) override { return inner_->save(path); }

    private:
        void writing(int column)
        {
            if (QThread::currentThread() == qApp->thread())
                owner_.windowThreadWrote = true;
            if (column == 0) {
                ++owner_.rows;
                std::this_thread::sleep_for(std::chrono::microseconds(150));
            }
        }
        SlowWorkbooks& owner_;
        std::unique_ptr<spreadsheet::Workbook> inner_;
    };
    spreadsheet::WorkbookFactory* inner_;
};

// How the clerk stops the export in its progress window.
enum class StopBy { Button, Esc };

// Stops the export in its progress window once `when` holds: a click on its
// "停止", or Esc pressed where the keyboard is, as the keyboard sends it.
void stopProgressWhen(QTimer& poll, const std::function<bool()>& when, StopBy way = StopBy::Button)
{
    QObject::connect(&poll, &QTimer::timeout, [&poll, when, way] {
        if (!when())
            return;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* stop = w->findChild<QPushButton*>(QStringLiteral("btnStop")); stop && stop->isVisible()) {
                if (way == StopBy::Button)
                    stop->click();
                else if (QWidget* focus = QApplication::focusWidget(); focus && focus->window() == stop->window())
                    testsupport::keyAtFocus(Qt::Key_Escape);
                else
                    return; // the progress window does not have the keyboard yet
                poll.stop();
                return;
            }
    });
    poll.start(5);
}

// Orders D0001.. of 1 to 3 garments each, received a day apart from the 1st
// of May; every third order unpaid, garments of open orders hung on A/1..3.
class ReportPages : public testsupport::LoggedInShopTest {
protected:
    void SetUp() override
    {
        LoggedInShopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        db().exec(QStringLiteral("insert into tBas_Service(sServiceNo,sServiceName) values('01','干洗')"));
        garmentflow::addStore(db(), QStringLiteral("A"), QStringLiteral("一号架"), 3, 100);
        addOrders(1, 12);
    }
    db::Connection& db() { return dm->adoCnn; }

    // The garment window shown over every day, reading pages of these sizes,
    // its query clicked.
    std::unique_ptr<TfrmSal_ClothesQuery> queriedGarmentWindow(int firstPage, int page)
    {
        auto form = std::make_unique<TfrmSal_ClothesQuery>();
        form->show();
        form->chkStart->setChecked(false);
        form->chkEnd->setChecked(false);
        form->grid->FirstPage = firstPage;
        form->grid->Page = page;
        form->btnQuery->click();
        return form;
    }

    // A few thousand garments more, the garment window filled with every one.
    std::unique_ptr<TfrmSal_ClothesQuery> windowOfThousands()
    {
        addOrders(13, 1500);
        auto form = queriedGarmentWindow(100, 2000);
        EXPECT_TRUE(form->grid->finishFill());
        return form;
    }

    // Clicks the window's "导出", the rest of the list read in pages of
    // `page` rows; the workbooks saved (in memory).
    static std::vector<spreadsheet::MemoryBook> exportedBooks(TfrmSal_ClothesQuery& form,
                                                              testsupport::ScriptedDialogs& dialogs, int page)
    {
        spreadsheet::MemoryWorkbookFactory books;
        spreadsheet::installWorkbookFactory(&books);
        form.grid->Page = page;
        dialogs.fileNames = {QStringLiteral("/tmp/garments")};
        form.btnExport->click();
        spreadsheet::installWorkbookFactory(nullptr);
        return std::move(books.saved);
    }

    void addOrders(int first, int n)
    {
        db::Transaction tx(db());
        for (int i = first; i < first + n; ++i) {
            const QString doc = QStringLiteral("D%1").arg(i, 4, 10, QLatin1Char('0'));
            const int garments = 1 + i % 3;
            db().exec(QStringLiteral("insert into tSal_RecMast(sDocNo, dtYmd, nClothesQty, nPayFlag, nIsClose, "
                                     "cTotalAmt, sCstName, sRecvEmployee) values(:d, :t, :q, :p, 0, :a, :c, '0001')"),
                      {{":d", doc},
                       {":t", QDateTime(QDate(2026, 5, 1).addDays(i % 20), QTime(9, i % 60))},
                       {":q", garments},
                       {":p", i % 3 == 0 ? 0 : 1},
                       {":a", 12.5 * garments},
                       {":c", i % 2 ? QStringLiteral("张三") : QStringLiteral("李四")}});
            for (int g = 1; g <= garments; ++g) {
                const QString seq = doc + QStringLiteral("-%1").arg(g);
                db().exec(QStringLiteral("insert into tSal_RecDetl(sDocNo, sSeqNo, sClothesNo, sClothesName, "
                                         "nClothesQty, sServiceNo, cTruePrice) values(:d, :s, '0101', '衬衣', 1, "
                                         "'01', 12.5)"),
                          {{":d", doc}, {":s", seq}});
                db().exec(QStringLiteral("insert into tSal_Clothes(sDocNo, sSeqNo, sClothesNo, sClothesName, "
                                         "sColorName, nHangFlag, nTakeFlag, sStkNo, nHookNo, dtSendDate) "
                                         "values(:d, :s, '0101', '衬衣', '白色', 1, 0, 'A', :h, :t)"),
                          {{":d", doc},
                           {":s", seq},
                           {":h", 1 + (i + g) % 3},
                           {":t", g == 1 ? QVariant(QDateTime(QDate(2026, 5, 3), QTime(8, 0))) : QVariant()}});
            }
        }
        ASSERT_TRUE(tx.commit());
    }
};

TEST_P(ReportPages, PagesJoinedAreTheWholeList)
{
    // After-sales documents, several at one moment, so their own key orders
    // those of a date.
    const QDateTime noon(QDate(2026, 5, 10), QTime(12, 0));
    for (int i : {3, 1, 2, 4}) {
        const QDateTime when = i == 4 ? noon.addSecs(-3600) : noon;
        db().exec(QStringLiteral("insert into tSal_CancelMast(nIndexNo, sSalNo, dtCancelDate, cAmt, sEmployeeID) "
                                 "values(:n, :s, :t, 10, '0001')"),
                  {{":n", i}, {":s", QStringLiteral("D%1").arg(i, 4, 10, QLatin1Char('0'))}, {":t", when}});
        db().exec(QStringLiteral("insert into tSal_RefundMast(sDocNo, sSalNo, dtYmd, cCash, cTicket, sEmployeeID) "
                                 "values(:n, :s, :t, 5, 0, '0001')"),
                  {{":n", QStringLiteral("R%1").arg(i)}, {":s", QStringLiteral("D0001")}, {":t", when}});
    }
    // Re-washes at one moment; one garment taken by two of them.
    const struct {
        const char* doc;
        const char* order;
        std::vector<const char*> garments;
    } reWashes[] = {{"W2", "D0002", {"D0002-2", "D0002-1"}}, {"W1", "D0002", {"D0002-1"}}, {"W3", "D0005", {"D0005-3", "D0005-1", "D0005-2"}}};
    for (const auto& w : reWashes) {
        db().exec(QStringLiteral("insert into tSal_ReWashMast(sDocNo, sSalNo, dtDate, sEmployeeID) "
                                 "values(:d, :s, :t, '0001')"),
                  {{":d", QString::fromLatin1(w.doc)}, {":s", QString::fromLatin1(w.order)}, {":t", noon}});
        for (const char* g : w.garments)
            db().exec(QStringLiteral("insert into tSal_ReWashDetl(sDocNo, sSeqNo) values(:d, :g)"),
                      {{":d", QString::fromLatin1(w.doc)}, {":g", QString::fromLatin1(g)}});
    }
    db().exec(QStringLiteral("update tSal_RecDetl set nFreeFlag = 1 where sDocNo in ('D0002', 'D0005')"));

    TClothesSearch everyGarment;
    // Periods longer than a month, read in order numbers bounded by those of
    // the period's orders (D0001 is received on 2 May, D0012 on 13 May).
    const auto garmentsReceived = [](QDate start, QDate end) {
        TClothesSearch s;
        s.start = start;
        s.end = end;
        return s;
    };
    TStoreFilter everyHook;
    TStatFilter may{QDate(2026, 5, 1), QDate(2026, 5, 31), {}};
    struct Case {
        const char* name;
        TReportQuery query;
        size_t rows;
    } cases[] = {
        {"garments (two keys)", ClothesQueryPages(everyGarment, db().dialect()), 24},
        {"garments of orders from 5 May",
         ClothesQueryPages(garmentsReceived(QDate(2026, 5, 5), QDate(2026, 7, 1)), db().dialect()), 18},
        {"garments of orders up to 7 May",
         ClothesQueryPages(garmentsReceived(QDate(2026, 4, 1), QDate(2026, 5, 7)), db().dialect()), 12},
        {"garments of orders from 12 May, no end",
         ClothesQueryPages(garmentsReceived(QDate(2026, 5, 12), QDate()), db().dialect()), 4},
        {"garments of a year without orders",
         ClothesQueryPages(garmentsReceived(QDate(2025, 1, 1), QDate(2025, 12, 31)), db().dialect()), 0},
        {"orders (one key)", OrderPages(TDocSearch{}, db().dialect()), 12},
        {"garments on hooks (four keys)", HangingGarmentPages(everyHook), 24},
        {"unpaid orders", UnpaidOrderPages(may), 4},
        {"voids (date, number)", VoidPages(may), 4},
        {"refunds (date, number)", RefundPages(may), 4},
        {"re-washes (date, document, garment)", ReWashPages(may), 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TReportRows whole = SelectReportTable(db(), c.query).toMaps();
        ASSERT_EQ(whole.size(), c.rows);
        EXPECT_EQ(CountReportRows(db(), c.query), static_cast<int>(c.rows));
        for (int size : {1, 2, 100}) {
            SCOPED_TRACE(size);
            TReportPager pager(db(), c.query);
            TReportTable joined = c.query.emptyTable();
            while (!pager.done())
                joined.append(pager.next(size));
            EXPECT_EQ(joined.toMaps(), whole);
        }
    }
}

TEST_P(ReportPages, GarmentsOfAPeriodWhateverTheOrderNumbers)
{
    // Orders numbered out of turn: the lowest received last, a high one first.
    addOrders(13, 2);
    db().exec(QStringLiteral("update tSal_RecMast set dtYmd = :t where sDocNo = 'D0001'"),
              {{":t", QDateTime(QDate(2026, 6, 30), QTime(18, 0))}});
    db().exec(QStringLiteral("update tSal_RecMast set dtYmd = :t where sDocNo = 'D0014'"),
              {{":t", QDateTime(QDate(2026, 4, 1), QTime(8, 0))}});
    TClothesSearch s;
    s.start = QDate(2026, 4, 1);
    s.end = QDate(2026, 5, 6);
    const TReportQuery q = ClothesQueryPages(s, db().dialect());
    QStringList expected;
    db().select(QStringLiteral("select c.sSeqNo from tSal_Clothes c join tSal_RecMast m on m.sDocNo = c.sDocNo "
                               "where m.dtYmd >= :a and m.dtYmd < :b order by c.sDocNo, c.sSeqNo"),
                {{":a", QDateTime(s.start, QTime(0, 0))}, {":b", QDateTime(s.end.addDays(1), QTime(0, 0))}},
                [&](const QSqlQuery& r) { expected << r.value(0).toString(); });
    ASSERT_EQ(expected.size(), 12); // of D0002..D0005 and D0014
    for (int size : {1, 2, 100}) {
        SCOPED_TRACE(size);
        TReportPager pager(db(), q);
        QStringList read;
        while (!pager.done()) {
            const TReportRows page = pager.next(size).toMaps();
            for (const auto& row : page)
                read << row.value(QStringLiteral("sSeqNo")).toString();
        }
        EXPECT_EQ(read, expected);
    }
}

TEST_P(ReportPages, GarmentWindowShowsFirstRowsThenStopsOnStop)
{
    // Enough garments that a page of one row at a time is still reading when
    // "停止" is clicked.
    addOrders(13, 1500);
    testsupport::ScriptedDialogs dialogs;
    TfrmSal_ClothesQuery form;
    form.show();
    form.chkStart->setChecked(false);
    form.chkEnd->setChecked(false);
    form.grid->FirstPage = 3;
    form.grid->Page = 1;
    QStringList filled; // the error of each end of the filling
    QObject::connect(form.grid, &TReportGrid::filled, [&](const QString& error) { filled << error; });
    {
        form.btnQuery->click();
        EXPECT_TRUE(form.grid->filling());
        EXPECT_TRUE(form.grid->btnStop->isVisible());
        // The rows are read off the window's thread: an event posted now is
        // handled while the list still fills.
        testsupport::HandledWhileRunning probe([&] { return form.grid->filling(); });
        QElapsedTimer t;
        t.start();
        while (form.grid->rowCount() < 5 && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(probe.handledWhileRunning()) << "the event loop was held";
        form.grid->btnStop->click();
        t.restart();
        while (filled.isEmpty() && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_GE(form.grid->rowCount(), 5u);
    EXPECT_LT(form.grid->rowCount(), 1000u) << "the filling went on after 停止";
    EXPECT_FALSE(form.grid->filling());
    EXPECT_FALSE(form.grid->btnStop->isVisible());
    EXPECT_FALSE(form.grid->progress->isVisible());
    EXPECT_EQ(filled, QStringList{QString()});
    EXPECT_EQ(form.grid->grid->model()->rowCount(), static_cast<int>(form.grid->rowCount()));
    EXPECT_TRUE(dialogs.messages.empty());

    // Export after "停止" still writes every garment, read on from the last
    // row shown, each once.
    const std::vector<spreadsheet::MemoryBook> saved = exportedBooks(form, dialogs, 500);
    const int garments = CountReportRows(db(), ClothesQueryPages(TClothesSearch{}, db().dialect()));
    EXPECT_EQ(form.grid->rowCount(), static_cast<size_t>(garments));
    ASSERT_EQ(saved.size(), 1u);
    const auto& sheet = saved[0].sheets.at(0);
    QStringList exported;
    for (int r = 2; r < sheet.usedRows(); ++r)
        exported << sheet.text(r, 0) + u'/' + sheet.text(r, 1);
    ASSERT_EQ(exported.size(), garments);
    QStringList sorted = exported;
    sorted.sort();
    EXPECT_EQ(exported, sorted) << "rows out of order";
    EXPECT_EQ(sorted.removeDuplicates(), 0) << "rows written twice";
    EXPECT_EQ(exported.back(), QStringLiteral("D1512/D1512-1"));
}

TEST_P(ReportPages, ExportWhileFillingWritesEveryPage)
{
    testsupport::ScriptedDialogs dialogs;
    const auto window = queriedGarmentWindow(1, 1);
    TfrmSal_ClothesQuery& form = *window;
    const std::vector<spreadsheet::MemoryBook> saved = exportedBooks(form, dialogs, 1);
    ASSERT_EQ(saved.size(), 1u);
    const auto& sheet = saved[0].sheets.at(0);
    // The title, the headings and one line per garment.
    EXPECT_EQ(sheet.text(2, 0), QStringLiteral("D0001"));
    EXPECT_EQ(sheet.text(25, 1), QStringLiteral("D0012-1"));
    EXPECT_EQ(sheet.text(26, 0), QString());
    EXPECT_FALSE(form.grid->filling());
}

// The card journal has no enforced unique key: rows may share their moment
// and journal number, or leave the number empty (null or ''), and a page
// boundary may fall among them. Each pattern of rows below is entered for
// every kind of journal row; each row is told apart by its amount.
TEST_P(ReportPages, CardJournalPagesKeepRowsWhoseKeysRepeat)
{
    const QDate day(2026, 5, 10);
    const struct {
        int hour;
        const char* exchId; // nullptr: null
        const char* card;
    } pattern[] = {
        {9, "E1", "K1"},     {12, "E2", "K2"}, {12, "E2", "K2"}, {12, "E2", "K2"}, {12, nullptr, "K2"},
        {12, nullptr, "K2"}, {12, "", "K2"},   {12, "E0", "K1"}, {15, "E3", "K1"},
    };
    int amount = 0;
    for (int flag : {0, 1, 2, 3, 4, 5, 9})
        for (const auto& r : pattern)
            db().exec(
                QStringLiteral("insert into tCst_CardExchange(sExchID, sCardNo, nCardType, nFlag, cCardAmt, "
                               "cCashPay, cFreeCost, cLeftAmt, sEmployee, dtYmd, sNewShopNo, nPos) "
                               "values(:id, :c, 1, :f, 0, :p, 0, 0, '0001', :d, '0002', 1)"),
                {{":id", r.exchId ? QVariant(QString::fromLatin1(r.exchId)) : QVariant(QMetaType::fromType<QString>())},
                 {":c", QString::fromLatin1(r.card)},
                 {":f", flag},
                 {":p", ++amount},
                 {":d", QDateTime(day, QTime(r.hour, 0))}});
    // Cleared cards: one card cleared three times at one moment, and rows
    // without a card number.
    const struct {
        int hour;
        const char* card;
    } cleared[] = {{12, "K2"}, {12, "K2"}, {9, "K1"}, {12, nullptr}, {12, "K2"}, {12, ""}};
    for (const auto& r : cleared)
        db().exec(QStringLiteral("insert into tCst_ClearCard(sCardNo, dtYmd, sEmployeeNo, nPosNo, cInputCash, "
                                 "cFreeCost) values(:c, :d, '0001', 1, :a, 0)"),
                  {{":c", r.card ? QVariant(QString::fromLatin1(r.card)) : QVariant(QMetaType::fromType<QString>())},
                   {":d", QDateTime(day, QTime(r.hour, 0))},
                   {":a", ++amount}});

    const TCardFilter f{day, day, {}, -1};
    const QStringList byMoment = {QStringLiteral("dtYmd")};
    const QStringList byCard = {QStringLiteral("sCardNo"), QStringLiteral("dtYmd")};
    struct Case {
        const char* name;
        TReportQuery query;
        size_t rows;
        QStringList order; // the fields the list is sorted by
    } cases[] = {
        {"issue", CardIssuePages(f), 9, byMoment},
        {"top-ups", TopUpPages(f), 9, byMoment},
        {"spending", SpendingPages(f), 9, byMoment},
        {"handheld", HandheldPages(f, QString()), 27, byMoment},
        {"returns", CardReturnPages(f), 9, byMoment},
        {"cleared cards", ClearedCardPages(f), 6, byMoment},
        {"other shops' rows", OtherShopRowPages(day, day, QStringLiteral("0002")), 9, byCard},
    };
    // The rows in list order by their sort fields, and every row whole
    // (rows of equal keys come in no set order).
    const auto order = [](const TReportRows& rows, const QStringList& fields) {
        QStringList keys;
        for (const QVariantMap& r : rows) {
            QStringList k;
            for (const QString& f : fields)
                k << r.value(f).toString();
            keys << k.join(u'|');
        }
        return keys.join(u'\n').toStdString();
    };
    const auto content = [](const TReportRows& rows) {
        QStringList all;
        for (const QVariantMap& r : rows) {
            QStringList cells;
            for (auto it = r.begin(); it != r.end(); ++it)
                cells << it.key() + u'=' + it.value().toString();
            all << cells.join(u' ');
        }
        all.sort();
        return all.join(u'\n').toStdString();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TReportRows whole = SelectReportTable(db(), c.query).toMaps();
        ASSERT_EQ(whole.size(), c.rows);
        for (int size : {1, 2, 100}) {
            SCOPED_TRACE(size);
            TReportPager pager(db(), c.query);
            TReportTable joined = c.query.emptyTable();
            for (int pages = 0; !pager.done() && pages < 100; ++pages)
                joined.append(pager.next(size));
            const TReportRows rows = joined.toMaps();
            EXPECT_EQ(order(rows, c.order), order(whole, c.order));
            EXPECT_EQ(content(rows), content(whole));
        }
    }
}

// The export writes the list as the grid shows it, in the layout every grid
// export has: the title row, the headings, one row per garment of every page
// (also those read on after "停止"), each row in a 9-point wrapping font,
// into a workbook that streams its rows.
TEST_P(ReportPages, ExportWritesTheListAsTheGridShowsIt)
{
    addOrders(13, 60);
    testsupport::ScriptedDialogs dialogs;
    const auto window = queriedGarmentWindow(2, 1);
    TfrmSal_ClothesQuery& form = *window;
    QElapsedTimer t;
    t.start();
    while (form.grid->rowCount() < 5 && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    form.grid->stop();
    ASSERT_TRUE(form.grid->finishFill());
    const int garments = CountReportRows(db(), ClothesQueryPages(TClothesSearch{}, db().dialect()));
    EXPECT_LT(form.grid->rowCount(), static_cast<size_t>(garments)) << "the list was not stopped part way";

    const std::vector<spreadsheet::MemoryBook> saved = exportedBooks(form, dialogs, 7);
    ASSERT_EQ(form.grid->rowCount(), static_cast<size_t>(garments));
    ASSERT_EQ(saved.size(), 1u) << dialogs.joined();
    const spreadsheet::MemoryBook& book = saved[0];
    EXPECT_EQ(book.storage, spreadsheet::RowStorage::Streamed);
    EXPECT_EQ(book.path, QStringLiteral("/tmp/garments.xlsx"));
    ASSERT_EQ(book.sheets.size(), 3u);
    EXPECT_TRUE(book.sheets[1].cells.empty());
    EXPECT_TRUE(book.sheets[2].cells.empty());
    const spreadsheet::MemorySheet& sheet = book.sheets[0];
    EXPECT_TRUE(sheet.printGridLines);

    // Every line as the grid shows it, after the title and the headings.
    const QAbstractItemModel& shown = *form.grid->grid->model();
    const int columns = shown.columnCount();
    std::vector<QStringList> expected{{QString(), QString(), form.windowTitle()}, {}};
    for (int c = 0; c < columns; ++c)
        expected[1] << shown.headerData(c, Qt::Horizontal).toString();
    for (int r = 0; r < shown.rowCount(); ++r) {
        QStringList& line = expected.emplace_back();
        for (int c = 0; c < columns; ++c)
            line << shown.index(r, c).data().toString();
    }
    const spreadsheet::CellFormat small{{}, 9, false, true, {}};
    ASSERT_EQ(sheet.usedRows(), static_cast<int>(expected.size()));
    for (int r = 0; r < sheet.usedRows(); ++r) {
        SCOPED_TRACE(r);
        const QStringList& line = expected[static_cast<size_t>(r)];
        QStringList written;
        // A date not set is a cell never written.
        for (int c = 0; c < std::max<int>(line.size(), columns); ++c) {
            written << sheet.text(r, c);
            if (!sheet.cells.count({r, c}))
                continue;
            spreadsheet::CellFormat font = sheet.cells.at({r, c}).format;
            font.numberFormat.clear(); // numbers and dates have theirs
            EXPECT_EQ(font, small);
        }
        written = written.mid(0, line.size());
        EXPECT_EQ(written, line);
        EXPECT_EQ(sheet.rowFormats.count(r) ? sheet.rowFormats.at(r) : spreadsheet::CellFormat{}, small);
    }
    // Each kind of cell as the operator reads it: D0001's garments, the
    // second one never sent.
    const auto cell = [&](int row, const char* heading) {
        return sheet.text(row, static_cast<int>(expected[1].indexOf(QString::fromUtf8(heading))));
    };
    EXPECT_EQ(cell(2, "衣物编号"), QStringLiteral("D0001-1"));
    EXPECT_EQ(cell(2, "衣物名称"), QStringLiteral("衬衣"));
    EXPECT_EQ(cell(2, "瑕疵"), QString());
    EXPECT_EQ(cell(2, "送洗时间"), QStringLiteral("2026-05-03 08:00"));
    EXPECT_EQ(cell(3, "送洗时间"), QString());
    EXPECT_EQ(cell(2, "挂衣号"), QStringLiteral("3"));
    EXPECT_EQ(cell(2, "价格"), QStringLiteral("12.50"));
    // Amounts and counts are numbers, dates are dates.
    const auto value = [&](int row, const char* heading) {
        return sheet.value(row, static_cast<int>(expected[1].indexOf(QString::fromUtf8(heading))));
    };
    EXPECT_EQ(value(2, "价格"), QVariant(12.5));
    EXPECT_EQ(value(2, "挂衣号"), QVariant(3.0));
    EXPECT_EQ(value(2, "送洗时间"), QVariant(QDateTime(QDate(2026, 5, 3), QTime(8, 0))));
    EXPECT_EQ(value(2, "衣物编号"), QVariant(QStringLiteral("D0001-1")));
}

// The export of a few thousand garments writes its rows away from the
// window's thread, the window answering all the while, and the file holds
// the list as the grid shows it.
TEST_P(ReportPages, ExportWritesAwayFromTheWindowThread)
{
    testsupport::ScriptedDialogs dialogs;
    const auto window = windowOfThousands();
    TfrmSal_ClothesQuery& form = *window;
    const int garments = static_cast<int>(form.grid->rowCount());
    ASSERT_GT(garments, 3000);

    spreadsheet::MemoryWorkbookFactory memory;
    SlowWorkbooks books(&memory);
    spreadsheet::installWorkbookFactory(&books);
    dialogs.fileNames = {QStringLiteral("/tmp/garments")};
    testsupport::HandledWhileRunning probe;
    form.btnExport->click();
    probe.returned();
    spreadsheet::installWorkbookFactory(nullptr);
    EXPECT_TRUE(probe.handledWhileRunning()) << "the event loop was held";
    EXPECT_FALSE(books.windowThreadWrote.load()) << "rows written on the window's thread";
    EXPECT_EQ(dialogs.texts(), std::vector<QString>{QStringLiteral("已经导出到 /tmp/garments.xlsx")});

    ASSERT_EQ(memory.saved.size(), 1u);
    const spreadsheet::MemorySheet& sheet = memory.saved[0].sheets.at(0);
    ASSERT_EQ(sheet.usedRows(), garments + 2);
    const QAbstractItemModel& shown = *form.grid->grid->model();
    for (int r : {0, garments / 2, garments - 1})
        for (int c = 0; c < shown.columnCount(); ++c)
            EXPECT_EQ(sheet.text(r + 2, c), shown.index(r, c).data().toString()) << r << "," << c;
    EXPECT_EQ(form.grid->grid->currentIndex().row(), garments - 1) << "the list is left on its last row";
}

// "停止" or Esc in the export's progress window gives the export up before
// its save and says so: no file is written, and a file already there keeps
// its bytes.
TEST_P(ReportPages, StoppedExportSaysSoLeavesNoFileAndKeepsTheOldOne)
{
    testsupport::ScriptedDialogs dialogs;
    const auto window = windowOfThousands();
    TfrmSal_ClothesQuery& form = *window;
    QTemporaryDir folder;
    SlowWorkbooks books; // the .xlsx writer
    spreadsheet::installWorkbookFactory(&books);
    for (const auto& [existing, way] : {std::pair{false, StopBy::Esc}, std::pair{true, StopBy::Button}}) {
        SCOPED_TRACE(existing);
        dialogs.messages.clear();
        const QString path = folder.filePath(QStringLiteral("garments%1.xlsx").arg(existing));
        if (existing) {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("the export of last week");
        }
        const QStringList before = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        books.rows = 0;
        dialogs.fileNames = {path};
        QTimer poll;
        stopProgressWhen(poll, [&] { return books.rows.load() >= 100; }, way);
        form.btnExport->click();
        EXPECT_LT(books.rows.load(), static_cast<int>(form.grid->rowCount())) << "the export went on after 停止";
        EXPECT_TRUE(form.isVisible()) << "Esc stopped the export, not the window";
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), before);
        if (existing) {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::ReadOnly));
            EXPECT_EQ(old.readAll(), QByteArray("the export of last week"));
        }
        EXPECT_EQ(dialogs.texts(), std::vector<QString>{QStringLiteral("已停止，未导出")});
    }
    spreadsheet::installWorkbookFactory(nullptr);
}

// A save that fails says which file and why, the same in both export
// layouts: the garment window's and a report page's.
TEST_P(ReportPages, FailingExportSaysWhy)
{
    testsupport::ScriptedDialogs dialogs;
    const auto window = queriedGarmentWindow(100, 2000);
    ASSERT_TRUE(window->grid->finishFill());
    TReportPage page(ClothesQueryColumns(), QString());
    page.setOutput(QStringLiteral("衣物"), true, QStringLiteral("衣物"));
    page.grid->setRows(window->grid->rows());
    QTemporaryDir folder;
    const QString missing = folder.filePath(QStringLiteral("missing/list"));
    const struct {
        const char* name;
        QPushButton* button;
        QString lead;
    } cases[] = {
        {"garment window", window->btnExport, QStringLiteral("文件被其他程序打开，无法保存!\n") + missing + ".xlsx: "},
        {"report page", page.exportXls, QStringLiteral("文件被其他程序打开，无法保存!\n") + missing + ".xlsx: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.messages.clear();
        dialogs.fileNames = {missing};
        c.button->click();
        ASSERT_EQ(dialogs.messages.size(), 1u);
        const QString said = dialogs.messages[0].text;
        EXPECT_TRUE(said.startsWith(c.lead) && said.size() > c.lead.size() + 2) << said.toStdString();
    }
    EXPECT_FALSE(QDir(folder.filePath(QStringLiteral("missing"))).exists());
}

// Dates are shown as stored, in every form the server writes them back
// (fewer digits of the second, digits below the millisecond), and a list
// whose key is a date reads on exactly past moments within one millisecond.
TEST_P(ReportPages, DatesReadAsStoredAndContinueExactly)
{
    const struct {
        int number;
        const char* stored;
        QTime shown;
    } voids[] = {
        {1, "2026-05-10 12:00:00.120", QTime(12, 0, 0, 120)},
        {2, "2026-05-10 12:00:00.000", QTime(12, 0)},
        {3, "2026-05-10 12:00:00.000450", QTime(12, 0)},
        {4, "2026-05-10 12:00:00.000900", QTime(12, 0)},
        {5, "2026-05-10 12:00:01.5", QTime(12, 0, 1, 500)},
    };
    for (const auto& v : voids)
        db().exec(QStringLiteral("insert into tSal_CancelMast(nIndexNo, sSalNo, dtCancelDate, cAmt, sEmployeeID) "
                                 "values(:n, :s, '%1', 10, '0001')")
                      .arg(QLatin1String(v.stored)),
                  {{":n", v.number}, {":s", QStringLiteral("V%1").arg(v.number)}});
    const TReportQuery query = VoidPages(TStatFilter{QDate(2026, 5, 10), QDate(2026, 5, 10), {}});
    const TReportTable whole = SelectReportTable(db(), query);
    // By the whole stored moment, then the number.
    const int order[] = {2, 3, 4, 1, 5};
    ASSERT_EQ(whole.rowCount(), std::size(order));
    for (size_t r = 0; r < whole.rowCount(); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(whole.value(r, QStringLiteral("sSalNo")).toString(), QStringLiteral("V%1").arg(order[r]));
        const auto& v = voids[order[r] - 1];
        EXPECT_EQ(whole.value(r, QStringLiteral("dtCancelDate")).toDateTime(), QDateTime(QDate(2026, 5, 10), v.shown));
    }
    TReportPager pager(db(), query);
    TReportTable joined = query.emptyTable();
    for (int pages = 0; !pager.done() && pages < 10; ++pages)
        joined.append(pager.next(1));
    EXPECT_EQ(joined.toMaps(), whole.toMaps());
}

RUN_ON_BOTH_ENGINES(ReportPages);

// The compact rows give back each kind of cell as read, also across pages
// joined (each page keeps its texts in a buffer of its own).
TEST(ReportTable, KeepsEveryKindOfCellAcrossPages)
{
    using Fmt = TReportColumn::Fmt;
    const TReportColumns columns = {{QStringLiteral("单号"), QStringLiteral("sDocNo")},
                                    {QStringLiteral("名称"), QStringLiteral("sName")},
                                    {QStringLiteral("数量"), QStringLiteral("nQty"), Fmt::Int, true},
                                    {QStringLiteral("金额"), QStringLiteral("cAmt"), Fmt::Money, true},
                                    {QStringLiteral("时间"), QStringLiteral("dtYmd"), Fmt::DateTime}};
    const QDateTime when(QDate(2026, 5, 1), QTime(9, 30));
    const auto page = [&](int from) {
        TReportTable t(columns, {QStringLiteral("sNote")});
        for (int i = from; i < from + 3; ++i)
            t.append({QStringLiteral("A%1").arg(i), i % 2 ? QStringLiteral("衬衣") : QStringLiteral("西装外套"), i,
                      i * 1.25, i == 2 ? QVariant() : QVariant(when.addDays(i)), QString(i, QChar(u'长'))});
        return t;
    };
    TReportTable all = page(0);
    all.append(page(3));
    all.append(page(6));
    ASSERT_EQ(all.rowCount(), 9u);
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        const size_t r = static_cast<size_t>(i);
        EXPECT_EQ(all.value(r, QStringLiteral("sdocno")).toString(), QStringLiteral("A%1").arg(i));
        EXPECT_EQ(all.value(r, QStringLiteral("sName")).toString(),
                  i % 2 ? QStringLiteral("衬衣") : QStringLiteral("西装外套"));
        EXPECT_EQ(all.value(r, QStringLiteral("nQty")).toInt(), i);
        EXPECT_DOUBLE_EQ(all.value(r, QStringLiteral("cAmt")).toDouble(), i * 1.25);
        EXPECT_EQ(all.value(r, QStringLiteral("dtYmd")).toDateTime(), i == 2 ? QDateTime() : when.addDays(i));
        EXPECT_EQ(all.value(r, QStringLiteral("sNote")).toString(), QString(i, QChar(u'长')));
    }
    EXPECT_DOUBLE_EQ(all.sum(all.indexOf(QStringLiteral("nQty"))), 36);
    EXPECT_DOUBLE_EQ(all.sum(all.indexOf(QStringLiteral("cAmt"))), 45);
    EXPECT_EQ(all.indexOf(QStringLiteral("sMissing")), -1);
}

// Each printed cell keeps a gap from its neighbours: a right-aligned time
// does not run into the operator beside it, nor a heading into the next one,
// in the heading, the rows and the sums.
// Reading a stopped list on to its end (for export or print) takes, of the
// window's input, only "停止": a click on 查询 meanwhile does nothing, and
// 停止 ends the wait with the rows read so far.
TEST_P(ReportPages, ReadingOnToTheEndTakesOnlyStop)
{
    addOrders(13, 1500);
    const auto form = queriedGarmentWindow(3, 1);
    QElapsedTimer t;
    t.start();
    while (form->grid->rowCount() < 5 && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    form->grid->btnStop->click();
    ASSERT_TRUE(form->grid->finishFill());
    const size_t shown = form->grid->rowCount();
    const auto click = [](QWidget* w) {
        const QPointF at = QRectF(w->rect()).center();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(w, &e);
        }
    };
    // 停止, or Esc (pressed where the keyboard is), ends the reading on.
    for (const StopBy way : {StopBy::Button, StopBy::Esc}) {
        SCOPED_TRACE(way == StopBy::Esc ? "Esc" : "停止");
        size_t beforeStop = 0;
        QTimer::singleShot(100, form.get(), [&] {
            click(form->btnQuery);
            beforeStop = form->grid->rowCount();
            if (way == StopBy::Button) {
                click(form->grid->btnStop);
            } else {
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(form->btnQuery, &esc);
            }
        });
        EXPECT_FALSE(form->grid->readWhole()) << "the reading on went to the end";
        EXPECT_GE(beforeStop, shown) << "查询 emptied the list while it was read on";
        EXPECT_LT(form->grid->rowCount(), 1500u * 13u);
        EXPECT_FALSE(form->grid->filling());
        EXPECT_TRUE(form->isVisible());
    }
}

// A PDF printer named by a relative folder prints into the program folder,
// wherever the program was started from; an absolute one where it says.
TEST_P(ReportPages, APrintedListGoesToThePdfFolderOfTheProgram)
{
    QTemporaryDir elsewhere;
    const QString oldPrinter = ReportPrinterName;
    const QString started = QDir::currentPath();
    QDir::setCurrent(elsewhere.path());
    const struct {
        QString printer, folder;
    } cases[] = {
        {QStringLiteral("pdf:printouts"), QDir(dm->ProgramFolder()).filePath(QStringLiteral("printouts"))},
        {QStringLiteral("pdf:") + elsewhere.path() + QStringLiteral("/abs"), elsewhere.path() + QStringLiteral("/abs")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer.toStdString());
        ReportPrinterName = c.printer;
        TReportTable rows(UnpaidColumns(), {});
        EXPECT_EQ(PrintReportList(QStringLiteral("未付款查询"), false, UnpaidColumns(), rows), QString());
        EXPECT_EQ(QFileInfo(printers::lastPdfFile()).absolutePath(), QDir::cleanPath(c.folder));
    }
    ReportPrinterName = oldPrinter;
    QDir::setCurrent(started);
}

TEST(PrintedReport, NeighbouringColumnsKeepAGap)
{
    QTemporaryDir out;
    printers::setPdfFolderForTest(out.path());
    const QString oldPrinter = ReportPrinterName;
    ReportPrinterName = QStringLiteral("pdf:") + out.path();
    TReportTable rows(UnpaidColumns(), {});
    const int fields = rows.fieldCount();
    QVariantList cells;
    for (int f = 0; f < fields; ++f) {
        const QString name = rows.fieldName(f);
        cells << (name == QLatin1String("dtYmd")           ? QVariant(QDateTime(QDate(2026, 12, 17), QTime(13, 8)))
                  : name == QLatin1String("sRecvEmployee") ? QVariant(QStringLiteral("001"))
                  : name == QLatin1String("nPos")          ? QVariant(7)
                  : name == QLatin1String("rHookNo")       ? QVariant(QStringLiteral("A/3"))
                  : name == QLatin1String("cTotalAmt")     ? QVariant(1234.5)
                  : name == QLatin1String("nClothesQty")   ? QVariant(12)
                                                           : QVariant(QStringLiteral("D0001")));
    }
    rows.append(cells);
    ASSERT_EQ(PrintReportList(QStringLiteral("未付款查询"), false, UnpaidColumns(), rows), QString());
    const QString text = testsupport::pdfText(printers::lastPdfFile());
    ReportPrinterName = oldPrinter;
    printers::setPdfFolderForTest({});
    const struct {
        const char* joined;
        const char* apart;
    } pairs[] = {
        {"收衣时间收银员", "收衣时间 +收银员"},
        {"收银点挂衣号", "收银点 +挂衣号"},
        {"13:08001", "13:08 +001"},
        {"7A/3", "7 +A/3"},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.joined);
        EXPECT_FALSE(text.contains(QString::fromUtf8(p.joined))) << text.toStdString();
        EXPECT_TRUE(text.contains(QRegularExpression(QString::fromUtf8(p.apart)))) << text.toStdString();
    }
}

} // namespace
