// The small entry dialogs: the bounded price, the tag number, the declared
// value of insured washing, and the extras dialog on a garment's extras.

#include "counter/core/uDatabase.h"
#include "counter/sales/uClothesNoInput.h"
#include "counter/sales/uSal_PriceSet.h"
#include "counter/sales/uSal_ServicePlus.h"
#include "counter/sales/uSal_ValueSet.h"
#include "counter/tables/uSystBas_ServicePlus.h"
#include "tests/support/DataModuleFixture.h"
#include "tests/support/ModalRobot.h"
#include "tests/support/ScriptedDialogs.h"

#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <memory>

namespace {

using testsupport::ScriptedDialogs;

// Drives the small entry dialogs as a clerk would, by filling their boxes and calling their click
// handlers directly, then reads back the result fields, the dialog result and the messages shown.
// ScriptedDialogs collects the message texts, so a refusal can be checked by its words and by the
// order in which it came. The price, tag number and value tests need no database. The extras tests
// run on a logged-in shop with three seeded extras, and the dialog and the test share the same
// records. Amounts are compared as Currency, and the text given to the helper must parse, because
// the result is dereferenced unchecked.
Currency money(const char* text) { return *Currency::parse(QString::fromLatin1(text)); }

TEST(PriceSet, RefusesPricesOutsideTheRangeAndStaysOpen)
{
    ScriptedDialogs dialogs;
    TfrmSal_PriceSet f;
    f.cBottomPrice = money("10");
    f.cTopPrice = money("50");
    f.show();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("价格"));
    EXPECT_EQ(f.lblRange->text(), QStringLiteral("10.00至50.00"));
    EXPECT_EQ(f.edtPrice->text(), QStringLiteral("0.00"));

    // One wrong text for each refusal: 9.99 is a cent under the bottom of 10, 50.01 is a cent over
    // the top of 50, and the last is a one followed by the letter O, so it is no number.
    for (const char* text : {"9.99", "50.01", "1O"}) {
        f.edtPrice->setText(QString::fromLatin1(text));
        f.btnOKClick();
    }
    EXPECT_EQ(dialogs.texts(),
              (std::vector<QString>{QStringLiteral("不能低于最低价格"), QStringLiteral("不能高于最高价格"),
                                    QStringLiteral("价格输入错误")}));
    EXPECT_EQ(f.nOKFlag, 0);
    EXPECT_TRUE(f.isVisible());

    // The top price itself is allowed: 50 against a range of 10 to 50 is taken, so the bound is
    // inclusive.
    f.edtPrice->setText(QStringLiteral("50"));
    f.btnOKClick();
    EXPECT_EQ(f.cPrice, money("50"));
    EXPECT_EQ(f.nOKFlag, 1);
    EXPECT_EQ(f.result(), int(QDialog::Accepted));
}

TEST(PriceSet, CancelTakesNoPrice)
{
    ScriptedDialogs dialogs;
    TfrmSal_PriceSet f;
    f.cBottomPrice = money("10");
    f.cTopPrice = money("50");
    f.show();
    // 20 lies inside the range, so only the cancel can be the reason that cPrice stays at its zero
    // default.
    f.edtPrice->setText(QStringLiteral("20"));
    f.btnCancelClick();
    EXPECT_EQ(f.cPrice, Currency());
    EXPECT_EQ(f.nOKFlag, 0);
    EXPECT_EQ(f.result(), int(QDialog::Rejected));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST(ClothesNoInput, AsksForANumberUntilOneIsTyped)
{
    ScriptedDialogs dialogs;
    TfrmClothesNoInput f;
    f.show();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("衣物编号输入"));
    // A box holding only blanks counts as empty, so both texts bring the same request and the
    // dialog stays open.
    for (const char* text : {"", "   "}) {
        f.edtClothesNo->setText(QString::fromLatin1(text));
        f.btnOKClick();
    }
    EXPECT_EQ(dialogs.texts(),
              (std::vector<QString>{QStringLiteral("请输入衣服编号"), QStringLiteral("请输入衣服编号")}));
    EXPECT_TRUE(f.isVisible());
    // The blanks around the number are trimmed and the trimmed text is put back in the box, so
    // reading the box after acceptance gives the clean number.
    f.edtClothesNo->setText(QStringLiteral(" A0105 "));
    f.btnOKClick();
    EXPECT_EQ(f.result(), int(QDialog::Accepted));
    EXPECT_EQ(f.edtClothesNo->text(), QStringLiteral("A0105"));
}

