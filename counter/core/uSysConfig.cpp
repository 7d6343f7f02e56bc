#include "counter/core/uSysConfig.h"

#include "platform/ini/IniFile.h"
#include "platform/secret/Secret.h"

#include <QtGlobal>

namespace {

const QString kPosCfg = QStringLiteral("poscfg.ini");
const QString kConfig = QStringLiteral("config.ini");
const QString kCardSet = QStringLiteral("cardset.ini");

const QString kMsServer = QStringLiteral("MSSERVER");
const QString kCenter = QStringLiteral("CENTER");
const QString kPos = QStringLiteral("Pos");
const QString kLabel = QStringLiteral("Label");
const QString kSms = QStringLiteral("Sms");
const QString kCard = QStringLiteral("card");

QString withSeparator(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(u'/'))
        return folder;
    return folder + u'/';
}

TIniDocument load(const QString& fileName)
{
    TIniDocument doc;
    doc.Load(fileName); // an unreadable file reads as empty: every key its default
    return doc;
}

// A stored 0 (or a missing key) counts as the label printer's usual size.
int labelSize(const TIniDocument& ini, const char* key, int usual)
{
    const int v = ini.ReadInteger(kLabel, QString::fromLatin1(key), 0);
    return v == 0 ? usual : v;
}

void readLabel(const TIniDocument& ini, TConfigRec& rec)
{
    rec.IsPrintLabel = ini.ReadInteger(kLabel, QStringLiteral("IsPrintLabel"), 0);
    rec.ComType = ini.ReadInteger(kLabel, QStringLiteral("ComType"), 0);
    rec.ComPort = ini.ReadInteger(kLabel, QStringLiteral("ComPort"), 0);
    rec.Baud = ini.ReadInteger(kLabel, QStringLiteral("Baud"), 0);
    rec.Address = ini.ReadInteger(kLabel, QStringLiteral("Address"), 0);
    rec.PrintType = ini.ReadInteger(kLabel, QStringLiteral("PrintType"), 0);
    rec.Title = ini.ReadString(kLabel, QStringLiteral("Title"), QString());
    rec.IsTitle = ini.ReadInteger(kLabel, QStringLiteral("IsTitle"), 0);
    rec.IsBarcode = ini.ReadInteger(kLabel, QStringLiteral("IsBarcode"), 0);
    rec.IsClothesName = ini.ReadInteger(kLabel, QStringLiteral("IsClothesName"), 0);
    rec.LabelPrintName = ini.ReadString(kLabel, QStringLiteral("LabelPrintName"), QString());
}

void readLabelSizes(const TIniDocument& ini, TConfigRec& rec)
{
    rec.LabelH = labelSize(ini, "LabelH", 30);
    rec.LabelL = labelSize(ini, "LabelL", 20);
    rec.LabelE = labelSize(ini, "LabelE", 260);
}

void writeLabel(TIniDocument& ini, const TConfigRec& rec)
{
    ini.WriteInteger(kLabel, QStringLiteral("IsPrintLabel"), rec.IsPrintLabel);
    ini.WriteInteger(kLabel, QStringLiteral("ComType"), rec.ComType);
    ini.WriteInteger(kLabel, QStringLiteral("ComPort"), rec.ComPort);
    ini.WriteInteger(kLabel, QStringLiteral("Baud"), rec.Baud);
    ini.WriteInteger(kLabel, QStringLiteral("Address"), rec.Address);
    ini.WriteInteger(kLabel, QStringLiteral("PrintType"), rec.PrintType);
    ini.WriteString(kLabel, QStringLiteral("Title"), rec.Title);
    ini.WriteInteger(kLabel, QStringLiteral("IsTitle"), rec.IsTitle);
    ini.WriteInteger(kLabel, QStringLiteral("IsBarcode"), rec.IsBarcode);
    ini.WriteInteger(kLabel, QStringLiteral("IsClothesName"), rec.IsClothesName);
}

// The plain password of a stored value. A protected value that does not
// decrypt (key file lost or replaced) gives an empty password; the
// connection then fails and the configuration dialog can set a new one.
QString readPassword(const QString& folder, const TIniDocument& ini, const QString& section)
{
    const QString stored = ini.ReadString(section, QStringLiteral("Password"), QString());
    QString plain;
    if (!secret::Unprotect(folder, stored, &plain))
        qWarning("%s [%s] Password cannot be decrypted with this installation's key",
                 qPrintable(kPosCfg), qPrintable(section));
    return plain;
}

