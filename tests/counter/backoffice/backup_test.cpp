// Backup and restore of the shop database on both engines: a round trip gives
// back every table as it was, a corrupt or foreign file never touches the
// current database, and the shop file is copied while another counter writes.

#include "counter/backoffice/uBackUp.h"
#include "counter/backoffice/uBackupStore.h"
#include "counter/core/uIniKeys.h"
#include "counter/core/uMain.h"
#include "counter/core/uShopCheck.h"
#include "schema/ShopSchema.h"
#include "tests/support/DataModuleFixture.h"
#include "tests/support/FaultInjection.h"
#include "tests/support/FixedClock.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/SmallDisk.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

using testsupport::EngineTest;

// Every row of every shop table.
QStringList snapshot(db::Connection& c)
{
    QStringList names;
    for (const tables::TableSchema& t : schema::shopTables())
        names << t.table;
    return testsupport::tableRows(c, names);
}

// What makes a database a shop's: its settings row, an operator and its
// number.
void makeShop(db::Connection& c, const QString& shopNo = QStringLiteral("0101"))
{
    c.exec(QStringLiteral("insert into tSys_GeneralSet(nFreeDays) values(3)"));
    c.exec(QStringLiteral("insert into tSys_Operator(sEmployeeID, sEmployeeName) values(:i, :n)"),
           {{":i", QStringLiteral("001")}, {":n", QStringLiteral("店长")}});
    c.exec(QStringLiteral("insert into tBas_Corporation(sComName, sShopNo) values('洗衣店', :s)"), {{":s", shopNo}});
}

void fillSome(db::Connection& c)
{
    makeShop(c);
    c.exec(QStringLiteral("insert into tSal_RecMast(sDocNo, sCstName, nClothesQty, cTotalAmt, dtYmd) "
                          "values(:d, :n, 3, 45.5, :t)"),
           {{":d", QStringLiteral("A0001")},
            {":n", QStringLiteral("张三")},
            {":t", QDateTime(QDate(2024, 5, 6), QTime(10, 30))}});
    c.exec(QStringLiteral("insert into tSal_RecMast(sDocNo, sCstName, nClothesQty, cTotalAmt, dtYmd) "
                          "values(:d, :n, 1, 12, :t)"),
           {{":d", QStringLiteral("A0002")},
            {":n", QStringLiteral("李四")},
            {":t", QDateTime(QDate(2024, 5, 7), QTime(9, 0))}});
}

// What a counter does after the backup: changes that the restore must undo.
void changeSome(db::Connection& c)
{
    c.exec(QStringLiteral("delete from tSal_RecMast where sDocNo = :d"), {{":d", QStringLiteral("A0001")}});
    c.exec(QStringLiteral("update tSys_Operator set sEmployeeName = :n"), {{":n", QStringLiteral("改了")}});
    c.exec(QStringLiteral("insert into tSys_Operator(sEmployeeID, sEmployeeName) values('002', '新人')"));
    c.exec(QStringLiteral("insert into tSal_RecMast(sDocNo, nClothesQty) values(:d, 9)"),
           {{":d", QStringLiteral("A0003")}});
}

class BackupRestore : public EngineTest {
protected:
    QTemporaryDir out;
};

TEST_P(BackupRestore, RoundTripGivesBackEveryTable)
{
    fillSome(db());
    const auto before = snapshot(db());
    const QString name = backup::BackupFileName(GetParam(), QDate(2024, 5, 6));
    const backup::Result b = backup::BackupDatabase(shop().settings(), out.path(), name);
    ASSERT_TRUE(b.ok) << b.error.toStdString();
    changeSome(db());
    ASSERT_NE(snapshot(db()), before);

    const backup::Result r = backup::RestoreDatabase(shop().settings(), QDir(out.path()).filePath(name));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    auto fresh = shop().openAnother();
    EXPECT_EQ(snapshot(*fresh), before);
}