TEST(ValueSet, TakesADeclaredValueOrSaysWhatIsWrong)
{
    ScriptedDialogs dialogs;
    TfrmSal_ValueSet f;
    f.cRate = money("2");
    f.show();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("保值洗"));
    EXPECT_EQ(f.lblRate->text(), QStringLiteral("保值比率：2.00"));
    // The box has not been touched yet, so this first OK meets an empty value and asks for one
    // instead of calling it wrong.
    f.btnOKClick();
    f.edtValue->setText(QStringLiteral("1千"));
    f.btnOKClick();
    EXPECT_EQ(dialogs.texts(),
              (std::vector<QString>{QStringLiteral("请输入衣物价值"), QStringLiteral("衣物价值输入错误")}));
    // The refused text stays in the box fully selected, so the next typing replaces it.
    EXPECT_EQ(f.edtValue->selectedText(), QStringLiteral("1千"));
    EXPECT_TRUE(f.isVisible());
    f.edtValue->setText(QStringLiteral("1000"));
    f.btnOKClick();
    EXPECT_EQ(f.cValue, money("1000"));
    EXPECT_EQ(f.result(), int(QDialog::Accepted));

    // A second dialog is needed because the first has already been accepted and holds 1000. Here
    // the typed 500 must not reach cValue.
    TfrmSal_ValueSet cancelled;
    cancelled.show();
    cancelled.edtValue->setText(QStringLiteral("500"));
    cancelled.btnCancelClick();
    EXPECT_EQ(cancelled.cValue, Currency());
}

// Seeds three extras, loads them and hands the list to the dialog by plain pointer. Quantities and
// prices that the dialog changes are therefore visible at once through rec().
class ServicePlusDialog : public testsupport::LoggedInShopTest {
protected:
    void SetUp() override
    {
        LoggedInShopTest::SetUp(); // role 1 is given no rights here
        // A skip or fatal failure in the base SetUp ends only that function, so without this check
        // the code below would go on to use a shop that may not be set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The third column is a price per piece for 01 and 02, but for 09 it is a percentage of
        // the declared value.
        const char* rows[][3] = {{"01", "去渍", "5"}, {"02", "熨烫", "3"}, {"09", "保值洗", "2"}};
        for (const auto& r : rows)
            db().exec(
                QStringLiteral("insert into tBas_ServicePlus(sPlusNo,sPlusName,cPrice) values(:no,:name,:p)"),
                {{"no", QString::fromUtf8(r[0])}, {"name", QString::fromUtf8(r[1])}, {"p", money(r[2]).toDouble()}});
        // The records are read after the inserts, so the list holds the three rows just written.
        extras = std::make_unique<counter::TtBas_ServicePlus>(dm->adoCnn);
        extras->LoadRecords();
        ASSERT_EQ(extras->Count(), 3);
        form = std::make_unique<TfrmSal_ServicePlus>();
        form->ServicePlus = extras.get();
    }
    void TearDown() override
    {
        // The dialog points into the list and the list was built on the shop's connection, so they
        // go in that order, before the base closes down.
        form.reset();
        extras.reset();
        LoggedInShopTest::TearDown();
    }
    // Gives the position in the list, or -1 for an unknown number. rec() passes it on unchecked,
    // so call it only with seeded numbers.
    int row(const char* no) const
    {
        for (int i = 0; i < extras->Count(); ++i)
            if (extras->Record(i).sPlusNo == QString::fromLatin1(no))
                return i;
        return -1;
    }
    counter::TtBas_ServicePlusRec& rec(const char* no) { return extras->Record(row(no)); }
    // Relies on the tree showing the extras in the same order as the records.
    QTreeWidgetItem* item(const char* no) const { return form->lvPlus->topLevelItem(row(no)); }
    // The value dialog answers with this text and "确定" (or is cancelled when empty).
    void valueDialogAnswers(const QString& text)
    {
        // Queue this before the double click that opens the value dialog. The text is captured by
        // value because the handler runs after this function has returned.
        dialogs.modalHandlers.push_back([this, text](QDialog& d) {
            // A cast to a reference throws when some other dialog was opened, so the wrong dialog
            // cannot pass unnoticed.
            auto& v = dynamic_cast<TfrmSal_ValueSet&>(d);
            v.show();
            rateShown = v.lblRate->text();
            if (text.isEmpty()) {
                v.btnCancelClick();
            } else {
                v.edtValue->setText(text);
                v.btnOKClick();
            }
            return v.result();
        });
    }

