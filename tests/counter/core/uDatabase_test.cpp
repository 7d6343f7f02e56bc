// The data module: cached settings and their defaults, card devices, the shop
// connection and the ini flags.

#include "counter/core/uDatabase.h"
#include "counter/core/uSysConfig.h"
#include "counter/tables/uSystCardUse.h"
#include "counter/tables/uSystSys_GeneralSet.h"
#include "counter/tables/uSystSys_IOSet.h"
#include "platform/ini/IniFile.h"
#include "platform/printers/Printers.h"
#include "schema/DemoShop.h"
#include "schema/ShopSchema.h"
#include "tests/support/CentreDb.h"
#include "tests/support/DataModuleFixture.h"
#include "tests/support/HandledWhileRunning.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/Money.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <future>

using testsupport::ScriptedDialogs;

namespace {

// Runs the data module against a real shop database on both engines, as POS number 2. That number
// decides which rows the settings and card device loads may pick up, so test rows for any other
// number act as decoys.
class DataModuleTest : public testsupport::ShopDataModuleTest {
protected:
    void SetUp() override
    {
        ShopDataModuleTest::SetUp();
        // A skip or fatal failure raised inside the base SetUp only returns from that call, so it
        // has to be checked here before shop() is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Must be in poscfg.ini before a test calls LoadAllSettings, which takes PosNo from it.
        TIniFile(shop().folder() + "/poscfg.ini").WriteInteger("Pos", "PosNo", 2);
    }
    void TearDown() override
    {
        ShopDataModuleTest::TearDown();
        // The printer list hook is global to the process. Left in place, one test's list would
        // also serve the tests that run after it.
        printers::setInstalledPrintersForTest({});
    }
    // The defaults match this fixture's POS and the shop number the card test sets, so a call
    // names pos or shop only to build a row that must be ignored. The ASSERT ends this helper
    // alone, not the calling test.
    void addCardUse(int type, int port, int mac, int baud, int sts, int pos = 2, const char* shop = "0001")
    {
        counter::TtCardUseRec r;
        r.nType = type;
        r.nPort = port;
        r.nMacType = mac;
        r.nBaud = baud;
        r.nSts = sts;
        r.nPosNo = pos;
        r.sShopNo = QString::fromLatin1(shop);
        ASSERT_TRUE(counter::TtCardUse(db()).InsertRecord(r));
    }
    ScriptedDialogs dialogs;
};

// With only the POS number configured, every other setting has to come from the module's own
// defaults: a ticket rate of 100, cost and input values of 1, and the send, check and hang
// switches on.
TEST_P(DataModuleTest, DefaultsWithoutRows)
{
    dm->LoadAllSettings();
    EXPECT_EQ(dm->PosNo, 2);
    EXPECT_EQ(dm->nSend, 1);
    EXPECT_EQ(dm->nCheck, 1);
    EXPECT_EQ(dm->nHang, 1);
    EXPECT_DOUBLE_EQ(dm->fTicketRate, 100);
    EXPECT_EQ(dm->cCostValue, 1_cy);
    EXPECT_EQ(dm->cInputValue, 1_cy);
    EXPECT_EQ(dm->nICMk, 0);
    EXPECT_EQ(dm->nDisplayMk, 0);
    EXPECT_TRUE(dm->ShopNo.isEmpty());
    EXPECT_TRUE(dm->sExPrefix.isEmpty());
    EXPECT_EQ(DrawerPort, QStringLiteral("LPT1"));
}

TEST_P(DataModuleTest, LoadsTheRowsOfThisPosOnly)
{
    // Each POS gets a different port, 1 * 3 = 3 and 2 * 3 = 6, so reading 6 back shows that the
    // row of POS 2 was used and not the first row in the table.
    for (int pos : {1, 2}) {
        counter::TtSys_IOSetRec io;
        io.nPosNo = pos;
        io.nDisplayMk = 1;
        io.nDisplayCom = pos * 3;
        ASSERT_TRUE(counter::TtSys_IOSet(db()).InsertRecord(io));
    }
    counter::TtSys_GeneralSetRec g;
    g.nHang = 0;
    g.fTicketRate = 80;
    g.cCostValue = 2.5_cy;
    ASSERT_TRUE(counter::TtSys_GeneralSet(db()).InsertRecord(g));
    // ShopNo and CompanyShortName come from this table. Without a row in it ShopNo stays empty, as
    // the defaults test shows.
    db().exec("insert into tBas_Corporation(sComName,sShortName,sShopNo) values(:a,:b,:c)",
              {{"a", "公司"}, {"b", "简称"}, {"c", "0007"}});
    dm->LoadAllSettings();
    EXPECT_EQ(dm->nDisplayCom, 6);
    EXPECT_EQ(dm->nHang, 0);
    EXPECT_DOUBLE_EQ(dm->fTicketRate, 80);
    EXPECT_EQ(dm->cCostValue, 2.5_cy);
    EXPECT_EQ(dm->ShopNo, QStringLiteral("0007"));
    EXPECT_EQ(dm->CompanyShortName, QStringLiteral("简称"));
}

TEST_P(DataModuleTest, CardDevicesOfThisShopAndPos)
{
    dm->LoadAllSettings();
    // Set by hand after the load, because no corporation row exists here and the load leaves
    // ShopNo empty. LoadCardDevices matches rows against this value.
    dm->ShopNo = QStringLiteral("0001");
    // nType selects the device: 0 is number entry, 1 the contact reader, 2 the mifare reader. nSts
    // becomes the on/off flag handed back for it.
    addCardUse(0, 0, 0, 0, 1);
    addCardUse(1, 3, 1, 9600, 1);
    addCardUse(1, 5, 0, 19200, 0); // later row of the same kind wins, even switched off
    addCardUse(2, -1, 2, 0, 1);
    // If the POS filter failed, this later row would win and M1Port would be 7 and M1Machine 1,
    // instead of the expected -1 and 2.
    addCardUse(2, 7, 1, 0, 1, 3);            // another POS
    addCardUse(1, 6, 1, 4800, 1, 2, "0002"); // another shop
    // Starting from -1 tells a flag that was written as 0 apart from one the call never touched.
    int numberEntry = -1, contact = -1, mifare = -1;
    dm->LoadCardDevices(numberEntry, contact, mifare);
    EXPECT_EQ(numberEntry, 1);
    EXPECT_EQ(contact, 0);
    EXPECT_EQ(dm->nICCom, 5);
    EXPECT_EQ(dm->nICRate, 19200);
    EXPECT_EQ(dm->nICType, 0);
    EXPECT_EQ(mifare, 1);
    EXPECT_EQ(dm->M1Port, -1);
    EXPECT_EQ(dm->M1Machine, 2);
}

TEST_P(DataModuleTest, NoCardDeviceRowsLeavesEverythingOff)
{
    dm->LoadAllSettings();
    int numberEntry = -1, contact = -1, mifare = -1;
    dm->LoadCardDevices(numberEntry, contact, mifare);
    // Flags left untouched would add up to -3, so a sum of 0 shows that they were cleared although
    // no row was found.
    EXPECT_EQ(numberEntry + contact + mifare, 0);
}

TEST_P(DataModuleTest, PrinterIndexAmongInstalledPrinters)
{
    // The index counts from zero in this order, so Receipt is 1. A configured printer missing from
    // the list keeps its name and gets index -1.
    printers::setInstalledPrintersForTest([] { return QStringList{"Office", "Receipt"}; });
    TConfig cfg(shop().folder());
    cfg.WritePosPrinter(QStringLiteral("Receipt"));
    cfg.WriteReportPrinter(QStringLiteral("Gone"));
    dm->LoadAllSettings();
    EXPECT_EQ(PosPrinterIndex, 1);
    EXPECT_EQ(ReportPrinterName, QStringLiteral("Gone"));
    EXPECT_EQ(ReportPrinterIndex, -1);
}

// A print service that never answers the printer list: the login reads the
// settings within the list's limit with the window live, counts the printers
// as not installed, and reads the list again once the service answers.
TEST_P(DataModuleTest, APrinterListThatNeverComesHoldsNeitherTheLoginNorTheWindow)
{
    // The printer read blocks on this promise until the test fulfils it, which makes the service
    // hang for exactly as long as the test wants.
    std::promise<void> answer;
    std::shared_future<void> answered = answer.get_future().share();
    auto reads = std::make_shared<std::atomic<int>>(0);
    // Both captures are copies with shared ownership, because the read goes on in another thread
    // after LoadAllSettings has given up on it. References to locals could dangle there.
    printers::setInstalledPrintersForTest([answered, reads] {
        ++*reads;
        answered.wait();
        return QStringList{"Receipt"};
    });
    TConfig(shop().folder()).WritePosPrinter(QStringLiteral("Receipt"));
    // The list never comes while the settings load: their return alone
    // shows the limit held; an event posted meanwhile is handled.
    testsupport::HandledWhileRunning probe;
    dm->LoadAllSettings();
    // Has to follow the load directly: it marks the moment the call came back, and the next check
    // asks what was handled before that moment.
    probe.returned();
    EXPECT_TRUE(probe.handledWhileRunning()) << "the event loop was held";
    EXPECT_EQ(PosPrinterName, QStringLiteral("Receipt"));
    // The configured name is kept although the list is missing. Only the index falls back to -1,
    // the same value as for a printer that is not installed.
    EXPECT_EQ(PosPrinterIndex, -1);
    EXPECT_TRUE(printers::installedPrinterNames().isEmpty());
    // Two requests have been made by now, one by the load and one by the direct call above, yet
    // the hook was entered once: a request made while a read is pending starts no other.
    EXPECT_EQ(reads->load(), 1) << "no second read behind the one that waits";

    answer.set_value();
    QElapsedTimer wait;
    wait.start();
    QStringList names;
    // The released read finishes on its own thread, so the list may still be empty for a moment.
    // The loop asks again for up to 5000 ms before the comparison below fails.
    while (names.isEmpty() && wait.elapsed() < 5000)
        names = printers::installedPrinterNames();
    EXPECT_EQ(names, QStringList{"Receipt"});
    // The index is worked out during a load, so the arrival of the list alone does not change it.
    // Receipt is now the only entry, hence 0.
    dm->LoadAllSettings();
    EXPECT_EQ(PosPrinterIndex, 0);
}

// A payment begins by hand and calls helpers that guard their own writes: the
// helper joins, and the caller's writes before it are kept.
TEST_P(DataModuleTest, HelperGuardJoinsTheTransactionBegunByHand)
{
    dm->BeginTransaction();
    counter::TtSys_IOSetRec io;
    io.nPosNo = 8;
    ASSERT_TRUE(counter::TtSys_IOSet(dm->adoCnn).InsertRecord(io));
    {
        // Created while the hand-begun transaction is open, so its commit reports success without
        // ending the outer one. inTransaction() below is still true after the guard has gone.
        db::Transaction helper(dm->adoCnn);
        io.nPosNo = 9;
        ASSERT_TRUE(counter::TtSys_IOSet(dm->adoCnn).InsertRecord(io));
        EXPECT_TRUE(helper.commit());
    }
    EXPECT_TRUE(dm->adoCnn.inTransaction());
    EXPECT_TRUE(dm->CommitTransaction());
    // Counted over a second connection, which sees committed rows only. A result of 2 means that
    // both the caller's row (POS 8) and the helper's row (POS 9) were really committed.
    EXPECT_EQ(db::Connection::readInt(shop().openAnother()->scalar("select count(*) from tSys_IOSet")), 2);
}

TEST_P(DataModuleTest, FailedActionLeftOpenIsNotCommittedByNextBegin)
{
    dm->BeginTransaction();
    counter::TtSys_IOSetRec io;
    io.nPosNo = 9;
    ASSERT_TRUE(counter::TtSys_IOSet(dm->adoCnn).InsertRecord(io));
    // The error leaves the transaction open with the row for POS 9 pending in it; nothing here
    // rolls it back.
    EXPECT_THROW(dm->adoCnn.exec("insert into nosuchtable values(1)"), db::Error);
    // Beginning again has to drop what the failed action left behind. If it joined the open
    // transaction instead, the commit below would store the row and the count would be 1, not 0.
    dm->BeginTransaction(); // the next action
    EXPECT_TRUE(dm->CommitTransaction());
    EXPECT_EQ(db::Connection::readInt(dm->adoCnn.scalar("select count(*) from tSys_IOSet")), 0);
}

// The TEST_P cases above are only templates until they are instantiated with an engine, which this
// does.
RUN_ON_BOTH_ENGINES(DataModuleTest);

TEST(DataModuleFlags, IniFlagsRoundTripAndDefaultZero)
{
    QTemporaryDir dir;
    TdmDatabase dm(dir.path());
    EXPECT_EQ(dm.ReadShowPrint(), 0);
    EXPECT_EQ(dm.ReadSeqNoM1(), 0);
    dm.WriteShowPrint(1);
    dm.WriteCardCenter(1);
    dm.WriteAutoUpdate(1);
    dm.WriteSeqNoM1(1);
    // Each flag reads back as 1, so the four add up to 4.
    EXPECT_EQ(dm.ReadShowPrint() + dm.ReadCardCenter() + dm.ReadAutoUpdate() + dm.ReadSeqNoM1(), 4);
    // The flags live in two files: SeqNoM1 in poscfg.ini and ShowPrint in config.ini. Reading the
    // files directly with a default of 0 also fixes the key names, which a round trip through the
    // module would not.
    EXPECT_EQ(TIniFile(dir.filePath("poscfg.ini")).ReadInteger("Pos", "SeqNoM1", 0), 1);
    EXPECT_EQ(TIniFile(dir.filePath("config.ini")).ReadInteger("Pos", "ShowPrint", 0), 1);
}

TEST(ShopConnection, MissingShopFileIsAFailureWithAMessage)
{
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    TdmDatabase dm(dir.path());
    // A global that selects the kind of shop database: 0 is the data.db file in the module's
    // folder, 1 a server. ConnectShopDatabase goes by it, so it is set before the call.
    ActiveDatabaseType = 0;
    EXPECT_FALSE(ConnectShopDatabase(dm));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // A failed connect must not leave a new, empty data.db behind, which the next start would find
    // in place of a shop.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("data.db")));
}

// Settings that cannot be trusted stop the start with one message naming the
// file, before any database is opened; a file with old Mac line breaks is
// read as it is.
TEST(ShopConnection, SettingsProblemsAreReportedAtStart)
{
    const struct {
        const char* name;
        const char* file;
        QByteArray content;
        const char* expected; // in the message; empty: no problem
    } cases[] = {
        {"oversized poscfg.ini", "poscfg.ini", QByteArray(5 * 1024 * 1024, ' '), "poscfg.ini"},
        {"oversized cardset.ini", "cardset.ini", QByteArray(5 * 1024 * 1024, ' '), "cardset.ini"},
        {"malformed card key prefix", "install.ini", "[Install]\nCardKeyPrefix=12\n", "CardKeyPrefix"},
        {"malformed key suffix", "install.ini", "[Install]\nM1KeySuffix=GGGGGG\n", "M1KeySuffix"},
        {"undecryptable password", "install.ini", "[Install]\nAccessDatabasePassword=enc1:bm90IGEgc2VjcmV0\n",
         "AccessDatabasePassword"},
        {"CR-only line breaks", "poscfg.ini", "[MSSERVER]\rDatabaseType=0\r[Pos]\rPosNo=7\r", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        {
            // Every case first gets a complete shop database, so a refusal can only come from the
            // settings file under test and not from a missing data.db. The block ends this
            // connection before the module opens the same file.
            db::Connection maker;
            db::ConnectionSettings s;
            s.file = dir.filePath(QStringLiteral("data.db"));
            ASSERT_TRUE(maker.create(s));
            schema::createShopDatabase(maker);
            schema::fillNewShop(maker, {QStringLiteral("001"), QStringLiteral("店长"), QStringLiteral("pw")}, 7);
        }
        QFile f(dir.filePath(QString::fromLatin1(c.file)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        // The QFile object lives to the end of the loop pass, so without this close buffered
        // content might not be on disk when the module reads it.
        f.close();
        ScriptedDialogs dialogs;
        TdmDatabase dm(dir.path());
        ActiveDatabaseType = 0;
        const bool connected = ConnectShopDatabase(dm);
        // An empty expected text marks the case that must connect. PosNo 7 then shows that the
        // CR-only lines were split, since one long line would hold no PosNo key.
        if (*c.expected == 0) {
            EXPECT_TRUE(connected);
            EXPECT_TRUE(dialogs.messages.empty());
            dm.LoadIniSettings();
            EXPECT_EQ(dm.PosNo, 7);
            continue;
        }
        EXPECT_FALSE(connected);
        // The settings are checked before the database is opened, so a refused start leaves the
        // connection closed although data.db is usable.
        EXPECT_FALSE(dm.adoCnn.isOpen());
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_TRUE(dialogs.messages[0].text.contains(QString::fromLatin1(c.expected)))
            << dialogs.messages[0].text.toStdString();
    }
}

TEST(ShopConnection, UnreachableServerSaysConnectionFailed)
{
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    TIniFile ini(dir.filePath("poscfg.ini"));
    // Host and port share one value, separated by a comma. Port 1 normally has no listener, so the
    // attempt fails without a real server being involved.
    ini.WriteString("MSSERVER", "Data Source", "127.0.0.1,1");
    ini.WriteString("MSSERVER", "DatabaseName", "shop");
    TdmDatabase dm(dir.path());
    ActiveDatabaseType = 1;
    EXPECT_FALSE(ConnectShopDatabase(dm));
    // Put back before the assertions, as a failing ASSERT leaves the test at once and later tests
    // would inherit the server setting.
    ActiveDatabaseType = 0;
    // One box: what failed, the server's own text, and what to do.
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith(QStringLiteral("数据库连接失败\n")));
    EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("配置")));
}

} // namespace

