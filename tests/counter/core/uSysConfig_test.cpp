/*
 * Exercises TConfig against real ini files in a temporary folder and checks defaults, selective
 * writing, password protection and access to single keys. A test usually seeds a file with put,
 * lets TConfig load it into a TConfigRec or store a record, and then inspects the result through
 * raw. Because raw bypasses TConfig, a value as TConfig reports it can be told from the value on
 * disk, which matters where the two differ on purpose. put replaces a whole file, while the Write
 * methods are expected to merge into what is there. Each test has its own fixture and therefore
 * its own empty folder.
 */
#include "counter/core/uSysCardCfg.h"
#include "counter/core/uSysConfig.h"

#include "platform/ini/IniFile.h"
#include "platform/secret/Secret.h"
#include "platform/text/Gbk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>

namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

class ConfigTest : public ::testing::Test {
protected:
    // The order of these three members matters: folder takes its path from dir, and config is
    // built from folder, so each must be declared after the one it uses. The directory is removed
    // with the fixture.
    QTemporaryDir dir;
    QString folder = dir.path(); // without the trailing separator on purpose
    TConfig config{folder};

    QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Truncates the file, so keys from an earlier put are gone. The text is stored as GBK with its
    // line endings untouched. The assertion inside ends only this helper, not the calling test.
    void put(const char* name, const QString& text) const
    {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(gbk::fromUnicode(text));
    }
    // The fallback text makes an absent key visible, so a test can also prove that a key was never
    // created.
    QString raw(const char* name, const char* section, const char* key) const
    {
        return TIniFile(file(name))
            .ReadString(QString::fromLatin1(section), QString::fromLatin1(key), QStringLiteral("<missing>"));
    }
};

TEST_F(ConfigTest, MissingFilesGiveTheDefaults)
{
    // The folder is still empty, so what follows are the fallback values alone: the record's
    // fields after ReadAll and the results of the single-key readers.
    TConfigRec rec;
    config.ReadAll(rec);
    EXPECT_EQ(rec.Port, 211);
    EXPECT_EQ(rec.SQLPort, 1433);
    EXPECT_EQ(rec.LabelH, 30);
    EXPECT_EQ(rec.LabelL, 20);
    EXPECT_EQ(rec.LabelE, 260);
    EXPECT_EQ(rec.DatabaseType, 0);
    EXPECT_EQ(rec.PosNo, 0);
    EXPECT_TRUE(rec.Password.isEmpty());
    EXPECT_TRUE(rec.Host.isEmpty());
    EXPECT_EQ(config.ReadDrawerPort(), u("LPT1"));
    EXPECT_EQ(config.ReadCardMach(), 0);
    EXPECT_TRUE(config.ReadPosPrinter().isEmpty());
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty()); // reading creates nothing
}

TEST_F(ConfigTest, StoredZeroLabelSizesReadAsTheUsualSizes)
{
    struct Case {
        const char* stored; // LabelH, LabelL, LabelE
        int h, l, e;
    };
    // Only a zero counts as not set. In the last case -1 and 1 are kept as they stand, while abc
    // is no number and gives the usual 260, so the rule is neither "positive only" nor "take what
    // is stored".
    const Case cases[] = {
        {"LabelH=0\nLabelL=0\nLabelE=0\n", 30, 20, 260},
        {"LabelH=40\nLabelL=25\nLabelE=300\n", 40, 25, 300},
        {"LabelH=-1\nLabelL=1\nLabelE=abc\n", -1, 1, 260},
    };
    for (const Case& c : cases) {
        put("poscfg.ini", u("[Label]\n") + u(c.stored));
        // Fresh records for each case, so a size left from the case before cannot satisfy the
        // checks. ReadAll and ReadLabelSettings both read these keys and must apply the same rule.
        TConfigRec all, label;
        config.ReadAll(all);
        config.ReadLabelSettings(label);
        for (const TConfigRec* rec : {&all, &label}) {
            EXPECT_EQ(rec->LabelH, c.h) << c.stored;
            EXPECT_EQ(rec->LabelL, c.l) << c.stored;
            EXPECT_EQ(rec->LabelE, c.e) << c.stored;
        }
    }
}