    ScriptedDialogs dialogs;
    std::unique_ptr<counter::TtBas_ServicePlus> extras;
    std::unique_ptr<TfrmSal_ServicePlus> form;
    QString rateShown;
};

TEST_P(ServicePlusDialog, DoubleClicksAddPiecesAndOkHandsBackTheTotal)
{
    form->show();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("附加服务"));
    EXPECT_EQ(item("09")->text(2), QStringLiteral("2.00%"));
    EXPECT_EQ(item("01")->text(2), QStringLiteral("5.00"));
    EXPECT_EQ(form->lblTotal->text(), QStringLiteral("0.00"));

    // Two pieces at 5 and one at 3 make 2 x 5 + 3 = 13.
    form->lvPlusDblClick(row("01"));
    form->lvPlusDblClick(row("01"));
    form->lvPlusDblClick(row("02"));
    EXPECT_EQ(item("01")->text(3), QStringLiteral("2"));
    EXPECT_EQ(item("01")->background(0).color(), TfrmSal_ServicePlus::ChosenColor);
    EXPECT_EQ(item("09")->background(0).color(), TfrmSal_ServicePlus::PlainColor);
    EXPECT_EQ(form->lblTotal->text(), QStringLiteral("13.00"));

    // Clearing acts on the selected row and takes off its whole quantity, not one piece: 13 - 10
    // leaves 3.
    form->lvPlusSelect(row("01"));
    form->btnClearClick();
    EXPECT_EQ(rec("01").nQty, 0);
    EXPECT_EQ(item("01")->text(3), QStringLiteral("0"));
    EXPECT_EQ(form->lblTotal->text(), QStringLiteral("3.00"));

    form->btnOKClick();
    EXPECT_EQ(form->cTotal, money("3"));
    EXPECT_EQ(rec("02").nQty, 1);
    EXPECT_EQ(form->result(), int(QDialog::Accepted));
}

// The list by keys: the first extra is current from the start, the arrows
// move, Enter adds a piece, Tab leaves the list, Enter on "确定" takes it.
TEST_P(ServicePlusDialog, AnExtraIsAddedAndTakenByKeys)
{
    testsupport::showActive(*form);
    form->lvPlus->setFocus();
    // The first row is already current, so one step down lands on 02.
    testsupport::keyAtFocus(Qt::Key_Down);
    testsupport::keyAtFocus(Qt::Key_Return);
    EXPECT_EQ(rec("02").nQty, 1);
    testsupport::keyAtFocus(Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), form->lvPlus);
    // Focus is set by hand, so the test does not depend on how many tab stops lie between the list
    // and the button.
    form->btnOK->setFocus();
    testsupport::keyAtFocus(Qt::Key_Return);
    EXPECT_EQ(form->result(), int(QDialog::Accepted));
    EXPECT_EQ(form->cTotal, money("3"));
}