bool writePassword(const QString& folder, TIniDocument& ini, const QString& section, const QString& plain)
{
    QString stored;
    if (!secret::Protect(folder, plain, &stored))
        return false;
    ini.WriteString(section, QStringLiteral("Password"), stored);
    return true;
}

int readInt(const QString& fileName, const QString& section, const char* key, int def)
{
    return TIniFile(fileName).ReadInteger(section, QString::fromLatin1(key), def);
}

bool writeInt(const QString& fileName, const QString& section, const char* key, int value)
{
    return TIniFile(fileName).WriteInteger(section, QString::fromLatin1(key), value);
}

QString readText(const QString& fileName, const QString& section, const char* key, const QString& def)
{
    return TIniFile(fileName).ReadString(section, QString::fromLatin1(key), def);
}

bool writeText(const QString& fileName, const QString& section, const char* key, const QString& value)
{
    return TIniFile(fileName).WriteString(section, QString::fromLatin1(key), value);
}

} // namespace

TConfig::TConfig(const QString& folder) : folder_(withSeparator(folder)) {}

void TConfig::ReadAll(TConfigRec& rec) const
{
    const TIniDocument ini = load(folder_ + kPosCfg);
    rec.DataSource = ini.ReadString(kMsServer, QStringLiteral("Data Source"), QString());
    rec.UserID = ini.ReadString(kMsServer, QStringLiteral("User ID"), QString());
    rec.Password = readPassword(folder_, ini, kMsServer);
    rec.DatabaseName = ini.ReadString(kMsServer, QStringLiteral("DatabaseName"), QString());
    rec.DatabaseType = ini.ReadInteger(kMsServer, QStringLiteral("DatabaseType"), 0);

    rec.CenterDataSource = ini.ReadString(kCenter, QStringLiteral("Data Source"), QString());
    rec.CenterUserID = ini.ReadString(kCenter, QStringLiteral("User ID"), QString());
    rec.CenterPassword = readPassword(folder_, ini, kCenter);
    rec.CenterDatabaseName = ini.ReadString(kCenter, QStringLiteral("DatabaseName"), QString());
    rec.ConnectType = ini.ReadInteger(kCenter, QStringLiteral("ConnectType"), 0);
    rec.SQLPort = ini.ReadInteger(kCenter, QStringLiteral("SQLPort"), 1433);

    rec.PosNo = ini.ReadInteger(kPos, QStringLiteral("PosNo"), 0);
    rec.Company = ini.ReadString(kPos, QStringLiteral("Company"), QString());
    rec.URL = ini.ReadString(kPos, QStringLiteral("URL"), QString());
    rec.Tel = ini.ReadString(kPos, QStringLiteral("Tel"), QString());
    rec.Soft = ini.ReadString(kPos, QStringLiteral("Soft"), QString());
    rec.Speed = ini.ReadInteger(kPos, QStringLiteral("Speed"), 0);
    rec.Color = ini.ReadInteger(kPos, QStringLiteral("Color"), 0);
    rec.Brand = ini.ReadInteger(kPos, QStringLiteral("Brand"), 0);
    rec.Flaw = ini.ReadInteger(kPos, QStringLiteral("Flaw"), 0);
    rec.Effect = ini.ReadInteger(kPos, QStringLiteral("Effect"), 0);
    rec.Adjunct = ini.ReadInteger(kPos, QStringLiteral("Adjunct"), 0);
    rec.Request = ini.ReadInteger(kPos, QStringLiteral("Request"), 0);
    rec.PswMk = ini.ReadInteger(kPos, QStringLiteral("PswMk"), 0);

    readLabel(ini, rec);
    rec.Host = ini.ReadString(kMsServer, QStringLiteral("Host"), QString());
    rec.Port = ini.ReadInteger(kMsServer, QStringLiteral("Port"), 211);
    readLabelSizes(ini, rec);
    rec.Service = ini.ReadInteger(kPos, QStringLiteral("Service"), 0);
}

