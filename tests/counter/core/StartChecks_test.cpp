// What the start opens when its settings or its database are not what they
// should be: damaged ini files are read as the text they hold or refused by
// name, a missing choice of database opens the database settings and never
// the local shop file, and a database that is not a shop of this system is
// refused before anything is written to it.

#include "counter/core/uDatabase.h"
#include "counter/core/uInstallSettings.h"
#include "counter/core/uLogin.h"
#include "platform/ini/IniFile.h"
#include "schema/DemoShop.h"
#include "schema/ShopSchema.h"
#include "tests/support/NotAShopFiles.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ShopDb.h"
#include "tests/support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <functional>

using testsupport::ScriptedDialogs;

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A SQLite file made and filled, then closed.
void makeDatabaseFile(const QString& file, const std::function<void(db::Connection&)>& fill)
{
    db::Connection c;
    db::ConnectionSettings s;
    s.file = file;
    ASSERT_TRUE(c.create(s)) << c.lastError().toStdString();
    fill(c);
}

const schema::FirstOperator kManager{QStringLiteral("001"), QStringLiteral("店长"), QStringLiteral("pw")};

// A shop on the server whose program folder also holds a stale local shop
// file (left by the demo set-up, or by a move from the file to the server).
class ServerShopFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        shop = testsupport::requireServerShop(true, true);
        if (!shop)
            return;
        schema::fillNewShop(shop->conn(), kManager, 1);
        makeDatabaseFile(path("data.db"), [](db::Connection& local) {
            schema::createShopDatabase(local);
            schema::fillNewShop(local, kManager, 1);
        });
        localBefore = bytesOf(path("data.db"));
        const db::ConnectionSettings& server = shop->settings();
        poscfg = "[MSSERVER]\r\nData Source=" + QStringLiteral("%1,%2").arg(server.host).arg(server.port).toUtf8() +
                 "\r\nUser ID=" + server.user.toUtf8() + "\r\nPassword=" + server.password.toUtf8() +
                 "\r\nDatabaseName=" + server.database.toUtf8() + "\r\nDatabaseType=1\r\n[Pos]\r\nPosNo=1\r\n";
    }
    QString path(const char* name) const { return QDir(shop->folder()).filePath(QString::fromLatin1(name)); }

    std::unique_ptr<testsupport::ShopDb> shop;
    QByteArray localBefore;
    QByteArray poscfg;
};