TEST_P(BackupRestore, CorruptOrForeignFileLeavesTheDatabaseAlone)
{
    fillSome(db());
    const QString good = backup::BackupFileName(GetParam(), QDate(2024, 5, 6));
    ASSERT_TRUE(backup::BackupDatabase(shop().settings(), out.path(), good).ok);
    changeSome(db());
    const auto current = snapshot(db());

    // A cut-short backup, a text file and another program's SQLite file.
    QFile whole(QDir(out.path()).filePath(good));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    const QString cut = QDir(out.path()).filePath(QStringLiteral("cut"));
    const QString text = QDir(out.path()).filePath(QStringLiteral("text"));
    const QString foreign = QDir(out.path()).filePath(QStringLiteral("foreign.db"));
    for (auto [path, content] :
         {std::pair{cut, bytes.left(bytes.size() / 2)}, std::pair{text, QByteArray("not a backup of anything\n")}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    {
        db::Connection other;
        db::ConnectionSettings s;
        s.file = foreign;
        ASSERT_TRUE(other.create(s));
        other.exec(QStringLiteral("create table tOther(a integer)"));
    }
    for (const QString& file : {cut, text, foreign, QDir(out.path()).filePath(QStringLiteral("missing"))}) {
        SCOPED_TRACE(file.toStdString());
        const backup::Result r = backup::RestoreDatabase(shop().settings(), file);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.isEmpty());
        EXPECT_EQ(snapshot(db()), current);
    }
}

TEST_P(BackupRestore, BackupStaysInItsFolderAndKeepsThePreviousOne)
{
    makeShop(db());
    for (const QString& bad : {QStringLiteral("../x.db"), QStringLiteral("sub/x.db"), QString()})
        EXPECT_FALSE(backup::BackupDatabase(shop().settings(), out.path(), bad).ok) << bad.toStdString();
    EXPECT_FALSE(backup::BackupDatabase(shop().settings(), out.path() + QStringLiteral("/none"), "x").ok);

    const QString name = backup::BackupFileName(GetParam(), QDate(2024, 5, 6));
    ASSERT_TRUE(backup::BackupDatabase(shop().settings(), out.path(), name).ok);
    changeSome(db());
    ASSERT_TRUE(backup::BackupDatabase(shop().settings(), out.path(), name).ok);
    const QStringList files = QDir(out.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files, (QStringList{name, name + QStringLiteral(".Log"), name + QStringLiteral(".Log.check"),
                                  name + QStringLiteral(".check")}));
    // The newer backup is the one under the name.
    ASSERT_TRUE(backup::RestoreDatabase(shop().settings(), QDir(out.path()).filePath(name)).ok);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from tSal_RecMast")).toInt(), 1);
}

// A backup cut short or with one byte changed anywhere is refused before
// the database is touched: the file no longer matches its checksum.
TEST_P(BackupRestore, CutOrChangedBackupsAreRefused)
{
    fillSome(db());
    const QString name = backup::BackupFileName(GetParam(), QDate(2024, 5, 6));
    ASSERT_TRUE(backup::BackupDatabase(shop().settings(), out.path(), name).ok);
    changeSome(db());
    const auto current = snapshot(db());
    const QString file = QDir(out.path()).filePath(name);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QByteArray good = f.readAll();
    const qint64 size = good.size();
    const auto refused = [&](const std::string& what) {
        const backup::Result r = backup::CheckBackupFile(shop().settings(), file);
        EXPECT_FALSE(r.ok) << what;
        return !r.ok;
    };
    // Every tenth byte of the first 16 KiB (headers, table of contents) and
    // a spread over the rest changed, in place; the file is put back after each.
    for (qint64 at = 0; at < size; at += (at < 16384 ? 10 : 997)) {
        f.seek(at);
        f.write(QByteArray(1, char(good[at] ^ 0x5a)));
        f.flush();
        if (!refused("changed at " + std::to_string(at)))
            break;
        f.seek(at);
        f.write(good.mid(at, 1));
    }
    // Cut at every tenth byte from the end for the last 200, then at each
    // tenth of its length.
    std::vector<qint64> cuts;
    for (qint64 n = 1; n <= 200 && n < size; n += (n < 20 ? 1 : 10))
        cuts.push_back(size - n);
    for (int k = 0; k < 10; ++k)
        cuts.push_back(size * k / 10);
    for (qint64 length : cuts) {
        f.resize(length);
        f.flush();
        if (!refused("cut to " + std::to_string(length)))
            break;
    }
    f.resize(0);
    f.write(good);
    f.close();
    ASSERT_TRUE(backup::CheckBackupFile(shop().settings(), file).ok);
    // And through a restore: refused, nothing replaced.
    QFile::resize(file, size - 1);
    EXPECT_FALSE(backup::RestoreDatabase(shop().settings(), file).ok);
    EXPECT_EQ(snapshot(db()), current);
}

// A good backup is still refused when it is not this shop's: another shop's
// number, a newer layout than the program's, no settings or operators, or no
// proof beside it unless that is allowed.
TEST_P(BackupRestore, ABackupOfAnotherShopOrLayoutIsRefused)
{
    const QString name = backup::BackupFileName(GetParam(), QDate(2024, 5, 6));
    const QString file = QDir(out.path()).filePath(name);
    struct Case {
        const char* name;
        std::function<void(db::Connection&)> before; // on the shop, before the backup
        std::function<void(db::Connection&)> after;  // on the shop, after it
        const char* refusal;
    };
    const Case cases[] = {
        {"no operator or settings", [](db::Connection&) {}, {}, "没有系统设置或操作员"},
        {"another shop", [](db::Connection& c) { makeShop(c, QStringLiteral("0202")); },
         [](db::Connection& c) { c.exec(QStringLiteral("update tBas_Corporation set sShopNo = '0101'")); },
         "属于其他店铺"},
        // A column a newer program added, which neither this program nor the
        // shop's database has.
        {"a newer layout",
         [](db::Connection& c) {
             makeShop(c);
             c.exec(QStringLiteral("alter table tSal_RecMast add column sNewThing text"));
         },
         [](db::Connection& c) { c.exec(QStringLiteral("alter table tSal_RecMast drop column sNewThing")); },
         "数据结构版本比本程序新"},
        {"no proof", [](db::Connection& c) { makeShop(c); },
         [&](db::Connection&) { QFile::remove(file + QStringLiteral(".check")); }, "校验文件"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto fresh = std::make_unique<testsupport::ShopDb>(GetParam());
        auto conn = fresh->openAnother();
        c.before(*conn);
        ASSERT_TRUE(backup::BackupDatabase(fresh->settings(), out.path(), name).ok);
        if (c.after)
            c.after(*conn);
        const auto current = snapshot(*conn);
        const backup::Result r = backup::RestoreDatabase(fresh->settings(), file);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.refusal))) << r.error.toStdString();
        EXPECT_EQ(snapshot(*conn), current);
    }
    // A shop set up afresh, without a number yet, takes its backup.
    makeShop(db());
    ASSERT_TRUE(backup::BackupDatabase(shop().settings(), out.path(), name).ok);
    db().exec(QStringLiteral("delete from tBas_Corporation"));
    EXPECT_TRUE(backup::RestoreDatabase(shop().settings(), file).ok);
}