bool TConfig::WriteAll(const TConfigRec& rec)
{
    const QString fileName = folder_ + kPosCfg;
    TIniDocument ini;
    if (!ini.Load(fileName))
        return false;
    ini.WriteString(kMsServer, QStringLiteral("Data Source"), rec.DataSource);
    ini.WriteString(kMsServer, QStringLiteral("User ID"), rec.UserID);
    if (!writePassword(folder_, ini, kMsServer, rec.Password))
        return false;
    ini.WriteString(kMsServer, QStringLiteral("DatabaseName"), rec.DatabaseName);
    ini.WriteInteger(kMsServer, QStringLiteral("DatabaseType"), rec.DatabaseType);

    ini.WriteString(kCenter, QStringLiteral("Data Source"), rec.CenterDataSource);
    ini.WriteString(kCenter, QStringLiteral("User ID"), rec.CenterUserID);
    if (!writePassword(folder_, ini, kCenter, rec.CenterPassword))
        return false;
    ini.WriteString(kCenter, QStringLiteral("DatabaseName"), rec.CenterDatabaseName);
    ini.WriteInteger(kCenter, QStringLiteral("ConnectType"), rec.ConnectType);
    ini.WriteInteger(kCenter, QStringLiteral("SQLPort"), rec.SQLPort);

    ini.WriteInteger(kPos, QStringLiteral("PosNo"), rec.PosNo);
    ini.WriteString(kPos, QStringLiteral("Company"), rec.Company);
    ini.WriteString(kPos, QStringLiteral("URL"), rec.URL);
    ini.WriteString(kPos, QStringLiteral("Tel"), rec.Tel);
    ini.WriteInteger(kPos, QStringLiteral("Speed"), rec.Speed);
    ini.WriteInteger(kPos, QStringLiteral("Color"), rec.Color);
    ini.WriteInteger(kPos, QStringLiteral("Brand"), rec.Brand);
    ini.WriteInteger(kPos, QStringLiteral("Flaw"), rec.Flaw);
    ini.WriteInteger(kPos, QStringLiteral("Effect"), rec.Effect);
    ini.WriteInteger(kPos, QStringLiteral("Adjunct"), rec.Adjunct);
    ini.WriteInteger(kPos, QStringLiteral("Request"), rec.Request);

    writeLabel(ini, rec);
    ini.WriteString(kMsServer, QStringLiteral("Host"), rec.Host);
    ini.WriteInteger(kMsServer, QStringLiteral("Port"), rec.Port);
    return ini.Save(fileName);
}

void TConfig::ReadLabelSettings(TConfigRec& rec) const
{
    const TIniDocument ini = load(folder_ + kPosCfg);
    readLabel(ini, rec);
    rec.HookNo = ini.ReadInteger(kLabel, QStringLiteral("HookNo"), 0);
    readLabelSizes(ini, rec);
}

bool TConfig::WriteLabelSettings(const TConfigRec& rec)
{
    const QString fileName = folder_ + kPosCfg;
    TIniDocument ini;
    if (!ini.Load(fileName))
        return false;
    writeLabel(ini, rec);
    ini.WriteString(kLabel, QStringLiteral("LabelPrintName"), rec.LabelPrintName);
    ini.WriteInteger(kLabel, QStringLiteral("HookNo"), rec.HookNo);
    return ini.Save(fileName);
}

void TConfig::ReadSmsSettings(TConfigRec& rec) const
{
    const TIniDocument ini = load(folder_ + kConfig);
    rec.MsgHost = ini.ReadString(kSms, QStringLiteral("MsgHost"), QString());
    rec.MsgSrvID = ini.ReadInteger(kSms, QStringLiteral("MsgSrvID"), 0);
    rec.MsgUser = ini.ReadString(kSms, QStringLiteral("MsgUser"), QString());
    rec.MsgPsw = ini.ReadString(kSms, QStringLiteral("MsgPsw"), QString());
    rec.MsgFirst = ini.ReadString(kSms, QStringLiteral("MsgFirst"), QString());
    rec.MsgLast = ini.ReadString(kSms, QStringLiteral("MsgLast"), QString());
    rec.MsgIndex = ini.ReadInteger(kSms, QStringLiteral("MsgIndex"), 0);
}

bool TConfig::WriteSmsSettings(const TConfigRec& rec)
{
    const QString fileName = folder_ + kConfig;
    TIniDocument ini;
    if (!ini.Load(fileName))
        return false;
    ini.WriteString(kSms, QStringLiteral("MsgHost"), rec.MsgHost);
    ini.WriteInteger(kSms, QStringLiteral("MsgSrvID"), rec.MsgSrvID);
    ini.WriteString(kSms, QStringLiteral("MsgUser"), rec.MsgUser);
    ini.WriteString(kSms, QStringLiteral("MsgPsw"), rec.MsgPsw);
    ini.WriteInteger(kSms, QStringLiteral("MsgIndex"), rec.MsgIndex);
    return ini.Save(fileName);
}

bool TConfig::WriteSmsTexts(const QString& MsgFirst, const QString& MsgLast)
{
    const QString fileName = folder_ + kConfig;
    TIniDocument ini;
    if (!ini.Load(fileName))
        return false;
    ini.WriteString(kSms, QStringLiteral("MsgFirst"), MsgFirst);
    ini.WriteString(kSms, QStringLiteral("MsgLast"), MsgLast);
    return ini.Save(fileName);
}

