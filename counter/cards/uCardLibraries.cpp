/*
 * Loads the card reader libraries at run time, each on its first request, and hands out tables of
 * their functions. A request finds the file through cardset.ini, opens it, looks up every required
 * name and only then stores the handle, which makes later requests return the same table at once.
 * A failure returns null with a text in missing and stores nothing for that library, so the next
 * request tries again from the setting. The tables belong to the TCardLibraries object and must
 * not be used after it is gone.
 */
#include "counter/cards/uCardLibraries.h"

#include "platform/ini/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>
#include <iterator>

namespace carddev {

// Owns one open library. Dropping it closes the file, which is also how a library that lacks a
// function is unloaded again.
struct TCardLibraries::Loaded {
    void* handle = nullptr;
    ~Loaded()
    {
        if (handle)
            ::dlclose(handle);
    }
};

namespace {

const QString kSection = QStringLiteral("card");

// The file a setting names, relative names from the program folder; an
// empty setting gives `fallback`.
QString libraryFile(const QString& folder, const char* key, const QString& fallback)
{
    TIniFile ini(folder + QStringLiteral("cardset.ini"));
    const QString name = ini.ReadString(kSection, QString::fromLatin1(key), QString()).trimmed();
    if (name.isEmpty())
        return fallback;
    // With the folder /opt/pos/, the setting reader.so gives /opt/pos/reader.so; an absolute path
    // is used as it stands.
    return QFileInfo(name).isAbsolute() ? name : QDir(folder).filePath(name);
}

// Resolves every name into the table of function pointers (laid out in the
// order of the names). False with `missing` naming what failed.
template <typename Api>
bool resolve(void* handle, const char* const* names, std::size_t count, Api& api, const QString& what, QString& missing,
             void* fallback = nullptr)
{
    static_assert(sizeof(Api) % sizeof(void*) == 0);
    // The struct is filled as a plain array, so name i must stand for member i. The size checks
    // beside the name lists catch a missing entry, but not two swapped ones.
    auto* table = reinterpret_cast<void**>(&api);
    for (std::size_t i = 0; i < count; ++i) {
        void* f = ::dlsym(handle, names[i]);
        // The test for null matters: on Linux, dlsym with a null handle searches the libraries
        // already loaded for the whole program.
        if (!f && fallback)
            f = ::dlsym(fallback, names[i]);
        if (!f) {
            missing = QStringLiteral("%1 没有函数 %2").arg(what, QString::fromLatin1(names[i]));
            return false;
        }
        table[i] = f;
    }
    return true;
}

// These 24 names fill the first 24 pointers of KestrumApi; ks_lastOpenError makes the 25th and
// must stay its last member.
const char* const kKestrumNames[] = {
    "ic_init",      "ic_exit",    "get_status",   "dv_beep",       "asc_hex",  "chk_4442",           "csc_4442",
    "srd_4442",     "swr_4442",   "chk_4428",     "csc_4428",      "srd_4428", "swr_4428",           "ks_openPort",
    "ks_closePort", "ks_loadKey", "ks_readBlock", "ks_writeBlock", "ks_beep",  "ks_getCardNo_DWORD", "ks_strHexToChar",
    "chk_24c64",    "srd_24c64",  "swr_24c64"};
// ... and ks_lastOpenError, which a library may lack.
static_assert((sizeof(kKestrumNames) / sizeof(*kKestrumNames) + 1) * sizeof(void*) == sizeof(KestrumApi));

const char* const kWd1012Names[] = {"OpenPort_2", "ClosePort", "GetCardNo_Cardinal", "LoadPassword",
                                    "Read",       "Write",     "StrHexToChar"};
static_assert(sizeof(kWd1012Names) / sizeof(*kWd1012Names) * sizeof(void*) == sizeof(Wd1012Api));

const char* const kUsbrfNames[] = {"Open_USB", "Close_USB", "rf_get_status", "rf_card", "rf_authentication",
                                   "rf_read",  "rf_write",  "rf_halt",       "rf_beep", "rf_load_key_hex"};
static_assert(sizeof(kUsbrfNames) / sizeof(*kUsbrfNames) * sizeof(void*) == sizeof(UsbrfApi));

// Opens the file; null with `missing` saying why.
std::unique_ptr<TCardLibraries::Loaded> open(const QString& file, const QString& what, QString& missing)
{
    if (file.isEmpty()) {
        missing = QStringLiteral("未设置%1读卡器函数库").arg(what);
        return nullptr;
    }
    ::dlerror();
    // RTLD_NOW makes a library with unresolved functions fail here instead of in the middle of a
    // card action. RTLD_LOCAL keeps its names from serving libraries loaded later.
    void* handle = ::dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // Read at once, because dlerror gives its text only once and later dl calls may replace
        // it.
        const char* why = ::dlerror();
        missing = QStringLiteral("找不到%1读卡器函数库 %2").arg(what, file);
        if (why)
            missing += QStringLiteral("（%1）").arg(QString::fromLocal8Bit(why));
        return nullptr;
    }
    auto loaded = std::make_unique<TCardLibraries::Loaded>();
    loaded->handle = handle;
    return loaded;
}
} // namespace