// A backup without its proof (an older program's, or copied alone) is
// checked for all else and restored only when that is allowed.
TEST_P(BackupRestore, ABackupWithoutItsProofIsRestoredOnlyWhenAllowed)
{
    fillSome(db());
    const auto before = snapshot(db());
    const QString name = backup::BackupFileName(GetParam(), QDate(2024, 5, 6));
    const QString file = QDir(out.path()).filePath(name);
    ASSERT_TRUE(backup::BackupDatabase(shop().settings(), out.path(), name).ok);
    ASSERT_TRUE(QFile::remove(file + QStringLiteral(".check")));
    changeSome(db());
    const auto changed = snapshot(db());

    const backup::Result check = backup::CheckBackupFile(shop().settings(), file);
    EXPECT_TRUE(check.ok && check.unverified) << check.error.toStdString();
    backup::Result r = backup::RestoreDatabase(shop().settings(), file);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.unverified);
    EXPECT_EQ(snapshot(db()), changed);
    backup::RestoreOptions allowed;
    allowed.allowUnverified = true;
    r = backup::RestoreDatabase(shop().settings(), file, {}, allowed);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(snapshot(*shop().openAnother()), before);
}

// A backup made before an upgrade that added a column and a table: restored,
// brought to the current layout as the start brings a shop database (the
// column there, the table there and empty), every row as it was.
TEST_P(BackupRestore, ABackupOfAnEarlierLayoutIsRestoredAndUpgraded)
{
    fillSome(db());
    db().exec(QStringLiteral("alter table tSal_RecMast drop column cPDAPay"));
    db().exec(QStringLiteral("drop table tSal_TicketSale"));
    const QString name = backup::BackupFileName(GetParam(), QDate(2024, 5, 6));
    ASSERT_TRUE(backup::BackupDatabase(shop().settings(), out.path(), name).ok);
    // The upgrade: the next start adds what the database lacks.
    schema::ensureShopIndexes(db());
    const auto before = snapshot(db());
    changeSome(db());
    db().exec(QStringLiteral("insert into tSal_TicketSale(sDocNo, cCost) values('T1', 50)"));
    db().exec(QStringLiteral("update tSal_RecMast set cPDAPay = 9"));

    const backup::Result r = backup::RestoreDatabase(shop().settings(), QDir(out.path()).filePath(name));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    auto fresh = shop().openAnother();
    EXPECT_EQ(snapshot(*fresh), before);
    EXPECT_EQ(fresh->scalar(QStringLiteral("select count(*) from tSal_RecMast where cPDAPay is null")).toInt(), 2);
    EXPECT_EQ(fresh->scalar(QStringLiteral("select count(*) from tSal_TicketSale")).toInt(), 0);
    // Nothing left for the next start to add.
    int statements = 0;
    fresh->setStatementHook([&](const QString& sql) {
        if (sql.startsWith(QStringLiteral("alter")) || sql.startsWith(QStringLiteral("create")))
            ++statements;
        return QString();
    });
    schema::ensureShopIndexes(*fresh);
    EXPECT_EQ(statements, 0);
}

RUN_ON_BOTH_ENGINES(BackupRestore);

// The tables, columns, indexes and constraints of the shop database, one
// text each, sorted: equal means the same layout.
QStringList layoutOf(db::Connection& c)
{
    QStringList out;
    const auto add = [&](const QString& sql) {
        c.select(sql, {}, [&](const QSqlQuery& q) {
            out << db::Connection::readText(q.value(0)) + u'|' + db::Connection::readText(q.value(1));
        });
    };
    if (c.engine() == db::Engine::SQLite) {
        add(QStringLiteral("select type || ' ' || name, coalesce(sql, '') from sqlite_master"));
    } else {
        add(QStringLiteral("select table_name, string_agg(column_name || ' ' || data_type, ',' order by column_name) "
                           "from information_schema.columns where table_schema = current_schema() "
                           "group by table_name"));
        add(QStringLiteral("select indexname, indexdef from pg_indexes where schemaname = current_schema()"));
        add(QStringLiteral("select conname, pg_get_constraintdef(oid) from pg_constraint "
                           "where connamespace = current_schema()::regnamespace"));
    }
    out.sort();
    return out;
}