void TConfig::ReadSmsFlags(int& CostShow, int& CostSend, int& InputSend, int& InputShow) const
{
    const TIniDocument ini = load(folder_ + kConfig);
    CostShow = ini.ReadInteger(kSms, QStringLiteral("CostShow"), 0);
    CostSend = ini.ReadInteger(kSms, QStringLiteral("CostSend"), 0);
    InputSend = ini.ReadInteger(kSms, QStringLiteral("InputSend"), 0);
    InputShow = ini.ReadInteger(kSms, QStringLiteral("InputShow"), 0);
}

bool TConfig::WriteSmsFlags(int CostShow, int CostSend, int InputSend, int InputShow)
{
    const QString fileName = folder_ + kConfig;
    TIniDocument ini;
    if (!ini.Load(fileName))
        return false;
    ini.WriteInteger(kSms, QStringLiteral("CostShow"), CostShow);
    ini.WriteInteger(kSms, QStringLiteral("CostSend"), CostSend);
    ini.WriteInteger(kSms, QStringLiteral("InputSend"), InputSend);
    ini.WriteInteger(kSms, QStringLiteral("InputShow"), InputShow);
    return ini.Save(fileName);
}

int TConfig::ReadDatabaseType() const { return readInt(folder_ + kPosCfg, kMsServer, "DatabaseType", 0); }
int TConfig::ReadConnectType() const { return readInt(folder_ + kPosCfg, kCenter, "ConnectType", 0); }
int TConfig::ReadCardMach() const { return readInt(folder_ + kCardSet, kCard, "CardMach", 0); }
bool TConfig::WriteCardMach(int value) { return writeInt(folder_ + kCardSet, kCard, "CardMach", value); }

int TConfig::ReadPswMk() const { return readInt(folder_ + kPosCfg, kPos, "PswMk", 0); }
bool TConfig::WritePswMk(int value) { return writeInt(folder_ + kPosCfg, kPos, "PswMk", value); }
int TConfig::ReadService() const { return readInt(folder_ + kPosCfg, kPos, "Service", 0); }
bool TConfig::WriteService(int value) { return writeInt(folder_ + kPosCfg, kPos, "Service", value); }

QString TConfig::ReadDrawerPort() const
{
    return readText(folder_ + kPosCfg, kPos, "LPT", QStringLiteral("LPT1"));
}
bool TConfig::WriteDrawerPort(const QString& value) { return writeText(folder_ + kPosCfg, kPos, "LPT", value); }
QString TConfig::ReadPosPrinter() const { return readText(folder_ + kPosCfg, kPos, "PosPrinter", QString()); }
bool TConfig::WritePosPrinter(const QString& value)
{
    return writeText(folder_ + kPosCfg, kPos, "PosPrinter", value);
}
QString TConfig::ReadReportPrinter() const { return readText(folder_ + kPosCfg, kPos, "ReportPrinter", QString()); }
bool TConfig::WriteReportPrinter(const QString& value)
{
    return writeText(folder_ + kPosCfg, kPos, "ReportPrinter", value);
}

int TConfig::ReadColor() const { return readInt(folder_ + kPosCfg, kPos, "Color", 0); }
bool TConfig::WriteColor(int value) { return writeInt(folder_ + kPosCfg, kPos, "Color", value); }
int TConfig::ReadBrand() const { return readInt(folder_ + kPosCfg, kPos, "Brand", 0); }
bool TConfig::WriteBrand(int value) { return writeInt(folder_ + kPosCfg, kPos, "Brand", value); }
int TConfig::ReadFlaw() const { return readInt(folder_ + kPosCfg, kPos, "Flaw", 0); }
bool TConfig::WriteFlaw(int value) { return writeInt(folder_ + kPosCfg, kPos, "Flaw", value); }
int TConfig::ReadEffect() const { return readInt(folder_ + kPosCfg, kPos, "Effect", 0); }
bool TConfig::WriteEffect(int value) { return writeInt(folder_ + kPosCfg, kPos, "Effect", value); }
int TConfig::ReadAdjunct() const { return readInt(folder_ + kPosCfg, kPos, "Adjunct", 0); }
bool TConfig::WriteAdjunct(int value) { return writeInt(folder_ + kPosCfg, kPos, "Adjunct", value); }
int TConfig::ReadRequest() const { return readInt(folder_ + kPosCfg, kPos, "Request", 0); }
bool TConfig::WriteRequest(int value) { return writeInt(folder_ + kPosCfg, kPos, "Request", value); }
