/*
 * Opens the shop file in a folder and saves three sample orders through TSalPaySave, the class
 * that does the real saves. For each order it looks up garment kinds and prices, builds the lines,
 * then sets customer, pickup time and amounts before saving as paid or unpaid. Failures from the
 * database and from a refused save meet in one catch, which passes the reason to the caller.
 */
#include "counter/sales/uSal_DemoOrders.h"

#include "counter/core/uDatabase.h"
#include "counter/sales/uRecPricing.h"
#include "counter/sales/uSal_PaySave.h"
#include "counter/tables/uSystBas_Clothes.h"
#include "counter/tables/uSystBas_ClothesPrice.h"
#include "platform/types/Clock.h"
#include "schema/DemoShop.h"

#include <QDir>

namespace {

// kinds only refers to an array that lives as long as the DemoOrder it was initialised in. A copy
// does not keep that array alive, so the loop takes the orders by reference.
struct DemoOrder {
    const char* name;
    const char* tel;
    std::initializer_list<const char*> kinds; // priced by their dry-cleaning row
    int planDays;                             // pickup this many days from today
    bool paid;
};

} // namespace

// Each order is saved by its own call, and nothing here takes back the earlier ones when a later
// one fails. error may be null if the caller doesn't want the reason.
bool FillDemoOrders(const QString& folder, QString* error)
{
    TdmDatabase dm(folder);
    db::ConnectionSettings s;
    s.file = QDir(folder).filePath(QStringLiteral("data.db"));
    if (!dm.adoCnn.open(s)) {
        if (error)
            *error = dm.adoCnn.lastError();
        return false;
    }
    try {
        dm.PosNo = schema::kDemoPosNo;
        dm.ShopNo = db::Connection::readText(dm.adoCnn.scalar(QStringLiteral("select sShopNo from tBas_Corporation")));
        dm.OperatorID = QString::fromLatin1(schema::kDemoOperatorId);
        dm.LoadAllSettings();
        const DemoOrder orders[] = {
            {"王芳", "13900000001", {"0101", "0201"}, 0, true},
            {"刘强", "13900000002", {"0303"}, -3, true},
            {"陈静", "13900000003", {"0302", "0102"}, 2, false},
        };
        // Read once, so all pickup dates count from the same day even when midnight passes during
        // the run.
        const QDate today = Clock::today();
        for (const DemoOrder& d : orders) {
            TSalPaySave save(dm);
            TPayOrder& o = save.order;
            o.header.nPayType = -1;
            int n = 0;
            for (const char* no : d.kinds) {
                counter::TtBas_ClothesRec kind;
                counter::TtBas_ClothesPriceRec price;
                // A kind without a garment record or without a price row for service "01" is left
                // out. It uses up no tag number, because n is raised only after this check.
                if (!counter::TtBas_Clothes(dm.adoCnn).GetRecord(QString::fromLatin1(no), kind) ||
                    !counter::TtBas_ClothesPrice(dm.adoCnn).GetRecord(kind.sClothesNo, QStringLiteral("01"), price))
                    continue;
                // The number is padded to three digits: "DEMO-001", then "DEMO-002". The count
                // starts again with each order.
                const QString tag = QStringLiteral("DEMO-%1").arg(++n, 3, 10, QLatin1Char('0'));
                o.lines.push_back(recpricing::NewLine(kind, price, tag, QStringLiteral("一般")));
                o.garments.push_back(recpricing::NewGarment(kind, tag, Clock::now()));
                // An empty extras entry per garment keeps lines, garments and extras at the same
                // length and in the same order.
                o.extras.emplace_back();
            }
            save.typedName = QString::fromUtf8(d.name);
            save.typedTel = QString::fromLatin1(d.tel);
            // planDays may be negative: -3 puts the pickup three days ago at 18:00, which makes
            // the order overdue.
            save.planDate = QDateTime(today.addDays(d.planDays), QTime(18, 0));
            // Computed after all lines are in, since the totals are taken from the lines present
            // now.
            save.amounts.totals = paycalc::OrderTotals(std::as_const(o).LinePointers(), dm.nRatioType, {});
            save.amounts.cash = save.amounts.totals.linesAndExtras();
            const bool ok = d.paid ? save.SaveNewOrder() : save.SaveUnpaidOrder();
            // Thrown so that a refused save takes the same way out as a database error.
            if (!ok)
                throw db::Error(QStringLiteral("示范单据保存失败"));
        }
    } catch (const db::Error& e) {
        if (error)
            *error = e.text();
        return false;
    }
    return true;
}
