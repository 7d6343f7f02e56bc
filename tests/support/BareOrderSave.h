#pragma once
// A new cash order saved by a bare transaction: the writes the till's save
// makes for it, in the texts of the table classes, and no read but the
// order number's. The payment benchmark runs it through sqlite3 and libpq as
// its baseline, and a test holds the save's own statements against it, so
// that a statement added to the save shows up there.
//
// Header-only: only the counter's tests and benchmarks use it, and they link
// the counter libraries themselves.

#include "counter/sales/uRecPricing.h"
#include "counter/sales/uSal_PaySave.h"
#include "counter/tables/uSystBas_Clothes.h"
#include "counter/tables/uSystBas_ClothesPrice.h"
#include "counter/tables/uSystSal_Clothes.h"
#include "counter/tables/uSystSal_Payment.h"
#include "counter/tables/uSystSal_RecDetl.h"
#include "counter/tables/uSystSal_RecMast.h"
#include "counter/tables/uSystSys_DocSet.h"
#include "platform/db/Connection.h"

#include <QDateTime>
#include <QStringList>

namespace testsupport {

struct BareOrderSave {
    QString begin, numberRead, numberWrite, header, garment, line, payment, drawer, commit;

    explicit BareOrderSave(db::Engine engine)
        : begin(db::Dialect(engine).beginTransaction()),
          numberRead(counter::TtSys_DocSet::Definition().selectSql + db::Dialect(engine).lockForUpdate()),
          numberWrite(QStringLiteral("Update tSys_DocSet Set nSuffixStart=:next")),
          header(counter::TtSal_RecMast::Definition().insertSql),
          garment(counter::TtSal_Clothes::Definition().insertSql), line(counter::TtSal_RecDetl::Definition().insertSql),
          payment(counter::TtSal_Payment::Definition().insertSql),
          drawer(QStringLiteral(
              "update tSal_MoneyBox set cCash=cCash+:add_cCash,cTicket=cTicket+:add_cTicket where nPosNo=:keyPosNo")),
          commit(QStringLiteral("COMMIT"))
    {
    }

    // Every statement of the transaction for an order of n garments, in the
    // order they are sent.
    QStringList statements(int garments) const
    {
        QStringList out{begin, numberRead, numberWrite, header};
        for (int i = 0; i < garments; ++i)
            out << garment << line;
        out << payment << drawer << commit;
        return out;
    }
};

// An order of n garments of the demo shop's first kind, priced from its
// catalogue (schema::fillDemoShop), every garment under a provisional tag.
inline TPayOrder demoShopOrder(db::Connection& c, int garments)
{
    TPayOrder o;
    o.header.nPayType = -1;
    counter::TtBas_ClothesRec kind;
    counter::TtBas_ClothesPriceRec price;
    counter::TtBas_Clothes(c).GetRecord(QStringLiteral("0101"), kind);
    counter::TtBas_ClothesPrice(c).GetRecord(QStringLiteral("0101"), QStringLiteral("01"), price);
    for (int i = 1; i <= garments; ++i) {
        const QString tag = QStringLiteral("P-%1").arg(i, 3, 10, QLatin1Char('0'));
        o.lines.push_back(recpricing::NewLine(kind, price, tag, QStringLiteral("一般 ")));
        o.garments.push_back(recpricing::NewGarment(kind, tag, QDateTime::currentDateTime()));
        o.extras.emplace_back();
    }
    return o;
}

// A save of that order paid in cash, as the till's payment window starts it.
inline void prepareCashSave(TSalPaySave& save, const TPayOrder& order)
{
    save.order = order;
    save.amounts.totals = paycalc::OrderTotals(std::as_const(save.order).LinePointers(), 0, {});
    save.amounts.cash = save.amounts.totals.linesAndExtras();
    save.planDate = QDateTime::currentDateTime();
}

} // namespace testsupport