// A poscfg.ini as an installation keeps it, in GBK, with keys that WriteAll
// does not write.
const char* const kPosCfg = "; counter 1\r\n"
                            "[MSSERVER]\r\n"
                            "Data Source=SHOP\r\n"
                            "User ID=sa\r\n"
                            "Password=plain-pw\r\n"
                            "DatabaseName=wash\r\n"
                            "DatabaseType=1\r\n"
                            "Host=center.example\r\n"
                            "Port=8211\r\n"
                            "[CENTER]\r\n"
                            "Data Source=CENTRE\r\n"
                            "User ID=c\r\n"
                            "Password=centre-pw\r\n"
                            "DatabaseName=centre\r\n"
                            "SQLPort=1434\r\n"
                            "ConnectType=1\r\n"
                            "[Pos]\r\n"
                            "PosNo=2\r\n"
                            "Company=洗衣软件\r\n"
                            "URL=www.example.cn\r\n"
                            "Tel=010-1\r\n"
                            "Soft=洗衣店系统\r\n"
                            "Speed=9\r\n"
                            "Color=1\r\n"
                            "PswMk=1\r\n"
                            "Service=1\r\n"
                            "LPT=COM2\r\n"
                            "PosPrinter=收银\r\n"
                            "ReportPrinter=A4\r\n"
                            "SeqNoM1=1\r\n"
                            "\r\n"
                            "[Label]\r\n"
                            "IsPrintLabel=1\r\n"
                            "Title=标签\r\n"
                            "LabelPrintName=TSC\r\n"
                            "HookNo=1\r\n"
                            "LabelL=0\r\n"
                            "LabelH=0\r\n"
                            "LabelE=0\r\n"
                            "[Other]\r\n"
                            "Keep=me\r\n";

TEST_F(ConfigTest, ReadAllFillsTheRecordAndLeavesSmsAndHookNoAlone)
{
    put("poscfg.ini", u(kPosCfg));
    TConfigRec rec;
    // Both fields are given values before the read so that an overwrite would show. kPosCfg does
    // hold HookNo=1, so the 7 surviving means ReadAll skips that key, not that it found none.
    rec.MsgHost = u("sms-host");
    rec.HookNo = 7;
    config.ReadAll(rec);
    EXPECT_EQ(rec.DataSource, u("SHOP"));
    EXPECT_EQ(rec.UserID, u("sa"));
    EXPECT_EQ(rec.Password, u("plain-pw")); // a plain value is accepted
    EXPECT_EQ(rec.DatabaseType, 1);
    EXPECT_EQ(rec.CenterDataSource, u("CENTRE"));
    EXPECT_EQ(rec.CenterPassword, u("centre-pw"));
    EXPECT_EQ(rec.SQLPort, 1434);
    EXPECT_EQ(rec.ConnectType, 1);
    EXPECT_EQ(rec.Host, u("center.example"));
    EXPECT_EQ(rec.Port, 8211);
    EXPECT_EQ(rec.PosNo, 2);
    EXPECT_EQ(rec.Company, u("洗衣软件"));
    EXPECT_EQ(rec.Soft, u("洗衣店系统"));
    EXPECT_EQ(rec.Speed, 9);
    EXPECT_EQ(rec.Color, 1);
    EXPECT_EQ(rec.PswMk, 1);
    EXPECT_EQ(rec.Service, 1);
    EXPECT_EQ(rec.IsPrintLabel, 1);
    EXPECT_EQ(rec.Title, u("标签"));
    EXPECT_EQ(rec.LabelPrintName, u("TSC"));
    EXPECT_EQ(rec.MsgHost, u("sms-host"));
    EXPECT_EQ(rec.HookNo, 7);
}

