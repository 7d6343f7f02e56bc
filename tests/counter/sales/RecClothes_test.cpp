// The receiving window on a real shop database: adding garments, express
// levels, another service, typed quantities, extras, price changes, typed tag
// numbers, the hand-over to payment, the display failing, and clicks on the
// icon view.

#include "counter/core/uDatabase.h"
#include "counter/core/uSysConfig.h"
#include "counter/sales/uClothesNoInput.h"
#include "counter/sales/uRecClothes.h"
#include "counter/sales/uRecOrder.h"
#include "counter/sales/uSal_ColorSelect.h"
#include "counter/sales/uSal_FlawSelect.h"
#include "counter/sales/uSal_PriceSet.h"
#include "counter/sales/uSal_ServicePlus.h"
#include "counter/sales/uSal_ValueSet.h"
#include "counter/tables/uSystBas_ClothesPrice.h"
#include "counter/tables/uSystBas_ServicePlus.h"
#include "counter/tables/uSystSal_Clothes.h"
#include "counter/tables/uSystSal_RecDetl.h"
#include "counter/tables/uSystSal_RecMast.h"
#include "counter/tables/uSystSys_DocSet.h"
#include "tests/support/DataModuleFixture.h"
#include "tests/support/FailingDisplay.h"
#include "tests/support/FixedClock.h"
#include "tests/support/ModalRobot.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/Money.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QScreen>
#include <QSet>
#include <QStandardItemModel>
#include <QTableView>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QKeyEvent>
#include <QMessageBox>

#include <optional>

using testsupport::LoggedInShopTest;
using testsupport::ScriptedDialogs;

namespace {

// Fixture for the tests below: a numbering row, two services, four garment kinds, three price rows
// for the first two kinds and one for the third, two units, two extras and two garment types. The
// receiving window itself is built on the first call of window(), so a test can still change
// rights, settings or rows before it opens.
class RecClothesTest : public LoggedInShopTest {
protected:
    void SetUp() override
    {
        // The base set-up may skip or fail. A skip or fatal failure there returns only from that
        // function, so it has to be asked for here; without the check the lines below would use a
        // shop that was not set up.
        LoggedInShopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Typed quantities depend on this right: with it the quantity cell can be edited.
        // PriceDialogWithinTheRowsBounds turns it off before the window opens and finds the same
        // cell locked.
        IsSuperUser = true;
        dm->PosNo = 1;

        // Prefix, width and start together give the first provisional number: "AA", then 7 padded
        // to five digits, so AA00007. Garment tags add a counter to it, as in AA00007-001.
        counter::TtSys_DocSetRec doc;
        doc.sEXPrefix = "AA";
        doc.nSuffixLong = 5;
        doc.nSuffixStart = 7;
        ASSERT_TRUE(counter::TtSys_DocSet(db()).InsertRecord(doc));
        // Service 01's second express entry ("加急 24小时") is service 02's first.
        addService("01", "干洗", {100, 80, 150, 200}, {72, 48, 24, 6});
        // The shared caption stands at index 2 in service 01 with 150 % and at index 1 here with
        // 120 %. Because both position and rate differ, a test can tell whether a change of
        // service finds the entry by its caption or merely keeps the old index.
        addService("02", "水洗", {100, 120, 150, 200}, {48, 24, 12, 4});
        addKind("0101", "衬衫", "01", "件");
        // The last four arguments are normal, special, top and bottom price. A special price above
        // zero is the one charged, so this kind costs 30 under service 01; the zero in the next
        // row means none is set, and service 02 charges 20.
        addPrice("0101", "01", 40_cy, 30_cy, 50_cy, 20_cy);
        addPrice("0101", "02", 20_cy, 0_cy, 30_cy, 10_cy);
        addKind("0102", "西裤", "01", "件");
        addPrice("0102", "01", 20_cy, 0_cy, 40_cy, 10_cy);
        addKind("0201", "窗帘", "02", "平方米");
        addPrice("0201", "01", 12_cy, 0_cy, 20_cy, 6_cy);
        // This kind gets no price row on purpose: the picker lists it without a price and
        // AddGarment refuses it.
        addKind("0999", "无价衣物", "02", "件");
        // The flag separates counted units from measured ones. With 0 a typed quantity is split
        // into single garments, with 1 it stays on the one line as an area, and the two have
        // different upper limits (100 and 1000).
        for (const auto& [name, flag] : {std::pair{"件", 0}, std::pair{"平方米", 1}})
            db().exec("insert into tBas_Dataset(sType,nID,sName,nFlag) values('计量单位',:id,:n,:f)",
                      {{"id", flag + 1}, {"n", QString::fromUtf8(name)}, {"f", flag}});
        db().exec("insert into tBas_ServicePlus(sPlusNo,sPlusName,cPrice) values('01','去渍',5)");
        // Unlike the first extra, this one asks for a declared value, and its price acts as a
        // percentage of it: 2 on a value of 1000 comes to 20.
        db().exec("insert into tBas_ServicePlus(sPlusNo,sPlusName,cPrice) values('05','保值洗',2)");
        db().exec("insert into tBas_ClothesType(sTypeNo,sTypeName,sStkNo) values('01','上衣','')");
        db().exec("insert into tBas_ClothesType(sTypeNo,sTypeName,sStkNo) values('02','家纺','')");
    }
    void TearDown() override
    {
        // The window goes first, while the shop it works on is still set up. The payment opener is
        // kept outside the fixture and usually holds references to a test's local variables, so it
        // must be emptied before another test could call it.
        form.reset();
        SetRecPaymentOpener({});
        LoggedInShopTest::TearDown();
    }
    // Adds a service with its four speed levels. Speeds are percentages of the price, where 100 is
    // the normal one; the times are hours although the columns are called nDays, as the caption
    // "加急 24小时" for a stored 24 shows.
    void addService(const char* no, const char* name, std::array<double, 4> speed, std::array<int, 4> hours)
    {
        db().exec("insert into tBas_Service(sServiceNo,sServiceName,fSpeed0,fSpeed1,fSpeed2,fSpeed3,nDays0,nDays1,"
                  "nDays2,nDays3) values(:no,:name,:s0,:s1,:s2,:s3,:d0,:d1,:d2,:d3)",
                  {{"no", no},
                   {"name", QString::fromUtf8(name)},
                   {"s0", speed[0]},
                   {"s1", speed[1]},
                   {"s2", speed[2]},
                   {"s3", speed[3]},
                   {"d0", hours[0]},
                   {"d1", hours[1]},
                   {"d2", hours[2]},
                   {"d3", hours[3]}});
    }
    void addKind(const char* no, const char* name, const char* type, const char* unit)
    {
        db().exec("insert into tBas_Clothes(sClothesNo,sClothesName,sClothesType,sUnitName) "
                  "values(:no,:name,:type,:unit)",
                  {{"no", no}, {"name", QString::fromUtf8(name)}, {"type", type}, {"unit", QString::fromUtf8(unit)}});
    }
    // Adds one price row, open to discount. A kind may have several, one per service, and the
    // first of them decides the service a new garment starts with. The assertion inside ends this
    // helper, not the test that called it.
    void addPrice(const char* kind, const char* service, Currency price, Currency special, Currency top, Currency bottom)
    {
        counter::TtBas_ClothesPriceRec p;
        p.sClothesNo = kind;
        p.sServiceNo = service;
        p.nDiscountMk = true;
        p.cPrice = price;
        p.cSpecPrice = special;
        p.cTopPrice = top;
        p.cBottomPrice = bottom;
        ASSERT_TRUE(counter::TtBas_ClothesPrice(db()).InsertRecord(p));
    }
    // Builds the window on first use and again after form.reset(). FormShow is called by hand
    // because most tests never put the window on screen, yet it must load its lists and settings
    // as if it had been opened.
    TfrmRecClothes& window()
    {
        if (!form) {
            form = std::make_unique<TfrmRecClothes>(nullptr, 2001, QStringLiteral("收衣"));
            form->FormShow();
        }
        return *form;
    }
    // Gives the order's own record, not a copy, so it shows what the last action stored. Reaching
    // it through window() also opens the window when there is none yet.
    counter::TtSal_RecDetlRec& line(int i) { return window().Order().Line(i); }
    QString cell(int row, int col) { return window().dxmRecDetl->item(row, col)->text(); }
    QStringList tags()
    {
        QStringList out;
        for (int i = 0; i < window().Order().Count(); ++i)
            out << window().Order().Garment(i).sSeqNo;
        return out;
    }
    // Writes the text into the model's cell, as the grid's editor does when it commits. The window
    // reacts to the changed item at once, so the split, the refusal or the restored text can be
    // read straight after this call.
    void typeQuantity(int row, const char* text)
    {
        window().dxmRecDetl->item(row, TfrmRecClothes::colQty)->setText(QString::fromLatin1(text));
    }
    QString sum() { return window().lbSum->text(); }

