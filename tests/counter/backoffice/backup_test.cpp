// Backup and restore of the shop database on both engines: a round trip gives
// back every table as it was, a corrupt or foreign file never touches the
// current database, and the shop file is copied while another counter writes.

#include "counter/backoffice/uBackUp.h"
#include "counter/backoffice/uBackupStore.h"
#include "counter/core/uIniKeys.h"
#include "counter/core/uMain.h"
#include "schema/ShopSchema.h"
#include "tests/support/DataModuleFixture.h"
#include "tests/support/FaultInjection.h"
#include "tests/support/FixedClock.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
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

void fillSome(db::Connection& c)
{
    c.exec(QStringLiteral("insert into tSys_Operator(sEmployeeID, sEmployeeName) values(:i, :n)"),
           {{":i", QStringLiteral("001")}, {":n", QStringLiteral("店长")}});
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
    for (const QString& bad : {QStringLiteral("../x.db"), QStringLiteral("sub/x.db"), QString()})
        EXPECT_FALSE(backup::BackupDatabase(shop().settings(), out.path(), bad).ok) << bad.toStdString();
    EXPECT_FALSE(backup::BackupDatabase(shop().settings(), out.path() + QStringLiteral("/none"), "x").ok);

    const QString name = backup::BackupFileName(GetParam(), QDate(2024, 5, 6));
    ASSERT_TRUE(backup::BackupDatabase(shop().settings(), out.path(), name).ok);
    fillSome(db());
    ASSERT_TRUE(backup::BackupDatabase(shop().settings(), out.path(), name).ok);
    const QStringList files = QDir(out.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files, (QStringList{name, name + QStringLiteral(".Log")}));
    // The newer backup is the one under the name.
    ASSERT_TRUE(backup::RestoreDatabase(shop().settings(), QDir(out.path()).filePath(name)).ok);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from tSal_RecMast")).toInt(), 2);
}

RUN_ON_BOTH_ENGINES(BackupRestore);

// The shop file is copied while another counter keeps writing to it: the
// copy is intact and holds a consistent moment of the file.
TEST(BackupShopFile, CopiesWhileAnotherConnectionWrites)
{
    testsupport::ShopDb shop(db::Engine::SQLite);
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

RUN_ON_BOTH_ENGINES(BackupForms);

} // namespace