class BackupRestoreStopped : public EngineTest {
protected:
    // On the server a database of its own, as a shop's is: its backup holds
    // the database's large objects.
    bool ownDatabase() const override { return true; }
    QTemporaryDir out;
};

// A backup of an earlier layout (a column and a table added since, no layout
// kept), made of a database holding a large object, restored and stopped at
// statement after statement of the restore (the server's script and the
// upgrade): each stop leaves the shop as it was, and the restore that runs
// through leaves it as the backup, upgraded, with every index and
// constraint. Either way the next start opens it without an upgrade.
TEST_P(BackupRestoreStopped, LeavesTheShopAsItWasOrAsTheBackupUpgraded)
{
    const bool server = GetParam() == db::Engine::PostgreSQL;
    fillSome(db());
    db().exec(QStringLiteral("alter table tSal_RecMast drop column cPDAPay"));
    db().exec(QStringLiteral("drop table tSal_TicketSale"));
    db().exec(QStringLiteral("drop table tSys_Layout"));
    const QString largeObjects = QStringLiteral("select count(*) from pg_largeobject_metadata");
    if (server)
        db().scalar(QStringLiteral("select lo_from_bytea(0, 'not a shop''s'::bytea)"));
    const QString name = backup::BackupFileName(GetParam(), QDate(2024, 5, 6));
    const QString file = QDir(out.path()).filePath(name);
    ASSERT_TRUE(backup::BackupDatabase(shop().settings(), out.path(), name).ok);
    // The start brings the shop up to date; the counters go on selling.
    schema::upgradeShopDatabase(db());
    const QStringList upgraded = layoutOf(db());
    const QStringList backupRows = snapshot(db());
    changeSome(db());
    db().exec(QStringLiteral("update tSal_RecMast set cPDAPay = 9"));
    const QStringList currentRows = snapshot(db());
    const int objects = server ? db().scalar(largeObjects).toInt() : 0;

    // The next start: the shop opens and has nothing left to upgrade.
    const auto opensAsIs = [&](db::Connection& c) {
        EXPECT_EQ(shopcheck::NotAShop(c), QString());
        QStringList changes;
        c.setStatementHook([&](const QString& sql) {
            if (!sql.startsWith(QStringLiteral("select"), Qt::CaseInsensitive))
                changes << sql;
            return QString();
        });
        schema::upgradeShopDatabase(c);
        c.setStatementHook({});
        EXPECT_EQ(changes, QStringList()) << changes.join(u'\n').toStdString();
        EXPECT_EQ(schema::shopLayout(c), schema::kShopLayout);
        if (server) {
            EXPECT_EQ(c.scalar(largeObjects).toInt(), objects);
        }
    };

    // Where to stop: the first statement of each kind (those of the server's
    // script only there), then every so many.
    struct Kind {
        const char* what;
        QString text; // in the statement
        bool scriptOnly;
    };
    const Kind kinds[] = {
        {"drop of a table the backup lacks", QStringLiteral("drop table "), true},
        {"the script's first clean-up", QStringLiteral("DROP "), true},
        {"a table made", QStringLiteral("CREATE TABLE public."), true},
        {"rows of the orders", QStringLiteral("COPY public.tsal_recmast "), true},
        {"a key", QStringLiteral("ADD CONSTRAINT"), true},
        {"an index", QStringLiteral("CREATE INDEX"), true},
        {"the upgrade's new column", QStringLiteral("add column cPDAPay"), false},
        {"the upgrade's new table", QStringLiteral("create table tSal_TicketSale"), false},
        {"the layout kept", QStringLiteral("create table tSys_Layout"), false},
        {"the commit", QStringLiteral("COMMIT"), false},
    };
    const std::vector<int> every = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048};
    const auto stopAt = [&](const std::function<bool(const QString& sql, int n)>& here, std::atomic<bool>& stop) {
        return [&, here, n = 0](const QString& sql) mutable {
            if (!here(sql, ++n))
                return QString();
            stop = true;
            return QStringLiteral("canceling statement due to user request");
        };
    };
    const auto restoreStoppedAt = [&](const std::string& where, const std::function<bool(const QString&, int)>& here) {
        SCOPED_TRACE(where);
        std::atomic<bool> stop{false};
        backup::RestoreOptions o;
        o.stop = &stop;
        o.statementHook = stopAt(here, stop);
        const backup::Result r = backup::RestoreDatabase(shop().settings(), file, {}, o);
        if (r.ok) {
            EXPECT_FALSE(stop.load()) << "told as done after a stop";
            return true;
        }
        EXPECT_TRUE(stop.load()) << r.error.toStdString();
        // The server restore is stopped by the server's cancel: told as such.
        EXPECT_TRUE(r.error.contains(server ? QStringLiteral("数据恢复已取消，数据库未改变") : QStringLiteral("操作已取消")))
            << r.error.toStdString();
        auto fresh = shop().openAnother();
        EXPECT_EQ(snapshot(*fresh), currentRows);
        EXPECT_EQ(layoutOf(*fresh), upgraded);
        opensAsIs(*fresh);
        return false;
    };
    for (const Kind& k : kinds) {
        if (k.scriptOnly && !server)
            continue;
        const bool done = restoreStoppedAt(k.what, [&](const QString& sql, int) {
            return k.text == QLatin1String("COMMIT") ? sql == k.text : sql.contains(k.text);
        });
        ASSERT_FALSE(done) << k.what << ": no such statement";
    }
    bool done = false;
    for (int n : every) {
        done = restoreStoppedAt("statement " + std::to_string(n), [n](const QString&, int k) { return k == n; });
        if (done)
            break;
    }
    ASSERT_TRUE(done) << "the restore runs through";
    auto fresh = shop().openAnother();
    EXPECT_EQ(snapshot(*fresh), backupRows);
    EXPECT_EQ(layoutOf(*fresh), upgraded);
    opensAsIs(*fresh);
}

