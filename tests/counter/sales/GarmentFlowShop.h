#pragma once
// A shop with orders whose garments stand at every step of the garment flow:
// a service, two washing places and a third shop, a storage place of five
// hooks, and orders built from a few lines of garment descriptions.

#include "counter/core/uDatabase.h"
#include "counter/tables/uSystSal_Clothes.h"
#include "counter/tables/uSystSal_RecDetl.h"
#include "counter/tables/uSystSal_RecMast.h"
#include "tests/support/ShopDb.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QSqlQuery>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <utility>
#include <vector>

namespace garmentflow {

struct Garment {
    Garment(QString t, QString n = QStringLiteral("衬衣"), int s = 0, int h = 0, int k = 0, int f = 0)
        : tag(std::move(t)), name(std::move(n)), send(s), hang(h), take(k), freeFlag(f)
    {
    }
    QString tag;
    QString name;
    int send = 0, hang = 0, take = 0;
    int freeFlag = 0; // re-washes of its line
    QString stkNo;
    int hookNo = -1;
};

struct Order {
    Order(QString d, int close, std::vector<Garment> g) : docNo(std::move(d)), isClose(close), garments(std::move(g)) {}
    QString docNo;
    int isClose = 0;
    std::vector<Garment> garments;
    Currency total, cash, ratio, ticket, chgTicket, card;
    int payType = 2;
    QString cardNo, cstName, tel, address;
};

inline void addShop(TdmDatabase& dm)
{
    db::Connection& c = dm.adoCnn;
    c.exec(QStringLiteral("insert into tBas_Service(sServiceNo,sServiceName) values('01','干洗')"));
    c.exec(QStringLiteral("insert into tBas_ShopInfo(sShopNo,sShopName,nWashMk) values('W1','中心洗衣厂',:y)"),
           {{"y", true}});
    c.exec(QStringLiteral("insert into tBas_ShopInfo(sShopNo,sShopName,nWashMk) values('W2','二号洗衣厂',:y)"),
           {{"y", true}});
    c.exec(QStringLiteral("insert into tBas_ShopInfo(sShopNo,sShopName,nWashMk) values('0001','本店',:n)"),
           {{"n", false}});
    dm.PosNo = 1;
    dm.ShopNo = QStringLiteral("0001");
    dm.OperatorID = QStringLiteral("001");
    dm.OperatorName = QStringLiteral("店长");
}

// A storage place with hooks 1..hooks, each taking capacity garments.
inline void addStore(db::Connection& c, const QString& stkNo, const QString& name, int hooks, int capacity,
                     int lastHook = 0)
{
    c.exec(QStringLiteral("insert into tBas_Store(sStkNo,sStkName,nStartPoint,nEndPoint,nCanHangQty,nAutoBelt,"
                          "nWaitLong,nPointQty,nBeltFlag,nCom,nLastHook,nType) "
                          "values(:s,:n,1,:e,:q,0,0,:e,0,0,:l,0)"),
           {{"s", stkNo}, {"n", name}, {"e", hooks}, {"q", capacity}, {"l", lastHook}});
    for (int hook = 1; hook <= hooks; ++hook)
        c.exec(QStringLiteral("insert into tBas_HangPoint(sStkNo,nHookNo,nQty,nHangFlag,sDocNo) "
                              "values(:s,:h,0,1,'')"),
               {{"s", stkNo}, {"h", hook}});
}

inline void addOrder(db::Connection& c, const Order& o)
{
    counter::TtSal_RecMastRec m;
    m.sDocNo = o.docNo;
    m.dtYmd = QDateTime(QDate(2026, 5, 1), QTime(10, 0));
    m.nClothesQty = int(o.garments.size());
    m.nIsClose = o.isClose;
    m.nPayFlag = 1;
    m.nPayType = o.payType;
    m.cTotalAmt = o.total;
    m.cCash = o.cash;
    m.cRatioAmt = o.ratio;
    m.cTicketCost = o.ticket;
    m.cChgTicket = o.chgTicket;
    m.cCardPay = o.card;
    m.sCardNo = o.cardNo;
    m.sCstName = o.cstName;
    m.sTel = o.tel;
    m.sAddress = o.address;
    ASSERT_TRUE(counter::TtSal_RecMast(c).InsertRecord(m));
    for (const Garment& g : o.garments) {
        counter::TtSal_RecDetlRec l;
        l.sDocNo = o.docNo;
        l.sSeqNo = g.tag;
        l.sClothesNo = QStringLiteral("0101");
        l.sClothesName = g.name;
        l.nClothesQty = 1;
        l.sServiceNo = QStringLiteral("01");
        l.cTruePrice = Currency::fromInt(20);
        l.nFreeFlag = g.freeFlag;
        ASSERT_TRUE(counter::TtSal_RecDetl(c).InsertRecord(l));
        counter::TtSal_ClothesRec r;
        r.sDocNo = o.docNo;
        r.sSeqNo = g.tag;
        r.sClothesNo = QStringLiteral("0101");
        r.sClothesName = g.name;
        r.sColorName = QStringLiteral("白色");
        r.nSendFlag = g.send;
        r.nHangFlag = g.hang;
        r.nTakeFlag = g.take;
        r.sStkNo = g.stkNo;
        r.nHookNo = g.hookNo;
        r.nUpLoad = 1;
        ASSERT_TRUE(counter::TtSal_Clothes(c).InsertRecord(r));
    }
}

inline int intOf(db::Connection& c, const QString& sql, const db::Params& p = {})
{
    return db::Connection::readInt(c.scalar(sql, p));
}
inline QString textOf(db::Connection& c, const QString& sql, const db::Params& p = {})
{
    return db::Connection::readText(c.scalar(sql, p));
}

// Answers every message box a window shows: Yes to a question, OK otherwise.
class BoxAnswerer {
public:
    QStringList texts;
    BoxAnswerer()
    {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box == last_)
                return;
            last_ = box;
            texts << box->text();
            QTimer::singleShot(0, box, [box] {
                if (QAbstractButton* yes = box->button(QMessageBox::Yes))
                    yes->click();
                else
                    box->accept();
            });
        });
        timer_.start();
    }

private:
    QTimer timer_;
    QMessageBox* last_ = nullptr;
};

// Two counters' garment actions at once on the shop server or file: a third
// connection holds the order's header (on SQLite the file's write lock)
// while the action named first starts, and the other a moment later; both
// reach the order, then the third lets go. Each runs on a connection of its
// own and gives the clerk's text (empty: done).
using GarmentAction = std::function<QString(db::Connection&)>;
inline std::pair<QString, QString> atOnceBehindOrder(const testsupport::ShopDb& shop, const QString& docNo,
                                                     const GarmentAction& first, const GarmentAction& then)
{
    auto holder = shop.openAnother();
    holder->beginTransaction();
    holder->select(QStringLiteral("select sDocNo from tSal_RecMast where sDocNo=:d") +
                       holder->dialect().lockForUpdate(),
                   {{"d", docNo}}, [](const QSqlQuery&) {});
    std::atomic<int> done{0};
    auto counter = [&](const GarmentAction& action, QString& text) {
        db::Connection own;
        if (!own.open(shop.settings()))
            text = own.lastError();
        else
            text = action(own);
        ++done;
    };
    QString a, b;
    std::thread one([&] { counter(first, a); });
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    std::thread two([&] { counter(then, b); });
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(done.load(), 0) << "both wait for the order";
    EXPECT_TRUE(holder->commitTransaction());
    one.join();
    two.join();
    return {a, b};
}

} // namespace garmentflow
