/*
 * Pins down how ini files are read and changed in place: lookups ignore case, a write touches its
 * own line and leaves the other bytes alone, and the text encoding is worked out from the file's
 * content. The fixture gives a test its own temporary poscfg.ini, with put() setting the raw bytes
 * and get() reading them back. TIniFile works on the file itself at each call, while TIniDocument
 * is loaded, changed in memory and written by Save(). A file refused on loading yields defaults
 * and must survive a write attempt unchanged.
 */
#include "platform/ini/IniFile.h"
#include "platform/text/Gbk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// The mask drops the file type and keeps the permission bits. A failed stat gives -1, which no
// real mode can equal.
int modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

class IniFileTest : public ::testing::Test {
protected:
    // Must stay declared before path, whose initializer uses it: members are initialized in
    // declaration order.
    QTemporaryDir dir;
    QString path = dir.filePath("poscfg.ini");

    // Replaces the whole content, since WriteOnly truncates. The file is not opened in text mode,
    // so line breaks reach the disk exactly as given. A failed ASSERT leaves this helper but does
    // not stop the calling test.
    void put(const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // An unopenable file and an empty one both come back as an empty array.
    QByteArray get() const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// A hand-edited file: comments, blank lines, CRLF, odd spacing and case.
const QByteArray kFixture = "; shop settings\r\n"
                            "[MSSERVER]\r\n"
                            "Data Source = SHOP-PC\\SQL\r\n"
                            "User ID=sa\r\n"
                            "\r\n"
                            "[pos]\r\n"
                            "posno=3\r\n"
                            "Company=\xCF\xB4\xD2\xC2\xB5\xEA\r\n" // 洗衣店
                            "; trailing comment of [pos]\r\n"
                            "\r\n"
                            "[Label]\r\n"
                            "Title=x";

TEST_F(IniFileTest, ReadsSectionsAndKeysWithoutRegardToCase)
{
    put(kFixture);
    TIniFile ini(path);
    // The blanks around the equals sign belong to neither key nor value, while the blank inside
    // the key name counts.
    EXPECT_EQ(ini.ReadString("msserver", "data source", ""), u("SHOP-PC\\SQL"));
    EXPECT_EQ(ini.ReadString("MSSERVER", "USER ID", ""), u("sa"));
    EXPECT_EQ(ini.ReadInteger("Pos", "PosNo", 0), 3);
    EXPECT_EQ(ini.ReadString("Pos", "Company", ""), u("洗衣店"));
    EXPECT_EQ(ini.ReadString("Label", "Title", ""), u("x"));
    EXPECT_EQ(ini.ReadString("Pos", "Missing", "dflt"), u("dflt"));
    EXPECT_EQ(ini.ReadString("Nowhere", "Title", "dflt"), u("dflt"));
    EXPECT_EQ(ini.ReadInteger("Pos", "Company", 7), 7); // not a number
}

TEST_F(IniFileTest, MissingFileReadsDefaultsAndFirstWriteCreatesIt)
{
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("Pos", "LPT", "LPT1"), u("LPT1"));
    EXPECT_EQ(ini.ReadInteger("MSSERVER", "Port", 211), 211);
    ASSERT_TRUE(ini.WriteString("Label", "Title", u("干洗 Ltd")));
    // A file started from nothing gets CRLF breaks and GBK text without a mark: 干洗 becomes B8 C9
    // CF B4.
    EXPECT_EQ(get(), QByteArray("[Label]\r\nTitle=\xB8\xC9\xCF\xB4 Ltd\r\n"));
    EXPECT_EQ(ini.ReadString("label", "title", ""), u("干洗 Ltd"));
}

TEST_F(IniFileTest, WritesChangeOnlyTheirLineAndKeepEverythingElse)
{
    put(kFixture);
    TIniFile ini(path);
    // The line keeps its own key spelling and spacing; the DATA SOURCE passed here serves for the
    // lookup and is not written.
    ASSERT_TRUE(ini.WriteString("MSSERVER", "DATA SOURCE", u("NEW"))); // existing key
    // A new key goes after the last non-blank line of its section, here the trailing comment, so
    // the blank line before [Label] still separates the two.
    ASSERT_TRUE(ini.WriteInteger("Pos", "Color", 1));                  // new key in section
    ASSERT_TRUE(ini.WriteString("pos", "company", u("洗衣")));         // existing key, GBK
    // The unfinished line Title=x has to get its CRLF first, or the new key would become part of
    // its value.
    ASSERT_TRUE(ini.WriteString("Label", "HookNo", u("1")));           // last line had no break
    // MSSERVER has a User ID too, but keys belong to their section, so that one stays sa and
    // CENTER is added at the end.
    ASSERT_TRUE(ini.WriteString("CENTER", "User ID", u("u")));         // new section
    const QByteArray expected = "; shop settings\r\n"
                                "[MSSERVER]\r\n"
                                "Data Source = NEW\r\n"
                                "User ID=sa\r\n"
                                "\r\n"
                                "[pos]\r\n"
                                "posno=3\r\n"
                                "Company=\xCF\xB4\xD2\xC2\r\n"
                                "; trailing comment of [pos]\r\n"
                                "Color=1\r\n"
                                "\r\n"
                                "[Label]\r\n"
                                "Title=x\r\n"
                                "HookNo=1\r\n"
                                "[CENTER]\r\n"
                                "User ID=u\r\n";
    EXPECT_EQ(get(), expected);
}

TEST_F(IniFileTest, IntegerReads)
{
    struct Case {
        const char* text;
        int expected;
    };
    // Hex is taken with 0x or $, so 0x1F gives 16 + 15 = 31 and $10 gives 16. Text that is not a
    // number to its end falls back to the default -1, and so does 99999999999, which exceeds the
    // int range, instead of wrapping round.
    const Case cases[] = {
        {"12", 12}, {" -3 ", -3}, {"+4", 4},   {"0x1F", 31},  {"$10", 16},
        {"", -1},   {"abc", -1},  {"1.5", -1}, {"12abc", -1}, {"99999999999", -1},
    };
    QByteArray file = "[S]\n";
    for (size_t i = 0; i < std::size(cases); ++i)
        file += "K" + QByteArray::number(qulonglong(i)) + "=" + cases[i].text + "\n";
    put(file);
    TIniDocument doc;
    ASSERT_TRUE(doc.Load(path));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(doc.ReadInteger("S", "K" + QString::number(i), -1), cases[i].expected) << cases[i].text;
}

TEST_F(IniFileTest, CorruptFileReadsDefaultsAndIsNeverWritten)
{
    // The length is passed explicitly because the first byte is NUL and would otherwise end the
    // string at once.
    const QByteArray garbage("\x00\xFF\xD6[broken\n=novalue\n\x81\x81\x81]\x00\n", 23);
    put(garbage);
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("broken", "", "d"), u("d"));
    EXPECT_EQ(ini.ReadInteger("Pos", "PosNo", 5), 5);
    // The write has to fail: going on from an empty document would replace content that could not
    // be read.
    EXPECT_FALSE(ini.WriteInteger("Pos", "PosNo", 2));
    EXPECT_EQ(get(), garbage);
}