RUN_ON_BOTH_ENGINES(BackupRestoreStopped);

// The shop file is copied while another counter keeps writing to it: the
// copy is intact and holds a consistent moment of the file.
TEST(BackupShopFile, CopiesWhileAnotherConnectionWrites)
{
    testsupport::ShopDb shop(db::Engine::SQLite);
    makeShop(*shop.openAnother());
    QTemporaryDir out;
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    std::thread writer([&] {
        db::Connection c;
        ASSERT_TRUE(c.open(shop.settings()));
        while (!stop) {
            db::Transaction tx(c);
            const int n = written + 1;
            c.exec(QStringLiteral("insert into tSal_RecMast(sDocNo, nClothesQty) values(:d, 1)"),
                   {{":d", QStringLiteral("W%1").arg(n)}});
            c.exec(QStringLiteral("insert into tSal_RecDetl(sDocNo, sSeqNo, nClothesQty) values(:d, :s, 1)"),
                   {{":d", QStringLiteral("W%1").arg(n)}, {":s", QStringLiteral("S%1").arg(n)}});
            if (tx.commit())
                written = n;
        }
    });
    while (written < 20)
        std::this_thread::yield();
    const backup::Result r = backup::BackupDatabase(shop.settings(), out.path(), QStringLiteral("copy.db"));
    const int after = written;
    stop = true;
    writer.join();
    ASSERT_TRUE(r.ok) << r.error.toStdString();

    const QString copy = QDir(out.path()).filePath(QStringLiteral("copy.db"));
    ASSERT_TRUE(backup::CheckBackupFile(shop.settings(), copy).ok);
    db::Connection c;
    db::ConnectionSettings s;
    s.file = copy;
    ASSERT_TRUE(c.open(s));
    const int orders = c.scalar(QStringLiteral("select count(*) from tSal_RecMast")).toInt();
    const int lines = c.scalar(QStringLiteral("select count(*) from tSal_RecDetl")).toInt();
    EXPECT_GE(orders, 20);
    EXPECT_LE(orders, after + 1);
    EXPECT_EQ(orders, lines); // never an order without its line
}

// The shop file on a disk that runs full during the restore of an older
// backup, with more room each time: while the room is too small for one of
// its steps (the copy kept of the shop, the backup copied beside it and
// upgraded, the copy into the shop), the restore fails with one message in
// Chinese that names the full disk, the shop stays as it was and no file of
// the restore is left; with room enough it is done and the shop keeps the
// layout it was brought to.
TEST(BackupShopFile, AFullDiskDuringARestoreIsToldAndLeavesNothingHalfWritten)
{
    testsupport::SmallDisk disk(32 << 20);
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason().toStdString();
    db::ConnectionSettings s;
    s.file = disk.filePath(QStringLiteral("data.db"));
    QTemporaryDir out;
    const QString file = QDir(out.path()).filePath(QStringLiteral("old.db"));
    // The rows the restore changes back.
    const auto rows = [](db::Connection& c) {
        return testsupport::tableRows(c, {QStringLiteral("tSal_RecMast"), QStringLiteral("tSys_Operator")});
    };
    QStringList backupRows, currentRows;
    {
        db::Connection c;
        ASSERT_TRUE(c.create(s)) << c.lastError().toStdString();
        schema::createShopDatabase(c);
        fillSome(c);
        for (int n = 0; n < 400; ++n)
            c.exec(QStringLiteral("insert into tSal_RecMast(sDocNo, sCstName) values(:d, :n)"),
                   {{":d", QStringLiteral("B%1").arg(n)}, {":n", QString(200, QChar(u'洗'))}});
        c.exec(QStringLiteral("alter table tSal_RecMast drop column cPDAPay"));
        c.exec(QStringLiteral("drop table tSys_Layout"));
        ASSERT_TRUE(backup::BackupDatabase(s, out.path(), QStringLiteral("old.db")).ok);
        schema::upgradeShopDatabase(c);
        backupRows = rows(c);
        changeSome(c);
        currentRows = rows(c);
    }
    const QString keep = disk.filePath(backup::RestoreLogName(QDate(2024, 5, 6)));
    const auto files = [&] {
        QStringList names = QDir(disk.path()).entryList(QDir::Files, QDir::Name);
        names.removeIf([](const QString& n) {
            return n == QLatin1String("filler") || n.endsWith(QLatin1String("-wal")) || n.endsWith(QLatin1String("-shm"));
        });
        return names;
    };
    const QStringList before = files();
    const qint64 step = 96 * 1024;
    int failures = 0;
    bool done = false;
    for (qint64 room = 0; !done && room < (24 << 20); room += step) {
        SCOPED_TRACE("room " + std::to_string(room));
        disk.leaveFree(room);
        const backup::Result r = backup::RestoreDatabase(s, file, keep);
        disk.removeFiller();
        db::Connection c;
        ASSERT_TRUE(c.open(s)) << c.lastError().toStdString();
        if (r.ok) {
            done = true;
            EXPECT_EQ(rows(c), backupRows);
            EXPECT_EQ(schema::shopLayout(c), schema::kShopLayout);
            EXPECT_TRUE(QFile::exists(keep));
            break;
        }
        ++failures;
        EXPECT_EQ(r.error.count(QStringLiteral("磁盘空间已满")), 1) << r.error.toStdString();
        EXPECT_EQ(rows(c), currentRows);
        EXPECT_EQ(files(), before);
    }
    EXPECT_TRUE(done);
    EXPECT_GT(failures, 3); // the room grew through the restore's steps
}

