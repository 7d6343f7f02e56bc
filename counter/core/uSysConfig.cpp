/*
 * Maps the settings in the program's ini files to TConfigRec and to single values. The fields
 * table ties each member of the record to its key and to the group reads and writes that take it;
 * readGroup and writeGroup walk that table for one file. Settings outside a group go through the
 * inikeys functions, one key at a time or a few together. Passwords pass through secret::Protect
 * and secret::Unprotect on the way. Nothing is cached between calls: writers load the file, change
 * their keys and save it, so the last save wins.
 */
#include "counter/core/uSysConfig.h"

#include "counter/core/uIniKeys.h"

#include "platform/ini/IniFile.h"
#include "platform/secret/Secret.h"

#include <QtGlobal>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace {

using inikeys::Key;
using inikeys::Type;

// Paths are built as folder plus file name, so "shop" must become "shop/" to give
// "shop/poscfg.ini". An empty folder stays empty: a lone "/" would point at the root instead of
// the working directory.
QString withSeparator(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(u'/'))
        return folder;
    return folder + u'/';
}

QString sectionOf(const Key& k) { return QString::fromLatin1(k.section); }
QString nameOf(const Key& k) { return QString::fromLatin1(k.name); }

// zeroReadsAs replaces a 0, whether it was stored or came from intDefault. With zeroReadsAs 3, a 0
// reads as 3 and a 5 stays 5; a zeroReadsAs of 0 turns the replacement off.
int readIntKey(const TIniDocument& ini, const Key& k)
{
    const int v = ini.ReadInteger(sectionOf(k), nameOf(k), k.intDefault);
    return v == 0 && k.zeroReadsAs != 0 ? k.zeroReadsAs : v;
}

// The plain password of a stored value. A protected value that does not
// decrypt (key file lost or replaced) gives an empty password; the
// connection then fails and the configuration dialog can set a new one.
QString readTextKey(const QString& folder, const TIniDocument& ini, const Key& k)
{
    const QString stored = ini.ReadString(sectionOf(k), nameOf(k), QString::fromUtf8(k.textDefault));
    if (k.type != Type::Password)
        return stored;
    QString plain;
    // The warning names the file, section and key but not the stored value, which keeps password
    // data out of the log.
    if (!secret::Unprotect(folder, stored, &plain))
        qWarning("%s [%s] %s cannot be decrypted with this installation's key", qPrintable(inikeys::fileName(k.file)),
                 k.section, k.name);
    return plain;
}

// Changes only the document in memory; the caller must still save it. False means a password could
// not be protected, and then the document has not been touched, so plain text is not written in
// its place.
bool writeTextKey(const QString& folder, TIniDocument& ini, const Key& k, const QString& value)
{
    QString stored = value;
    if (k.type == Type::Password && !secret::Protect(folder, value, &stored))
        return false;
    ini.WriteString(sectionOf(k), nameOf(k), stored);
    return true;
}

// Which of TConfig's group reads and writes take a field.
enum Group : unsigned {
    // Each group is a bit of its own, so a field can carry several of them. Reading and writing
    // have separate bits because some fields are read with a group but not written with it.
    ReadAllGroup = 1,
    WriteAllGroup = 2,
    ReadLabelGroup = 4,
    WriteLabelGroup = 8,
    ReadSmsGroup = 16,
    WriteSmsGroup = 32,
};

constexpr unsigned kAll = ReadAllGroup | WriteAllGroup;
constexpr unsigned kLabel = ReadLabelGroup | WriteLabelGroup;
constexpr unsigned kSms = ReadSmsGroup | WriteSmsGroup;

// A field of TConfigRec with its key and the groups that carry it.
struct Field {
    // A reference, not a copy: the key must live as long as the static table in fields.
    const Key& key;
    // Just one of number and text is set, by num or txt. The group functions test number alone and
    // use text whenever it is null.
    int TConfigRec::*number;
    QString TConfigRec::*text;
    unsigned groups;
};

Field num(const Key& k, int TConfigRec::*m, unsigned groups) { return {k, m, nullptr, groups}; }
Field txt(const Key& k, QString TConfigRec::*m, unsigned groups) { return {k, nullptr, m, groups}; }