namespace {

// Prepares a folder whose ini files point at a real PostgreSQL centre taken from the environment.
// SQLPort is left out on purpose: the tests that connect write it themselves.
class CentreConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::CentreEnv env;
        testsupport::requireCentreEnv(env);
        if (IsSkipped() || HasFatalFailure())
            return;
        pg = env.admin;
        rootCert = env.rootCert;
        TIniFile(dir.filePath("install.ini")).WriteString("Install", "CentreRootCert", rootCert);
        TIniFile ini(dir.filePath("poscfg.ini"));
        ini.WriteString("CENTER", "Data Source", pg.host);
        ini.WriteString("CENTER", "User ID", pg.user);
        ini.WriteString("CENTER", "Password", pg.password);
        ini.WriteString("CENTER", "DatabaseName", pg.database);
        // 1 connects straight to the centre's database; 0 stands for the application server mode,
        // which ConnectCenter turns down.
        ini.WriteInteger("CENTER", "ConnectType", 1);
        TIniFile(dir.filePath("config.ini")).WriteInteger("Pos", "CardCenter", 1);
    }
    db::ConnectionSettings pg;
    QString rootCert;
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
};

TEST_F(CentreConnectionTest, PortFromSqlPortUnlessDefault)
{
    TIniFile ini(dir.filePath("poscfg.ini"));
    ini.WriteInteger("CENTER", "SQLPort", pg.port);
    TdmDatabase dm(dir.path());
    EXPECT_TRUE(dm.ConnectCenter());
    EXPECT_EQ(dm.adoCenter.settings().port, pg.port);
    EXPECT_TRUE(dialogs.messages.empty());
    // 1433 is SQL Server's usual port and 0 means none given. Both are replaced by 5432,
    // PostgreSQL's own default.
    for (int defaultPort : {1433, 0}) {
        ini.WriteInteger("CENTER", "SQLPort", defaultPort);
        // The result is ignored because the test server may listen on another port. Only the port
        // that was chosen matters here.
        dm.ConnectCenter();
        EXPECT_EQ(dm.adoCenter.settings().port, 5432) << defaultPort;
    }
}