// The forms, driven with the program's own message boxes and a real folder.
class BackupForms : public testsupport::LoggedInShopTest {
protected:
    void SetUp() override
    {
        LoggedInShopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        RestoreDone = false;
        ActiveDatabaseType = GetParam() == db::Engine::SQLite ? 0 : 1;
        IsSuperUser = true;
    }
    void TearDown() override
    {
        RestoreDone = false;
        ActiveDatabaseType = 0;
        LoggedInShopTest::TearDown();
    }
    // Accepts each message box that comes up and records its text.
    QStringList acceptBoxesWhile(const std::function<void()>& action)
    {
        QStringList shown;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown << box->text();
                box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes)->click() : box->accept();
            }
        });
        closer.start(20);
        action();
        closer.stop();
        return shown;
    }
    QTemporaryDir out;
};

TEST_P(BackupForms, BackupThenRestoreThroughTheForms)
{
    fillSome(dm->adoCnn);
    const auto before = snapshot(dm->adoCnn);
    testsupport::FixedClock clock(QDateTime(QDate(2024, 5, 6), QTime(18, 0)));
    QString backupFile;
    {
        TfrmBackUp form;
        // A cancelled folder dialog keeps the shown path.
        const QString shownFirst = form.edtBackup->text();
        {
            testsupport::ScriptedDialogs scripted;
            scripted.fileNames = {QString()};
            form.bbBrowse->click();
            EXPECT_EQ(form.edtBackup->text(), shownFirst);
            scripted.fileNames = {out.path()};
            form.bbBrowse->click();
        }
        backupFile = form.edtBackup->text();
        EXPECT_EQ(backupFile, QDir(out.path()).filePath(backup::BackupFileName(GetParam(), QDate(2024, 5, 6))));
        form.show();
        const QStringList shown = acceptBoxesWhile([&] { form.bbBackup->click(); });
        EXPECT_EQ(shown, QStringList{QStringLiteral("备份成功")});
        EXPECT_TRUE(QFile::exists(backupFile));
        EXPECT_EQ(inikeys::readText(dm->ProgramFolder(), inikeys::BackPath), backupFile);
    }
    changeSome(dm->adoCnn);
    {
        TfrmRestore form;
        EXPECT_EQ(form.edtDataFrom->text(), backupFile);
        form.show();
        const QStringList shown = acceptBoxesWhile([&] { form.bbBackup->click(); });
        ASSERT_EQ(shown.size(), 2);
        EXPECT_TRUE(shown[1].startsWith(QStringLiteral("数据恢复成功")));
        EXPECT_TRUE(RestoreDone);
    }
    auto fresh = shop().openAnother();
    EXPECT_EQ(snapshot(*fresh), before);
    // The shop file it replaced is kept beside it.
    const QString kept = QDir(dm->ProgramFolder()).filePath(QStringLiteral("data240506.log"));
    EXPECT_EQ(QFile::exists(kept), GetParam() == db::Engine::SQLite);
}

TEST_P(BackupForms, FailedRestoreSaysSoAndKeepsGoing)
{
    fillSome(dm->adoCnn);
    const auto before = snapshot(dm->adoCnn);
    const QString junk = QDir(out.path()).filePath(QStringLiteral("junk.db"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("junk");
    f.close();
    TfrmRestore form;
    form.edtDataFrom->setText(junk);
    testsupport::ScriptedDialogs scripted;
    form.bbBackup->click();
    ASSERT_EQ(scripted.messages.size(), 2u);
    EXPECT_TRUE(scripted.messages[1].text.startsWith(QStringLiteral("数据恢复失败")));
    EXPECT_FALSE(RestoreDone);
    EXPECT_EQ(snapshot(dm->adoCnn), before);
}

// The restore question is answered No by Enter: nothing is replaced.
TEST_P(BackupForms, EnterOnTheRestoreQuestionAnswersNo)
{
    fillSome(dm->adoCnn);
    const QString name = backup::BackupFileName(GetParam(), QDate(2024, 5, 6));
    ASSERT_TRUE(backup::BackupDatabase(dm->adoCnn.settings(), out.path(), name).ok);
    changeSome(dm->adoCnn);
    const auto current = snapshot(dm->adoCnn);
    TfrmRestore form;
    form.edtDataFrom->setText(QDir(out.path()).filePath(name));
    form.show();
    QStringList shown;
    QTimer enter;
    QObject::connect(&enter, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown << box->text();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(box, &press);
        }
    });
    enter.start(20);
    form.bbBackup->click();
    enter.stop();
    EXPECT_EQ(shown.size(), 1);
    EXPECT_FALSE(RestoreDone);
    EXPECT_EQ(snapshot(dm->adoCnn), current);
}

