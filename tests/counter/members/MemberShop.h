#pragma once
// A shop for the member card forms: two card types, a member with cards,
// this POS's drawer row, and readers for what the forms leave behind.

#include "tests/support/DataModuleFixture.h"
#include "tests/support/FixedClock.h"
#include "tests/support/ScriptedDialogs.h"

#include "counter/tables/uSystCst_Card.h"
#include "counter/tables/uSystFunction.h"
#include "counter/tables/uSystGroup.h"
#include "counter/tables/uSystGroupRight.h"
#include "counter/tables/uSystModule.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <vector>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace testsupport {

class MemberShopTest : public LoggedInShopTest {
protected:
    void SetUp() override
    {
        LoggedInShopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        dm->PosNo = 1;
        dm->ShopNo = QStringLiteral("0001");
        dm->OperatorID = QStringLiteral("001");
        dm->OperatorName = QStringLiteral("小王");
        dm->M1Machine = 2;
        dm->nICMk = 0;
        db().exec(QStringLiteral("insert into tCst_CardType(nTypeNo,sTypeName,nHanged,nType) values(1,'金卡',0,1)"));
        db().exec(QStringLiteral("insert into tCst_CardType(nTypeNo,sTypeName,nHanged,nType) values(2,'银卡',1,2)"));
        db().exec(QStringLiteral("insert into tCst_Customer(sNo,sName,nSex,sTel1,sMobile,sAddress,sIDCard,nUpLoad,"
                                 "nSmsMk) values('K001','张三',1,'13800000000','13900000000','东街1号','A123',1,0)"));
        db().exec(QStringLiteral("insert into tSal_MoneyBox(nPosNo,cBakAmt,cCash,cTicket,dtYmd,nSts) "
                                 "values(1,100,0,0,:d,1)"),
                  {{"d", QDateTime(QDate(2026, 5, 10), QTime(0, 0))}});
    }

    // A card of member K001: fee 10, principal p, bonus b, medium m.
    counter::TtCst_CardRec addCard(const QString& no, double p, double b, int medium, int type = 1,
                                   const QString& password = {})
    {
        counter::TtCst_CardRec r;
        r.sCardNo = no;
        r.nCardType = type;
        r.cCardCost = 10;
        r.cInputCash = p;
        r.cFreeCost = b;
        r.nICCard = medium;
        r.sCstNo = QStringLiteral("K001");
        r.sCstName = QStringLiteral("张三");
        r.sTel = QStringLiteral("13800000000");
        r.sIDCard = QStringLiteral("A123");
        r.sShopNo = QStringLiteral("0002");
        r.dtRegDate = QDateTime(QDate(2026, 1, 2), QTime(8, 0));
        r.nValid = 1;
        r.nValue = 12;
        r.nExchCount = 3;
        EXPECT_TRUE(counter::TtCst_Card(db()).InsertRecord(r, password));
        return r;
    }
    void hang(const QString& no, int type)
    {
        db().exec(QStringLiteral("insert into tCst_CardHanged(sCardNo,sShopNo,dtYmd,sRemarks,nUpLoad,nType) "
                                 "values(:c,'0001',:d,'',0,:t)"),
                  {{"c", no}, {"d", clock.now()}, {"t", type}});
    }

    // Role 1 may run the function.
    void grantRight(int function)
    {
        if (!db().scalar(QStringLiteral("select 1 from tGroup where fID=1")).isValid()) {
            counter::TtGroupRec g;
            g.fID = 1;
            g.fCode = QStringLiteral("1");
            g.fName = QStringLiteral("组1");
            ASSERT_TRUE(counter::TtGroup(db()).InsertRecord(g));
        }
        counter::TtModule modules(db());
        if (!modules.RecordExists(function / 1000)) {
            counter::TtModuleRec m;
            m.fID = function / 1000;
            m.fName = QStringLiteral("模块");
            ASSERT_TRUE(modules.InsertRecord(m));
        }
        counter::TtFunctionRec f;
        f.fID = function;
        f.fModuleID = function / 1000;
        f.fActionName = f.fName = QStringLiteral("功能%1").arg(function);
        f.fRun = true;
        ASSERT_TRUE(counter::TtFunction(db()).InsertRecord(f));
        counter::TtGroupRightRec r;
        r.fGroupID = 1;
        r.fFunctionID = function;
        r.fRun = true;
        ASSERT_TRUE(counter::TtGroupRight(db()).InsertRecord(r));
    }

    QStringList rows(const QString& sql)
    {
        QStringList out;
        db().select(sql, {}, [&](const QSqlQuery& q) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << db::Connection::readText(q.value(i));
            out << cells.join(u'|');
        });
        return out;
    }
    QString one(const QString& sql) { return rows(sql).value(0); }
    QStringList state(const QStringList& tables)
    {
        QStringList s;
        for (const QString& t : tables)
            s << rows(QStringLiteral("select * from ") + t);
        return s;
    }
    QString drawerCash() { return one(QStringLiteral("select cCash from tSal_MoneyBox where nPosNo=1")); }

    struct Clock {
        testsupport::FixedClock fixed{QDateTime(QDate(2026, 5, 10), QTime(9, 30))};
        QDateTime now() const { return QDateTime(QDate(2026, 5, 10), QTime(9, 30)); }
    } clock;
};

// Answers the next real message boxes in turn, each by the button of its
// role, and keeps their texts.
inline void answerBoxes(std::vector<QMessageBox::ButtonRole> roles, QStringList* texts)
{
    auto* timer = new QTimer;
    auto pending = std::make_shared<std::vector<QMessageBox::ButtonRole>>(std::move(roles));
    QObject::connect(timer, &QTimer::timeout, timer, [timer, pending, texts] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || pending->empty())
            return;
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == pending->front()) {
                if (texts)
                    *texts << box->text();
                pending->erase(pending->begin());
                if (pending->empty()) {
                    timer->stop();
                    timer->deleteLater();
                }
                b->click();
                return;
            }
    });
    timer->start(20);
}

} // namespace testsupport