TCardLibraries::TCardLibraries(QString folder) : folder_(std::move(folder))
{
    // libraryFile appends "cardset.ini" directly to the folder, so the slash must be there.
    if (!folder_.isEmpty() && !folder_.endsWith(QLatin1Char('/')))
        folder_ += QLatin1Char('/');
}

// Defined where Loaded is complete, so that destroying the members closes their libraries.
TCardLibraries::~TCardLibraries() = default;

const KestrumApi* TCardLibraries::Kestrum(QString& missing)
{
    if (kestrum_)
        return &kestrumApi_;
    const QString what = QStringLiteral("Kestrum");
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libkestrum.so"));
    auto loaded = open(libraryFile(folder_, "KestrumLibrary", beside), what, missing);
    // A failed lookup may leave kestrumApi_ partly filled; that stays hidden because kestrum_ is
    // not set.
    if (!loaded || !resolve(loaded->handle, kKestrumNames, std::size(kKestrumNames), kestrumApi_, what, missing))
        return nullptr;
    // May be null, so a caller must test this pointer before calling it.
    kestrumApi_.ks_lastOpenError = reinterpret_cast<int (*)()>(::dlsym(loaded->handle, "ks_lastOpenError"));
    kestrum_ = std::move(loaded);
    return &kestrumApi_;
}

const Wd1012Api* TCardLibraries::Wd1012(QString& missing)
{
    if (wd1012_)
        return &wd1012Api_;
    const QString what = QStringLiteral("WD1012");
    // There is no default file here: without a setting, open reports that the library is not set.
    auto loaded = open(libraryFile(folder_, "Wd1012Library", QString()), what, missing);
    if (!loaded || !resolve(loaded->handle, kWd1012Names, std::size(kWd1012Names), wd1012Api_, what, missing))
        return nullptr;
    wd1012_ = std::move(loaded);
    return &wd1012Api_;
}

const UsbrfApi* TCardLibraries::Usbrf(QString& missing)
{
    if (usbrf_)
        return &usbrfApi_;
    const QString what = QStringLiteral("usbrf");
    auto loaded = open(libraryFile(folder_, "UsbrfLibrary", QString()), what, missing);
    if (!loaded)
        return nullptr;
    // The rf_ functions the usbrf library lacks come from libkestrum.so.
    QString kestrumMissing;
    // Kestrum must be asked first, since that call sets kestrum_. Its own error text is set aside:
    // a missing Kestrum matters only if usbrf lacks a function. The handle stays in kestrum_,
    // which keeps the borrowed functions loaded.
    void* fallback = Kestrum(kestrumMissing) ? kestrum_->handle : nullptr;
    if (!resolve(loaded->handle, kUsbrfNames, std::size(kUsbrfNames), usbrfApi_, what, missing, fallback))
        return nullptr;
    usbrf_ = std::move(loaded);
    return &usbrfApi_;
}

} // namespace carddev