// Text as editors save it is read: GBK, UTF-8 with or without its mark (the
// mark never glued to the first section); what is no such text is refused
// with the file named. A write keeps the file's encoding and its mark.
TEST_F(IniFileTest, EncodingsAreReadOrRefused)
{
    const QByteArray bom("\xEF\xBB\xBF");
    const QByteArray gbkName("\xCF\xB4\xD2\xC2\xB5\xEA"); // 洗衣店
    // A mark commits the file to UTF-8. In the last case CF B4 is still a valid pair, but D2 must
    // be followed by a continuation byte and C2 is none, so the file is refused and not retried as
    // GBK.
    const struct {
        const char* name;
        QByteArray bytes;
        bool readable;
    } cases[] = {
        {"GBK", "[Pos]\r\nCompany=" + gbkName + "\r\n", true},
        {"UTF-8", "[Pos]\r\nCompany=" + u("洗衣店").toUtf8() + "\r\n", true},
        {"UTF-8 with its mark", bom + "[Pos]\r\nCompany=" + u("洗衣店").toUtf8() + "\r\n", true},
        {"UTF-16", QByteArray("\xFF\xFE[\0P\0o\0s\0]\0", 12), false},
        {"NUL bytes", QByteArray("[Pos]\0\nCompany=x\n", 18), false},
        {"random bytes", QByteArray("\x9A\x03\xFF\x7F\xC3\x28\x80\x80\xFE\x01", 10), false},
        {"neither GBK nor UTF-8", "[Pos]\nCompany=\xFF\xFF\n", false},
        {"UTF-8 mark on GBK", bom + "[Pos]\r\nCompany=" + gbkName + "\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put(c.bytes);
        TIniDocument doc;
        EXPECT_EQ(doc.Load(path), c.readable);
        if (!c.readable) {
            EXPECT_TRUE(doc.LastError().contains(u("编码无效")) && doc.LastError().contains(path))
                << doc.LastError().toStdString();
            EXPECT_FALSE(TIniFile(path).WriteInteger("Pos", "PosNo", 1));
            EXPECT_EQ(get(), c.bytes);
            continue;
        }
        EXPECT_TRUE(doc.SectionExists("Pos"));
        EXPECT_EQ(doc.ReadString("Pos", "Company", ""), u("洗衣店"));
        doc.WriteString("Pos", "Tel", u("电话"));
        ASSERT_TRUE(doc.Save(path));
        const QByteArray saved = get();
        EXPECT_EQ(saved.startsWith(bom), c.bytes.startsWith(bom));
        // Pos is the last section and its last line is complete, so the new key lands at the very
        // end and the old bytes must form an unchanged prefix.
        EXPECT_TRUE(saved.startsWith(c.bytes)) << "every other byte kept";
        TIniDocument again;
        ASSERT_TRUE(again.Load(path));
        EXPECT_EQ(again.ReadString("Pos", "Tel", ""), u("电话"));
        EXPECT_EQ(again.ReadString("Pos", "Company", ""), u("洗衣店"));
    }
}

// A setting reads back as it was written, also by the next start (every
// TIniFile call reads the file again), whatever file it went into: values
// whose GBK bytes are valid UTF-8 as well (前台, 小票, ...) and others, added
// and written over the only Chinese value a file held. A GBK file (or one of
// ASCII alone) stays GBK, a UTF-8 one stays UTF-8.
TEST_F(IniFileTest, SettingsReadBackAsWritten)
{
    const QByteArray bom("\xEF\xBB\xBF");
    const QString shop = u("洗衣店");
    const struct {
        const char* name;
        QByteArray bytes; // null: no file yet
        bool utf8;
    } files[] = {
        {"no file", QByteArray(), false},
        {"ASCII", "[Pos]\r\nPosNo=3\r\nCompany=x\r\n", false},
        {"GBK", "[Pos]\r\nCompany=" + gbk::fromUnicode(shop) + "\r\n", false},
        {"UTF-8", "[Pos]\nCompany=" + shop.toUtf8() + "\n", true},
        {"UTF-8 with its mark", bom + "[Pos]\nCompany=" + shop.toUtf8() + "\n", true},
    };
    // 前台 is C7 B0 CC A8 in GBK, which is also two valid two-byte UTF-8 sequences, and 茅 is C3 A9,
    // the UTF-8 form of é. Checking validity alone therefore cannot tell the encodings apart.
    const QString values[] = {u("前台"),   u("小票"),       u("专业洗鞋"), u("洗衣店"), u("茅"),
                              u("衬衣"),   u("收银台一号"), u("张三"),     u("Café"),   u("干洗·水洗"),
                              u("会员卡①"), u("×2"),         u("龘")};
    for (const auto& f : files) {
        for (const QString& v : values) {
            SCOPED_TRACE(std::string(f.name) + " " + v.toStdString());
            // Removing the previous round's file makes every combination start from f.bytes, or
            // from no file at all.
            QFile::remove(path);
            if (!f.bytes.isNull())
                put(f.bytes);
            ASSERT_TRUE(TIniFile(path).WriteString("Pos", "Name", v));
            EXPECT_EQ(TIniFile(path).ReadString("Pos", "Name", ""), v);
            // Overwrites the shop name, which until now could show the file's encoding; both
            // values must still read back without it.
            ASSERT_TRUE(TIniFile(path).WriteString("Pos", "Company", v));
            EXPECT_EQ(TIniFile(path).ReadString("Pos", "Company", ""), v);
            EXPECT_EQ(TIniFile(path).ReadString("Pos", "Name", ""), v);
            // The ASCII file holds PosNo=3 and the others lack the key, so the default 3 lets one
            // check serve them all.
            EXPECT_EQ(TIniFile(path).ReadString("Pos", "PosNo", "3"), u("3"));
            // Looks at the raw bytes, because a file silently converted to the other encoding
            // would still read back correctly.
            const QByteArray inItsEncoding = f.utf8 ? v.toUtf8() : gbk::fromUnicode(v);
            EXPECT_TRUE(get().contains("Company=" + inItsEncoding)) << get().toStdString();
        }
    }
}

// Files the program did not write (an installer's GBK, an editor's UTF-8
// without a mark) are read as they were meant, also where their bytes are
// valid both ways.
TEST_F(IniFileTest, FilesOthersWroteAreReadAsMeant)
{
    const QString values[] = {u("前台"), u("小票"), u("专业洗鞋"), u("洗衣店"), u("衬衣"), u("Café"), u("会员卡①")};
    for (const QString& v : values) {
        for (const bool utf8 : {false, true}) {
            SCOPED_TRACE(v.toStdString() + (utf8 ? " in UTF-8" : " in GBK"));
            // This value is the sole non-ASCII text in the file, so nothing else in it can hint at
            // the encoding.
            put("[Pos]\r\nName=" + (utf8 ? v.toUtf8() : gbk::fromUnicode(v)) + "\r\n");
            EXPECT_EQ(TIniFile(path).ReadString("Pos", "Name", ""), v);
        }
    }
}

TEST_F(IniFileTest, ValueWithLineBreakCannotAddAKey)
{
    TIniFile ini(path);
    ASSERT_TRUE(ini.WriteString("Pos", "Tel", u("123\r\n[MSSERVER]\nPassword=x")));
    EXPECT_EQ(ini.ReadString("MSSERVER", "Password", "none"), u("none"));
    // Each CR and each LF turns into one blank, so CRLF leaves two and the lone LF one. Left as
    // they were, they would start a real [MSSERVER] section on the next read.
    EXPECT_EQ(ini.ReadString("Pos", "Tel", ""), u("123  [MSSERVER] Password=x"));
}

TEST_F(IniFileTest, WriteIsAtomicAndKeepsTheFileMode)
{
    put("[Pos]\nPosNo=1\n");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    TIniFile ini(path);
    ASSERT_TRUE(ini.WriteInteger("Pos", "PosNo", 2));
    // A file put in place of the old one has a mode of its own, so the 0640 set above must be
    // carried over.
    EXPECT_EQ(modeOf(path), 0640);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"poscfg.ini"}); // no temp left
    EXPECT_EQ(get(), QByteArray("[Pos]\nPosNo=2\n"));
}

