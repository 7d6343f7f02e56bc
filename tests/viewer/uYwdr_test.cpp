// The viewer against a small shop: a member with a card, a walk-in ticket,
// and one tag number used on two tickets with photos of its own on each.

#include "platform/db/Connection.h"
#include "tests/support/ModalRobot.h"
#include "tests/support/NotAShopFiles.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ShopDb.h"
#include "viewer/uYwdr.h"
#include "viewer/uYwdrData.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <map>
#include <sys/mount.h>
#include <unistd.h>

namespace {

using testsupport::ShopDb;
using viewer::Tywdr;
using viewer::TYwdrData;

void pressKey(QWidget* w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

void click(QWidget* w)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(t, at, w->mapToGlobal(at), Qt::LeftButton,
                      t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
}

QByteArray bitmap(Qt::GlobalColor colour)
{
    QImage img(8, 6, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "BMP");
    return bytes;
}

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db::Connection& c = shop.conn();
        // What every shop in use holds: its settings and an operator.
        c.exec("insert into tSys_GeneralSet (nFreeDays) values (3)");
        c.exec("insert into tSys_Operator (sEmployeeID, sEmployeeName) values ('001', '店长')");
        c.exec("insert into tCst_Card (sCardNo, sCstNo) values ('C001', 'M001'), ('C002', '')");
        c.exec("insert into tSal_RecMast (sDocNo, sCstNo, sTel, sCstName) values"
               " ('D1', 'M001', '13800000001', 'O''Brien'), ('D2', 'M001', '13800000001', 'O''Brien'),"
               " ('D3', '', '13900000003', '散客')");
        c.exec("insert into tSal_Clothes (sDocNo, sSeqNo, sClothesName, sFlawName) values"
               " ('D1', 'T7', '衬衫', '污渍'), ('D1', 'T8', '西裤', ''), ('D2', 'T7', '大衣', '破洞')");
        auto photo = [&](const char* doc, const char* seq, const QVariant& bytes) {
            c.exec("insert into tSal_ClothesPhoto (sDocNo, sSeqNo, Photo) values (:d, :s, :p)",
                   {{":d", doc}, {":s", seq}, {":p", bytes}});
        };
        photo("D1", "T7", bitmap(Qt::red));
        photo("D1", "T7", QVariant(QMetaType(QMetaType::QByteArray))); // a row without its picture
        photo("D1", "T7", bitmap(Qt::green));
        for (int i = 0; i < 3; ++i)
            photo("D2", "T7", bitmap(Qt::blue));
        photo("D2", "T7", bitmap(Qt::yellow)); // the fifth is never shown
    }

    ShopDb shop{db::Engine::SQLite};
};

