/*
 * Reads the test centre's details from the environment and gives each test a database of its own
 * on that server. centreEnv parses the text, requireCentreEnv turns its absence into a skip or a
 * failure, and CentreDb creates the database, loads the schema and lists the shop roles, then
 * drops it all when it goes. The settings handed out for a shop name that same database, so they
 * are of use only while the CentreDb lives.
 */
#include "tests/support/CentreDb.h"

#include "schema/CentreSchema.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace testsupport {

namespace {
QAtomicInt databaseCounter;

// Expects role:number:password. With any other count of parts the shop keeps its empty fields, and
// the constructor then lists no role for it.
bool readShop(const QString& value, CentreShop& shop)
{
    const QStringList parts = value.split(u':');
    if (parts.size() != 3)
        return false;
    shop = CentreShop{parts[0], parts[1], parts[2]};
    return true;
}
} // namespace

bool centreEnv(CentreEnv& out)
{
    const QString dsn = qEnvironmentVariable("TEST_CENTRE_DSN");
    if (dsn.trimmed().isEmpty())
        return false;
    out = CentreEnv();
    out.admin.engine = db::Engine::PostgreSQL;
    for (const QString& part : dsn.split(u' ', Qt::SkipEmptyParts)) {
        // Splits at the first =, so a value may hold more of them; a word without one is passed
        // over.
        const qsizetype eq = part.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = part.left(eq), value = part.mid(eq + 1);
        if (key == u"host")
            out.admin.host = value;
        else if (key == u"port")
            out.admin.port = value.toInt();
        else if (key == u"bouncer")
            out.bouncerPort = value.toInt();
        else if (key == u"dbname")
            out.admin.database = value;
        else if (key == u"user")
            out.admin.user = value;
        else if (key == u"password")
            out.admin.password = value;
        else if (key == u"rootcert")
            out.rootCert = value;
        else if (key == u"shop1")
            readShop(value, out.shops[0]);
        else if (key == u"shop2")
            readShop(value, out.shops[1]);
        else if (key == u"shop3")
            readShop(value, out.shops[2]);
        else if (key == u"guard") {
            // Only the first colon divides: "a:b:c" gives role a and password b:c.
            out.guardRole = value.section(u':', 0, 0);
            out.guardPassword = value.section(u':', 1);
        }
    }
    return true;
}

void requireCentreEnv(CentreEnv& out)
{
    if (centreEnv(out))
        return;
    if (!qEnvironmentVariable("CI").isEmpty())
        FAIL() << "TEST_CENTRE_DSN is not set, but CI needs the centre tests";
    GTEST_SKIP() << "TEST_CENTRE_DSN is not set (scripts/test-centre start DIR)";
}

CentreDb::CentreDb(const CentreEnv& env) : env_(env)
{
    // The process id keeps test programs running side by side apart, the counter the databases
    // within one program. Small letters, digits and underscores let the name stand unquoted in the
    // SQL.
    name_ = QStringLiteral("c%1_%2_%3")
                .arg(QCoreApplication::applicationPid())
                .arg(databaseCounter.fetchAndAddRelaxed(1))
                .arg(QRandomGenerator::global()->bounded(1000000));
    {
        db::Connection server;
        if (!server.open(env_.admin))
            throw db::Error(server.lastError());
        server.exec(QStringLiteral("create database %1").arg(name_));
    }
    db::ConnectionSettings s = env_.admin;
    s.database = name_;
    admin_ = std::make_unique<db::Connection>();
    if (!admin_->open(s))
        throw db::Error(admin_->lastError());
    schema::createCentreDatabase(*admin_);
    for (const CentreShop& shop : env_.shops)
        if (!shop.role.isEmpty())
            admin_->exec(QStringLiteral("insert into tCentre_ShopRole(sRoleName, sShopNo) values(:r, :s)"),
                     {{"r", shop.role}, {"s", shop.shopNo}});
}

CentreDb::~CentreDb()
{
    // PostgreSQL does not drop a database the session is connected to, so the own connection goes
    // first and the drop runs from the admin database; force ends sessions others still hold.
    admin_.reset();
    db::Connection server;
    if (!server.open(env_.admin))
        return;
    // An exception leaving a destructor would end the whole test program; a failed drop just
    // leaves the database behind.
    try {
        server.exec(QStringLiteral("drop database %1 with (force)").arg(name_));
    } catch (const db::Error&) {
    }
}

int CentreDb::applyMoves()
{
    int total = 0;
    // Rounds that decide 3, 2 and 0 rows give 5; the 0 ends the loop.
    while (const int decided = admin_->scalar(QStringLiteral("select CentreApply()")).toInt())
        total += decided;
    return total;
}

db::ConnectionSettings CentreDb::direct(int shop) const
{
    db::ConnectionSettings s = env_.admin;
    s.database = name_;
    s.user = env_.shops[shop].role;
    s.password = env_.shops[shop].password;
    return s;
}

db::ConnectionSettings CentreDb::throughServer(int shop) const
{
    db::ConnectionSettings s = direct(shop);
    s.port = env_.bouncerPort;
    s.sslMode = QStringLiteral("verify-full");
    s.sslRootCert = env_.rootCert;
    return s;
}

} // namespace testsupport
