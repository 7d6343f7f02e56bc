#include "schema/CentreSchema.h"

#include "counter/tables/uSystGroupRight.h"
#include "counter/tables/uSystSys_Employee.h"
#include "exchange/CentreRules.h"
#include "exchange/ExchangeTables.h"
#include "platform/db/Connection.h"

#include <QFile>
#include <stdexcept>

namespace schema {

namespace {

// A file of the centre's SQL, as built into the program, with its
// placeholders ({{NAME}}) filled.
QString sqlFile(const char* name)
{
    QFile f(QStringLiteral(":/centre/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        throw std::logic_error(std::string("centre: no SQL file ") + name);
    QString text = QString::fromUtf8(f.readAll());
    text.replace(QStringLiteral("{{MEMBER_NUMBER_FORM}}"), QLatin1String(exchange::kMemberNumberForm));
    return text;
}

// What a shop reads of another shop's card: who it is is its issuer's
// (holder, password), and so are its money and count.
const QStringList kIssuerOnlyCardColumns = {
    QStringLiteral("sCstNo"),    QStringLiteral("sCstName"),  QStringLiteral("sTel"),      QStringLiteral("sIDCard"),
    QStringLiteral("sPsw"),      QStringLiteral("cInputCash"), QStringLiteral("cFreeCost"), QStringLiteral("cSumCost"),
    QStringLiteral("cSumInput"), QStringLiteral("nExchCount"), QStringLiteral("cCashValue"), QStringLiteral("cInputValue"),
    QStringLiteral("nValue")};

QStringList tableColumns(const tables::TableSchema& t)
{
    QStringList out;
    for (const tables::Column& c : t.columns)
        if (c.isTableColumn())
            out << c.name;
    return out;
}

const exchange::ExchangeTable& exchangeTable(const char* name)
{
    for (const exchange::ExchangeTable& t : exchange::ExchangeTables())
        if (t.schema->table == QLatin1String(name))
            return t;
    throw std::logic_error(std::string("centre: no exchange table ") + name);
}

// A table whose every row is one shop's: the shop sees and adds only rows
// of its own number; a row sent again replaces its own row of the same key.
void addShopOwnedTable(QStringList& s, const exchange::ExchangeTable& t, const QString& shops)
{
    const QString& name = t.schema->table;
    s << QStringLiteral("alter table public.%1 enable row level security").arg(name);
    s << QStringLiteral("create policy own_shop on public.%1 to %2 using (sShopNo = public.CentreShopNo()) "
                        "with check (sShopNo = public.CentreShopNo())")
             .arg(name, shops);
    s << QStringLiteral("create trigger put before insert on public.%1 for each row "
                        "execute function public.CentrePutOwnRow('%2')")
             .arg(name, t.key.join(QStringLiteral("', '")));
}

// The cards move into the private schema; the shops read them through a view
// of the same name that shows another shop's card without what only its
// issuer reads, and send their images of a card through it (cards.sql).
void addCardView(QStringList& s, const exchange::ExchangeTable& t, const QString& shops)
{
    const QString& name = t.schema->table;
    s << QStringLiteral("alter table public.%1 set schema centre_data").arg(name);
    s << QStringLiteral("revoke all on centre_data.%1 from %2").arg(name, shops);
    QStringList shown;
    for (const QString& c : tableColumns(*t.schema))
        shown << (kIssuerOnlyCardColumns.contains(c, Qt::CaseInsensitive)
                      ? QStringLiteral("case when not public.CentreIsShop() or d.sShopNo = public.CentreShopNo() "
                                       "then d.%1 end as %1")
                            .arg(c)
                      : QStringLiteral("d.") + c);
    s << QStringLiteral("create view public.%1 with (security_barrier) as select %2 from centre_data.%1 d")
             .arg(name, shown.join(QStringLiteral(", ")));
    s << QStringLiteral("grant select, insert on public.%1 to %2").arg(name, shops);
}

// What only the centre keeps, for the upload program: each shop's operators
// (a shop reads only its own), the rights of the user groups, and the cards
// taken off the blacklist.
void addUploadProgramTables(QStringList& s, const db::Dialect& pg, const QString& shops)
{
    tables::TableSchema operators = counter::TtSys_Employee::Definition().schema;
    operators.table = QStringLiteral("tShop_Employee");
    operators.columns.push_back(tables::Column{"sShopNo", tables::ColType::Text, 10, tables::NoFlags, {}, {}});
    operators.primaryKey = QStringList{QStringLiteral("sShopNo"), QStringLiteral("sEmployeeID")};
    tables::TableSchema rights = counter::TtGroupRight::Definition().schema;
    rights.table = QStringLiteral("tGroupRight1");
    tables::TableSchema unhanged;
    unhanged.table = QStringLiteral("tUnHanged");
    unhanged.columns.push_back(tables::Column{"nID", tables::ColType::Integer, 0, tables::NoFlags, {}, {}});
    unhanged.columns.push_back(tables::Column{"sCardNo", tables::ColType::Text, 20, tables::NoFlags, {}, {}});
    unhanged.primaryKey = QStringList{QStringLiteral("nID")};
    for (const tables::TableSchema* t : {&operators, &rights, &unhanged}) {
        s << t->createStatements(pg);
        s << QStringLiteral("grant select on public.%1 to %2").arg(t->table, shops);
    }
    s << QStringLiteral("alter table public.tShop_Employee enable row level security");
    s << QStringLiteral("create policy own_shop on public.tShop_Employee to %1 using (sShopNo = public.CentreShopNo())")
             .arg(shops);
}

} // namespace

QStringList centreStatements()
{
    const QString shops = QString::fromLatin1(kShopGroupRole);
    QStringList s;
    for (const char* file : {"access.sql", "identity.sql", "refusals.sql", "numbers.sql", "rows.sql"})
        s << sqlFile(file);

    const db::Dialect pg(db::Engine::PostgreSQL);
    for (const exchange::ExchangeTable& t : exchange::ExchangeTables()) {
        s << t.schema->createStatements(pg);
        // Select and insert only: neither lets a shop lock a table against the others.
        s << QStringLiteral("grant %1 on public.%2 to %3")
                 .arg(t.upload ? QStringLiteral("select, insert") : QStringLiteral("select"), t.schema->table, shops);
    }
    for (const exchange::ExchangeTable& t : exchange::ExchangeTables())
        if (t.shopOwned() && t.schema->table != QLatin1String("tCst_CardExchange"))
            addShopOwnedTable(s, t, shops);
    addCardView(s, exchangeTable("tCst_Card"), shops);
    for (const char* file : {"journal.sql", "cards.sql", "members.sql", "chain.sql", "views.sql", "guard.sql"})
        s << sqlFile(file);
    addUploadProgramTables(s, pg, shops);
    return s;
}

void createCentreDatabase(db::Connection& c)
{
    db::Transaction tx(c);
    for (const QString& sql : centreStatements())
        c.exec(sql);
    if (!tx.commit())
        throw db::Error(QStringLiteral("建库失败"));
}

} // namespace schema
