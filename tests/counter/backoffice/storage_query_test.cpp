// The storage and garment queries: every filter of both against a small shop
// of orders in each state, the hooks that hold garments drawn red, the tree's
// clicks, and the garment list exported.

#include "counter/backoffice/uSal_ClothesQuery.h"
#include "counter/backoffice/uSal_StoreQuery.h"
#include "platform/spreadsheet/MemoryWorkbook.h"
#include "tests/counter/sales/GarmentFlowShop.h"
#include "tests/support/DataModuleFixture.h"
#include "tests/support/ScriptedDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>

namespace {

using garmentflow::Garment;
using garmentflow::Order;

QDateTime may(int day, int h = 10, int m = 0) { return QDateTime(QDate(2026, 5, day), QTime(h, m)); }

// With take = 1 the garment counts as taken but keeps its place and hook number, as T21 on A/1
// does. A query that looked only at the hook would therefore still find it.
Garment hungOn(const char* tag, const char* stkNo, int hook, int take = 0)
{
    Garment g(QString::fromLatin1(tag), QStringLiteral("衬衣"), 1, 1, take);
    g.stkNo = QString::fromLatin1(stkNo);
    g.hookNo = hook;
    return g;
}

// Orders O1 (open: T11 on A/1, T12 on A/2, T13 not hung), O2 (closed: T21
// taken from A/1), O3 (void and lost: T31 on B/1), O4 (open, lost: T41 on
// B/2), O5 (open: T51 taken from A/3) and O6 (refunded: T61), received on
// the 1st to the 6th of May in turn. Hooks A/1, A/2 and A/3 count garments.
class GarmentQueries : public testsupport::LoggedInShopTest {
protected:
    void SetUp() override
    {
        LoggedInShopTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be checked here before dm is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        garmentflow::addShop(*dm);
        // T12 is given this service below, and the storage window's service box is searched for
        // its code 02, so the row must exist before a window is built.
        db().exec(QStringLiteral("insert into tBas_Service(sServiceNo,sServiceName) values('02','水洗')"));
        garmentflow::addStore(db(), QStringLiteral("A"), QStringLiteral("一号架"), 3, 2);
        garmentflow::addStore(db(), QStringLiteral("B"), QStringLiteral("二号架"), 2, 2);
        // The number after the order number is the close state: 0 open, 1 closed, -1 void, 3
        // refunded. Being lost is not one of these states but a flag of its own, set further down,
        // so an order can be void and lost (O3) or open and lost (O4).
        std::vector<Order> orders = {
            {QStringLiteral("O1"), 0, {hungOn("T11", "A", 1), hungOn("T12", "A", 2), Garment(QStringLiteral("T13"))}},
            {QStringLiteral("O2"), 1, {hungOn("T21", "A", 1, 1)}},
            {QStringLiteral("O3"), -1, {hungOn("T31", "B", 1)}},
            {QStringLiteral("O4"), 0, {hungOn("T41", "B", 2)}},
            {QStringLiteral("O5"), 0, {hungOn("T51", "A", 3, 1)}},
            {QStringLiteral("O6"), 3, {Garment(QStringLiteral("T61"))}},
        };
        // The telephone 111 goes to O1 here and to O4 as its mobile below, so one search for 111
        // has to look at both columns to find T11, T12, T13 and T41.
        orders[0].cstName = QStringLiteral("张三");
        orders[0].tel = QStringLiteral("111");
        orders[0].cardNo = QStringLiteral("K1");
        for (const Order& o : orders) {
            // A fatal assertion inside addOrder leaves only that helper, hence the check after
            // each order.
            garmentflow::addOrder(db(), o);
            if (HasFatalFailure())
                return;
        }
        // Day n goes to order On, at 10:00, so a date range maps directly to order numbers. The
        // values after it are chosen to tell near misses apart: T12 is sent at 23:30 to test the
        // end of a day, T11 holds two accessories and T21 one of them, and T41 has a real percent
        // sign in its extra service while T12 has an extra service without one.
        for (int day = 1; day <= 6; ++day)
            set("update tSal_RecMast set dtYmd=:v where sDocNo=:k", QStringLiteral("O%1").arg(day), may(day));
        set("update tSal_RecMast set sMobile=:v where sDocNo=:k", "O4", QStringLiteral("111"));
        set("update tSal_RecMast set nLoseFlag=:v where sDocNo=:k", "O3", 1);
        set("update tSal_RecMast set nLoseFlag=:v where sDocNo=:k", "O4", 1);
        set("update tSal_RecMast set sIDCard=:v where sDocNo=:k", "O6", QStringLiteral("粤A123"));
        set("update tSal_RecMast set dtCloseDate=:v where sDocNo=:k", "O2", may(4, 18));
        set("update tSal_Clothes set dtSendDate=:v where sSeqNo=:k", "T11", may(2, 9));
        set("update tSal_Clothes set dtSendDate=:v where sSeqNo=:k", "T12", may(3, 23, 30));
        set("update tSal_Clothes set dtHangDate=:v where sSeqNo=:k", "T11", may(3));
        set("update tSal_Clothes set dtTakeDate=:v where sSeqNo=:k", "T21", may(4));
        set("update tSal_Clothes set sAdjunctName=:v where sSeqNo=:k", "T11", QStringLiteral("腰带,纽扣"));
        set("update tSal_Clothes set sAdjunctName=:v where sSeqNo=:k", "T21", QStringLiteral("纽扣"));
        set("update tSal_Clothes set sClothesType=:v where sSeqNo=:k", "T11", QStringLiteral("T1"));
        set("update tSal_Clothes set sClothesType=:v where sSeqNo=:k", "T12", QStringLiteral("T1"));
        set("update tSal_Clothes set sClothesNo=:v where sSeqNo=:k", "T41", QStringLiteral("0202"));
        set("update tSal_RecDetl set sServiceNo=:v where sSeqNo=:k", "T12", QStringLiteral("02"));
        set("update tSal_RecDetl set sPlusService=:v where sSeqNo=:k", "T12", QStringLiteral("熨烫"));
        set("update tSal_RecDetl set sPlusService=:v where sSeqNo=:k", "T41", QStringLiteral("50%加浆"));
        // The count on the hook is stored apart from the garments. A/3 gets 1 although T51 was
        // taken, and B/2 gets none here although T41 hangs there, so the tests can tell which of
        // the two a window reads.
        for (int hook = 1; hook <= 3; ++hook)
            db().exec(QStringLiteral("update tBas_HangPoint set nQty=1 where sStkNo='A' and nHookNo=:h"),
                      {{":h", hook}});
    }
    db::Connection& db() { return dm->adoCnn; }
    // The statement must name its value :v and its key :k. Both are bound, so Chinese text goes in
    // as a value and never through the Latin-1 conversion of the statement.
    void set(const char* sql, const QString& key, const QVariant& value)
    {
        db().exec(QString::fromLatin1(sql), {{":v", value}, {":k", key}});
    }
    // Sorting makes the comparison independent of row order. Duplicates are kept, so a join that
    // returned a garment twice would fail the test.
    static QStringList tags(const TReportRows& rows)
    {
        QStringList out;
        for (const QVariantMap& r : rows)
            out << r.value(QStringLiteral("sSeqNo")).toString();
        out.sort();
        return out;
    }
};

TEST_P(GarmentQueries, StorageListShowsHungGarmentsOfOpenOrdersByEachFilter)
{
    struct Case {
        const char* name;
        TStoreFilter filter;
        QStringList found;
    };
    // The filter is filled by position: order, tag, garment number, service, place, hook. An empty
    // member does not restrict, so place A without a hook finds both T11 and T12. With no filter
    // at all, T13 and T61 drop out as not hung, T21 and T51 as taken, and T31 because its order is
    // void. The quoted text would match every row if it were pasted into the statement; as a bound
    // or escaped value it matches no order number.
    const Case cases[] = {
        {"no filter: not taken, open, hung", {}, {"T11", "T12", "T41"}},
        {"order", {"O1", {}, {}, {}, {}, {}}, {"T11", "T12"}},
        {"tag", {{}, "T12", {}, {}, {}, {}}, {"T12"}},
        {"garment", {{}, {}, "0202", {}, {}, {}}, {"T41"}},
        {"service", {{}, {}, {}, "02", {}, {}}, {"T12"}},
        {"filters together", {"O1", {}, {}, "02", {}, {}}, {"T12"}},
        {"place", {{}, {}, {}, {}, "A", {}}, {"T11", "T12"}},
        {"hook", {{}, {}, {}, {}, "A", 1}, {"T11"}},
        {"hook whose garment was taken", {{}, {}, {}, {}, "A", 3}, {}},
        {"void order's place", {{}, {}, {}, {}, "B", 1}, {}},
        {"a quote is only text", {"x' or '1'='1", {}, {}, {}, {}, {}}, {}},
    };
    for (const Case& c : cases) {
        // The trace puts the case name into a failure message, and EXPECT lets the remaining cases
        // run.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tags(QueryHangingGarments(db(), c.filter)), c.found);
    }
}

TEST_P(GarmentQueries, GarmentListFindsByEachDateStateAndAttribute)
{
    using S = TClothesSearch;
    // Each case starts from a default search and sets only the fields it is about, so everything
    // else stays unrestricted.
    auto search = [](auto&& fill) {
        S s;
        fill(s);
        return s;
    };
    struct Case {
        const char* name;
        S search;
        QStringList found;
    };
    const QDate d1(2026, 5, 1), d2(2026, 5, 2), d3(2026, 5, 3), d4(2026, 5, 4);
    // Unlike the storage list, this one keeps taken, void and unhung garments unless a filter
    // removes them: place B finds T31 of the void order as well as T41. An end date covers its
    // whole day, so 2 to 3 May includes O3, received at 10:00 on the 3rd, and T12, sent at 23:30,
    // counts for the 3rd. A lone % finds only T41; read as a wildcard it would also match T12's
    // extra service.
    const Case cases[] = {
        {"no date, every state", S{}, {"T11", "T12", "T13", "T21", "T31", "T41", "T51", "T61"}},
        {"received, whole end day",
         search([&](S& s) {
             s.start = d2;
             s.end = d3;
         }),
         {"T21", "T31"}},
        {"received, end picker only", search([&](S& s) { s.end = d1; }), {"T11", "T12", "T13"}},
        {"sent, late on the end day",
         search([&](S& s) {
             s.dateKind = S::BySent;
             s.start = s.end = d3;
         }),
         {"T12"}},
        {"sent, start picker only",
         search([&](S& s) {
             s.dateKind = S::BySent;
             s.start = d3;
         }),
         {"T12"}},
        {"hung",
         search([&](S& s) {
             s.dateKind = S::ByHung;
             s.start = s.end = d3;
         }),
         {"T11"}},
        {"taken",
         search([&](S& s) {
             s.dateKind = S::ByTaken;
             s.start = s.end = d4;
         }),
         {"T21"}},
        {"closed",
         search([&](S& s) {
             s.dateKind = S::ByClosed;
             s.start = s.end = d4;
         }),
         {"T21"}},
        {"open", search([](S& s) { s.state = S::OpenOrder; }), {"T11", "T12", "T13", "T41", "T51"}},
        {"closed state", search([](S& s) { s.state = S::ClosedOrder; }), {"T21"}},
        {"void", search([](S& s) { s.state = S::VoidOrder; }), {"T31"}},
        {"lost, whatever the close state", search([](S& s) { s.state = S::LostOrder; }), {"T31", "T41"}},
        {"refunded", search([](S& s) { s.state = S::RefundedOrder; }), {"T61"}},
        {"customer", search([](S& s) { s.cstName = QStringLiteral("张三"); }), {"T11", "T12", "T13"}},
        {"telephone or mobile", search([](S& s) { s.tel = QStringLiteral("111"); }), {"T11", "T12", "T13", "T41"}},
        {"card", search([](S& s) { s.cardNo = QStringLiteral("K1"); }), {"T11", "T12", "T13"}},
        {"accessory contained", search([](S& s) { s.adjunct = QStringLiteral("纽扣"); }), {"T11", "T21"}},
        {"place", search([](S& s) { s.stkNo = QStringLiteral("B"); }), {"T31", "T41"}},
        {"garment", search([](S& s) { s.clothesNo = QStringLiteral("0202"); }), {"T41"}},
        {"service", search([](S& s) { s.serviceNo = QStringLiteral("02"); }), {"T12"}},
        {"extra service contained", search([](S& s) { s.plusService = QStringLiteral("50%"); }), {"T41"}},
        {"a wildcard is only text", search([](S& s) { s.plusService = QStringLiteral("%"); }), {"T41"}},
        {"garment type", search([](S& s) { s.typeNo = QStringLiteral("T1"); }), {"T11", "T12"}},
        {"plate number", search([](S& s) { s.idCard = QStringLiteral("粤A123"); }), {"T61"}},
        {"a quote is only text", search([](S& s) { s.cstName = QStringLiteral("x' or '1'='1"); }), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The dialect is passed in because the same cases run on both database engines.
        EXPECT_EQ(tags(SelectReportTable(db(), ClothesQueryPages(c.search, db().dialect())).toMaps()), c.found);
    }
}

TEST_P(GarmentQueries, StorageWindowDrawsHooksHoldingGarmentsRedAndFiltersByTree)
{
    testsupport::ScriptedDialogs dialogs;
    TfrmSal_StoreQuery form;
    form.show();
    EXPECT_EQ(tags(form.grid->rows()), (QStringList{"T11", "T12", "T41"}));
    // These counts are fatal checks because the items are dereferenced next, and a missing one
    // would be a null pointer.
    ASSERT_EQ(form.tvStk->topLevelItemCount(), 2);
    QTreeWidgetItem* a = form.tvStk->topLevelItem(0);
    ASSERT_EQ(a->text(0), QStringLiteral("一号架"));
    ASSERT_EQ(a->childCount(), 3);
    // Hook 3 counts a garment that was taken: it is red though the list finds nothing on it.
    for (int h = 0; h < 3; ++h)
        EXPECT_EQ(a->child(h)->foreground(0).color(), QColor(Qt::red)) << h;
    QTreeWidgetItem* b = form.tvStk->topLevelItem(1);
    ASSERT_EQ(b->childCount(), 2);
    // T41 hangs on this hook, but its stored count was not raised, so it is not red: the colour
    // follows the count, not the garments found.
    EXPECT_NE(b->child(1)->foreground(0).color(), QColor(Qt::red));

    emit form.tvStk->itemClicked(a->child(0), 0);
    EXPECT_EQ(tags(form.grid->rows()), QStringList{"T11"});
    EXPECT_EQ(form.grid->rows()[0].value(QStringLiteral("sStkName")).toString(), QStringLiteral("一号架"));
    // Clicking a place rather than a hook lists the whole place. T31 on B/1 stays out because its
    // order is void.
    emit form.tvStk->itemClicked(b, 0);
    EXPECT_EQ(tags(form.grid->rows()), QStringList{"T41"});

    // The last click was on place B, yet T12 hangs on A/2. The button's query therefore does not
    // carry over the place from the tree.
    form.edtDocNo->setText(QStringLiteral("O1"));
    form.cbService->setCurrentIndex(form.cbService->findData(QStringLiteral("02")));
    form.btnQuery->click();
    EXPECT_EQ(tags(form.grid->rows()), QStringList{"T12"});
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_P(GarmentQueries, GarmentWindowQueriesAndExports)
{
    testsupport::ScriptedDialogs dialogs;
    spreadsheet::MemoryWorkbookFactory books;
    // From here an export is kept in books.saved, where the test can read its cells.
    spreadsheet::installWorkbookFactory(&books);
    // The accessory box is searched for this name below, so the row is added before the window is
    // built.
    db().exec(QStringLiteral("insert into tBas_Dataset(sType,sName) values('附件','纽扣')"));
    TfrmSal_ClothesQuery form;
    EXPECT_TRUE(form.windowState().testFlag(Qt::WindowMaximized));
    form.show();
    // With both boxes cleared neither end of the date range applies, and the result depends only
    // on the accessory and the place.
    form.chkStart->setChecked(false);
    form.chkEnd->setChecked(false);
    form.cbAdjunct->setCurrentIndex(form.cbAdjunct->findText(QStringLiteral("纽扣")));
    form.cbStore->setCurrentIndex(form.cbStore->findData(QStringLiteral("A")));
    form.btnQuery->click();
    // Place A alone would also give T12 and T51; the accessory narrows it to these two. T21 stays
    // although it was taken. The check is fatal because the first row is read next.
    ASSERT_EQ(tags(form.grid->rows()), (QStringList{"T11", "T21"}));
    const QVariantMap t11 = form.grid->rows()[0];
    EXPECT_EQ(t11.value(QStringLiteral("sSendDate")).toDateTime(), QDateTime(QDate(2026, 5, 2), QTime(9, 0)));
    EXPECT_FALSE(t11.value(QStringLiteral("sTakeDate")).toDateTime().isValid()); // not taken: shown empty

    // This answers the window's request for a file name.
    dialogs.fileNames = {QStringLiteral("/tmp/garments")};
    form.btnExport->click();
    ASSERT_EQ(books.saved.size(), 1u);
    // Row 0 holds the title, row 1 the column headings, and the garments start at row 2 with their
    // tag in column 1.
    const auto& sheet = books.saved[0].sheets.at(0);
    EXPECT_EQ(sheet.text(0, 2), QStringLiteral("衣物查询"));
    EXPECT_EQ(sheet.text(1, 0), QStringLiteral("交易单号"));
    EXPECT_EQ(sheet.text(2, 1), QStringLiteral("T11"));
    EXPECT_EQ(sheet.text(3, 1), QStringLiteral("T21"));
    spreadsheet::installWorkbookFactory(nullptr);
}

TEST_P(GarmentQueries, QueryErrorIsShownAndTheWindowStaysUsable)
{
    testsupport::ScriptedDialogs dialogs;
    TfrmSal_ClothesQuery form;
    form.show();
    form.chkStart->setChecked(false);
    form.chkEnd->setChecked(false);
    // Renaming the table makes the next query fail in the database itself, while the window and
    // its filters stay valid.
    db().exec(QStringLiteral("alter table tSal_Clothes rename to tSal_ClothesGone"));
    form.btnQuery->click();
    // Waiting for the read to end comes first, since the message can be counted reliably only
    // after the failure has been reported.
    EXPECT_FALSE(form.grid->finishFill()); // the list is read away from the window's thread
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_FALSE(form.grid->isOpen());
    // The same window is used again once the table is back. With no filter set it must list all
    // eight garments, which shows that nothing of the failure lingers.
    db().exec(QStringLiteral("alter table tSal_ClothesGone rename to tSal_Clothes"));
    form.btnQuery->click();
    EXPECT_EQ(form.grid->rows().size(), 8u);
}

// Tests written with TEST_P run only once they are instantiated with parameters; here that is done
// for each of the two engines.
RUN_ON_BOTH_ENGINES(GarmentQueries);

} // namespace