TEST_P(ServicePlusDialog, InsuredWashingAsksForTheValueEachTime)
{
    form->show();
    form->lvPlusSelect(row("02"));
    EXPECT_TRUE(form->edtValue->isHidden());

    // 2% of 1000 is 20.
    valueDialogAnswers(QStringLiteral("1000"));
    form->lvPlusDblClick(row("09"));
    EXPECT_EQ(rateShown, QStringLiteral("保值比率：2.00"));
    EXPECT_FALSE(form->edtValue->isHidden());
    EXPECT_EQ(form->edtValue->text(), QStringLiteral("1000.00"));
    EXPECT_EQ(rec("09").nQty, 1);
    EXPECT_EQ(form->lblTotal->text(), QStringLiteral("20.00"));

    // A second value replaces the first: the quantity stays 1 and the total is 2% of 1500, which
    // is 30, not 20 + 30.
    valueDialogAnswers(QStringLiteral("1500"));
    form->lvPlusDblClick(row("09"));
    EXPECT_EQ(rec("09").nQty, 1);
    EXPECT_EQ(item("09")->text(3), QStringLiteral("1"));
    EXPECT_EQ(form->lblTotal->text(), QStringLiteral("30.00"));

    // Cancelling the value dialog takes insured washing off, on screen too.
    valueDialogAnswers(QString());
    form->lvPlusDblClick(row("09"));
    EXPECT_EQ(rec("09").nQty, 0);
    EXPECT_EQ(item("09")->text(3), QStringLiteral("0"));
    EXPECT_EQ(form->lblTotal->text(), QStringLiteral("0.00"));
    form->btnOKClick();
    EXPECT_EQ(form->cTotal, Currency());
}

TEST_P(ServicePlusDialog, CancelTakesEveryExtraOff)
{
    form->show();
    form->lvPlusDblClick(row("01"));
    valueDialogAnswers(QStringLiteral("1000"));
    form->lvPlusDblClick(row("09"));
    form->btnCancelClick();
    // The records outlive the dialog, so cancelling has to reset them itself, for counted extras
    // and insured washing alike.
    for (int i = 0; i < extras->Count(); ++i)
        EXPECT_EQ(extras->Record(i).nQty, 0) << i;
    EXPECT_EQ(form->cTotal, Currency());
    EXPECT_EQ(form->result(), int(QDialog::Rejected));
}

TEST_P(ServicePlusDialog, PriceBoxNeedsTheRightAndTakesOnlyPrices)
{
    form->show();
    EXPECT_TRUE(form->edtPrice->isReadOnly());
    form->lvPlusSelect(row("01"));
    // Calling the handler goes round the read-only box and shows that the handler also refuses
    // without the right.
    form->edtPriceEdited(QStringLiteral("9"));
    EXPECT_EQ(rec("01").cPrice, money("5"));
    form->close();

    // The right is granted before the second dialog is made, since the first one was opened
    // without it.
    IsSuperUser = true;
    TfrmSal_ServicePlus f;
    f.ServicePlus = extras.get();
    f.show();
    EXPECT_FALSE(f.edtPrice->isReadOnly());
    f.lvPlusSelect(row("01"));
    EXPECT_EQ(f.edtPrice->text(), QStringLiteral("5.00"));
    f.lvPlusDblClick(row("01"));
    // Unreadable text is passed over in silence, while a negative price gets a message. Both leave
    // the price at 5.
    f.edtPriceEdited(QStringLiteral("abc"));
    EXPECT_TRUE(dialogs.messages.empty());
    f.edtPriceEdited(QStringLiteral("-1"));
    EXPECT_EQ(dialogs.texts(), std::vector<QString>{QStringLiteral("价格不能小于0")});
    EXPECT_EQ(rec("01").cPrice, money("5"));
    // A new price also applies to the piece already chosen, so the row and the total both move
    // from 5 to 8.
    f.edtPriceEdited(QStringLiteral("8"));
    EXPECT_EQ(rec("01").cPrice, money("8"));
    EXPECT_EQ(f.lvPlus->topLevelItem(row("01"))->text(2), QStringLiteral("8.00"));
    EXPECT_EQ(f.lblTotal->text(), QStringLiteral("8.00"));
}

RUN_ON_BOTH_ENGINES(ServicePlusDialog);

} // namespace
