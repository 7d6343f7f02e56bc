// Each exchanged table is described once, by the shop's table class; the
// centre's table is made from that description. A column whose type differed
// between the two would lose or refuse values on their way between them.

#include "exchange/ExchangeTables.h"
#include "exchange/uSystCst_Card1.h"
#include "exchange/uSystSal_RecMast1.h"
#include "schema/ShopSchema.h"

#include <gtest/gtest.h>

using namespace exchange;
using tables::ColType;

namespace {

const tables::TableSchema* shopTable(const std::vector<tables::TableSchema>& shop, const QString& name)
{
    for (const tables::TableSchema& t : shop)
        if (t.table == name)
            return &t;
    return nullptr;
}

// Yes/no values are stored as integers; the shop numbers some rows itself.
ColType stored(ColType t) { return t == ColType::Boolean || t == ColType::AutoNumber ? ColType::Integer : t; }

TEST(ShopAndCentre, EveryExchangedColumnHasTheShopsType)
{
    const std::vector<tables::TableSchema> shop = schema::shopTables();
    ASSERT_EQ(ExchangeTables().size(), 30u);
    for (const ExchangeTable& t : ExchangeTables()) {
        const std::string table = t.schema->table.toStdString();
        const tables::TableSchema* s = shopTable(shop, t.schema->table);
        ASSERT_NE(s, nullptr) << table;
        for (const tables::Column& c : t.schema->columns) {
            const std::string where = table + "." + c.name.toStdString();
            const tables::Column* sc = s->find(c.name);
            const bool centreOnly = (c.flags & Stamped) && (c.flags & Picture);
            const bool stamped = (c.flags & Stamped) && !centreOnly;
            if (!sc) {
                // Only the stamped sending shop and the centre's own columns are not the shop's.
                EXPECT_TRUE(centreOnly || (stamped && c.name == QLatin1String("sShopNo"))) << where;
                continue;
            }
            EXPECT_TRUE(sc->isTableColumn()) << where;
            EXPECT_EQ(stored(sc->type), stored(c.type)) << where;
        }
        for (const QString& k : t.key)
            EXPECT_NE(t.schema->find(k), nullptr) << table << " key " << k.toStdString();
    }
}

// The record carries what the centre has beyond the shop's record: the
// stamped sending shop, and the card's password hash the shop's record never holds.
TEST(ShopAndCentre, RecordIsTheShopsWithWhatTheCentreAdds)
{
    const QStringList stays = {"cCredit", "cPDAPay"};
    for (const auto& f : TtSal_RecMast::Definition().fields)
        EXPECT_FALSE(stays.contains(f.column.name)) << f.column.name.toStdString();
    EXPECT_TRUE(TtCst_Card::Definition().texts.insert.contains(QLatin1String(":sPsw")));
    EXPECT_FALSE(TtCst_Card::Definition().texts.select.contains(QLatin1String("nValue")));
}

} // namespace