TEST_F(ViewerTest, TicketLookupsFollowCardThenTelephoneThenName)
{
    TYwdrData data(shop.conn());
    const struct {
        const char* what;
        QString card, tel, name;
        QStringList tickets;
    } cases[] = {
        {"card wins over the others", "C001", "13900000003", "散客", {"D1", "D2"}},
        {"unknown card lists nothing", "NOPE", "13800000001", "", {}},
        {"card without a customer lists no walk-in tickets", "C002", "", "", {}},
        {"telephone wins over the name", "", "13900000003", "O'Brien", {"D3"}},
        {"name with an apostrophe, as typed", "", "", "O'Brien", {"D1", "D2"}},
        {"telephone compares exactly", "", "1380000000", "", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(data.FindTickets(c.card, c.tel, c.name), c.tickets) << c.what;
    EXPECT_EQ(data.TicketTags("D1"), (QStringList{"T7", "T8"}));
    EXPECT_TRUE(data.TicketTags("D3").isEmpty());
}

TEST_F(ViewerTest, AReusedTagShowsOnlyTheGarmentAndPhotosOfItsOwnTicket)
{
    TYwdrData data(shop.conn());
    viewer::TGarmentInfo info;
    ASSERT_TRUE(data.Garment("D1", "T7", info));
    EXPECT_EQ(info.sClothesName, "衬衫");
    EXPECT_EQ(info.sFlawName, "污渍");
    const auto d1 = data.Photos("D1", "T7");
    ASSERT_EQ(d1.size(), 3u);
    EXPECT_EQ(d1[0], bitmap(Qt::red));
    EXPECT_TRUE(d1[1].isEmpty()); // keeps its box
    EXPECT_EQ(d1[2], bitmap(Qt::green));
    const auto d2 = data.Photos("D2", "T7");
    ASSERT_EQ(d2.size(), 4u); // the first four of five
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(d2[i], bitmap(Qt::blue));
    EXPECT_EQ(d2[3], bitmap(Qt::yellow));
    EXPECT_FALSE(data.Garment("D3", "T7", info));
}

TEST_F(ViewerTest, WindowFindsATicketShowsItsPhotosAndOpensOneFullSize)
{
    testsupport::ScriptedDialogs dialogs;
    Tywdr w(shop.folder());
    QStringList opened;
    w.SetPhotoOpener([&](const QString& path) {
        opened << path;
        return true;
    });
    w.show();
    EXPECT_EQ(w.windowTitle(), "Quillora瑕疵查看器");

    // A file left from an earlier garment goes when the next one is shown.
    QFile stale(w.PhotoFile(3));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("old");
    stale.close();

    w.Tcard->setText("C001");
    pressKey(w.Tcard, Qt::Key_Return);
    ASSERT_EQ(w.List1->count(), 2);
    w.List1->setCurrentRow(0);
    w.List1Click();
    ASSERT_EQ(w.List2->count(), 2);
    w.List2->setCurrentRow(0);
    w.List2Click();
    EXPECT_EQ(w.Lyw->text(), "衬衫");
    EXPECT_EQ(w.Lxc->text(), "污渍");
    EXPECT_TRUE(QFile::exists(w.PhotoFile(0)));
    EXPECT_FALSE(QFile::exists(w.PhotoFile(1)));
    EXPECT_TRUE(QFile::exists(w.PhotoFile(2)));
    EXPECT_FALSE(QFile::exists(w.PhotoFile(3)));
    EXPECT_FALSE(w.Image1[0]->pixmap().isNull());
    EXPECT_TRUE(w.Image1[1]->pixmap().isNull());
    EXPECT_FALSE(w.Image1[2]->pixmap().isNull());
    EXPECT_TRUE(w.Image1[3]->pixmap().isNull());

    click(w.Image1[1]); // an empty box does nothing
    click(w.Image1[2]);
    EXPECT_EQ(opened, QStringList{w.PhotoFile(2)});
    EXPECT_TRUE(dialogs.messages.empty());
}

// By keys alone, from a name to a garment's photo: a search leaves the first
// order chosen in its list with the keyboard, Enter opens it, Enter on a
// garment shows it, Tab goes on to its photos and Enter opens one; a frame
// without a photo says so and is passed by, and a name with no orders is told.
TEST_F(ViewerTest, FromANameToAGarmentsPhotoByKeysAlone)
{
    testsupport::ScriptedDialogs dialogs;
    Tywdr w(shop.folder());
    QStringList opened;
    w.SetPhotoOpener([&](const QString& path) {
        opened << path;
        return true;
    });
    testsupport::showActive(w);
    ASSERT_EQ(QApplication::focusWidget(), w.Tname);
    testsupport::typeAtFocus(QStringLiteral("O'Brien"));
    testsupport::keyAtFocus(Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), w.List1);
    testsupport::keyAtFocus(Qt::Key_Return); // D1
    ASSERT_EQ(QApplication::focusWidget(), w.List2);
    testsupport::keyAtFocus(Qt::Key_Down);
    testsupport::keyAtFocus(Qt::Key_Return); // T8, without photos
    EXPECT_EQ(w.Lyw->text(), "西裤");
    for (QLabel* frame : w.Image1)
        EXPECT_EQ(frame->text(), "无照片");
    testsupport::keyAtFocus(Qt::Key_Up);
    testsupport::keyAtFocus(Qt::Key_Return); // T7: two photos, two empty frames
    EXPECT_EQ(w.Lyw->text(), "衬衫");
    EXPECT_FALSE(w.Image1[0]->pixmap().isNull());
    EXPECT_EQ(w.Image1[0]->text(), QString());
    EXPECT_EQ(w.Image1[1]->text(), "无照片");
    // The photos (in boxes 0 and 2) follow the garments in the Tab order.
    testsupport::keyAtFocus(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.Image1[0]);
    testsupport::keyAtFocus(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.Image1[2]);
    testsupport::keyAtFocus(Qt::Key_Return);
    EXPECT_EQ(opened, QStringList{w.PhotoFile(2)});
    EXPECT_TRUE(dialogs.messages.empty());

    w.Tname->setText("无此人");
    w.Command1Click();
    w.Tdh->setText("D9");
    w.Command2Click();
    EXPECT_EQ(dialogs.texts(), (std::vector<QString>{"没有找到该客户的洗衣单", "没有找到该洗衣单的衣物"}));
}

TEST_F(ViewerTest, EmptySearchesSayWhatIsMissingAndADatabaseErrorLeavesTheWindowUsable)
{
    testsupport::ScriptedDialogs dialogs;
    Tywdr w(shop.folder());
    w.Command1Click();
    // An empty order number searches nothing and empties no list found before.
    w.Tphone->setText("13800000001");
    w.Command1Click();
    w.Tphone->clear();
    w.Command2Click();
    ASSERT_EQ(dialogs.texts(), (std::vector<QString>{"前面至少选择一个条件查询", "交易单号不能为空。"}));
    EXPECT_EQ(w.List1->count(), 2);

    w.Tphone->setText("13900000003");
    w.Command1Click(); // the shop file is open
    shop.conn().exec("drop table tSal_Clothes");
    w.Tdh->setText("D1");
    w.Command2Click();
    EXPECT_EQ(dialogs.messages.size(), 3u);
    EXPECT_EQ(w.List2->count(), 0);
    w.Command1Click();
    EXPECT_EQ(w.List1->count(), 1);
}

TEST_F(ViewerTest, RunsWithRealMessageBoxes)
{
    testsupport::Robot robot;
    robot.act = testsupport::answerYes;
    robot.start();
    Tywdr w(shop.folder());
    w.SetPhotoOpener([](const QString&) { return false; }); // a desktop without a picture viewer
    w.show();
    w.Command1->click(); // nothing to search by
    w.Tdh->setText("D1");
    pressKey(w.Tdh, Qt::Key_Return);
    ASSERT_EQ(w.List2->count(), 2);
    w.List2->setCurrentRow(0);
    w.List2Click();
    click(w.Image1[0]);
    EXPECT_EQ(robot.seen,
              QStringList({"前面至少选择一个条件查询", "无法打开照片：" + QDir::toNativeSeparators(w.PhotoFile(0))}));
    EXPECT_TRUE(w.isVisible()) << "a message box closing leaves the window open";
}

// The viewer only reads: a shop file nobody may write is listed all the
// same, and the file keeps its journal as it was (no switch, no files beside it).
TEST_F(ViewerTest, ReadsAReadOnlyShopFileWithoutChangingIt)
{
    shop.conn().scalar("PRAGMA journal_mode=DELETE");
    shop.conn().close();
    const QString file = QDir(shop.folder()).filePath("data.db");
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const auto journalByte = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.read(20).at(18) : char(0);
    };
    ASSERT_EQ(journalByte(), 1); // the rollback journal

    testsupport::ScriptedDialogs dialogs;
    Tywdr w(shop.folder());
    w.Tcard->setText("C001");
    w.Command1Click();
    EXPECT_EQ(w.List1->count(), 2);
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().front().toStdString();
    EXPECT_EQ(journalByte(), 1);
    EXPECT_FALSE(QFile::exists(file + "-wal"));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
}