    // Stands in for message boxes and modal dialogs: texts are recorded, and each dialog takes the
    // next handler in the queue. With no handler left a dialog counts as cancelled. Declared
    // before the window, it also outlives it when the fixture is destroyed.
    ScriptedDialogs dialogs;
    std::unique_ptr<TfrmRecClothes> form;
};

TEST_P(RecClothesTest, AddsGarmentsPricedByTheirFirstPriceRow)
{
    // The text before any garment has a comma after the count, while totals worked out later have
    // a space, even for an emptied order. A comparison must use the form that fits the moment.
    EXPECT_EQ(sum(), QStringLiteral("0件，0.00元(附加费0.00元)"));
    ASSERT_EQ(window().lvClothes->count(), 4);
    // The picker shows the price the line takes: the special price when set.
    EXPECT_EQ(window().lvClothes->item(0)->text(), QStringLiteral("衬衫\n30.00元"));
    EXPECT_EQ(window().lvClothes->item(3)->text(), QStringLiteral("无价衣物"));

    // A kind without price rows adds nothing.
    EXPECT_FALSE(window().AddGarment("0999"));
    // A refused kind leaves no trace: no line and no provisional number. The number is taken with
    // the first garment that is accepted.
    EXPECT_EQ(window().Order().Count(), 0);
    EXPECT_TRUE(window().ProvisionalDocNo().isEmpty());

    ASSERT_TRUE(window().AddGarment("0101"));
    ASSERT_TRUE(window().AddGarment("0102"));
    EXPECT_EQ(window().ProvisionalDocNo(), QStringLiteral("AA00007"));
    EXPECT_EQ(tags(), (QStringList{"AA00007-001", "AA00007-002"}));
    EXPECT_EQ(line(0).cServicePrice, 30); // the special price
    EXPECT_EQ(line(0).nPriceType, 1);
    EXPECT_EQ(line(0).sServiceName, QStringLiteral("干洗"));
    EXPECT_EQ(line(1).cServicePrice, 20);
    EXPECT_EQ(line(1).nPriceType, 0);
    EXPECT_EQ(cell(0, TfrmRecClothes::colPrice), QStringLiteral("30.00"));
    EXPECT_EQ(cell(1, TfrmRecClothes::colSeqNo), QStringLiteral("AA00007-002"));
    // The window follows the garment added last, so the service buttons and the speed list now
    // belong to the second line.
    EXPECT_EQ(window().rbServiceGroup->buttons().size(), 1); // 西裤 has one service
    ASSERT_EQ(window().lbSpeed->count(), 4);
    EXPECT_EQ(window().lbSpeed->item(0)->text(), QStringLiteral("一般"));
    EXPECT_EQ(window().lbSpeed->item(2)->text(), QStringLiteral("加急 24小时"));
    EXPECT_EQ(sum(), QStringLiteral("2件 50.00元(附加费0.00元)"));
    EXPECT_TRUE(window().dxmRecDetl->item(0, TfrmRecClothes::colQty)->isEditable());
    EXPECT_FALSE(window().dxmRecDetl->item(0, TfrmRecClothes::colPrice)->isEditable());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_P(RecClothesTest, ExpressLevelsAndAnotherService)
{
    ASSERT_TRUE(window().AddGarment("0102"));
    // The surcharge is the part of the rate above 100 % applied to the service price: 20 at 150 %
    // gives 10. It is kept apart from the service price, and the price cell shows the two together
    // as 30.00.
    window().lbSpeed->setCurrentRow(2); // 150 %
    EXPECT_EQ(line(0).cHurryPrice, 10);
    EXPECT_EQ(line(0).nHurryHours, 24);
    EXPECT_EQ(line(0).sSpeedName, QStringLiteral("加急 24小时"));
    EXPECT_EQ(cell(0, TfrmRecClothes::colPrice), QStringLiteral("30.00"));
    EXPECT_EQ(sum(), QStringLiteral("1件 30.00元(附加费0.00元)"));
    // A rate of 80 % would give minus 4, which is held at zero, so a slower level never makes the
    // garment cheaper. Its hours are still taken over, here 48.
    window().lbSpeed->setCurrentRow(1); // 80 %: no surcharge below the price
    EXPECT_EQ(line(0).cHurryPrice, 0);
    EXPECT_EQ(line(0).nHurryHours, 48);
    EXPECT_EQ(sum(), QStringLiteral("1件 20.00元(附加费0.00元)"));

    // 衬衫 by express, then washed instead: the new service offers the same
    // express entry, which the list shows and the line is charged for.
    ASSERT_TRUE(window().AddGarment("0101"));
    window().lbSpeed->setCurrentRow(2);
    EXPECT_EQ(line(1).cHurryPrice, 15);
    // The surcharge is worked out anew from the other service's price and rate: 20 at 120 % gives
    // 4, where service 01 had 30 at 150 % and 15. With the first line at 20 the order comes to 20
    // + 24 = 44.
    window().rbServiceGroup->button(1)->click();
    EXPECT_EQ(line(1).sServiceNo, QStringLiteral("02"));
    EXPECT_EQ(line(1).cServicePrice, 20);
    EXPECT_EQ(window().lbSpeed->currentItem()->text(), QStringLiteral("加急 24小时"));
    EXPECT_EQ(line(1).nSpeedIndex, 1);
    EXPECT_EQ(line(1).cHurryPrice, 4);
    EXPECT_EQ(cell(1, TfrmRecClothes::colPrice), QStringLiteral("24.00"));
    EXPECT_EQ(sum(), QStringLiteral("2件 44.00元(附加费0.00元)"));

    // The service buttons follow the garment in hand: one for 西裤, its own
    // one chosen; back on 衬衫 two, with the line's second service chosen.
    ASSERT_TRUE(window().AddGarment("0102"));
    // Lists the service buttons a clerk would see and marks the chosen one with a star. The window
    // is not on screen in this test, so isVisible would be false for all of them; isVisibleTo asks
    // whether a button would show inside its box. Searching the children, not the button group,
    // also catches a button left standing from the garment before.
    auto shownServices = [&] {
        QStringList shown;
        for (QAbstractButton* b : window().rbService->findChildren<QAbstractButton*>())
            if (b->isVisibleTo(window().rbService))
                shown << b->text() + (b->isChecked() ? QStringLiteral("*") : QString());
        return shown;
    };
    EXPECT_EQ(window().rbServiceGroup->buttons().size(), 1);
    EXPECT_EQ(shownServices(), QStringList{line(2).sServiceName + QStringLiteral("*")});
    window().SetCurrentRow(1);
    ASSERT_EQ(window().rbServiceGroup->buttons().size(), 2);
    EXPECT_FALSE(window().rbServiceGroup->button(0)->isChecked());
    EXPECT_TRUE(window().rbServiceGroup->button(1)->isChecked());
    EXPECT_EQ(shownServices().size(), 2);
}

TEST_P(RecClothesTest, TypedQuantitySplitsCountedUnitsAndKeepsAreas)
{
    ASSERT_TRUE(window().AddGarment("0101"));
    ASSERT_TRUE(window().AddGarment("0102"));
    window().SetCurrentRow(0);
    // A quantity of 3 keeps the line at 1 and appends two copies at the end of the order, after
    // the trousers, with the next free tags. Tags already given out do not move. The total becomes
    // 3 x 30 + 20 = 110.
    typeQuantity(0, "3");
    ASSERT_EQ(window().Order().Count(), 4);
    EXPECT_EQ(tags(), (QStringList{"AA00007-001", "AA00007-002", "AA00007-003", "AA00007-004"}));
    EXPECT_EQ(line(3).sClothesNo, QStringLiteral("0101"));
    EXPECT_EQ(line(3).cServicePrice, 30);
    EXPECT_EQ(window().dxmRecDetl->rowCount(), 4);
    EXPECT_EQ(cell(0, TfrmRecClothes::colQty), QStringLiteral("1"));
    EXPECT_EQ(cell(3, TfrmRecClothes::colSeqNo), QStringLiteral("AA00007-004"));
    EXPECT_EQ(sum(), QStringLiteral("4件 110.00元(附加费0.00元)"));

    ASSERT_TRUE(window().AddGarment("0201")); // square metres
    // An area stays on its line: 2.5 x 12 = 30 is added to 110. The count in the total is that of
    // garments, so it reads 5 and not 6.5.
    typeQuantity(4, "2.5");
    EXPECT_EQ(window().Order().Count(), 5);
    EXPECT_EQ(line(4).nClothesQty, 2.5);
    EXPECT_EQ(sum(), QStringLiteral("5件 140.00元(附加费0.00元)"));
    typeQuantity(4, "0.5"); // 1 or less changes nothing
    EXPECT_EQ(line(4).nClothesQty, 2.5);
    EXPECT_EQ(cell(4, TfrmRecClothes::colQty), QStringLiteral("2.5"));

    // Deleting a line: a new garment does not take a number still in use.
    window().SetCurrentRow(0);
    // Removing tag 001 leaves four lines tagged 002 to 005. Counting lines would number the next
    // garment 005 a second time, so the new tag has to go past the highest one in use and becomes
    // 006.
    window().btnDeleteClick();
    ASSERT_TRUE(window().AddGarment("0102"));
    EXPECT_EQ(tags().last(), QStringLiteral("AA00007-006"));
    const QStringList all = tags();
    EXPECT_EQ(all.size(), QSet<QString>(all.begin(), all.end()).size()) << all.join(',').toStdString();
}

TEST_P(RecClothesTest, ExtrasDialogOkThenCancel)
{
    ASSERT_TRUE(window().AddGarment("0101"));
    // Handlers run in the order in which the dialogs open. The second double click opens the value
    // dialog from inside this handler, so the handler for it must be in the queue before
    // btnPlusClick starts the first.
    dialogs.modalHandlers.push_back([](QDialog& d) {
        auto& plus = dynamic_cast<TfrmSal_ServicePlus&>(d);
        plus.FormShow();
        plus.lvPlusDblClick(0); // 去渍
        plus.lvPlusDblClick(1); // 保值洗: asks for the value
        plus.btnOKClick();
        return plus.result();
    });
    dialogs.modalHandlers.push_back([](QDialog& d) {
        auto& value = dynamic_cast<TfrmSal_ValueSet&>(d);
        value.edtValue->setText("1000");
        value.btnOKClick();
        return value.result();
    });
    window().btnPlusClick();
    // The extras cost is 5 for the first and 20 for the second. The 20 is also held on its own as
    // the value charge, which the price cell includes (30 + 20 = 50). The total adds the whole
    // extras cost once to the service price: 30 + 25 = 55.
    EXPECT_EQ(line(0).cPlusCost, 25);
    EXPECT_EQ(line(0).cValuePrice, 20);
    EXPECT_EQ(line(0).cValue, Currency::fromInt(1000));
    EXPECT_EQ(cell(0, TfrmRecClothes::colPrice), QStringLiteral("50.00"));
    EXPECT_EQ(sum(), QStringLiteral("1件 55.00元(附加费25.00元)"));

    // Cancelling does more than drop this dialog's own changes: it also takes off the extras
    // accepted earlier. Their records stay in the list with quantity zero, so code that reads them
    // must look at nQty and not at whether a record exists.
    dialogs.modalHandlers.push_back([](QDialog& d) {
        auto& plus = dynamic_cast<TfrmSal_ServicePlus&>(d);
        plus.FormShow();
        plus.lvPlusDblClick(0);
        plus.btnCancelClick();
        return plus.result();
    });
    window().btnPlusClick();
    EXPECT_EQ(line(0).cPlusCost, 0);
    EXPECT_EQ(line(0).cValuePrice, 0);
    for (const auto& r : window().Order().GarmentExtras(0).Records)
        EXPECT_EQ(r->nQty, 0) << r->sPlusName.toStdString();
    EXPECT_EQ(sum(), QStringLiteral("1件 30.00元(附加费0.00元)"));
}

TEST_P(RecClothesTest, PriceDialogWithinTheRowsBounds)
{
    IsSuperUser = false; // role 1 holds no right 2015: quantities cannot be typed
    ASSERT_TRUE(window().AddGarment("0101"));
    EXPECT_FALSE(window().dxmRecDetl->item(0, TfrmRecClothes::colQty)->isEditable());
    Currency top, bottom;
    // The bounds come from the price row of the line's kind and service, here 20 to 50. The
    // handler tries 60 first, which is refused with a message and leaves the dialog open, so the
    // same run can go on to 45.
    dialogs.modalHandlers.push_back([&](QDialog& d) {
        auto& price = dynamic_cast<TfrmSal_PriceSet&>(d);
        top = price.cTopPrice;
        bottom = price.cBottomPrice;
        price.edtPrice->setText("60");
        price.btnOKClick(); // above the top: refused, stays open
        price.edtPrice->setText("45");
        price.btnOKClick();
        return price.result();
    });
    window().btnPriceClick(0);
    EXPECT_EQ(top, Currency::fromInt(50));
    EXPECT_EQ(bottom, Currency::fromInt(20));
    EXPECT_EQ(dialogs.texts(), std::vector<QString>{QStringLiteral("不能高于最高价格")});
    EXPECT_EQ(line(0).cServicePrice, 45);
    EXPECT_EQ(cell(0, TfrmRecClothes::colPrice), QStringLiteral("45.00"));
    EXPECT_EQ(sum(), QStringLiteral("1件 45.00元(附加费0.00元)"));

    // No handler is queued this time, so the dialog ends without an accepted price, and the 45 set
    // before must survive.
    window().btnPriceClick(0); // closed without a price
    EXPECT_EQ(line(0).cServicePrice, 45);
}

TEST_P(RecClothesTest, TypedTagNumbersAreChecked)
{
    // In this mode a tag is typed for each garment and none is made from the provisional number. A
    // tag must be free in two places: among stored garments not yet collected and within the order
    // being taken.
    dm->nHandwork = 1;
    counter::TtSal_ClothesRec untaken;
    untaken.sDocNo = "OLD";
    untaken.sSeqNo = "X100";
    ASSERT_TRUE(counter::TtSal_Clothes(db()).InsertRecord(untaken));
    // Queues one typed tag for the next tag dialog. One call serves one dialog, so a test has to
    // queue exactly as many as it wants answered; the dialog after that is cancelled.
    const auto type = [this](const char* tag) {
        dialogs.modalHandlers.push_back([tag](QDialog& d) {
            auto& input = dynamic_cast<TfrmClothesNoInput&>(d);
            input.edtClothesNo->setText(QString::fromLatin1(tag));
            input.btnOKClick();
            return input.result();
        });
    };
    type("X100");
    EXPECT_FALSE(window().AddGarment("0101"));
    type("X200");
    EXPECT_TRUE(window().AddGarment("0101"));
    type("X200");
    EXPECT_FALSE(window().AddGarment("0102"));
    // Without a tag there is no garment. Cancelling is the clerk's own choice and brings no
    // message, so two texts are expected after three refusals.
    EXPECT_FALSE(window().AddGarment("0102")); // the dialog cancelled
    EXPECT_EQ(dialogs.texts(),
              (std::vector<QString>{QStringLiteral("该条码对应的衣物未取走"), QStringLiteral("该条码已被占用")}));
    EXPECT_EQ(tags(), QStringList{"X200"});

    // Splitting asks for each tag and stops at the first cancel.
    type("X201");
    window().SetCurrentRow(0);
    // Going from 1 to 4 needs three new tags, but one is queued. The split keeps the garment that
    // got X201 and stops at the next dialog, which leaves two lines at 30 each and not the
    // quantity asked for.
    typeQuantity(0, "4");
    EXPECT_EQ(tags(), (QStringList{"X200", "X201"}));
    EXPECT_EQ(sum(), QStringLiteral("2件 60.00元(附加费0.00元)"));
}

TEST_P(RecClothesTest, AttributesFromPickersAndBoxes)
{
    TConfig ini(shop().folder());
    // These settings make the colour and flaw pickers open by themselves after a garment is added,
    // colour first. The window reads them at each garment: switching them off further down works
    // on the window already open.
    ASSERT_TRUE(ini.WriteColor(1));
    ASSERT_TRUE(ini.WriteFlaw(1));
    std::vector<clothesphotos::TClothesPhotoRow>* photoRows = nullptr;
    QString flawKind, flawTag;
    dialogs.modalHandlers.push_back([](QDialog& d) {
        auto& color = dynamic_cast<TfrmSal_ColorSelect&>(d);
        color.sResult = QStringLiteral("红色");
        color.nOKFlag = 1;
        return int(QDialog::Accepted);
    });
    dialogs.modalHandlers.push_back([&](QDialog& d) {
        auto& flaw = dynamic_cast<TfrmSal_FlawSelect&>(d);
        flawKind = flaw.sClothesNo;
        flawTag = flaw.sSeqNo;
        // The address is kept to show that the flaw picker is handed the order's own photo list.
        // Photos taken there land in the order directly, even when the picker itself is not
        // accepted.
        photoRows = flaw.PhotoRows;
        return int(QDialog::Rejected); // not accepted: the flaws stay as they were
    });
    ASSERT_TRUE(window().AddGarment("0101"));
    EXPECT_EQ(dialogs.modalForms, (std::vector<QString>{"TfrmSal_ColorSelect", "TfrmSal_FlawSelect"}));
    EXPECT_EQ(window().Order().Garment(0).sColorName, QStringLiteral("红色"));
    EXPECT_EQ(window().edtColor->text(), QStringLiteral("红色"));
    EXPECT_EQ(flawKind, QStringLiteral("0101"));
    EXPECT_EQ(flawTag, QStringLiteral("AA00007-001"));
    EXPECT_EQ(photoRows, &window().Order().Photos());

    // Typed boxes are stored when left; the remark while it is typed.
    window().edtBrand->setText("自带品牌");
    // Setting text from code emits neither editingFinished nor textEdited, the signals the window
    // stores these boxes on, so the test sends them itself. The remark ends up in the garment's
    // sBarcode field, not in a field named after it.
    emit window().edtBrand->editingFinished();
    window().edtMemo->setText("左袖");
    emit window().edtMemo->textEdited("左袖");
    EXPECT_EQ(window().Order().Garment(0).sBrandName, QStringLiteral("自带品牌"));
    EXPECT_EQ(window().Order().Garment(0).sBarcode, QStringLiteral("左袖"));

    ASSERT_TRUE(ini.WriteColor(0));
    ASSERT_TRUE(ini.WriteFlaw(0));
    ASSERT_TRUE(window().AddGarment("0102"));
    // The boxes show the garment in hand. The new one has no colour, so the first garment's must
    // be gone from the box, or it could be stored on the wrong garment.
    EXPECT_TRUE(window().edtColor->text().isEmpty());
    window().SetCurrentRow(0); // shows the first garment again
    EXPECT_EQ(window().edtColor->text(), QStringLiteral("红色"));
    EXPECT_EQ(window().edtMemo->text(), QStringLiteral("左袖"));
    EXPECT_EQ(window().rbServiceGroup->buttons().size(), 2);
    EXPECT_TRUE(window().rbServiceGroup->button(0)->isChecked());
}

TEST_P(RecClothesTest, PaymentClosedWithoutSavingKeepsTheOrder)
{
    // The clock is held still because the header of the next order takes its time from it, which
    // is compared exactly at the end.
    testsupport::FixedClock clock(QDateTime(QDate(2026, 5, 6), QTime(10, 0)));
    window().btnPayClick(); // no opener yet, no lines: nothing
    ASSERT_TRUE(window().AddGarment("0101"));
    ASSERT_TRUE(window().AddGarment("0102"));
    window().Order().Photos().push_back({QString(), "AA00007-001", QByteArray("BM")});
    window().edtRequest->setText("手洗");
    window().btnPayClick(); // no opener: nothing opens, the order stays
    EXPECT_TRUE(dialogs.modalForms.empty());

    int saved = 0;
    int handedLines = 0;
    // The opener's result decides what becomes of the order: 0 keeps it, 1 clears it. It reads
    // saved by reference, so the test changes the outcome between two clicks without setting a new
    // opener.
    SetRecPaymentOpener([&](QWidget* owner, const counter::TtSal_RecMastRec&, TRecOrder& order) {
        handedLines = order.Count();
        QDialog pay(owner);
        pay.setObjectName("frmSal_Pay");
        ui::execModal(pay); // the scripted seam closes it
        return saved;
    });
    window().btnPayClick();
    EXPECT_EQ(dialogs.modalForms.size(), 1u);
    EXPECT_EQ(handedLines, 2);
    EXPECT_EQ(tags(), (QStringList{"AA00007-001", "AA00007-002"}));
    // The request is typed once for the order and copied to the garments at the hand-over, so the
    // second garment has it too although it was never in hand when the text was set.
    EXPECT_EQ(window().Order().Garment(1).sCustomerRequest, QStringLiteral("手洗"));
    EXPECT_EQ(window().Order().Photos().size(), 1u);
    EXPECT_EQ(window().ProvisionalDocNo(), QStringLiteral("AA00007"));
    EXPECT_EQ(sum(), QStringLiteral("2件 50.00元(附加费0.00元)"));

    saved = 1;
    window().btnPayClick();
    // A saved order leaves the window ready for the next customer: lines, photos, grid and number
    // are emptied, and the header starts again with no pay type (-1) and the current time.
    EXPECT_EQ(window().Order().Count(), 0);
    EXPECT_TRUE(window().Order().Photos().empty());
    EXPECT_EQ(window().dxmRecDetl->rowCount(), 0);
    EXPECT_TRUE(window().ProvisionalDocNo().isEmpty());
    EXPECT_EQ(window().Header().nPayType, -1);
    EXPECT_EQ(window().Header().dtYmd, QDateTime(QDate(2026, 5, 6), QTime(10, 0)));
    EXPECT_EQ(sum(), QStringLiteral("0件 0.00元(附加费0.00元)"));
}

TEST_P(RecClothesTest, DeviceFailuresAreToldOncePerWindow)
{
    // Held in an optional so that the failing display can be taken away in the middle of the test,
    // before the fixture is torn down.
    std::optional<testsupport::FailingDisplay> display(std::in_place, *dm);
    dm->WriteSeqNoM1(1); // a garment-tag reader, but no card device to reach it
    ASSERT_TRUE(window().AddGarment("0102"));
    window().lbSpeed->setCurrentRow(2);
    ASSERT_TRUE(window().AddGarment("0101"));
    window().lbSpeed->setCurrentRow(1);
    // Two garments and two express changes have each had the chance to meet a failing device, yet
    // one message per device is expected, the tag reader's first. A clerk would otherwise have to
    // close a box at each step.
    const std::vector<QString> once = dialogs.texts();
    ASSERT_EQ(once.size(), 2u);
    EXPECT_EQ(once[0], QStringLiteral("端口打开失败！"));
    EXPECT_TRUE(once[1].startsWith(QStringLiteral("初始化客户显示屏失败！"))) << once[1].toStdString();
    // The garments and changes stand, totals included.
    EXPECT_EQ(line(0).cHurryPrice, 10);
    EXPECT_EQ(sum(), QStringLiteral("2件 60.00元(附加费0.00元)"));

    // The next receiving window tells again.
    dialogs.messages.clear();
    window().ResetOrder();
    // What has been told is remembered by the window, so a new one has to report both devices
    // again. The next call of window() builds it.
    form.reset();
    ASSERT_TRUE(window().AddGarment("0102"));
    display.reset();
    dm->WriteSeqNoM1(0);
    EXPECT_EQ(dialogs.texts().size(), 2u);
}

TEST_P(RecClothesTest, MissingNumberingRowIsToldOnceWhenReceivingOpens)
{
    // The row must be gone before the first call of window(), because the numbering is looked up
    // when the window opens. From then on the kinds are disabled and AddGarment refuses without
    // repeating the message.
    db().exec("delete from tSys_DocSet");
    window();
    const std::vector<QString> told = dialogs.texts();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].contains(QStringLiteral("单号设置"))) << told[0].toStdString();
    EXPECT_FALSE(window().lvClothes->isEnabled());
    EXPECT_FALSE(window().AddGarment("0101"));
    EXPECT_FALSE(window().AddGarment("0102"));
    EXPECT_EQ(window().Order().Count(), 0);
    EXPECT_EQ(dialogs.texts(), told);
}