TEST_F(IniFileTest, UnreadableOrOversizedFileIsNotOverwritten)
{
    QByteArray big(5 * 1024 * 1024, 'x');
    put(big);
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("Pos", "PosNo", 9), 9);
    EXPECT_FALSE(ini.WriteInteger("Pos", "PosNo", 1));
    // Comparing sizes is enough to notice a replaced file and keeps 5 MiB out of a failure
    // message.
    EXPECT_EQ(get().size(), big.size());

    // A folder must not be taken for a file that does not exist yet, which a write would create.
    TIniFile inDir(dir.path()); // a folder, not a file
    EXPECT_FALSE(inDir.WriteString("Pos", "PosNo", "1"));
}

TEST_F(IniFileTest, CarriageReturnOnlyLinesAreReadAndKept)
{
    put("[MSSERVER]\rDatabaseType=1\r[Pos]\rPosNo=3\r");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("MSSERVER", "DatabaseType", 0), 1);
    EXPECT_EQ(ini.ReadInteger("Pos", "PosNo", 0), 3);
    ASSERT_TRUE(ini.WriteInteger("Pos", "PosNo", 4));
    // The added line ends in a lone CR like its neighbours; a different break would leave the file
    // with mixed line ends.
    ASSERT_TRUE(ini.WriteInteger("Pos", "Speed", 1));
    EXPECT_EQ(get(), QByteArray("[MSSERVER]\rDatabaseType=1\r[Pos]\rPosNo=4\rSpeed=1\r"));
}

