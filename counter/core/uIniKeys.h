#pragma once
// One description of each key of the counter's ini files (file, section,
// key, type, default). TConfig's group reads and writes, its single-key
// accessors and the data module's flags all go through these descriptions,
// so a key's name and default are written once.

#include <QString>

#include <initializer_list>
#include <vector>

namespace inikeys {

enum class File { PosCfg, Config, CardSet };
enum class Type { Integer, Text, Password };

struct Key {
    File file;
    const char* section;
    const char* name;
    Type type;
    int intDefault = 0;
    const char* textDefault = "";
    // A stored 0 (or a missing key) reads as this value when it is not 0.
    int zeroReadsAs = 0;
};

// The file name of a key's file ("poscfg.ini").
QString fileName(File f);

// Single-key access in the program folder (with its trailing separator).
int readInt(const QString& folder, const Key& k);
// Several integer keys, in the order given; a file is read once for each run
// of keys in it, so keys of one file given together read it once.
std::vector<int> readInts(const QString& folder, std::initializer_list<Key> keys);
bool writeInt(const QString& folder, const Key& k, int value);
QString readText(const QString& folder, const Key& k);
bool writeText(const QString& folder, const Key& k, const QString& value);

// poscfg.ini
inline constexpr Key DataSource{File::PosCfg, "MSSERVER", "Data Source", Type::Text};
inline constexpr Key UserID{File::PosCfg, "MSSERVER", "User ID", Type::Text};
inline constexpr Key Password{File::PosCfg, "MSSERVER", "Password", Type::Password};
inline constexpr Key DatabaseName{File::PosCfg, "MSSERVER", "DatabaseName", Type::Text};
inline constexpr Key DatabaseType{File::PosCfg, "MSSERVER", "DatabaseType", Type::Integer};
inline constexpr Key Host{File::PosCfg, "MSSERVER", "Host", Type::Text};
inline constexpr Key Port{File::PosCfg, "MSSERVER", "Port", Type::Integer, 211};
inline constexpr Key CenterDataSource{File::PosCfg, "CENTER", "Data Source", Type::Text};
inline constexpr Key CenterUserID{File::PosCfg, "CENTER", "User ID", Type::Text};
inline constexpr Key CenterPassword{File::PosCfg, "CENTER", "Password", Type::Password};
inline constexpr Key CenterDatabaseName{File::PosCfg, "CENTER", "DatabaseName", Type::Text};
inline constexpr Key SQLPort{File::PosCfg, "CENTER", "SQLPort", Type::Integer, 1433};
inline constexpr Key ConnectType{File::PosCfg, "CENTER", "ConnectType", Type::Integer};
inline constexpr Key PosNo{File::PosCfg, "Pos", "PosNo", Type::Integer};
inline constexpr Key BackPath{File::PosCfg, "Pos", "BackPath", Type::Text};
inline constexpr Key Company{File::PosCfg, "Pos", "Company", Type::Text};
inline constexpr Key URL{File::PosCfg, "Pos", "URL", Type::Text};
inline constexpr Key Tel{File::PosCfg, "Pos", "Tel", Type::Text};
inline constexpr Key Soft{File::PosCfg, "Pos", "Soft", Type::Text};
inline constexpr Key Speed{File::PosCfg, "Pos", "Speed", Type::Integer};
inline constexpr Key Color{File::PosCfg, "Pos", "Color", Type::Integer};
inline constexpr Key Brand{File::PosCfg, "Pos", "Brand", Type::Integer};
inline constexpr Key Flaw{File::PosCfg, "Pos", "Flaw", Type::Integer};
inline constexpr Key Effect{File::PosCfg, "Pos", "Effect", Type::Integer};
inline constexpr Key Adjunct{File::PosCfg, "Pos", "Adjunct", Type::Integer};
inline constexpr Key Request{File::PosCfg, "Pos", "Request", Type::Integer};
inline constexpr Key PswMk{File::PosCfg, "Pos", "PswMk", Type::Integer};
inline constexpr Key Service{File::PosCfg, "Pos", "Service", Type::Integer};
inline constexpr Key LPT{File::PosCfg, "Pos", "LPT", Type::Text, 0, "LPT1"};
inline constexpr Key PosPrinter{File::PosCfg, "Pos", "PosPrinter", Type::Text};
inline constexpr Key ReportPrinter{File::PosCfg, "Pos", "ReportPrinter", Type::Text};
inline constexpr Key SeqNoM1{File::PosCfg, "Pos", "SeqNoM1", Type::Integer};
inline constexpr Key ClosePrint{File::PosCfg, "Pos", "ClosePrint", Type::Integer};
// The business summary's default times of day, "hh:mm".
inline constexpr Key StartTime{File::PosCfg, "Pos", "StartTime", Type::Text};
inline constexpr Key EndTime{File::PosCfg, "Pos", "EndTime", Type::Text};
inline constexpr Key IsPrintLabel{File::PosCfg, "Label", "IsPrintLabel", Type::Integer};
inline constexpr Key ComType{File::PosCfg, "Label", "ComType", Type::Integer};
inline constexpr Key ComPort{File::PosCfg, "Label", "ComPort", Type::Integer};
inline constexpr Key Baud{File::PosCfg, "Label", "Baud", Type::Integer};
inline constexpr Key Address{File::PosCfg, "Label", "Address", Type::Integer};
inline constexpr Key PrintType{File::PosCfg, "Label", "PrintType", Type::Integer};
inline constexpr Key Title{File::PosCfg, "Label", "Title", Type::Text};
inline constexpr Key IsTitle{File::PosCfg, "Label", "IsTitle", Type::Integer};
inline constexpr Key IsBarcode{File::PosCfg, "Label", "IsBarcode", Type::Integer};
inline constexpr Key IsClothesName{File::PosCfg, "Label", "IsClothesName", Type::Integer};
inline constexpr Key LabelPrintName{File::PosCfg, "Label", "LabelPrintName", Type::Text};
inline constexpr Key HookNo{File::PosCfg, "Label", "HookNo", Type::Integer};
inline constexpr Key LabelL{File::PosCfg, "Label", "LabelL", Type::Integer, 0, "", 20};
inline constexpr Key LabelH{File::PosCfg, "Label", "LabelH", Type::Integer, 0, "", 30};
inline constexpr Key LabelE{File::PosCfg, "Label", "LabelE", Type::Integer, 0, "", 260};

// config.ini
// The centre the upload program in the same folder sends to (its own file).
inline constexpr Key UploadCenterDataSource{File::Config, "CENTER", "Data Source", Type::Text};
inline constexpr Key MsgHost{File::Config, "Sms", "MsgHost", Type::Text};
inline constexpr Key MsgSrvID{File::Config, "Sms", "MsgSrvID", Type::Integer};
inline constexpr Key MsgUser{File::Config, "Sms", "MsgUser", Type::Text};
inline constexpr Key MsgPsw{File::Config, "Sms", "MsgPsw", Type::Text}; // scrambled by the callers
inline constexpr Key MsgFirst{File::Config, "Sms", "MsgFirst", Type::Text};
inline constexpr Key MsgLast{File::Config, "Sms", "MsgLast", Type::Text};
inline constexpr Key MsgIndex{File::Config, "Sms", "MsgIndex", Type::Integer};
inline constexpr Key CostShow{File::Config, "Sms", "CostShow", Type::Integer};
inline constexpr Key CostSend{File::Config, "Sms", "CostSend", Type::Integer};
inline constexpr Key InputSend{File::Config, "Sms", "InputSend", Type::Integer};
inline constexpr Key InputShow{File::Config, "Sms", "InputShow", Type::Integer};
inline constexpr Key ShowPrint{File::Config, "Pos", "ShowPrint", Type::Integer};
inline constexpr Key CardCenter{File::Config, "Pos", "CardCenter", Type::Integer};
inline constexpr Key AutoUpdate{File::Config, "Pos", "AutoUpdate", Type::Integer};
// Sending and hanging: the copies index of their lists and automatic hooks.
inline constexpr Key SendPrint{File::PosCfg, "Pos", "SendPrint", Type::Integer};
inline constexpr Key HangPrint{File::PosCfg, "Pos", "HangPrint", Type::Integer};
inline constexpr Key AutoHang{File::Config, "Pos", "AutoHang", Type::Integer};

// cardset.ini
inline constexpr Key CardMach{File::CardSet, "card", "CardMach", Type::Integer};

} // namespace inikeys
