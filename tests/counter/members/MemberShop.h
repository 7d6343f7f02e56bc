#pragma once
// A shop for the member card forms: two card types, a member with cards,
// this POS's drawer row, and readers for what the forms leave behind.

#include "tests/counter/members/CardShop.h"
#include "platform/types/Clock.h"
#include "platform/ui/Dialogs.h"
#include "tests/support/FixedClock.h"
#include "tests/support/ScriptedDialogs.h"

#include "counter/tables/uSystCst_Card.h"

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

class MemberShopTest : public cardtest::CardShopTest {
protected:
    void SetUp() override
    {
        CardShopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        dm->PosNo = 1;
        dm->ShopNo = QStringLiteral("0001");
        dm->OperatorID = QStringLiteral("001");
        dm->OperatorName = QStringLiteral("小王");
        dm->M1Machine = 2;
        db().exec(QStringLiteral("update tSal_MoneyBox set cCash=0"));
        dm->nICMk = 0;
        db().exec(QStringLiteral("insert into tCst_Customer(sNo,sName,nSex,sTel1,sMobile,sAddress,sIDCard,nUpLoad,"
                                 "nSmsMk) values('K001','张三',1,'13800000000','13900000000','东街1号','A123',1,0)"));
    }

    // A card of member K001: fee 10, principal p, bonus b (whole units), medium m.
    counter::TtCst_CardRec addCard(const QString& no, std::int64_t p, std::int64_t b, int medium, int type = 1,
                                   const QString& password = {})
    {
        counter::TtCst_CardRec r;
        r.sCardNo = no;
        r.nCardType = type;
        r.cCardCost = Currency::fromInt(10);
        r.cInputCash = Currency::fromInt(p);
        r.cFreeCost = Currency::fromInt(b);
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
                  {{"c", no}, {"d", Clock::now()}, {"t", type}});
    }

    // This POS reads Mifare cards and takes typed numbers.
    void useMifareAndTypedNumbers()
    {
        for (int kind : {0, 2})
            db().exec("insert into tCardUse(nType,nSts,nPort,nMacType,nBaud,nPosNo,sShopNo) "
                      "values(:k,1,0,2,0,1,'0001')",
                      {{"k", kind}});
    }
    void grantRight(int function) { allow(function); }
    // The fixture answers dialogs by script; a window test shows the real ones.
    void useRealDialogs() { ui::installDialogs(nullptr); }
    QStringList state(const QStringList& tables)
    {
        QStringList s;
        for (const QString& t : tables)
            s << rows(QStringLiteral("select * from ") + t);
        return s;
    }
    QString drawerCash() { return one(QStringLiteral("select cCash from tSal_MoneyBox where nPosNo=1")); }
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