// A copy of some files of a folder in a folder nobody may write: a small file
// system mounted read-only where the test runs as root (file modes do not
// bind root), else the folder's and files' modes.
class ReadOnlyCopy {
public:
    // Empty when the copy is made, else why not.
    QString make(const QString& from, const QStringList& names)
    {
        const QByteArray at = QFile::encodeName(dir_.path());
        asRoot_ = ::geteuid() == 0;
        if (asRoot_) {
            if (::mount("tmpfs", at.constData(), "tmpfs", 0, "size=16m") != 0)
                return QStringLiteral("no file system may be mounted here");
            mounted_ = true;
        }
        for (const QString& name : names)
            if (!QFile::copy(QDir(from).filePath(name), dir_.filePath(name)))
                return QStringLiteral("copying ") + name;
        if (asRoot_)
            return ::mount("tmpfs", at.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0
                       ? QString()
                       : QStringLiteral("the copy cannot be made read-only");
        for (const QString& name : names)
            QFile::setPermissions(dir_.filePath(name), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
        return {};
    }
    ~ReadOnlyCopy()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
        else
            QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString path() const { return dir_.path(); }
    // Every file of the folder with its bytes.
    std::map<QString, QByteArray> contents() const
    {
        std::map<QString, QByteArray> files;
        for (const QString& name : QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden)) {
            QFile f(dir_.filePath(name));
            files[name] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
        }
        return files;
    }

private:
    QTemporaryDir dir_;
    bool asRoot_ = false;
    bool mounted_ = false;
};

// The shop file in WAL mode in a folder nobody may write, as a counter
// left it: with its -wal and -shm beside it (a ticket only in the -wal), or
// closed cleanly with neither. The viewer lists the tickets and shows the
// photos, and no file of the folder changes or is added.
TEST_F(ViewerTest, ReadsAShopFileInWalModeInAReadOnlyFolder)
{
    db::Connection& c = shop.conn();
    ASSERT_EQ(db::Connection::readText(c.scalar("PRAGMA journal_mode")), "wal");
    c.scalar("PRAGMA wal_autocheckpoint=0");
    c.scalar("PRAGMA wal_checkpoint(TRUNCATE)");
    c.exec("insert into tSal_RecMast (sDocNo, sCstNo, sTel, sCstName) values ('D4', 'M001', '', '')");
    const QStringList withJournal{"data.db", "data.db-wal", "data.db-shm"};
    ReadOnlyCopy open; // copied while the counter holds the file
    if (const QString why = open.make(shop.folder(), withJournal); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    c.close();
    ASSERT_FALSE(QFile::exists(QDir(shop.folder()).filePath("data.db-wal")));
    ReadOnlyCopy closed;
    ASSERT_EQ(closed.make(shop.folder(), {"data.db"}), QString());

    for (const auto* copy : {&open, &closed}) {
        SCOPED_TRACE(copy == &open ? "with -wal and -shm" : "closed cleanly");
        const auto before = copy->contents();
        testsupport::ScriptedDialogs dialogs;
        {
            Tywdr w(copy->path());
            w.Tcard->setText("C001");
            w.Command1Click();
            EXPECT_EQ(w.List1->count(), 3);
            w.List1->setCurrentRow(0);
            w.List1Click();
            ASSERT_EQ(w.List2->count(), 2);
            w.List2->setCurrentRow(0);
            w.List2Click();
            EXPECT_EQ(w.Lxc->text(), "污渍");
            EXPECT_FALSE(w.Image1[0]->pixmap().isNull());
            EXPECT_FALSE(w.Image1[2]->pixmap().isNull());
        }
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().front().toStdString();
        EXPECT_EQ(copy->contents(), before);
    }
}

// A file that is no shop database of this system is refused in the
// counter's words at the first search, and left as it was.
TEST(ViewerWithoutShop, AFileThatIsNotAShopIsRefusedAndLeftAsItWas)
{
    testsupport::expectEachRefusedAndLeftAsItWas([](const testsupport::NotAShopFile& c, const QString& folder) {
        testsupport::ScriptedDialogs dialogs;
        Tywdr w(folder);
        w.Tname->setText(QStringLiteral("x"));
        w.Command1Click();
        ASSERT_EQ(dialogs.messages.size(), 1u) << dialogs.joined();
        EXPECT_TRUE(dialogs.messages[0].text.contains(QString::fromUtf8(c.said))) << dialogs.joined();
        EXPECT_EQ(w.List1->count(), 0);
    });
}

TEST(ViewerWithoutShop, AMissingShopFileIsReported)
{
    testsupport::ScriptedDialogs dialogs;
    QTemporaryDir empty;
    Tywdr w(empty.path());
    w.Tname->setText("x");
    w.Command1Click();
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_FALSE(QFile::exists(empty.filePath("data.db")));
}

} // namespace