TEST_F(ServerShopFolder, DamagedSettingsNeverMoveTheShopOntoTheLocalFile)
{
    const QByteArray bom("\xEF\xBB\xBF");
    const QByteArray utf16 = QByteArray("\xFF\xFE", 2) +
                             QByteArray(reinterpret_cast<const char*>(u"[MSSERVER]\r\nDatabaseType=1\r\n"), 56);
    const QByteArray install = "[Install]\r\nCardKeyPrefix=ABCDEF\r\n";
    enum class Opens { Server, Nothing, Settings };
    const struct {
        const char* file;
        const char* damage;
        QByteArray content; // null: the good content with the damage applied below
        Opens opens;
        const char* said; // in the one message; empty: none
    } cases[] = {
        {"poscfg.ini", "byte-order mark", bom + poscfg, Opens::Server, ""},
        {"poscfg.ini", "UTF-16", utf16, Opens::Nothing, "编码无效"},
        {"poscfg.ini", "NUL bytes", QByteArray(poscfg).replace("\r\n[Pos]", QByteArray("\r\n\0[Pos]", 8)),
         Opens::Nothing, "编码无效"},
        {"poscfg.ini", "random bytes", QByteArray("\x9A\x03\xFF\x7F\xC3\x28\x80\x80\xFE\x01\xD6", 11), Opens::Nothing,
         "编码无效"},
        {"poscfg.ini", "empty", QByteArray(""), Opens::Settings, "没有选择数据库"},
        {"poscfg.ini", "no DatabaseType", QByteArray(poscfg).replace("DatabaseType=1\r\n", ""), Opens::Settings,
         "没有选择数据库"},
        {"install.ini", "byte-order mark", bom + install, Opens::Server, ""},
        {"install.ini", "UTF-16",
         QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(u"[Install]\r\n"), 22), Opens::Nothing,
         "编码无效"},
        {"install.ini", "NUL bytes", QByteArray(install).append('\0'), Opens::Nothing, "编码无效"},
        {"install.ini", "random bytes", QByteArray("\x9A\x03\xFF\x7F\xC3\x28\x80\x80\xFE\x01\xD6", 11),
         Opens::Nothing, "编码无效"},
        {"install.ini", "empty", QByteArray(""), Opens::Server, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.damage);
        const bool onPosCfg = qstrcmp(c.file, "poscfg.ini") == 0;
        put(path("poscfg.ini"), onPosCfg ? c.content : poscfg);
        put(path("install.ini"), onPosCfg ? install : c.content);
        ScriptedDialogs dialogs;
        TdmDatabase dm(shop->folder());
        {
            TfrmLogin login(dm);
            login.FormShow();
            EXPECT_EQ(dialogs.modalForms.size(), c.opens == Opens::Settings ? 1u : 0u)
                << "the database settings open for a missing choice";
            if (*c.said == 0) {
                EXPECT_TRUE(dialogs.messages.empty()) << dialogs.joined();
            } else {
                ASSERT_EQ(dialogs.messages.size(), 1u) << dialogs.joined();
                EXPECT_TRUE(dialogs.messages[0].text.contains(QString::fromUtf8(c.said))) << dialogs.joined();
                if (c.opens == Opens::Nothing) {
                    EXPECT_TRUE(dialogs.messages[0].text.contains(QString::fromLatin1(c.file))) << dialogs.joined();
                }
            }
        }
        if (c.opens == Opens::Server) {
            ASSERT_TRUE(dm.adoCnn.isOpen());
            EXPECT_EQ(dm.adoCnn.engine(), db::Engine::PostgreSQL);
            // The mark is not glued to [Install]: its keys are read.
            const bool prefixed = onPosCfg || !c.content.isEmpty();
            EXPECT_EQ(dm.Install->CardKeyPrefix(), prefixed ? QStringLiteral("ABCDEF") : QString());
        } else {
            EXPECT_FALSE(dm.adoCnn.isOpen()) << "no shop file, no database";
        }
        EXPECT_EQ(bytesOf(path("data.db")), localBefore);
        EXPECT_FALSE(QFile::exists(path("data.db-wal")));
    }
}

// Files that are no shop database are refused with their cause in Chinese
// and the way to the settings, and nothing is written to them.
TEST(ShopDatabaseCheck, EmptyOrForeignFilesAreRefusedAndLeftAsTheyWere)
{
    testsupport::expectEachRefusedAndLeftAsItWas([](const testsupport::NotAShopFile& c, const QString& folder) {
        put(QDir(folder).filePath(QStringLiteral("poscfg.ini")), "[MSSERVER]\r\nDatabaseType=0\r\n");
        ScriptedDialogs dialogs;
        TdmDatabase dm(folder);
        ActiveDatabaseType = 0;
        EXPECT_FALSE(ConnectShopDatabase(dm));
        EXPECT_FALSE(dm.adoCnn.isOpen());
        ASSERT_EQ(dialogs.messages.size(), 1u) << dialogs.joined();
        const QString text = dialogs.messages[0].text;
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.said)) && text.contains(QStringLiteral("配置")))
            << text.toStdString();
    });
}

// The same on the server: an empty database is refused and gets no table.
TEST(ShopDatabaseCheck, EmptyServerDatabaseIsRefusedAndGetsNoTable)
{
    const auto shop = testsupport::requireServerShop(false, true);
    if (!shop)
        return;
    testsupport::ShopDb& empty = *shop;
    const db::ConnectionSettings& s = empty.settings();
    TIniFile ini(QDir(empty.folder()).filePath(QStringLiteral("poscfg.ini")));
    ini.WriteInteger("MSSERVER", "DatabaseType", 1);
    ini.WriteString("MSSERVER", "Data Source", QStringLiteral("%1,%2").arg(s.host).arg(s.port));
    ini.WriteString("MSSERVER", "User ID", s.user);
    ini.WriteString("MSSERVER", "Password", s.password);
    ini.WriteString("MSSERVER", "DatabaseName", s.database);
    ScriptedDialogs dialogs;
    TdmDatabase dm(empty.folder());
    ActiveDatabaseType = 1;
    EXPECT_FALSE(ConnectShopDatabase(dm));
    ActiveDatabaseType = 0;
    EXPECT_FALSE(dm.adoCnn.isOpen());
    ASSERT_EQ(dialogs.messages.size(), 1u) << dialogs.joined();
    EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("空的"))) << dialogs.joined();
    EXPECT_EQ(db::Connection::readInt(empty.conn().scalar(
                  QStringLiteral("select count(*) from pg_tables where schemaname = current_schema()"))),
              0);
}

