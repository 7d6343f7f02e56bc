#pragma once
// Typed access to the counter's per-PC ini files in the program folder:
// poscfg.ini (connections, POS, printers, pickers, garment labels),
// config.ini (SMS) and cardset.ini (the Mifare reader kind). Nothing is
// cached: every method opens its file, reads or writes its keys, and closes
// it again, so a key changed by hand counts at the next call.
//
// The two database passwords are stored in the protected form of
// platform/secret; callers see the plain password. A plain value found in the
// file is still accepted and is protected by the next WriteAll.

#include <QString>

#include <limits>

// The in-memory copy of the poscfg.ini keys and of config.ini [Sms]; each
// field is named after its key.
struct TConfigRec {
    // [MSSERVER]
    QString DataSource;
    QString UserID;
    QString Password;
    QString DatabaseName;
    // [Pos]
    int PosNo = 0;
    // [CENTER]
    QString CenterDataSource;
    QString CenterUserID;
    QString CenterPassword;
    QString CenterDatabaseName;
    int SQLPort = 0;
    // [Pos]
    QString Company;
    QString Tel;
    QString URL;
    QString Soft;
    int Speed = 0;
    int Color = 0;
    int Brand = 0;
    int Flaw = 0;
    int Effect = 0;
    int Adjunct = 0;
    int Request = 0;
    // [Label]
    int IsPrintLabel = 0;
    int ComType = 0;
    int ComPort = 0;
    int Baud = 0;
    int Address = 0;
    int PrintType = 0;
    QString Title;
    int IsTitle = 0;
    int IsBarcode = 0;
    int IsClothesName = 0;
    QString LabelPrintName;
    int LabelL = 0;
    int LabelH = 0;
    int LabelE = 0;
    // [Pos]
    int Service = 0;
    // [Label]
    int HookNo = 0;
    // [MSSERVER]
    QString Host;
    int Port = 0;
    // [CENTER]
    int ConnectType = 0;
    // [Pos]
    int PswMk = 0;
    // [MSSERVER]
    int DatabaseType = 0;
    // config.ini [Sms]
    QString MsgHost;
    int MsgSrvID = 0;
    QString MsgUser;
    QString MsgPsw;
    QString MsgFirst;
    QString MsgLast;
    int MsgIndex = 0;
};

class TConfig {
public:
    // folder: the program folder; the file names are appended to it.
    explicit TConfig(const QString& folder);
    const QString& Folder() const { return folder_; }

    // The write methods return false when the file could not be read or
    // stored (or a password could not be protected); the file is then left
    // as it was.

    // poscfg.ini: connections, POS, picker flags, label settings. Leaves the
    // [Sms] fields and HookNo alone. A stored LabelH, LabelL, LabelE of 0
    // reads as 30, 20, 260.
    void ReadAll(TConfigRec& rec) const;
    // Writes the connection, POS and label keys the configuration dialog
    // edits; every other key of the file keeps its value.
    bool WriteAll(const TConfigRec& rec);

    // [Label] only, HookNo included, with the same LabelH/L/E rule.
    void ReadLabelSettings(TConfigRec& rec) const;
    // [Label] IsPrintLabel .. IsClothesName, LabelPrintName, HookNo; never
    // LabelL, LabelH, LabelE.
    bool WriteLabelSettings(const TConfigRec& rec);

    // config.ini [Sms].
    void ReadSmsSettings(TConfigRec& rec) const;
    bool WriteSmsSettings(const TConfigRec& rec);
    bool WriteSmsTexts(const QString& MsgFirst, const QString& MsgLast);
    void ReadSmsFlags(int& CostShow, int& CostSend, int& InputSend, int& InputShow) const;
    bool WriteSmsFlags(int CostShow, int CostSend, int InputSend, int InputShow);

    // [MSSERVER] DatabaseType; kDatabaseTypeUnset when the key is missing, is
    // no whole number or the file cannot be read: a database is opened only
    // where the settings name it.
    int ReadDatabaseType() const;
    static constexpr int kDatabaseTypeUnset = std::numeric_limits<int>::min();
    int ReadConnectType() const;
    // cardset.ini [card] CardMach.
    int ReadCardMach() const;
    bool WriteCardMach(int value);

    int ReadPswMk() const;
    bool WritePswMk(int value);
    int ReadService() const;
    bool WriteService(int value);
    QString ReadDrawerPort() const;
    bool WriteDrawerPort(const QString& value);
    QString ReadPosPrinter() const;
    bool WritePosPrinter(const QString& value);
    QString ReadReportPrinter() const;
    bool WriteReportPrinter(const QString& value);

    int ReadColor() const;
    bool WriteColor(int value);
    int ReadBrand() const;
    bool WriteBrand(int value);
    int ReadFlaw() const;
    bool WriteFlaw(int value);
    int ReadEffect() const;
    bool WriteEffect(int value);
    int ReadAdjunct() const;
    bool WriteAdjunct(int value);
    int ReadRequest() const;
    bool WriteRequest(int value);

private:
    QString folder_; // with its trailing separator
};