const std::vector<Field>& fields()
{
    using namespace inikeys;
    using R = TConfigRec;
    // Built once, at the first call. The group bits matter as much as the key: Soft, PswMk,
    // Service, LabelL, LabelH, LabelE, MsgFirst and MsgLast have read bits only, so no group write
    // stores them. LabelPrintName is written with the label group but not by WriteAll, and HookNo
    // belongs to the label group alone, so ReadAll leaves that member as it was.
    static const std::vector<Field> f = {
        txt(DataSource, &R::DataSource, kAll),
        txt(UserID, &R::UserID, kAll),
        txt(Password, &R::Password, kAll),
        txt(DatabaseName, &R::DatabaseName, kAll),
        num(DatabaseType, &R::DatabaseType, kAll),
        txt(Host, &R::Host, kAll),
        num(Port, &R::Port, kAll),
        txt(CenterDataSource, &R::CenterDataSource, kAll),
        txt(CenterUserID, &R::CenterUserID, kAll),
        txt(CenterPassword, &R::CenterPassword, kAll),
        txt(CenterDatabaseName, &R::CenterDatabaseName, kAll),
        num(ConnectType, &R::ConnectType, kAll),
        num(SQLPort, &R::SQLPort, kAll),
        num(PosNo, &R::PosNo, kAll),
        txt(Company, &R::Company, kAll),
        txt(URL, &R::URL, kAll),
        txt(Tel, &R::Tel, kAll),
        txt(Soft, &R::Soft, ReadAllGroup),
        num(Speed, &R::Speed, kAll),
        num(Color, &R::Color, kAll),
        num(Brand, &R::Brand, kAll),
        num(Flaw, &R::Flaw, kAll),
        num(Effect, &R::Effect, kAll),
        num(Adjunct, &R::Adjunct, kAll),
        num(Request, &R::Request, kAll),
        num(PswMk, &R::PswMk, ReadAllGroup),
        num(Service, &R::Service, ReadAllGroup),
        num(IsPrintLabel, &R::IsPrintLabel, kAll | kLabel),
        num(ComType, &R::ComType, kAll | kLabel),
        num(ComPort, &R::ComPort, kAll | kLabel),
        num(Baud, &R::Baud, kAll | kLabel),
        num(Address, &R::Address, kAll | kLabel),
        num(PrintType, &R::PrintType, kAll | kLabel),
        txt(Title, &R::Title, kAll | kLabel),
        num(IsTitle, &R::IsTitle, kAll | kLabel),
        num(IsBarcode, &R::IsBarcode, kAll | kLabel),
        num(IsClothesName, &R::IsClothesName, kAll | kLabel),
        txt(LabelPrintName, &R::LabelPrintName, ReadAllGroup | kLabel),
        num(HookNo, &R::HookNo, kLabel),
        num(LabelL, &R::LabelL, ReadAllGroup | ReadLabelGroup),
        num(LabelH, &R::LabelH, ReadAllGroup | ReadLabelGroup),
        num(LabelE, &R::LabelE, ReadAllGroup | ReadLabelGroup),
        txt(MsgHost, &R::MsgHost, kSms),
        num(MsgSrvID, &R::MsgSrvID, kSms),
        txt(MsgUser, &R::MsgUser, kSms),
        txt(MsgPsw, &R::MsgPsw, kSms),
        txt(MsgFirst, &R::MsgFirst, ReadSmsGroup),
        txt(MsgLast, &R::MsgLast, ReadSmsGroup),
        num(MsgIndex, &R::MsgIndex, kSms),
    };
    return f;
}

// Reads the fields of a group from one file (an unreadable file reads as
// empty: every key its default).
void readGroup(const QString& folder, inikeys::File file, Group group, TConfigRec& rec)
{
    TIniDocument ini;
    ini.Load(folder + inikeys::fileName(file));
    for (const Field& f : fields()) {
        // HookNo has kLabel, 4 + 8 = 12: 12 & ReadAllGroup (1) is 0 and it is skipped, while 12 &
        // ReadLabelGroup (4) is 4 and it is taken. Skipped members keep the value rec came with.
        if (!(f.groups & group) || f.key.file != file)
            continue;
        if (f.number)
            rec.*f.number = readIntKey(ini, f.key);
        else
            rec.*f.text = readTextKey(folder, ini, f.key);
    }
}

// Writes the fields of a group into one file, every other line kept; the
// file is left as it was when it cannot be read or a value not protected.
bool writeGroup(const QString& folder, inikeys::File file, Group group, const TConfigRec& rec)
{
    const QString name = folder + inikeys::fileName(file);
    TIniDocument ini;
    // Without this stop, Save could replace a file that failed to load with one holding just this
    // group's keys.
    if (!ini.Load(name))
        return false;
    for (const Field& f : fields()) {
        if (!(f.groups & group) || f.key.file != file)
            continue;
        if (f.number)
            ini.WriteInteger(sectionOf(f.key), nameOf(f.key), rec.*f.number);
        else if (!writeTextKey(folder, ini, f.key, rec.*f.text))
            return false;
    }
    return ini.Save(name);
}