TEST_P(RecClothesTest, TypedQuantitiesAreBoundedAtOnce)
{
    ASSERT_TRUE(window().AddGarment("0101"));
    ASSERT_TRUE(window().AddGarment("0201")); // square metres
    struct Case {
        int row;
        const char* text;
        const char* message;
    };
    // Row 0 is a counted unit with the limit 100, row 1 an area with the limit 1000. Fourteen
    // digits still count as a number and break the limit, while seventeen are refused as wrong
    // input. After each refusal the line and its cell are back at 1.
    const Case cases[] = {
        {0, "10000", "数量不能大于100"},           {0, "999999", "数量不能大于100"},         {0, "abc", "数量输入错误"},
        {1, "12345678901234", "数量不能大于1000"}, {1, "12345678901234567", "数量输入错误"},
    };
    for (const Case& c : cases) {
        dialogs.messages.clear();
        typeQuantity(c.row, c.text);
        EXPECT_EQ(dialogs.texts(), std::vector<QString>{QString::fromUtf8(c.message)}) << c.text;
        EXPECT_EQ(window().Order().Count(), 2) << c.text;
        EXPECT_EQ(line(c.row).nClothesQty, 1) << c.text;
        EXPECT_EQ(cell(c.row, TfrmRecClothes::colQty), QStringLiteral("1")) << c.text;
    }
    EXPECT_EQ(sum(), QStringLiteral("2件 42.00元(附加费0.00元)"));
    dialogs.messages.clear();
    window().SetCurrentRow(0);
    // The limit is inclusive: 99 new garments join the two lines, which makes 101.
    typeQuantity(0, "100"); // the limit itself is taken
    EXPECT_EQ(window().Order().Count(), 101);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_P(RecClothesTest, GarmentRowsFitTheirColumnsAndPhotosHaveTheirTable)
{
    // A garment number as long as the kinds' column allows (20 characters).
    const char* longNo = "K234567890123456789Z";
    addKind(longNo, "长编号衣物", "01", "件");
    addPrice(longNo, "01", 15_cy, 0_cy, 20_cy, 10_cy);
    window().ShowKinds(QString());
    ASSERT_TRUE(window().AddGarment(longNo));
    counter::TtSal_ClothesRec g = window().Order().Garment(0);
    EXPECT_EQ(g.sClothesNo, QString::fromLatin1(longNo));

    // The attribute boxes take no more than their columns hold.
    const QString colour(60, QChar(u'红'));
    // The picker returns 60 characters and the order may keep 50, the width of the colour column.
    // The cut has to happen when the colour is taken over, since the maxLength of a box limits
    // typing and not what a picker hands back.
    dialogs.modalHandlers.push_back([&](QDialog& d) {
        auto& picker = dynamic_cast<TfrmSal_ColorSelect&>(d);
        picker.sResult = colour;
        picker.nOKFlag = 1;
        return int(QDialog::Accepted);
    });
    window().btnColorClick();
    EXPECT_EQ(window().Order().Garment(0).sColorName, colour.left(50));
    EXPECT_EQ(window().edtBrand->maxLength(), 50);

    // The garment is saved as payment saves it.
    g = window().Order().Garment(0);
    // A garment in the window has no document number of its own yet; it is filled in here before
    // the record is inserted. Reading the row back shows that both long values were stored whole.
    g.sDocNo = "AA00007";
    ASSERT_TRUE(counter::TtSal_Clothes(db()).InsertRecord(g));
    QString stored;
    db().select("select sClothesNo, sColorName from tSal_Clothes where sSeqNo=:s", {{"s", g.sSeqNo}},
                [&](const QSqlQuery& q) { stored = q.value(0).toString() + q.value(1).toString(); });
    EXPECT_EQ(stored, QString::fromLatin1(longNo) + colour.left(50));

    // The pending photos have their table, numbered by the database.
    for (const char* tag : {"AA00007-001", "AA00007-002"})
        db().exec("insert into tSal_ClothesPhoto(sDocNo,sSeqNo,Photo) values('AA00007',:s,:p)",
                  {{"s", tag}, {"p", QByteArray("BM")}});
    QList<int> ids;
    db().select("select nID from tSal_ClothesPhoto order by nID", {},
                [&](const QSqlQuery& q) { ids << q.value(0).toInt(); });
    ASSERT_EQ(ids.size(), 2);
    EXPECT_LT(ids[0], ids[1]);
}

// These tests run on both database engines, since they depend on stored rows, column widths and
// generated numbers. The window tests further down use one engine.
RUN_ON_BOTH_ENGINES(RecClothesTest);

// Sends a left press and release at a point in the target's own coordinates. On the release no
// button is held any more, so the button state differs between the two events. For a list or grid
// the target must be its viewport, which is the widget that gets the mouse.
void click(QWidget* target, QPoint at)
{
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(t, QPointF(at), QPointF(target->mapToGlobal(at)), Qt::LeftButton,
                      t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    }
}

class RecClothesGui : public RecClothesTest {
protected:
    // The Qt dialogs themselves, driven as a clerk would, instead of the
    // scripted seam.
    void useRealDialogs() { ui::installDialogs(nullptr); }
    // Puts the scripted dialogs back before the window is destroyed, whether or not the test had
    // switched to the real ones, so nothing during the clean-up can wait for a clerk.
    void TearDown() override
    {
        ui::installDialogs(&dialogs);
        RecClothesTest::TearDown();
    }
    // Acts on the next modal window as soon as it shows (inside its own
    // event loop); records what the window was.
    void whenModal(std::function<void(QWidget*)> act)
    {
        auto* timer = new QTimer;
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [this, timer, act] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || !w->isVisible())
                return;
            // Stopped before acting, because the action may open another dialog whose event loop
            // would fire this timer again. It is deleted later since it is still sending the
            // signal that runs this code.
            timer->stop();
            timer->deleteLater();
            modalsSeen << QString::fromLatin1(w->metaObject()->className());
            act(w);
        });
        timer->start();
    }
    // The question box answered with yes or no; its text is recorded.
    void answer(QMessageBox::StandardButton button)
    {
        whenModal([this, button](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            questions << box->text();
            box->button(button)->click();
        });
    }
    // Sends a key press straight to the widget, without a release. A press the widget does not
    // take goes on to its parents, which is how Esc on a control reaches the window.
    static void press(QWidget* target, Qt::Key key)
    {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &down);
    }
    QStringList modalsSeen;
    QStringList questions;
};