TEST_F(ConfigTest, WriteAllAfterReadAllKeepsEveryKeyItDoesNotWrite)
{
    put("poscfg.ini", u(kPosCfg));
    TConfigRec rec;
    config.ReadAll(rec);
    rec.DataSource = u("NEWSHOP");
    rec.PosNo = 5;
    rec.Title = u("新标签");
    rec.Port = 9000;
    // Fields that WriteAll must not store.
    rec.Soft = u("changed");
    // The file has PswMk=1 and Service=1, so these zeros differ from it and would be seen on disk
    // if WriteAll stored them.
    rec.PswMk = 0;
    rec.Service = 0;
    rec.LabelPrintName = u("changed");
    rec.HookNo = 0;
    ASSERT_TRUE(config.WriteAll(rec));

    EXPECT_EQ(raw("poscfg.ini", "MSSERVER", "Data Source"), u("NEWSHOP"));
    EXPECT_EQ(raw("poscfg.ini", "Pos", "PosNo"), u("5"));
    EXPECT_EQ(raw("poscfg.ini", "Label", "Title"), u("新标签"));
    EXPECT_EQ(raw("poscfg.ini", "MSSERVER", "Port"), u("9000"));
    EXPECT_EQ(raw("poscfg.ini", "Pos", "URL"), u("www.example.cn"));
    EXPECT_EQ(raw("poscfg.ini", "Pos", "Soft"), u("洗衣店系统"));
    EXPECT_EQ(raw("poscfg.ini", "Pos", "PswMk"), u("1"));
    EXPECT_EQ(raw("poscfg.ini", "Pos", "Service"), u("1"));
    EXPECT_EQ(raw("poscfg.ini", "Pos", "LPT"), u("COM2"));
    EXPECT_EQ(raw("poscfg.ini", "Pos", "PosPrinter"), u("收银"));
    EXPECT_EQ(raw("poscfg.ini", "Pos", "ReportPrinter"), u("A4"));
    EXPECT_EQ(raw("poscfg.ini", "Pos", "SeqNoM1"), u("1"));
    EXPECT_EQ(raw("poscfg.ini", "Label", "LabelPrintName"), u("TSC"));
    EXPECT_EQ(raw("poscfg.ini", "Label", "HookNo"), u("1"));
    // Writing back the size that was read would turn a "not set" zero into a fixed 20, and the
    // fallback would no longer apply to this file.
    EXPECT_EQ(raw("poscfg.ini", "Label", "LabelL"), u("0")); // not the 20 it read as
    EXPECT_EQ(raw("poscfg.ini", "Label", "LabelH"), u("0"));
    EXPECT_EQ(raw("poscfg.ini", "Label", "LabelE"), u("0"));
    EXPECT_EQ(raw("poscfg.ini", "Other", "Keep"), u("me"));

    // Every line of the old file is still there, in its order; only values
    // changed and keys the file lacked were added.
    QFile f(file("poscfg.ini"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = gbk::toUnicode(f.readAll()).split(QStringLiteral("\r\n"));
    const QStringList before = u(kPosCfg).split(QStringLiteral("\r\n"));
    // Walks the new file once and advances only when a line has the same text before its first "="
    // as the next old line awaited. Data Source=NEWSHOP thus matches Data Source=SHOP, added lines
    // are passed over, and section headers, blank lines and the comment are compared whole. A lost
    // or moved old line stalls the count, which then ends short of before.size().
    qsizetype matched = 0;
    for (const QString& line : lines)
        if (matched < before.size() && line.section(u'=', 0, 0) == before[matched].section(u'=', 0, 0))
            ++matched;
    EXPECT_EQ(matched, before.size());
}

TEST_F(ConfigTest, PlainPasswordsAreProtectedByTheNextWriteAll)
{
    put("poscfg.ini", u(kPosCfg));
    TConfigRec rec;
    config.ReadAll(rec);
    // The record goes back exactly as it was read, so the change from plain to protected passwords
    // comes from WriteAll itself and needs no edit of the fields.
    ASSERT_TRUE(config.WriteAll(rec));

    for (const char* section : {"MSSERVER", "CENTER"}) {
        const QString stored = raw("poscfg.ini", section, "Password");
        EXPECT_TRUE(secret::IsProtected(stored)) << section;
    }
    // The ciphertext is random base64, so look for the whole secrets only.
    QFile f(file("poscfg.ini"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    EXPECT_FALSE(whole.contains("plain-pw"));
    EXPECT_FALSE(whole.contains("centre-pw"));

    // Reading through TConfig gives the plain secrets again, so callers see no difference between
    // a plain and a protected entry as long as the key file is present.
    TConfigRec again;
    config.ReadAll(again);
    EXPECT_EQ(again.Password, u("plain-pw"));
    EXPECT_EQ(again.CenterPassword, u("centre-pw"));

    // Another installation's key cannot read them: empty, not the stored text.
    ASSERT_TRUE(QFile::remove(secret::KeyFilePath(folder)));
    // With the key file gone the stored password cannot be recovered. The ciphertext must not be
    // returned in its place, or it would be used as if it were the password.
    TConfigRec foreign;
    config.ReadAll(foreign);
    EXPECT_TRUE(foreign.Password.isEmpty());
    // An unreadable password empties its own field only; the rest of the record is still filled.
    EXPECT_EQ(foreign.DataSource, u("SHOP"));
}

TEST_F(ConfigTest, LabelSettingsWriteTheirKeysButNeverTheSizes)
{
    put("poscfg.ini", u("[Label]\r\nLabelL=0\r\nHookNo=0\r\n"));
    TConfigRec rec;
    config.ReadLabelSettings(rec);
    // The record now holds 20 where the file holds 0, so a size stored by WriteLabelSettings would
    // be noticed below.
    ASSERT_EQ(rec.LabelL, 20);
    rec.HookNo = 1;
    rec.LabelPrintName = u("驱动");
    rec.ComPort = 3;
    ASSERT_TRUE(config.WriteLabelSettings(rec));
    EXPECT_EQ(raw("poscfg.ini", "Label", "LabelL"), u("0"));
    // LabelH was never in the file, and writing the label settings must not add it either.
    EXPECT_EQ(raw("poscfg.ini", "Label", "LabelH"), u("<missing>"));
    TConfigRec back;
    config.ReadLabelSettings(back);
    EXPECT_EQ(back.HookNo, 1);
    EXPECT_EQ(back.LabelPrintName, u("驱动"));
    EXPECT_EQ(back.ComPort, 3);
}

TEST_F(ConfigTest, SmsSettingsTextsAndFlags)
{
    TConfigRec rec;
    rec.MsgHost = u("sms.example");
    rec.MsgSrvID = 4;
    rec.MsgUser = u("user");
    rec.MsgPsw = u("scrambled");
    rec.MsgIndex = 2;
    rec.MsgFirst = u("not written by WriteSmsSettings");
    ASSERT_TRUE(config.WriteSmsSettings(rec));
    ASSERT_TRUE(config.WriteSmsTexts(u("您好"), u("【洗衣店】")));
    // The SMS settings and texts are kept apart from poscfg.ini, and saving them must not bring
    // that file into being.
    EXPECT_FALSE(QFile::exists(file("poscfg.ini")));

    TConfigRec back;
    config.ReadSmsSettings(back);
    EXPECT_EQ(back.MsgHost, u("sms.example"));
    EXPECT_EQ(back.MsgSrvID, 4);
    EXPECT_EQ(back.MsgUser, u("user"));
    EXPECT_EQ(back.MsgPsw, u("scrambled"));
    EXPECT_EQ(back.MsgIndex, 2);
    // This is the text given to WriteSmsTexts, not the one in the record passed to
    // WriteSmsSettings; ReadSmsSettings gathers what both methods stored.
    EXPECT_EQ(back.MsgFirst, u("您好"));
    EXPECT_EQ(back.MsgLast, u("【洗衣店】"));

    put("config.ini", u("[Sms]\nCostShow=1\nCostSend=2\nInputSend=3\nInputShow=4\n"));
    // ReadSmsFlags returns its results through these four references. The flags have four
    // different numbers, so two arguments in the wrong order would fail the comparison.
    int costShow = 0, costSend = 0, inputSend = 0, inputShow = 0;
    config.ReadSmsFlags(costShow, costSend, inputSend, inputShow);
    // The extra parentheses keep the commas inside the braces from being taken as separators of
    // macro arguments.
    EXPECT_EQ((std::array{costShow, costSend, inputSend, inputShow}), (std::array{1, 2, 3, 4}));
    ASSERT_TRUE(config.WriteSmsFlags(5, 6, 7, 8));
    // WriteSmsFlags takes its arguments in the order of ReadSmsFlags, so the third value, 7,
    // belongs to InputSend and the fourth to InputShow.
    EXPECT_EQ(raw("config.ini", "Sms", "InputSend"), u("7"));
    EXPECT_EQ(raw("config.ini", "Sms", "InputShow"), u("8"));
}

TEST_F(ConfigTest, SingleKeysRoundTripAndAreReadFreshEachTime)
{
    // Pairs a key in [Pos] with its reader and writer as member pointers, so that one loop covers
    // all the integer settings; a new setting of this kind needs only a row in the table.
    struct IntKey {
        const char* key;
        int (TConfig::*read)() const;
        bool (TConfig::*write)(int);
    };
    const IntKey keys[] = {
        {"PswMk", &TConfig::ReadPswMk, &TConfig::WritePswMk},
        {"Service", &TConfig::ReadService, &TConfig::WriteService},
        {"Color", &TConfig::ReadColor, &TConfig::WriteColor},
        {"Brand", &TConfig::ReadBrand, &TConfig::WriteBrand},
        {"Flaw", &TConfig::ReadFlaw, &TConfig::WriteFlaw},
        {"Effect", &TConfig::ReadEffect, &TConfig::WriteEffect},
        {"Adjunct", &TConfig::ReadAdjunct, &TConfig::WriteAdjunct},
        {"Request", &TConfig::ReadRequest, &TConfig::WriteRequest},
    };
    // Every key gets its own number, 1 for PswMk up to 8 for Request. A reader or writer tied to a
    // neighbour's key would then yield the wrong number instead of passing by chance.
    int n = 1;
    for (const IntKey& k : keys) {
        ASSERT_TRUE((config.*k.write)(n));
        EXPECT_EQ(raw("poscfg.ini", "Pos", k.key), QString::number(n)) << k.key;
        EXPECT_EQ((config.*k.read)(), n) << k.key;
        ++n;
    }
    ASSERT_TRUE(config.WriteDrawerPort(u("/dev/ttyS0")));
    ASSERT_TRUE(config.WritePosPrinter(u("收据打印机")));
    ASSERT_TRUE(config.WriteReportPrinter(u("A4")));
    EXPECT_EQ(config.ReadDrawerPort(), u("/dev/ttyS0"));
    EXPECT_EQ(config.ReadPosPrinter(), u("收据打印机"));
    EXPECT_EQ(config.ReadReportPrinter(), u("A4"));

    // A change made by hand counts at the next call.
    TIniFile(file("poscfg.ini")).WriteInteger(u("POS"), u("COLOR"), 0);
    // Color was 3 after the loop. The edit spells section and key in capitals, so reading 0 shows
    // that names match regardless of case and that TConfig holds no earlier copy.
    EXPECT_EQ(config.ReadColor(), 0);
    // This put discards all the keys written above. The -1 must come back unchanged, without being
    // limited to a range or replaced by a default.
    put("poscfg.ini", u("[MSSERVER]\nDatabaseType=-1\n[CENTER]\nConnectType=1\n"));
    EXPECT_EQ(config.ReadDatabaseType(), -1);
    EXPECT_EQ(config.ReadConnectType(), 1);
}

TEST_F(ConfigTest, CardMachineKindAndCardReaderSettings)
{
    ASSERT_TRUE(config.WriteCardMach(2));
    EXPECT_EQ(config.ReadCardMach(), 2);

    // TCardCfg is given the folder with a trailing separator, whereas config got it without one;
    // both must still reach the same file.
    TCardCfg cardCfg(folder + u'/');
    ASSERT_TRUE(cardCfg.WritePortAndMach(3, 1));
    ASSERT_TRUE(cardCfg.WriteCardPsw(1));
    // The kind was 2 a moment ago. Seeing 1 here shows that the second argument of
    // WritePortAndMach and ReadCardMach share one stored value.
    EXPECT_EQ(config.ReadCardMach(), 1);
    EXPECT_EQ(raw("cardset.ini", "card", "Port"), u("3"));
    EXPECT_EQ(raw("cardset.ini", "card", "CardPsw"), u("1"));
}

} // namespace