// Several plain integer keys of one file at once.
bool writeInts(const QString& folder, std::initializer_list<std::pair<const Key*, int>> values)
{
    // The first key names the file for the whole list, so the list must not be empty and its keys
    // must share one file; a key of another file would be written into this one.
    const QString name = folder + inikeys::fileName(values.begin()->first->file);
    TIniDocument ini;
    if (!ini.Load(name))
        return false;
    for (const auto& [k, v] : values)
        ini.WriteInteger(sectionOf(*k), nameOf(*k), v);
    return ini.Save(name);
}

} // namespace

namespace inikeys {

QString fileName(File f)
{
    switch (f) {
    case File::PosCfg: return QStringLiteral("poscfg.ini");
    case File::Config: return QStringLiteral("config.ini");
    case File::CardSet: return QStringLiteral("cardset.ini");
    }
    return {};
}

int readInt(const QString& folder, const Key& k)
{
    TIniDocument ini;
    ini.Load(folder + fileName(k.file));
    return readIntKey(ini, k);
}

std::vector<int> readInts(const QString& folder, std::initializer_list<Key> keys)
{
    std::vector<int> values;
    TIniDocument ini;
    std::optional<File> loaded;
    for (const Key& k : keys) {
        // The file is loaded again only when a key's file differs from that of the key before it,
        // so keys of one file belong next to each other: PosCfg, PosCfg, Config takes two loads,
        // PosCfg, Config, PosCfg three. The empty optional differs from any file, which makes the
        // first key load.
        if (loaded != k.file) {
            // Starting from a new document keeps values of the previous file from answering for
            // this one if its Load fails.
            ini = TIniDocument();
            ini.Load(folder + fileName(k.file));
            loaded = k.file;
        }
        values.push_back(readIntKey(ini, k));
    }
    return values;
}

bool writeInt(const QString& folder, const Key& k, int value)
{
    // The value is stored as given. A 0 written to a key with a nonzero zeroReadsAs therefore
    // comes back from readInt as that other value.
    return TIniFile(folder + fileName(k.file)).WriteInteger(sectionOf(k), nameOf(k), value);
}

QString readText(const QString& folder, const Key& k)
{
    TIniDocument ini;
    ini.Load(folder + fileName(k.file));
    return readTextKey(folder, ini, k);
}

bool writeText(const QString& folder, const Key& k, const QString& value)
{
    const QString name = folder + fileName(k.file);
    TIniDocument ini;
    // The order counts: the value goes into a document that has loaded, and Save is reached only
    // when both steps worked, so a password that cannot be protected leaves the file alone.
    if (!ini.Load(name) || !writeTextKey(folder, ini, k, value))
        return false;
    return ini.Save(name);
}

} // namespace inikeys

using inikeys::File;

TConfig::TConfig(const QString& folder) : folder_(withSeparator(folder)) {}

void TConfig::ReadAll(TConfigRec& rec) const { readGroup(folder_, File::PosCfg, ReadAllGroup, rec); }
// Writes every field of its group, changed or not, so rec should first be filled by ReadAll, as
// CreateDemoShop does before it sets PosNo and DatabaseType. A fresh record would overwrite the
// shop's other settings.
bool TConfig::WriteAll(const TConfigRec& rec) { return writeGroup(folder_, File::PosCfg, WriteAllGroup, rec); }
void TConfig::ReadLabelSettings(TConfigRec& rec) const { readGroup(folder_, File::PosCfg, ReadLabelGroup, rec); }
bool TConfig::WriteLabelSettings(const TConfigRec& rec)
{
    return writeGroup(folder_, File::PosCfg, WriteLabelGroup, rec);
}
void TConfig::ReadSmsSettings(TConfigRec& rec) const { readGroup(folder_, File::Config, ReadSmsGroup, rec); }
bool TConfig::WriteSmsSettings(const TConfigRec& rec) { return writeGroup(folder_, File::Config, WriteSmsGroup, rec); }

// Stores the two texts that WriteSmsSettings leaves out; ReadSmsSettings reads them back with the
// rest of the group.
bool TConfig::WriteSmsTexts(const QString& MsgFirst, const QString& MsgLast)
{
    const QString name = folder_ + inikeys::fileName(File::Config);
    TIniDocument ini;
    if (!ini.Load(name))
        return false;
    writeTextKey(folder_, ini, inikeys::MsgFirst, MsgFirst);
    writeTextKey(folder_, ini, inikeys::MsgLast, MsgLast);
    return ini.Save(name);
}