// The tables, indexes and triggers of a shop file, as SQLite keeps them.
QStringList layoutOfFile(const QString& file)
{
    db::Connection c;
    db::ConnectionSettings s;
    s.file = file;
    s.readOnly = true;
    QStringList out;
    if (!c.open(s))
        return {c.lastError()};
    c.select(QStringLiteral("select type || ' ' || name || ' ' || coalesce(sql, '') from sqlite_master"), {},
             [&](const QSqlQuery& q) { out << db::Connection::readText(q.value(0)); });
    out.sort();
    return out;
}

// A shop file of an earlier layout on a disk that runs full during the
// start's upgrade, with more room each time: while the room is too small the
// start says so in one message that names the full disk and the file keeps
// its earlier layout whole; with room enough it is upgraded and keeps its
// new layout.
TEST(ShopDatabaseCheck, AFullDiskDuringTheUpgradeIsToldAndLeavesTheLayoutWhole)
{
    testsupport::SmallDisk disk(16 << 20);
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason().toStdString();
    const QString file = disk.filePath(QStringLiteral("data.db"));
    makeDatabaseFile(file, [](db::Connection& c) {
        schema::createShopDatabase(c);
        schema::fillNewShop(c, kManager, 1);
        for (int n = 0; n < 3000; ++n)
            c.exec(QStringLiteral("insert into tSal_RecMast(sDocNo, sCstName, sTel) values(:d, :n, :t)"),
                   {{":d", QStringLiteral("A%1").arg(n, 6, 10, QLatin1Char('0'))},
                    {":n", QStringLiteral("顾客%1").arg(n)},
                    {":t", QStringLiteral("1390000%1").arg(n, 4, 10, QLatin1Char('0'))}});
        // Made before the indexes, a column and the kept layout.
        QStringList indexes;
        c.select(QStringLiteral("select name from sqlite_master where type = 'index' and tbl_name = 'tSal_RecMast' "
                                "and sql is not null"),
                 {}, [&](const QSqlQuery& q) { indexes << db::Connection::readText(q.value(0)); });
        for (const QString& index : indexes)
            c.exec(QStringLiteral("drop index ") + index);
        c.exec(QStringLiteral("alter table tSal_RecMast drop column cPDAPay"));
        c.exec(QStringLiteral("drop table tSys_Layout"));
    });
    put(disk.filePath(QStringLiteral("poscfg.ini")), "[MSSERVER]\r\nDatabaseType=0\r\n");
    const QStringList earlier = layoutOfFile(file);
    const qint64 step = 16 * 1024;
    int refusals = 0;
    bool upgraded = false;
    for (qint64 room = 0; !upgraded && room < (8 << 20); room += step) {
        SCOPED_TRACE("room " + std::to_string(room));
        disk.leaveFree(room);
        ScriptedDialogs dialogs;
        {
            TdmDatabase dm(disk.path());
            ActiveDatabaseType = 0;
            ConnectShopDatabase(dm);
        }
        disk.removeFiller();
        if (dialogs.messages.empty()) {
            upgraded = true;
            break;
        }
        ++refusals;
        ASSERT_EQ(dialogs.messages.size(), 1u) << dialogs.joined();
        const QString text = dialogs.messages[0].text;
        EXPECT_EQ(text.count(QStringLiteral("磁盘空间已满")), 1) << text.toStdString();
        const QStringList now = layoutOfFile(file);
        for (const QString& item : now)
            EXPECT_TRUE(earlier.contains(item)) << "added: " << item.toStdString();
        for (const QString& item : earlier)
            EXPECT_TRUE(now.contains(item)) << "lost: " << item.toStdString();
    }
    ASSERT_TRUE(upgraded);
    EXPECT_GT(refusals, 2);
    db::Connection c;
    db::ConnectionSettings s;
    s.file = file;
    ASSERT_TRUE(c.open(s));
    EXPECT_EQ(schema::shopLayout(c), schema::kShopLayout);
    EXPECT_EQ(c.scalar(QStringLiteral("select count(cPDAPay) from tSal_RecMast")).toInt(), 0);
}

} // namespace