TEST_P(RecClothesGui, AnOrderIsDroppedOnlyWhenTheClerkSaysSo)
{
    useRealDialogs();
    window().show();
    QApplication::processEvents();
    const QString ask = QStringLiteral("放弃当前收衣单?");

    // Without garments the window closes at once.
    press(&window(), Qt::Key_Escape);
    EXPECT_FALSE(window().isVisible());
    EXPECT_TRUE(questions.isEmpty());

    window().show();
    ASSERT_TRUE(window().AddGarment("0101"));
    struct Case {
        const char* name;
        std::function<void()> act;
        bool enterOnQuestion = false; // the question's default answer
    };
    const Case cases[] = {
        {"Esc", [&] { press(&window(), Qt::Key_Escape); }},
        {"close box", [&] { window().close(); }},
        {"关闭", [&] { window().btnClose->click(); }},
        {"清空", [&] { window().btnClear->click(); }},
        {"Esc, then Enter on the question", [&] { press(&window(), Qt::Key_Escape); }, true},
    };
    // Each way of leaving is refused in turn, and window, line and grid row must all still be
    // there. The answer is armed before the act, since the act does not return until the question
    // is closed. The last case sends Enter without choosing a button, which shows that keeping the
    // order is the default.
    for (const Case& c : cases) {
        if (c.enterOnQuestion)
            whenModal([this](QWidget* w) {
                questions << qobject_cast<QMessageBox*>(w)->text();
                press(w, Qt::Key_Return);
            });
        else
            answer(QMessageBox::No);
        c.act();
        // value() gives an empty text when no question was recorded, so a missing question fails
        // the comparison here instead of reading outside the list.
        EXPECT_EQ(questions.value(questions.size() - 1), ask) << c.name;
        EXPECT_TRUE(window().isVisible()) << c.name;
        EXPECT_EQ(window().Order().Count(), 1) << c.name;
        EXPECT_EQ(window().dxmRecDetl->rowCount(), 1) << c.name;
    }
    EXPECT_EQ(questions.size(), 5);

    // Clearing empties the order but leaves the window open, while Esc below closes it as well.
    // Together with the five refusals that makes seven questions.
    answer(QMessageBox::Yes);
    window().btnClear->click();
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(window().Order().Count(), 0);
    EXPECT_EQ(window().lbSum->text(), QStringLiteral("0件 0.00元(附加费0.00元)"));

    ASSERT_TRUE(window().AddGarment("0102"));
    answer(QMessageBox::Yes);
    press(&window(), Qt::Key_Escape);
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(questions.size(), 7);
}