// A backup without its proof: the form asks whether to trust it, No by
// default; No restores nothing, Yes restores it.
TEST_P(BackupForms, ABackupWithoutItsProofIsRestoredAfterTheQuestion)
{
    fillSome(dm->adoCnn);
    const auto before = snapshot(dm->adoCnn);
    const QString name = backup::BackupFileName(GetParam(), QDate(2024, 5, 6));
    const QString file = QDir(out.path()).filePath(name);
    ASSERT_TRUE(backup::BackupDatabase(dm->adoCnn.settings(), out.path(), name).ok);
    ASSERT_TRUE(QFile::remove(file + QStringLiteral(".check")));
    changeSome(dm->adoCnn);
    const auto changed = snapshot(dm->adoCnn);
    for (const ui::Answer trust : {ui::Answer::No, ui::Answer::Yes}) {
        SCOPED_TRACE(trust == ui::Answer::Yes ? "trusted" : "not trusted");
        TfrmRestore form;
        form.edtDataFrom->setText(file);
        testsupport::ScriptedDialogs scripted;
        scripted.answers = {ui::Answer::Yes, trust};
        form.bbBackup->click();
        ASSERT_GE(scripted.messages.size(), 2u) << scripted.joined();
        const testsupport::ShownMessage& asked = scripted.messages[1];
        EXPECT_TRUE(asked.text.contains(QStringLiteral("没有校验文件"))) << asked.text.toStdString();
        EXPECT_EQ(asked.buttons, ui::Buttons::YesNoDefaultNo);
        EXPECT_EQ(RestoreDone, trust == ui::Answer::Yes);
        EXPECT_EQ(snapshot(*shop().openAnother()), trust == ui::Answer::Yes ? before : changed);
        if (trust == ui::Answer::No)
            EXPECT_EQ(scripted.messages.size(), 2u) << scripted.joined();
        else
            EXPECT_TRUE(scripted.messages.back().text.startsWith(QStringLiteral("数据恢复成功")));
    }
}

// Enter in the path box backs up; it does not open the folder dialog.
TEST_P(BackupForms, EnterInThePathBoxRunsTheBackup)
{
    fillSome(dm->adoCnn);
    testsupport::FixedClock clock(QDateTime(QDate(2024, 5, 6), QTime(18, 0)));
    TfrmBackUp form;
    {
        testsupport::ScriptedDialogs scripted;
        scripted.fileNames = {out.path()};
        form.bbBrowse->click();
    }
    const QString file = form.edtBackup->text();
    form.show();
    QApplication::setActiveWindow(&form);
    form.edtBackup->setFocus();
    testsupport::ScriptedDialogs scripted; // a folder dialog would be cancelled
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(form.edtBackup, &press);
    EXPECT_TRUE(scripted.shown(QStringLiteral("备份成功")));
    EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
}