// The centre is reached over verified TLS only: without its certificate the
// link is not tried and the clerk is told why.
TEST_F(CentreConnectionTest, UnverifiableCentreIsRefusedWithTheReason)
{
    // Overwrites the certificate path that SetUp stored, leaving the default verifying mode with
    // nothing to verify against.
    TIniFile(dir.filePath("install.ini")).WriteString("Install", "CentreRootCert", "");
    TIniFile(dir.filePath("poscfg.ini")).WriteInteger("CENTER", "SQLPort", pg.port);
    TdmDatabase dm(dir.path());
    EXPECT_FALSE(dm.ConnectCenter());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("CentreRootCert")))
        << dialogs.messages[0].text.toStdString();
    // The refusal's message must go, or the check for an empty list after the second attempt would
    // fail.
    dialogs.messages.clear();
    // Named unverified on purpose, it connects.
    TIniFile(dir.filePath("install.ini")).WriteString("Install", "CentreSslMode", "require");
    // A new module is made after install.ini has changed, so that it works from the new mode and
    // not from settings the first one already holds.
    TdmDatabase unverified(dir.path());
    EXPECT_TRUE(unverified.ConnectCenter());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(CentreConnectionTest, ApplicationServerModeFailsWithoutMessage)
{
    TIniFile(dir.filePath("poscfg.ini")).WriteInteger("CENTER", "ConnectType", 0);
    TdmDatabase dm(dir.path());
    // This mode is a configuration choice and not a fault, so the caller gets false and the clerk
    // sees no box.
    EXPECT_FALSE(dm.ConnectCenter());
    EXPECT_TRUE(dialogs.messages.empty());
}

} // namespace
