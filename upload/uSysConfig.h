#pragma once
// The upload program's settings: config.ini in its folder (GBK, sections and
// keys as the shop's other programs keep them). It uses the centre
// connection and the period; the other keys it reads are written back as
// they were, so the file stays whole for the programs that use them. The
// centre password is kept in the protected form.

#include <QString>

namespace ostrine {

struct TConfigRec {
    // [MSSERVER]
    QString DataSource, UserID, Password, DatabaseName;
    // [CENTER]
    QString CenterDataSource, CenterUserID, CenterPassword, CenterDatabaseName;
    // [Pos]
    int PosNo = 0;
    QString Company, Tel, URL, ShopNo, Soft;
    int Speed = 0, Brand = 0, Flaw = 0, Effect = 0, Adjunct = 0, Request = 0, Color = 0;
    // [Label]
    int IsPrintLabel = 0, ComType = 0, ComPort = 0, Baud = 0, Address = 0, PrintType = 0, IsTitle = 0, IsBarcode = 0,
        IsClothesName = 0;
    QString Title, LabelPrintName;
    int LabelH = 30, LabelL = 20, LabelE = 260;
};

class TConfig {
public:
    // folder: the program folder (a trailing separator is added when missing).
    explicit TConfig(const QString& folder);

    const QString& Folder() const { return folder_; }
    QString FileName() const;

    // Either read writes a centre password found in the clear back
    // protected (the file then readable by its owner only).
    void ReadConfig(TConfigRec& rec) const;
    int ReadInterval() const;
    // False when the file could not be written (it is then left as it was).
    bool WriteConfig(const TConfigRec& rec) const;
    bool WriteInterval(int minutes) const;

private:
    QString folder_;
};

} // namespace ostrine
