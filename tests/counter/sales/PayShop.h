#pragma once
// A shop ready to take payments: numbering, settings with hooks assigned at
// the save, one storage place with six hooks of three garments, a garment
// type kept there, and a member card on a chip with principal 30 and bonus
// 40 whose holder the shop does not know yet. Orders of n garments at 20 each.

#include "counter/core/uDatabase.h"
#include "counter/sales/uSal_PaySave.h"
#include "counter/tables/uSystSys_DocSet.h"
#include "counter/tables/uSystSys_GeneralSet.h"
#include "tests/support/DataModuleFixture.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <utility>

namespace testsupport {

inline void fillPayShop(TdmDatabase& dm)
{
    db::Connection& c = dm.adoCnn;
    counter::TtSys_DocSetRec doc;
    doc.sEXPrefix = QStringLiteral("A");
    doc.nSuffixLong = 4;
    doc.nSuffixStart = 1;
    counter::TtSys_GeneralSetRec general;
    general.nDisType = 4;
    general.cCostValue = Currency::fromInt(10);
    general.nHang = 0;
    ASSERT_TRUE(counter::TtSys_DocSet(c).InsertRecord(doc));
    ASSERT_TRUE(counter::TtSys_GeneralSet(c).InsertRecord(general));
    c.exec(QStringLiteral("insert into tBas_Store(sStkNo,sStkName,nStartPoint,nEndPoint,nCanHangQty,nAutoBelt,"
                          "nWaitLong,nPointQty,nBeltFlag,nCom,nLastHook,nType) "
                          "values('S1','一号架',1,6,3,0,0,6,0,0,0,0)"));
    for (int hook = 1; hook <= 6; ++hook)
        c.exec(QStringLiteral("insert into tBas_HangPoint(sStkNo,nHookNo,nQty,nHangFlag,sDocNo) "
                              "values('S1',:h,0,1,'')"),
               {{"h", hook}});
    c.exec(QStringLiteral("insert into tBas_ClothesType(sTypeNo,sTypeName,sStkNo) values('T1','上衣','S1')"));
    c.exec(QStringLiteral("insert into tCst_Card(sCardNo,nCardType,cCardCost,cInputCash,cFreeCost,nICCard,sCstNo,"
                          "sCstName,sTel,sShopNo,nValid,nUpLoad,cSumCost,cSumInput,nExchCount,cCashValue,"
                          "cInputValue,nValue) values('C001',1,0,30,40,1,'K001','张三','13800000000','0001',1,0,0,"
                          "70,0,0,0,0)"));
    dm.PosNo = 1;
    dm.ShopNo = QStringLiteral("0001");
    dm.OperatorID = QStringLiteral("001");
    dm.cCostValue = Currency::fromInt(10);
    dm.nFreeFlag = 0;
}

// The drawer of POS 1, opened on 10 May 2026 with its float, cash and vouchers.
inline void openDrawer(db::Connection& c, int backAmount, int cash, int vouchers)
{
    c.exec(QStringLiteral("insert into tSal_MoneyBox(nPosNo,cBakAmt,cCash,cTicket,dtYmd,nSts) "
                          "values(1,:b,:c,:t,:d,1)"),
           {{"b", backAmount}, {"c", cash}, {"t", vouchers}, {"d", QDateTime(QDate(2026, 5, 10), QTime(0, 0))}});
}

// A logged-in shop ready to take payments (fillPayShop) with the drawer of
// POS 1 open (float 100, cash 7, vouchers 3).
class PayShopTest : public LoggedInShopTest {
protected:
    void SetUp() override
    {
        LoggedInShopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        fillPayShop(*dm);
        if (HasFatalFailure())
            return;
        openDrawer(db(), 100, 7, 3);
    }
};

// Two operators (001 and 002), the drawer of POS 1 with a float of 100, and
// the rack grown to the given number of hooks: a counter for a day of orders
// and the closes of its shifts.
inline void addShiftCounter(db::Connection& c, int hooks, const QDateTime& drawerDay)
{
    c.exec(QStringLiteral("insert into tSys_Operator(sEmployeeID,sEmployeeName,nRoleID) values"
                          "('001','王芳',1),('002','李强',1)"));
    c.exec(QStringLiteral("insert into tSal_MoneyBox(nPosNo,cBakAmt,cCash,cTicket,dtYmd,nSts) values(1,100,0,0,:d,1)"),
           {{"d", drawerDay}});
    c.exec(QStringLiteral("update tBas_Store set nEndPoint=:e,nPointQty=:q"), {{"e", hooks}, {"q", hooks}});
    for (int hook = 7; hook <= hooks; ++hook)
        c.exec(QStringLiteral("insert into tBas_HangPoint(sStkNo,nHookNo,nQty,nHangFlag,sDocNo) "
                              "values('S1',:h,0,1,'')"),
               {{"h", hook}});
}

inline TPayOrder payOrder(int garments)
{
    TPayOrder o;
    o.header.nPayType = -1;
    for (int i = 1; i <= garments; ++i) {
        const QString tag = QStringLiteral("P-%1").arg(i, 3, 10, QLatin1Char('0'));
        counter::TtSal_RecDetlRec l;
        l.sSeqNo = tag;
        l.sClothesNo = QStringLiteral("0101");
        l.sClothesName = QStringLiteral("衬衣");
        l.nClothesQty = 1;
        l.sServiceNo = QStringLiteral("01");
        l.cServicePrice = Currency::fromInt(20);
        l.fCardRate = l.fGradeRate = l.fRatioRate = 100;
        l.nCanDiscount = 1;
        counter::TtSal_ClothesRec g;
        g.sSeqNo = tag;
        g.sClothesType = QStringLiteral("T1");
        g.sClothesNo = l.sClothesNo;
        g.sClothesName = l.sClothesName;
        o.lines.push_back(l);
        o.garments.push_back(g);
        o.extras.emplace_back();
    }
    return o;
}

// Every row of a select, one text line per row, cells joined by '|'.
inline QStringList rowsOf(db::Connection& c, const QString& sql)
{
    QStringList out;
    c.select(sql, {}, [&](const QSqlQuery& q) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << db::Connection::readText(q.value(i));
        out << cells.join(u'|');
    });
    return out;
}

// A save of the order with its totals worked out.
inline void preparePay(TSalPaySave& s, TPayOrder o)
{
    s.order = std::move(o);
    s.amounts.totals = paycalc::OrderTotals(std::as_const(s.order).LinePointers(), 0, {});
    s.planDate = QDateTime(QDate(2026, 5, 12), QTime(18, 0));
}

} // namespace testsupport
