/*
 * Moves settings between config.ini and a TConfigRec, with the upload period handled apart from
 * the record. Both reads go through loadProtected, which replaces a centre password in the clear
 * by its protected form; ReadConfig then decodes it and WriteConfig protects it again, so callers
 * handle only the plain text. Each call goes to the file anew and nothing is cached. To change a
 * few settings a caller reads the record, alters it and writes it back.
 */
#include "upload/uSysConfig.h"

#include "platform/ini/IniFile.h"
#include "platform/secret/Secret.h"

#include <QDir>

namespace ostrine {

namespace {
const QString kMs = QStringLiteral("MSSERVER");
const QString kCenter = QStringLiteral("CENTER");
const QString kPos = QStringLiteral("Pos");
const QString kLabel = QStringLiteral("Label");

// Treats 0 as "not set", because a missing number is read as 0. For LabelH, a missing key or a
// stored 0 gives 30, while a stored 45 stays 45.
int orDefault(int value, int def) { return value == 0 ? def : value; }

// Loads config.ini. A centre password written there by hand is kept in the
// clear only until the file is first read, whichever read that is: it is
// then stored protected, in a file only the owner reads.
void loadProtected(TIniDocument& ini, const QString& folder, const QString& fileName)
{
    ini.Load(fileName);
    const QString stored = ini.ReadString(kCenter, QStringLiteral("Password"), QString());
    QString protectedPassword;
    // An empty password stays empty and a protected one is not protected twice. If Protect fails,
    // the file is not rewritten and keeps the text it had.
    if (!stored.isEmpty() && !secret::IsProtected(stored) && secret::Protect(folder, stored, &protectedPassword)) {
        ini.WriteString(kCenter, QStringLiteral("Password"), protectedPassword);
        ini.Save(fileName, 0600);
    }
}
} // namespace

TConfig::TConfig(const QString& folder) : folder_(folder)
{
    // An empty folder stays empty, so FileName() is then the relative "config.ini" and not
    // "/config.ini" in the root.
    if (!folder_.isEmpty() && !folder_.endsWith(u'/'))
        folder_ += u'/';
}

QString TConfig::FileName() const { return folder_ + QStringLiteral("config.ini"); }

// Sets every field of r: a missing text becomes empty and a missing number 0, except the three
// label sizes at the end, which have defaults of their own.
void TConfig::ReadConfig(TConfigRec& r) const
{
    TIniDocument ini;
    loadProtected(ini, folder_, FileName());
    auto str = [&](const QString& s, const char* k) { return ini.ReadString(s, QString::fromLatin1(k), QString()); };
    auto num = [&](const QString& s, const char* k) { return ini.ReadInteger(s, QString::fromLatin1(k), 0); };
    r.DataSource = str(kMs, "Data Source");
    r.UserID = str(kMs, "User ID");
    r.Password = str(kMs, "Password");
    r.DatabaseName = str(kMs, "DatabaseName");
    r.CenterDataSource = str(kCenter, "Data Source");
    r.CenterUserID = str(kCenter, "User ID");
    QString plain;
    // A password that cannot be unprotected is given as empty, so the stored protected text is
    // never taken for the password itself.
    r.CenterPassword = secret::Unprotect(folder_, str(kCenter, "Password"), &plain) ? plain : QString();
    r.CenterDatabaseName = str(kCenter, "DatabaseName");
    r.PosNo = num(kPos, "PosNo");
    r.Company = str(kPos, "Company");
    r.Tel = str(kPos, "Tel");
    r.URL = str(kPos, "URL");
    r.ShopNo = str(kPos, "ShopNo");
    r.Soft = str(kPos, "Soft");
    r.Speed = num(kPos, "Speed");
    r.Brand = num(kPos, "Brand");
    r.Flaw = num(kPos, "Flaw");
    r.Effect = num(kPos, "Effect");
    r.Adjunct = num(kPos, "Adjunct");
    r.Request = num(kPos, "Request");
    r.Color = num(kPos, "Color");
    r.IsPrintLabel = num(kLabel, "IsPrintLabel");
    r.ComType = num(kLabel, "ComType");
    r.ComPort = num(kLabel, "ComPort");
    r.Baud = num(kLabel, "Baud");
    r.Address = num(kLabel, "Address");
    r.PrintType = num(kLabel, "PrintType");
    r.Title = str(kLabel, "Title");
    r.IsTitle = num(kLabel, "IsTitle");
    r.IsBarcode = num(kLabel, "IsBarcode");
    r.IsClothesName = num(kLabel, "IsClothesName");
    r.LabelPrintName = str(kLabel, "LabelPrintName");
    r.LabelH = orDefault(num(kLabel, "LabelH"), 30);
    r.LabelL = orDefault(num(kLabel, "LabelL"), 20);
    r.LabelE = orDefault(num(kLabel, "LabelE"), 260);
}

int TConfig::ReadInterval() const
{
    TIniDocument ini;
    loadProtected(ini, folder_, FileName());
    // A missing Interval key gives 10.
    return ini.ReadInteger(kPos, QStringLiteral("Interval"), 10);
}

bool TConfig::WriteConfig(const TConfigRec& r) const
{
    TIniDocument ini;
    // The existing file is loaded first so that keys not set below survive the save. Among them
    // are Interval, and ShopNo, Soft, LabelPrintName, LabelH, LabelL and LabelE, which ReadConfig
    // reads but this method does not write; changing those fields in the record has no effect on
    // the file.
    if (!ini.Load(FileName()))
        return false;
    QString protectedPassword;
    // Done before any key is set: if the password cannot be protected, nothing is saved and the
    // file keeps its old contents.
    if (!secret::Protect(folder_, r.CenterPassword, &protectedPassword))
        return false;
    auto str = [&](const QString& s, const char* k, const QString& v) {
        ini.WriteString(s, QString::fromLatin1(k), v);
    };
    auto num = [&](const QString& s, const char* k, int v) { ini.WriteInteger(s, QString::fromLatin1(k), v); };
    str(kMs, "Data Source", r.DataSource);
    str(kMs, "User ID", r.UserID);
    str(kMs, "Password", r.Password);
    str(kMs, "DatabaseName", r.DatabaseName);
    str(kCenter, "Data Source", r.CenterDataSource);
    str(kCenter, "User ID", r.CenterUserID);
    str(kCenter, "Password", protectedPassword);
    str(kCenter, "DatabaseName", r.CenterDatabaseName);
    num(kPos, "PosNo", r.PosNo);
    str(kPos, "Company", r.Company);
    str(kPos, "URL", r.URL);
    str(kPos, "Tel", r.Tel);
    num(kPos, "Speed", r.Speed);
    num(kPos, "Color", r.Color);
    num(kPos, "Brand", r.Brand);
    num(kPos, "Flaw", r.Flaw);
    num(kPos, "Effect", r.Effect);
    num(kPos, "Adjunct", r.Adjunct);
    num(kPos, "Request", r.Request);
    num(kLabel, "IsPrintLabel", r.IsPrintLabel);
    num(kLabel, "ComType", r.ComType);
    num(kLabel, "ComPort", r.ComPort);
    num(kLabel, "Baud", r.Baud);
    num(kLabel, "Address", r.Address);
    num(kLabel, "PrintType", r.PrintType);
    str(kLabel, "Title", r.Title);
    num(kLabel, "IsTitle", r.IsTitle);
    num(kLabel, "IsBarcode", r.IsBarcode);
    num(kLabel, "IsClothesName", r.IsClothesName);
    return ini.Save(FileName(), 0600, true);
}

bool TConfig::WriteInterval(int minutes) const
{
    // Writes this one key directly, without a TConfigRec, so no other setting has to be read or
    // supplied.
    return TIniFile(FileName()).WriteInteger(kPos, QStringLiteral("Interval"), minutes);
}

} // namespace ostrine
