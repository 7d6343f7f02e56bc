#pragma once
// A shop for the member card forms: logged in as role 1 at POS 1 of shop
// 0001, a drawer row, four card types (a contact chip type with a one-year
// validity, fee 10, deposit 100 and gift 20; a number-only type without an
// end; a type only some may issue; a Mifare type), card readers configured,
// and the helpers that grant role 1 a right and read rows back as text.

#include "counter/core/uDatabase.h"
#include "counter/core/uRights.h"
#include "counter/members/uPayInfo.h"
#include "tests/counter/core/rights_fixture.h"
#include "tests/support/FixedClock.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>

namespace cardtest {

// The payment dialog answered with a cash part and a bank-card part (empty
// cash: the amount due as the dialog offers it).
inline std::function<int(QDialog&)> payWith(const char* cash, const char* credit)
{
    return [cash, credit](QDialog& d) {
        auto& pay = dynamic_cast<TfrmPayInfo&>(d);
        pay.FormShow();
        if (*cash)
            pay.edtCash->setText(QString::fromLatin1(cash));
        pay.edtCredit->setText(QString::fromLatin1(credit));
        pay.sbOK->click();
        return pay.result();
    };
}

class CardShopTest : public rightstest::RightsDbTest {
protected:
    void SetUp() override
    {
        RightsDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        dm->PosNo = 1;
        dm->ShopNo = QStringLiteral("0001");
        dm->OperatorID = QStringLiteral("001");
        dm->nICMk = 0;
        dm->cInputValue = Currency::fromInt(1);
        db().exec("insert into tSal_MoneyBox(nPosNo,cBakAmt,cCash,cTicket,dtYmd,nSts) values(1,100,7,3,:d,1)",
                  {{"d", QDateTime(QDate(2026, 5, 10), QTime(0, 0))}});
        db().exec("insert into tCst_CardType(nTypeNo,sTypeName,sPrefix,nDayLong,nUnit,cCost,cInputCash,cFreeCost,"
                  "nNewCard,nModifyAmt,nHanged,nShopShare,nType) values"
                  "(1,'金卡','G',1,4,10,100,20,0,0,0,0,1),"
                  "(2,'磁卡','M',0,0,0,0,0,0,0,0,0,0),"
                  "(3,'贵宾卡','V',0,0,0,0,0,1,1,0,0,0),"
                  "(4,'射频卡','R',6,3,0,50,0,0,0,0,0,2)");
        addGroup(1);
    }

    // Role 1 may run the function.
    void allow(int function)
    {
        addFunction(function);
        grant(1, function, true);
    }

    // Every row of a select, one text line per row.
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

    // The card number dialog answered with that number.
    void answerNumber(const char* number)
    {
        dialogs.modalHandlers.push_back([number](QDialog& d) {
            d.findChild<QLineEdit*>()->setText(QString::fromLatin1(number));
            QMetaObject::invokeMethod(&d, "bbOkClick");
            return d.result();
        });
    }

    void addCustomer(const QString& no, const QString& name, const QString& tel, const QString& mobile,
                     const QString& address)
    {
        db().exec("insert into tCst_Customer(sNo,sName,nSex,sTel1,sMobile,sAddress,nUpLoad,nSmsMk) "
                  "values(:n,:name,1,:t,:m,:a,0,0)",
                  {{"n", no}, {"name", name}, {"t", tel}, {"m", mobile}, {"a", address}});
    }
    void addCard(const QString& cardNo, const QString& customerNo, int medium, double principal = 30, double bonus = 40)
    {
        db().exec("insert into tCst_Card(sCardNo,nCardType,cCardCost,cInputCash,cFreeCost,nICCard,sCstNo,sCstName,"
                  "sTel,sShopNo,nValid,nUpLoad,cSumCost,cSumInput,nExchCount,cCashValue,cInputValue,nValue,"
                  "dtRegDate) values(:c,1,0,:p,:b,:m,:k,'张三','13800000000','0001',1,0,0,:s,1,0,0,0,:d)",
                  {{"c", cardNo},
                   {"p", principal},
                   {"b", bonus},
                   {"m", medium},
                   {"k", customerNo},
                   {"s", principal + bonus},
                   {"d", QDateTime(QDate(2026, 1, 2), QTime(10, 0))}});
    }

    testsupport::FixedClock clock{QDateTime(QDate(2026, 5, 10), QTime(9, 30))};
};

} // namespace cardtest
