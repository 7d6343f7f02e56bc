// The document query's ways out to the counter: a double-click opens pickup on
// the order for an operator with the pickup right (real dialogs), and the
// current garment's number is written to a garment tag.

#include "counter/backoffice/uSal_RecMastQuery.h"
#include "counter/core/uFormRegistry.h"
#include "counter/core/uRights.h"
#include "counter/sales/uSal_TakeClothes.h"
#include "counter/tables/uSystSal_RecMast.h"
#include "tests/counter/core/rights_fixture.h"
#include "tests/counter/sales/PayShop.h"
#include "tests/support/FakeCardDevice.h"
#include "tests/support/ModalRobot.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTableView>

namespace {

// An unpaid order of two garments saved as the counter saves it, found by
// the query with its dates unticked.
class DocQueryPickup : public rightstest::RightsShopTest {
protected:
    void SetUp() override
    {
        RightsShopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        testsupport::fillPayShop(*dm);
        addGroup(1);
        addFunction(FunctionNo::Pickup);
        if (HasFatalFailure())
            return;
        TSalPaySave unpaid(*dm);
        testsupport::preparePay(unpaid, testsupport::payOrder(2));
        unpaid.order.header.sCstName = QStringLiteral("王五");
        ASSERT_TRUE(unpaid.SaveUnpaidOrder());
        docNo = db::Connection::readText(db().scalar(QStringLiteral("select sDocNo from tSal_RecMast")));
        RegisterPickupForms();
    }
    void TearDown() override
    {
        forms::Unregister(QStringLiteral("acTakeClothes"));
        SetConveyorRunner({});
        RightsShopTest::TearDown();
    }
    // The query window, the order found and chosen.
    void openOn(TfrmSal_RecMastQuery& form)
    {
        form.show();
        form.chkStart1->setChecked(false);
        form.chkEnd1->setChecked(false);
        form.btnQuery->click();
        ASSERT_EQ(form.orders->rows().size(), 1u);
        form.orders->grid->selectRow(0);
    }
    // Double-clicks the order; the windows that came up, by class or text,
    // and the order the pickup window showed.
    QStringList doubleClick(TfrmSal_RecMastQuery& form, QString& pickupOrder)
    {
        testsupport::Robot robot;
        robot.act = [&](QWidget* w) {
            if (auto* pickup = qobject_cast<TfrmSal_TakeClothes*>(w)) {
                QTimer::singleShot(0, pickup, [pickup, &pickupOrder] {
                    pickupOrder = pickup->HasOrder() ? pickup->Order().sDocNo : QString();
                    pickup->btnExit->click();
                });
                return true;
            }
            return testsupport::answerYes(w);
        };
        robot.start();
        emit form.orders->grid->doubleClicked(form.orders->grid->currentIndex());
        return robot.seen;
    }

    QString docNo;
};

TEST_P(DocQueryPickup, DoubleClickOpensPickupOnTheOrderOnlyWithThePickupRight)
{
    TfrmSal_RecMastQuery form;
    openOn(form);
    if (HasFatalFailure())
        return;
    QString shown;
    EXPECT_EQ(doubleClick(form, shown), QStringList{QStringLiteral("你没有权限")});
    EXPECT_TRUE(shown.isEmpty());

    grant(1, FunctionNo::Pickup, true);
    EXPECT_EQ(doubleClick(form, shown), QStringList{QStringLiteral("TfrmSal_TakeClothes")});
    EXPECT_EQ(shown, docNo);
    // The list is not read again afterwards.
    EXPECT_EQ(form.orders->grid->currentIndex().row(), 0);
}

TEST_P(DocQueryPickup, WriteGarmentNumberSendsTheCurrentGarmentsTagNumber)
{
    testsupport::FakeCardDevice card;
    TfrmSal_RecMastQuery form;
    openOn(form);
    if (HasFatalFailure())
        return;
    testsupport::Robot robot;
    robot.act = [](QWidget* w) { return testsupport::answerYes(w); };
    robot.start();
    form.lines->grid->setCurrentIndex({});
    form.btnWriteTag->click();
    EXPECT_EQ(robot.seen, QStringList{QStringLiteral("请选择衣物")});
    EXPECT_TRUE(card.garmentTags.empty());

    ASSERT_EQ(form.lines->rows().size(), 2u);
    form.lines->grid->selectRow(1);
    form.btnWriteTag->click();
    const QString second = form.lines->rows()[1].value(QStringLiteral("sSeqNo")).toString();
    EXPECT_TRUE(second.endsWith(QStringLiteral("002"))) << second.toStdString();
    EXPECT_EQ(card.garmentTags, std::vector<QString>{second});
}

RUN_ON_BOTH_ENGINES(DocQueryPickup);

} // namespace
