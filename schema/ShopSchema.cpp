/*
 * Turns the table descriptions gathered by shopTables() into a database, either a new one
 * (createShopDatabase) or one brought up to date in place (upgradeShopDatabase by way of
 * ensureShopIndexes). Both paths read the same list, so a table or column added to it reaches new
 * and existing databases alike. A small table beside the shop's own, tSys_Layout, holds the layout
 * number, written just before the commit so that it is kept together with the changes it stands
 * for. An ordinary start compares only that number with kShopLayout, so a change to the list must
 * come with a raised kShopLayout to reach a database already at that number.
 */
#include "schema/ShopSchema.h"

#include "counter/tables/uSystBas_BarcodeSet.h"
#include "counter/tables/uSystCenter_Clothes.h"
#include "counter/tables/uSystCenter_Washer.h"
#include "counter/tables/uSystCenter_WorkFlow.h"
#include "counter/tables/uSystCenter_WorkFlowSet.h"
#include "counter/tables/uSystCardUse.h"
#include "counter/tables/uSystBas_Clothes.h"
#include "counter/tables/uSystBas_ClothesPrice.h"
#include "counter/tables/uSystBas_ClothesType.h"
#include "counter/tables/uSystBas_Dataset.h"
#include "counter/tables/uSystBas_DiscountRight.h"
#include "counter/tables/uSystBas_Service.h"
#include "counter/tables/uSystBas_ServiceRate.h"
#include "counter/tables/uSystBas_ShopInfo.h"
#include "counter/tables/uSystBas_TicketType.h"
#include "counter/tables/uSystCst_Card.h"
#include "counter/tables/uSystCst_CardExchange.h"
#include "counter/tables/uSystCst_CardHanged.h"
#include "counter/tables/uSystCst_CardRate.h"
#include "counter/tables/uSystCst_CardType.h"
#include "counter/tables/uSystCst_ClearCard.h"
#include "counter/tables/uSystCst_CstValueProc.h"
#include "counter/tables/uSystCst_Customer.h"
#include "counter/tables/uSystCst_CustomerType.h"
#include "counter/tables/uSystCst_IssueCard.h"
#include "counter/tables/uSystCst_TermRefused.h"
#include "counter/tables/uSystFunction.h"
#include "counter/tables/uSystGroup.h"
#include "counter/tables/uSystGroupRight.h"
#include "counter/tables/uSystModule.h"
#include "counter/tables/uSystBas_ServicePlus.h"
#include "counter/tables/uSystBas_HangPoint.h"
#include "counter/tables/uSystBas_Store.h"
#include "counter/tables/uSystSal_Clothes.h"
#include "counter/tables/uSystSal_ClothesPhoto.h"
#include "counter/tables/uSystSal_MoneyBox.h"
#include "counter/tables/uSystSal_Payment.h"
#include "counter/tables/uSystSal_RecDetl.h"
#include "counter/tables/uSystSal_RecMast.h"
#include "counter/tables/uSystSal_Record.h"
#include "counter/tables/uSystSal_TicketSale.h"
#include "counter/tables/uSystSal_ServicePlus.h"
#include "counter/tables/uSystSys_Employee.h"
#include "counter/tables/uSystSys_DocSet.h"
#include "counter/tables/uSystSys_GeneralSet.h"
#include "counter/tables/uSystSys_IOSet.h"
#include "counter/tables/uSystSys_PrintSet.h"
#include "counter/tables/TextSearch.h"
#include "counter/tables/uSystSal_CancelMast.h"
#include "counter/tables/uSystSal_ReWashDetl.h"
#include "counter/tables/uSystSal_ReWashMast.h"
#include "counter/tables/uSystSal_RefundDetl.h"
#include "counter/tables/uSystSal_RefundMast.h"
#include "platform/db/Connection.h"
#include "platform/db/Failure.h"

#include <QSet>
#include <QSqlQuery>