// Receiving dropped with Esc from the window the clerk opened it in: that
// window has the keyboard again, in the box that had it.
TEST_P(RecClothesGui, DroppedWithEscItGivesTheKeyboardBack)
{
    useRealDialogs();
    QDialog under;
    auto* lookup = new QLineEdit(&under);
    testsupport::showActive(under);
    lookup->setFocus();
    // Runs inside the receiving window's own event loop. The answer must be armed before Esc,
    // which opens the question as a third level above the box below, and Esc goes to the focused
    // control as a real key would.
    whenModal([this](QWidget*) {
        ASSERT_TRUE(window().AddGarment("0101"));
        answer(QMessageBox::Yes);
        press(QApplication::focusWidget(), Qt::Key_Escape);
    });
    ui::execModal(window());
    EXPECT_EQ(questions, QStringList{QStringLiteral("放弃当前收衣单?")});
    EXPECT_EQ(QApplication::activeWindow(), &under);
    EXPECT_EQ(QApplication::focusWidget(), lookup);
}

// An order is finished from the keyboard: Tab leaves the garment grid for the
// controls below it, and F2 hands the order to the till.
TEST_P(RecClothesGui, FinishedFromTheKeyboard)
{
    int opened = 0;
    SetRecPaymentOpener([&](QWidget*, const counter::TtSal_RecMastRec&, TRecOrder&) {
        ++opened;
        return 0;
    });
    window().show();
    QApplication::processEvents();
    ASSERT_TRUE(window().AddGarment("0101"));
    ASSERT_TRUE(window().AddGarment("0102"));
    window().grdRecDetl->setFocus();
    // Starts from a known cell, so that a Tab that walked the cells would leave the focus in the
    // grid and be noticed.
    window().grdRecDetl->setCurrentIndex(window().dxmRecDetl->index(0, TfrmRecClothes::colSeqNo));
    press(window().grdRecDetl, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), window().grdRecDetl);
    EXPECT_EQ(window().grdRecDetl->currentIndex().row(), 0) << "Tab does not walk the cells";
    // The shortcut is looked up by its key and fired directly, without relying on how the platform
    // delivers F2. Expecting exactly one opening also means that no second shortcut with this key
    // may open the till.
    for (QShortcut* key : window().findChildren<QShortcut*>())
        if (key->key() == QKeySequence(Qt::Key_F2))
            emit key->activated();
    EXPECT_EQ(opened, 1);
    SetRecPaymentOpener({});
}