TEST_F(IniFileTest, OversizedFileIsAnErrorNamingIt)
{
    // Blanks are valid text in either encoding, so the size is what gets this file refused.
    put(QByteArray(5 * 1024 * 1024, ' '));
    TIniDocument doc;
    EXPECT_FALSE(doc.Load(path));
    EXPECT_TRUE(doc.LastError().contains(path)) << doc.LastError().toStdString();
}

TEST_F(IniFileTest, DocumentSavesOnlyWhenChanged)
{
    put("[Pos]\nPosNo=1\n");
    TIniDocument doc;
    ASSERT_TRUE(doc.Load(path));
    // Storing the value already there does not count as a change, even with the key in another
    // case.
    doc.WriteInteger("pos", "posno", 1);
    EXPECT_FALSE(doc.IsModified());
    doc.WriteInteger("pos", "posno", 4);
    doc.WriteString("Pos", "Tel", "5");
    EXPECT_TRUE(doc.IsModified());
    // The mode passed to Save() is applied to the file, as the 0600 check below shows.
    ASSERT_TRUE(doc.Save(path, 0600));
    EXPECT_EQ(get(), QByteArray("[Pos]\nPosNo=4\nTel=5\n"));
    EXPECT_EQ(modeOf(path), 0600);
}

} // namespace