void TConfig::ReadSmsFlags(int& CostShow, int& CostSend, int& InputSend, int& InputShow) const
{
    // One load serves the four flags, so they come from the same state of the file.
    TIniDocument ini;
    ini.Load(folder_ + inikeys::fileName(File::Config));
    CostShow = readIntKey(ini, inikeys::CostShow);
    CostSend = readIntKey(ini, inikeys::CostSend);
    InputSend = readIntKey(ini, inikeys::InputSend);
    InputShow = readIntKey(ini, inikeys::InputShow);
}

bool TConfig::WriteSmsFlags(int CostShow, int CostSend, int InputSend, int InputShow)
{
    // A single save stores the four flags together, so a failure cannot leave some of them new and
    // others old in separate saves.
    return writeInts(folder_, {{&inikeys::CostShow, CostShow},
                               {&inikeys::CostSend, CostSend},
                               {&inikeys::InputSend, InputSend},
                               {&inikeys::InputShow, InputShow}});
}

// Does not use readIntKey, so neither the key's own default nor zeroReadsAs hides a missing
// setting: an unreadable file and an absent key both give kDatabaseTypeUnset, and a stored 0 is
// returned as 0.
int TConfig::ReadDatabaseType() const
{
    TIniDocument ini;
    if (!ini.Load(folder_ + inikeys::fileName(inikeys::DatabaseType.file)))
        return kDatabaseTypeUnset;
    return ini.ReadInteger(sectionOf(inikeys::DatabaseType), nameOf(inikeys::DatabaseType), kDatabaseTypeUnset);
}
int TConfig::ReadConnectType() const { return inikeys::readInt(folder_, inikeys::ConnectType); }
int TConfig::ReadCardMach() const { return inikeys::readInt(folder_, inikeys::CardMach); }
bool TConfig::WriteCardMach(int value) { return inikeys::writeInt(folder_, inikeys::CardMach, value); }

// PswMk and Service are read by ReadAll but not written by WriteAll, so changing them in a
// TConfigRec stores nothing; they need the writers here.
int TConfig::ReadPswMk() const { return inikeys::readInt(folder_, inikeys::PswMk); }
bool TConfig::WritePswMk(int value) { return inikeys::writeInt(folder_, inikeys::PswMk, value); }
int TConfig::ReadService() const { return inikeys::readInt(folder_, inikeys::Service); }
bool TConfig::WriteService(int value) { return inikeys::writeInt(folder_, inikeys::Service, value); }

QString TConfig::ReadDrawerPort() const { return inikeys::readText(folder_, inikeys::LPT); }
bool TConfig::WriteDrawerPort(const QString& value) { return inikeys::writeText(folder_, inikeys::LPT, value); }
QString TConfig::ReadPosPrinter() const { return inikeys::readText(folder_, inikeys::PosPrinter); }
bool TConfig::WritePosPrinter(const QString& value) { return inikeys::writeText(folder_, inikeys::PosPrinter, value); }
QString TConfig::ReadReportPrinter() const { return inikeys::readText(folder_, inikeys::ReportPrinter); }
bool TConfig::WriteReportPrinter(const QString& value)
{
    return inikeys::writeText(folder_, inikeys::ReportPrinter, value);
}

// The settings from Color to Request are also written by WriteAll. A TConfigRec read before one of
// these single writes still holds the old value, and passing it to WriteAll later puts that value
// back.
int TConfig::ReadColor() const { return inikeys::readInt(folder_, inikeys::Color); }
bool TConfig::WriteColor(int value) { return inikeys::writeInt(folder_, inikeys::Color, value); }
int TConfig::ReadBrand() const { return inikeys::readInt(folder_, inikeys::Brand); }
bool TConfig::WriteBrand(int value) { return inikeys::writeInt(folder_, inikeys::Brand, value); }
int TConfig::ReadFlaw() const { return inikeys::readInt(folder_, inikeys::Flaw); }
bool TConfig::WriteFlaw(int value) { return inikeys::writeInt(folder_, inikeys::Flaw, value); }
int TConfig::ReadEffect() const { return inikeys::readInt(folder_, inikeys::Effect); }
bool TConfig::WriteEffect(int value) { return inikeys::writeInt(folder_, inikeys::Effect, value); }
int TConfig::ReadAdjunct() const { return inikeys::readInt(folder_, inikeys::Adjunct); }
bool TConfig::WriteAdjunct(int value) { return inikeys::writeInt(folder_, inikeys::Adjunct, value); }
int TConfig::ReadRequest() const { return inikeys::readInt(folder_, inikeys::Request); }
// Like the single writers above, this is a file update of its own: when several are called in a
// row and one returns false, the earlier ones stay stored.
bool TConfig::WriteRequest(int value) { return inikeys::writeInt(folder_, inikeys::Request, value); }