// A two-garment order by keys alone, as a clerk types it: the kinds have the
// focus at start, the type buttons are one stop moved by the arrows (which
// turn the page at the end of the row), Enter adds a kind, opens a line's
// price and quantity, PageDown turns the kinds' page, and F2 opens the till.
TEST_P(RecClothesGui, ATwoGarmentOrderIsTakenByKeysAlone)
{
    // With the fixture's two types this makes five, one more than the four type buttons of a page,
    // so type 05 stands alone on the second.
    for (const char* type : {"03", "04", "05"}) // a second page of types
        db().exec("insert into tBas_ClothesType(sTypeNo,sTypeName,sStkNo) values(:t,:t,'')", {{"t", type}});
    // Sorted by number, 0999 is the 31st kind and the first on the second page. The 27 new ones
    // belong to type 05, which gives that type a count of its own to check.
    for (int k = 1; k <= 27; ++k) // a second page of kinds: 31 in all
        addKind(qPrintable(QStringLiteral("09%1").arg(k, 2, 10, QLatin1Char('0'))), "毛巾", "05", "件");
    int opened = 0;
    int linesAtTill = 0;
    SetRecPaymentOpener([&](QWidget*, const counter::TtSal_RecMastRec&, TRecOrder& order) {
        ++opened;
        linesAtTill = order.Count();
        return 1;
    });
    useRealDialogs();
    TfrmRecClothes& w = window();
    w.show();
    // Keyboard focus belongs to the active window, and a test run has no window manager to rely on
    // for it. Without this focusWidget could be null.
    QApplication::setActiveWindow(&w);
    QApplication::processEvents();
    // Sends a key to the widget that has the focus at that moment, so a whole row of calls follows
    // the focus as it moves. An assertion in here ends the lambda and not the test.
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QWidget* at = QApplication::focusWidget();
        ASSERT_NE(at, nullptr);
        QKeyEvent down(QEvent::KeyPress, k, m);
        QApplication::sendEvent(at, &down);
    };
    const auto focus = [] { return QApplication::focusWidget(); };
    QListWidget* kinds = w.lvClothes;
    EXPECT_EQ(focus(), kinds) << "the kinds have the focus at start";
    EXPECT_EQ(kinds->currentRow(), 0);

    // PageDown and PageUp turn the kinds' page; Tab passes the page buttons by.
    key(Qt::Key_PageDown);
    EXPECT_EQ(w.GarmentPage(), 2);
    EXPECT_EQ(kinds->currentItem()->data(Qt::UserRole).toString(), QStringLiteral("0999"));
    key(Qt::Key_PageUp);
    EXPECT_EQ(w.GarmentPage(), 1);

    // The type buttons are one stop: Shift+Tab reaches "全部", Tab the kinds.
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focus(), w.btnAll);
    key(Qt::Key_Tab);
    EXPECT_EQ(focus(), kinds);
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    // The arrows choose the next type; at the end of the row they turn the page.
    for (int i = 0; i < 4; ++i)
        key(Qt::Key_Right);
    EXPECT_EQ(focus(), w.btnTypes[3]);
    EXPECT_EQ(w.btnTypes[3]->property("sTypeNo").toString(), QStringLiteral("04"));
    // The four buttons are used again for each page, so the focus jumps back to the first one
    // while its type changes from 04 to 05. Moving on also chooses the type, which is why the
    // kinds are filtered at once.
    key(Qt::Key_Right);
    EXPECT_EQ(focus(), w.btnTypes[0]);
    EXPECT_TRUE(w.btnTypes[0]->isChecked());
    EXPECT_EQ(w.btnTypes[0]->property("sTypeNo").toString(), QStringLiteral("05"));
    EXPECT_EQ(kinds->count(), 27);
    key(Qt::Key_Left);
    EXPECT_EQ(w.btnTypes[3]->property("sTypeNo").toString(), QStringLiteral("04"));
    EXPECT_EQ(focus(), w.btnTypes[3]);
    for (int i = 0; i < 3; ++i)
        key(Qt::Key_Left);
    EXPECT_EQ(focus(), w.btnTypes[0]);
    EXPECT_EQ(w.btnTypes[0]->text(), QStringLiteral("上衣"));
    ASSERT_EQ(kinds->count(), 2);
    key(Qt::Key_Tab);
    ASSERT_EQ(focus(), kinds);
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focus(), w.btnTypes[0]) << "the chosen type is the stop";
    key(Qt::Key_Tab);

    // Enter adds the kind in hand: 西裤, then 衬衫.
    key(Qt::Key_Right);
    key(Qt::Key_Return);
    key(Qt::Key_Left);
    key(Qt::Key_Return);
    ASSERT_EQ(w.Order().Count(), 2);
    EXPECT_EQ(w.Order().Garment(0).sClothesName, QStringLiteral("西裤"));
    EXPECT_EQ(w.Order().Garment(1).sClothesName, QStringLiteral("衬衫"));
    EXPECT_EQ(focus(), kinds);

    // In the lines Enter opens the price dialog on a price and the editor on
    // a quantity; Tab leaves the lines for the controls below them.
    key(Qt::Key_Tab);
    ASSERT_EQ(focus(), w.grdRecDetl);
    w.grdRecDetl->setCurrentIndex(w.dxmRecDetl->index(0, TfrmRecClothes::colSeqNo));
    // The column's own index serves as the number of steps, which works because the walk starts in
    // column 0.
    for (int i = 0; i < TfrmRecClothes::colPrice; ++i)
        key(Qt::Key_Right);
    // The dialog opens on the line's price, selected: typing replaces it.
    const QString linePrice = line(0).cServicePrice.toString(2);
    // The price is captured by value and compared as text with two decimals, 20.00 here. The new
    // 25 lies within the row's range of 10 to 40, so one OK is enough.
    whenModal([linePrice](QWidget* d) {
        auto* price = dynamic_cast<TfrmSal_PriceSet*>(d);
        ASSERT_NE(price, nullptr);
        EXPECT_EQ(price->edtPrice->text(), linePrice);
        EXPECT_EQ(price->edtPrice->selectedText(), linePrice);
        price->edtPrice->setText("25");
        price->btnOKClick();
    });
    key(Qt::Key_Return);
    EXPECT_EQ(modalsSeen, QStringList{"TfrmSal_PriceSet"});
    EXPECT_EQ(cell(0, TfrmRecClothes::colPrice), QStringLiteral("25.00"));
    QApplication::setActiveWindow(&w); // the platform gives it back after a dialog
    ASSERT_EQ(focus(), w.grdRecDetl);
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    ASSERT_EQ(w.grdRecDetl->currentIndex().column(), int(TfrmRecClothes::colQty));
    key(Qt::Key_Return);
    ASSERT_TRUE(qobject_cast<QLineEdit*>(focus()) && w.grdRecDetl->isAncestorOf(focus())) << "the quantity's editor";
    // The first Esc has to be used up by the editor. If it reached the window it would ask whether
    // to drop the order.
    key(Qt::Key_Escape); // leaves the editor, not the window
    EXPECT_EQ(focus(), w.grdRecDetl);
    EXPECT_TRUE(w.isVisible());
    key(Qt::Key_Tab);
    EXPECT_NE(focus(), w.grdRecDetl);
    EXPECT_EQ(w.Order().Count(), 2);

    // F2 hands the order to the till; once paid the kinds have the focus again.
    key(Qt::Key_F2);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(linesAtTill, 2);
    EXPECT_EQ(w.Order().Count(), 0);
    EXPECT_EQ(focus(), kinds);
    EXPECT_TRUE(questions.isEmpty());
}