// The path box takes what is typed: a file, or a folder that gets the day's
// name (asked about when it is missing). Before the first backup the path is
// in a folder beside the program folder, made without a question.
TEST_P(BackupForms, TypedPathIsTakenAndTheDefaultLiesBesideTheProgramFolder)
{
    makeShop(dm->adoCnn);
    testsupport::FixedClock clock(QDateTime(QDate(2024, 5, 6), QTime(18, 0)));
    const QString name = backup::BackupFileName(GetParam(), QDate(2024, 5, 6));
    const QString shopFolder = QDir(dm->ProgramFolder()).absolutePath();
    const QString byDefault = DefaultBackupFolder(dm->ProgramFolder());
    EXPECT_EQ(QFileInfo(byDefault).absolutePath(), QFileInfo(shopFolder).absolutePath());
    EXPECT_FALSE((byDefault + QLatin1Char('/')).startsWith(shopFolder + QLatin1Char('/')));
    struct RemoveAfter {
        QString folder;
        ~RemoveAfter() { QDir(folder).removeRecursively(); }
    } cleanup{byDefault};

    const auto backUpTyped = [&](const QString& typed, std::deque<ui::Answer> answers) {
        TfrmBackUp form;
        if (!typed.isNull())
            form.edtBackup->setText(typed);
        testsupport::ScriptedDialogs scripted;
        scripted.answers = std::move(answers);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        form.show();
        QApplication::sendEvent(form.edtBackup, &press);
        return scripted.texts();
    };
    // The default: made and written without a question.
    EXPECT_EQ(backUpTyped({}, {}), std::vector<QString>{QStringLiteral("备份成功")});
    EXPECT_TRUE(QFile::exists(QDir(byDefault).filePath(name)));

    const QString missing = QDir(out.path()).filePath(QStringLiteral("sub"));
    const QString typedFile = QDir(missing).filePath(QStringLiteral("mine.db"));
    // A missing folder asked about: No writes nothing, Yes makes it.
    EXPECT_EQ(backUpTyped(typedFile, {ui::Answer::No}).size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_EQ(backUpTyped(typedFile, {ui::Answer::Yes}).back(), QStringLiteral("备份成功"));
    EXPECT_TRUE(QFile::exists(typedFile));
    EXPECT_EQ(inikeys::readText(dm->ProgramFolder(), inikeys::BackPath), typedFile);
    // A folder alone takes the day's name; the next form starts there.
    EXPECT_EQ(backUpTyped(out.path() + QLatin1Char('/'), {}), std::vector<QString>{QStringLiteral("备份成功")});
    EXPECT_TRUE(QFile::exists(QDir(out.path()).filePath(name)));
    TfrmBackUp next;
    EXPECT_EQ(next.edtBackup->text(), QDir(out.path()).filePath(name));
}

RUN_ON_BOTH_ENGINES(BackupForms);

// The archive's extensions are left to the server, its large objects out;
// a table named like either stays.
TEST(BackupServerList, ExtensionsAndLargeObjectsAreLeftOut)
{
    const QByteArray toc = "; Archive created at 2024-05-06\n"
                           ";     dbname: shop\n"
                           "3; 3079 16385 EXTENSION - pg_trgm \n"
                           "4036; 0 0 COMMENT - EXTENSION pg_trgm \n"
                           "215; 1259 16390 TABLE public tsal_recmast shop\n"
                           "216; 1259 16391 TABLE public blobs shop\n"
                           "3341; 2613 16397 BLOB - 16397 shop\n"
                           "3349; 0 0 COMMENT - LARGE OBJECT 16397 shop\n"
                           "3350; 0 0 ACL - LARGE OBJECT 16397 shop\n"
                           "4030; 0 16390 TABLE DATA public tsal_recmast shop\n"
                           "3342; 0 0 BLOBS - BLOBS \n"
                           "4037; 0 0 COMMENT public TABLE tsal_recmast shop\n";
    EXPECT_EQ(backup::RestoreList(toc), QByteArray("; Archive created at 2024-05-06\n"
                                                   ";     dbname: shop\n"
                                                   "215; 1259 16390 TABLE public tsal_recmast shop\n"
                                                   "216; 1259 16391 TABLE public blobs shop\n"
                                                   "4030; 0 16390 TABLE DATA public tsal_recmast shop\n"
                                                   "4037; 0 0 COMMENT public TABLE tsal_recmast shop\n"
                                                   "\n"));
}

// A server restore behind another session's open transaction ends within its
// limit, names the program that holds the shop and changes nothing; a stop
// ends it sooner.
TEST(BackupServerRestore, WaitsAtMostItsLimitAndCanBeStopped)
{
    db::ConnectionSettings server;
    testsupport::requirePostgresSettings(server);
    if (IsSkipped() || HasFatalFailure())
        return;
    testsupport::ShopDb shop(db::Engine::PostgreSQL);
    auto c = shop.openAnother();
    fillSome(*c);
    QTemporaryDir out;
    const QString name = backup::BackupFileName(db::Engine::PostgreSQL, QDate(2024, 5, 6));
    ASSERT_TRUE(backup::BackupDatabase(shop.settings(), out.path(), name).ok);
    auto holder = shop.openAnother();
    // A counter still at work in its transaction, not one gone silent (whose
    // session the server ends by itself).
    holder->exec(QStringLiteral("set idle_in_transaction_session_timeout = 0"));
    holder->beginTransaction();
    holder->exec(QStringLiteral("update tSal_RecMast set nClothesQty = 4 where sDocNo = 'A0002'"));
    const QString file = QDir(out.path()).filePath(name);

    QElapsedTimer t;
    t.start();
    backup::RestoreOptions limited;
    limited.lockWaitSeconds = 2;
    backup::Result r = backup::RestoreDatabase(shop.settings(), file, {}, limited);
    EXPECT_FALSE(r.ok);
    EXPECT_LT(t.elapsed(), 20000);
    EXPECT_TRUE(r.error.contains(QCoreApplication::applicationName())) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains(QStringLiteral("事务未结束"))) << r.error.toStdString();

    std::atomic<bool> stop{false};
    backup::RestoreOptions stoppable;
    stoppable.lockWaitSeconds = 600;
    stoppable.stop = &stop;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        stop = true;
    });
    t.restart();
    r = backup::RestoreDatabase(shop.settings(), file, {}, stoppable);
    stopper.join();
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QStringLiteral("取消"))) << r.error.toStdString();
    EXPECT_LT(t.elapsed(), 20000);

    holder->rollbackTransaction();
    EXPECT_EQ(snapshot(*c), snapshot(*shop.openAnother()));
    EXPECT_EQ(c->scalar(QStringLiteral("select count(*) from tSal_RecMast")).toInt(), 2);
}

} // namespace