namespace schema {

using tables::ColType;
using tables::Column;
using tables::TableSchema;

namespace {

// A table described by its column names alone; the type follows the prefix.
TableSchema plainTable(const char* name, std::initializer_list<std::pair<const char*, int>> cols, QStringList key = {})
{
    TableSchema t;
    t.table = QString::fromLatin1(name);
    for (const auto& [col, len] : cols) {
        Column c;
        c.name = QString::fromLatin1(col);
        // The type hangs on the name alone, so renaming a column to another prefix can change its
        // type. The length is kept as given, 0 for nLayout below.
        c.type = tables::typeFromPrefix(c.name);
        c.length = len;
        t.columns.push_back(c);
    }
    // Both callers here leave the key out, so tBas_Corporation and tSys_Layout are described
    // without a primary key.
    t.primaryKey = std::move(key);
    return t;
}

// The tables a database made by an earlier version lacks, and the columns
// its tables lack, are added; nothing is dropped or changed.
void addMissingTablesAndColumns(db::Connection& c, const std::vector<TableSchema>& tables)
{
    const bool sqlite = c.engine() == db::Engine::SQLite;
    // Names are put in lower case on both sides of each comparison, because PostgreSQL folds
    // unquoted names (tBas_Store is listed as tbas_store) while SQLite keeps them as they were
    // written.
    QSet<QString> have;
    c.select(sqlite ? QStringLiteral("select name from sqlite_master where type = 'table'")
                    : QStringLiteral("select tablename from pg_tables where schemaname = current_schema()"),
             {}, [&](const QSqlQuery& q) { have.insert(db::Connection::readText(q.value(0)).toLower()); });
    // Statements are gathered first and run afterwards: the catalogue is read in full before the
    // first change, and a database that lacks nothing returns below without opening a transaction.
    QStringList todo;
    for (const TableSchema& t : tables) {
        if (!have.contains(t.table.toLower())) {
            // A missing table is created with all its columns, so there is nothing left to compare
            // for it.
            todo << t.createStatements(c.dialect());
            continue;
        }
        QSet<QString> columns;
        c.select(sqlite ? QStringLiteral("select name from pragma_table_info(:t)")
                        : QStringLiteral("select column_name from information_schema.columns"
                                         " where table_schema = current_schema() and table_name = :t"),
                 {{"t", sqlite ? t.table : t.table.toLower()}},
                 [&](const QSqlQuery& q) { columns.insert(db::Connection::readText(q.value(0)).toLower()); });
        // Only names are compared: a column of the same name with another type or length stays as
        // it is. With a, b and c described and a and b in the table, one statement is added, for
        // c. Described columns that are not table columns are passed over.
        for (const Column& col : t.columns)
            if (col.isTableColumn() && !columns.contains(col.name.toLower()))
                todo << QStringLiteral("alter table %1 add column %2").arg(t.table, t.columnDdl(col, c.dialect()));
    }
    if (todo.isEmpty())
        return;
    db::Transaction tx(c);
    for (const QString& sql : todo)
        c.exec(sql);
    // commit() reports failure by its result, which is turned into an exception here so that
    // callers meet one kind of error.
    if (!tx.commit())
        throw db::Error(tx.failure());
}

// The layout a database was last brought to. Not one of the shop's tables:
// a backup's layout, which a restore compares, is that of the shop's tables,
// and a backup made before a database kept its layout stays one to restore.
const TableSchema& layoutTable()
{
    // Built on the first call and shared afterwards, so references to it stay valid while the
    // program runs.
    static const TableSchema t = plainTable("tSys_Layout", {{"nLayout", 0}});
    return t;
}

// Asks the catalogue instead of trying the table itself: selecting from a missing table is an
// error, and in PostgreSQL an error spoils the open transaction that keepLayout works in.
bool hasLayoutTable(db::Connection& c)
{
    const QString& table = layoutTable().table;
    // SQLite's catalogue keeps the spelling of the create statement and "=" minds the case, so the
    // name is bound as written here and in lower case for PostgreSQL below.
    if (c.engine() == db::Engine::SQLite)
        return c.scalar(QStringLiteral("select 1 from sqlite_master where type = 'table' and name = :t"), {{"t", table}})
            .isValid();
    return c
        .scalar(QStringLiteral("select 1 from pg_tables where schemaname = current_schema() and tablename = :t"),
                {{"t", table.toLower()}})
        .isValid();
}

// Keeps this program's layout as the database's, inside the caller's transaction.
void keepLayout(db::Connection& c)
{
    const TableSchema& t = layoutTable();
    if (!hasLayoutTable(c))
        for (const QString& sql : t.createStatements(c.dialect()))
            c.exec(sql);
    // Delete and then insert serve both a table just made and one that held an older number: going
    // from 2 to 3, the 2 goes and the 3 comes in.
    c.exec(t.deleteText());
    c.exec(t.insertText(), {{"nLayout", kShopLayout}});
}

} // namespace

// Gives a fresh list on each call, copied from the table classes' definitions except for
// tBas_Corporation, so a column added in a class arrives here by itself. The order is the order of
// creation. A table left out is neither created nor added by an upgrade.
std::vector<TableSchema> shopTables()
{
    std::vector<TableSchema> t;
    // Tables read by the data module whose classes live elsewhere.
    t.push_back(counter::TtBas_Store::Definition().schema);
    t.push_back(counter::TtBas_HangPoint::Definition().schema);
    // The numbers are column lengths. Each name starts with s, so the prefix rule gives these
    // columns one and the same type.
    t.push_back(plainTable("tBas_Corporation", {{"sComName", 100},
                                                {"sShortName", 50},
                                                {"sShopNo", 10},
                                                {"sPrincipal", 20},
                                                {"sPostCode", 10},
                                                {"sAddress", 200},
                                                {"sTel", 20},
                                                {"sFax", 20},
                                                {"sEmail", 50}}));
    // Voucher types and member types, kept by the back office.
    t.push_back(counter::TtBas_TicketType::Definition().schema);
    t.push_back(counter::TtCst_CustomerType::Definition().schema);
    // The washing centre's workers, steps, work record and garment positions.
    t.push_back(counter::TtCenter_Washer::Definition().schema);
    t.push_back(counter::TtCenter_WorkFlowSet::Definition().schema);
    t.push_back(counter::TtCenter_WorkFlow::Definition().schema);
    t.push_back(counter::TtCenter_Clothes::Definition().schema);
    // Tables the data module's lookups, password checks and clock check read.
    t.push_back(counter::TtSal_Clothes::Definition().schema);
    t.push_back(counter::TtSal_MoneyBox::Definition().schema);
    t.push_back(counter::TtSal_Payment::Definition().schema);
    t.push_back(counter::TtSal_ClothesPhoto::Definition().schema);
    t.push_back(counter::TtSys_Employee::Definition().schema);
    t.push_back(counter::TtSys_GeneralSet::Definition().schema);
    t.push_back(counter::TtSys_PrintSet::Definition().schema);
    t.push_back(counter::TtSys_DocSet::Definition().schema);
    t.push_back(counter::TtSys_IOSet::Definition().schema);
    t.push_back(counter::TtBas_BarcodeSet::Definition().schema);
    t.push_back(counter::TtCardUse::Definition().schema);
    t.push_back(counter::TtSal_RecDetl::Definition().schema);
    t.push_back(counter::TtSal_RecMast::Definition().schema);
    t.push_back(counter::TtBas_ServicePlus::Definition().schema);
    t.push_back(counter::TtSal_ServicePlus::Definition().schema);
    t.push_back(counter::TtGroup::Definition().schema);
    t.push_back(counter::TtModule::Definition().schema);
    t.push_back(counter::TtFunction::Definition().schema);
    t.push_back(counter::TtGroupRight::Definition().schema);
    t.push_back(counter::TtBas_Clothes::Definition().schema);
    t.push_back(counter::TtBas_ClothesType::Definition().schema);
    t.push_back(counter::TtBas_ClothesPrice::Definition().schema);
    t.push_back(counter::TtBas_Service::Definition().schema);
    t.push_back(counter::TtBas_ServiceRate::Definition().schema);
    t.push_back(counter::TtBas_DiscountRight::Definition().schema);
    t.push_back(counter::TtBas_Dataset::Definition().schema);
    t.push_back(counter::TtBas_ShopInfo::Definition().schema);
    t.push_back(counter::TtCst_Customer::Definition().schema);
    t.push_back(counter::TtCst_CardExchange::Definition().schema);
    t.push_back(counter::TtCst_Card::Definition().schema);
    t.push_back(counter::TtCst_CardType::Definition().schema);
    t.push_back(counter::TtCst_CardRate::Definition().schema);
    t.push_back(counter::TtCst_CardHanged::Definition().schema);
    t.push_back(counter::TtCst_ClearCard::Definition().schema);
    t.push_back(counter::TtCst_IssueCard::Definition().schema);
    t.push_back(counter::TtCst_CstValueProc::Definition().schema);
    // Handheld terminals' records not taken as they came, until settled.
    t.push_back(counter::TtCst_TermRefused::Definition().schema);
    // After-sales documents: refunds, re-washes and voids.
    t.push_back(counter::TtSal_RefundMast::Definition().schema);
    t.push_back(counter::TtSal_RefundDetl::Definition().schema);
    t.push_back(counter::TtSal_ReWashMast::Definition().schema);
    t.push_back(counter::TtSal_ReWashDetl::Definition().schema);
    t.push_back(counter::TtSal_CancelMast::Definition().schema);
    // Shift records, and the voucher sales their sums read.
    t.push_back(counter::TtSal_Record::Definition().schema);
    t.push_back(counter::TtSal_TicketSale::Definition().schema);
    return t;
}

void createShopDatabase(db::Connection& c)
{
    const std::vector<TableSchema> tables = shopTables();
    // Runs before the transaction is opened, so if it throws, no table has been created yet.
    tables::PrepareTrigramSupport(c);
    db::Transaction tx(c);
    for (const TableSchema& t : tables)
        for (const QString& sql : t.createStatements(c.dialect()))
            c.exec(sql);
    // Indexes and the view build on the tables, so they come after the loop. The view's statement
    // is issued here and not in ensureShopIndexes.
    tables::EnsureIndexes(c, tables);
    c.exec(counter::TtGroupRight::CreateUserRightViewText());
    // A new database starts out at kShopLayout, so the next start takes the early return in
    // upgradeShopDatabase.
    keepLayout(c);
    if (!tx.commit())
        throw db::Error(QStringLiteral("建库失败"));
}

void ensureShopIndexes(db::Connection& c)
{
    const std::vector<TableSchema> tables = shopTables();
    // Columns come before indexes, since an index may name a column that was only just added. The
    // layout number is left to upgradeShopDatabase.
    addMissingTablesAndColumns(c, tables);
    tables::EnsureIndexes(c, tables);
}

int shopLayout(db::Connection& c)
{
    // Without this check the select below would fail on a database that has no such table. The 0
    // counts as older than kShopLayout and so leads to an upgrade.
    if (!hasLayoutTable(c))
        return 0;
    return db::Connection::readInt(c.scalar(QStringLiteral("select max(nLayout) from tSys_Layout")));
}

QString shopLayoutTable() { return layoutTable().table; }

void upgradeShopDatabase(db::Connection& c, Upgrade when)
{
    // With kShopLayout at 3, a database at 2 is brought up and then keeps 3. One at 3 or 4 returns
    // at once for WhenOlder; for Always it is searched for gaps, but its number is not rewritten,
    // so a 4 stays a 4.
    const bool older = shopLayout(c) < kShopLayout;
    if (!older && when == Upgrade::WhenOlder)
        return;
    try {
        // One transaction: a database is upgraded whole or keeps its layout.
        db::Transaction tx(c);
        // When something is missing, this opens a db::Transaction of its own inside the one above,
        // so the upgrade depends on transactions being nestable.
        ensureShopIndexes(c);
        if (older)
            keepLayout(c);
        if (!tx.commit())
            throw db::Error(tx.failure());
    } catch (const db::Error& e) {
        // Catches errors from each step in the block, the failed commit included, and passes the
        // native code on beside the new text.
        throw db::Error(db::failureMessage(QStringLiteral("升级数据库失败"), e), e.nativeCode());
    }
}

} // namespace schema