TEST_P(RecClothesGui, ExtrasDialogClosedByEscOrItsCloseBoxTakesTheExtrasOff)
{
    useRealDialogs();
    window().show();
    ASSERT_TRUE(window().AddGarment("0101"));
    for (const char* how : {"Esc", "close box"}) {
        // The outer handler works inside the extras dialog and arms a second one for the value
        // dialog before the double click that opens it. The window names are recorded before each
        // handler acts, so the outer dialog comes first in modalsSeen.
        whenModal([&](QWidget* w) {
            auto* plus = dynamic_cast<TfrmSal_ServicePlus*>(w);
            ASSERT_NE(plus, nullptr);
            plus->lvPlusDblClick(0); // 去渍
            whenModal([](QWidget* v) {
                auto* value = dynamic_cast<TfrmSal_ValueSet*>(v);
                ASSERT_NE(value, nullptr);
                value->edtValue->setText("1000");
                value->btnOKClick();
            });
            plus->lvPlusDblClick(1); // 保值洗, declared 1000
            if (QByteArray(how) == "Esc")
                press(plus, Qt::Key_Escape);
            else
                plus->close();
        });
        window().btnPlus->click();
        // Taking the names out empties the list, so the second pass starts with a clean record.
        EXPECT_EQ(modalsSeen.takeFirst(), QStringLiteral("TfrmSal_ServicePlus")) << how;
        EXPECT_EQ(modalsSeen.takeFirst(), QStringLiteral("TfrmSal_ValueSet")) << how;
        for (const auto& r : window().Order().GarmentExtras(0).Records)
            EXPECT_EQ(r->nQty, 0) << how << " " << r->sPlusName.toStdString();
        EXPECT_EQ(line(0).cPlusCost, 0) << how;
        EXPECT_EQ(line(0).cValuePrice, 0) << how;
        EXPECT_EQ(cell(0, TfrmRecClothes::colPrice), QStringLiteral("30.00")) << how;
        EXPECT_EQ(sum(), QStringLiteral("1件 30.00元(附加费0.00元)")) << how;
        // Another service later charges no extras either.
        window().rbServiceGroup->button(1)->click();
        EXPECT_EQ(cell(0, TfrmRecClothes::colPrice), QStringLiteral("20.00")) << how;
        EXPECT_EQ(sum(), QStringLiteral("1件 20.00元(附加费0.00元)")) << how;
        // Goes back to the first service, so the next pass begins at 30.00 again and its
        // expectations hold.
        window().rbServiceGroup->button(0)->click();
    }
}

TEST_P(RecClothesGui, ChangedPriceCarriesTheExpressSurcharge)
{
    useRealDialogs();
    window().show();
    QApplication::processEvents();
    ASSERT_TRUE(window().AddGarment("0102")); // 20.00, range 10 to 40
    window().lbSpeed->setCurrentRow(2);       // 150 %
    ASSERT_EQ(cell(0, TfrmRecClothes::colPrice), QStringLiteral("30.00"));
    // The dialog sets the service price without express, and its range applies to that: 40 is the
    // top and is accepted although the cell then shows more. The surcharge follows the new price,
    // 50 % of 40 being 20, so 60 is charged.
    whenModal([](QWidget* w) {
        auto* price = dynamic_cast<TfrmSal_PriceSet*>(w);
        ASSERT_NE(price, nullptr);
        price->edtPrice->setText("40");
        price->btnOKClick();
    });
    // The small button in the price cell.
    QTableView* grid = window().grdRecDetl;
    const QRect r = grid->visualRect(window().dxmRecDetl->index(0, TfrmRecClothes::colPrice));
    // The rectangle is in viewport coordinates, so it fits the click as it is. Six pixels in from
    // the right edge lies within the button, whereas the middle of the cell would miss it.
    click(grid->viewport(), QPoint(r.right() - 6, r.center().y()));
    EXPECT_EQ(modalsSeen, QStringList{"TfrmSal_PriceSet"});
    EXPECT_EQ(line(0).cServicePrice, 40);
    EXPECT_EQ(line(0).cHurryPrice, 20);
    EXPECT_EQ(cell(0, TfrmRecClothes::colPrice), QStringLiteral("60.00"));
    EXPECT_EQ(sum(), QStringLiteral("1件 60.00元(附加费0.00元)"));
}

// Every widget inside the window and every caption whole: at 1366x768 less
// a taskbar and the title bar nothing of the window falls off the screen.
TEST_P(RecClothesGui, FitsASmallScreenWithATaskbar)
{
    // Opened on a screen smaller than its preferred size, it is maximised.
    window().show();
    QApplication::processEvents();
    const QRect screenFree = window().screen()->availableGeometry();
    EXPECT_TRUE(window().isMaximized() || window().frameGeometry().height() <= screenFree.height());

    ASSERT_TRUE(window().AddGarment("0101"));
    // 768 less 40 for the taskbar and 30 for the title bar leaves a height of 698.
    const QSize free(1366, 768 - 40 - 30);
    // Checked before resizing because a layout does not let a window become smaller than its
    // minimum; the resize below would then not give the size under test.
    EXPECT_LE(window().minimumSizeHint().width(), free.width());
    EXPECT_LE(window().minimumSizeHint().height(), free.height());
    window().resize(free);
    window().show();
    QApplication::processEvents();
    const QRect inside = window().rect();
    for (QWidget* w : window().findChildren<QWidget*>()) {
        // Hidden widgets have no valid place to check, and child windows such as popups lie
        // outside by nature. The rest are converted to the window's coordinates, however deep they
        // are nested.
        if (!w->isVisibleTo(&window()) || w->isWindow())
            continue;
        const QRect at(w->mapTo(&window(), QPoint(0, 0)), w->size());
        EXPECT_TRUE(inside.contains(at)) << w->metaObject()->className() << " " << w->objectName().toStdString()
                                         << " at " << at.x() << "," << at.y();
        if (auto* b = qobject_cast<QPushButton*>(w); b && !b->text().isEmpty()) {
            EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text())) << b->text().toStdString();
        }
        // A label that wraps may be narrower than its text, so only those on one line are
        // measured.
        if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty() && !l->wordWrap()) {
            EXPECT_GE(l->width(), l->minimumSizeHint().width()) << l->text().toStdString();
        }
    }
    for (QPushButton* b : {window().btnPay, window().btnClose})
        EXPECT_TRUE(b->isVisible());
}

TEST_P(RecClothesGui, ClickingTheIconViewAddsGarmentsAndTotals)
{
    window().show();
    QApplication::processEvents();
    QListWidget* icons = window().lvClothes;
    // Clicking the same kind twice must give two garments, and the kind without a price none: 30 +
    // 20 + 20 = 70 on three lines. The scripted dialogs are still in place here, so an unexpected
    // message could not hold up the test.
    for (int k : {0, 1, 1, 3}) // 衬衫, 西裤 twice, and the kind without a price
        click(icons->viewport(), icons->visualItemRect(icons->item(k)).center());
    EXPECT_EQ(window().Order().Count(), 3);
    EXPECT_EQ(window().lbSum->text(), QStringLiteral("3件 70.00元(附加费0.00元)"));

    // The type button shows that type's kinds only.
    window().btnTypes[1]->click();
    ASSERT_EQ(icons->count(), 2);
    click(icons->viewport(), icons->visualItemRect(icons->item(0)).center());
    EXPECT_EQ(window().Order().Garment(3).sClothesName, QStringLiteral("窗帘"));
    EXPECT_EQ(window().lbSum->text(), QStringLiteral("4件 82.00元(附加费0.00元)"));

    const QString dir = qEnvironmentVariable("SCREENSHOT_DIR");
    // The picture is taken in each run, so drawing the filled window is tested too; it is written
    // to disk when SCREENSHOT_DIR names a folder.
    const QPixmap shot = window().grab();
    EXPECT_FALSE(shot.isNull());
    if (!dir.isEmpty())
        shot.save(QDir(dir).filePath(QStringLiteral("receiving.png")));
}

// One engine is enough here, as these tests are about focus, keys and layout, and the base tests
// already cover storing on both.
INSTANTIATE_TEST_SUITE_P(Engines, RecClothesGui, ::testing::Values(db::Engine::SQLite), testsupport::engineName);

} // namespace
