#pragma once
// The card reader libraries, loaded when a card operation first needs them,
// so that the counter starts without any of them:
//
//   libkestrum.so  the contact card functions and the ks_ family; cardset.ini
//                  [card] KestrumLibrary names it, else it is looked for
//                  beside the program
//   WD1012         Mifare reader kind 0; [card] Wd1012Library
//   usbrf          Mifare reader kind 1 (Open_USB, Close_USB); [card]
//                  UsbrfLibrary. Its rf_ functions are taken from it, or from
//                  libkestrum.so where it does not export them.
//
// A relative file name counts from the program folder. A library that
// cannot be loaded is tried again at the next operation; the operation is
// told which library is missing and why.

#include <QString>
#include <memory>

namespace carddev {

// The functions used of each library. Arguments and results are those of
// the card reader library's families; the WD1012 functions return a negative
// number on failure.
struct KestrumApi {
    int (*ic_init)(int port, int baud);
    int (*ic_exit)(int icdev);
    int (*get_status)(int icdev, short* status);
    int (*dv_beep)(int icdev, int duration);
    short (*asc_hex)(const char* text, unsigned char* bytes, int count);
    int (*chk_4442)(int icdev);
    int (*csc_4442)(int icdev, int unused, const unsigned char* code);
    int (*srd_4442)(int icdev, int address, int length, unsigned char* data);
    int (*swr_4442)(int icdev, int address, int length, const unsigned char* data);
    int (*chk_4428)(int icdev);
    int (*csc_4428)(int icdev, int unused, const unsigned char* code);
    int (*srd_4428)(int icdev, int address, int length, unsigned char* data);
    int (*swr_4428)(int icdev, int address, int length, const unsigned char* data);
    int (*ks_openPort)(int n);
    int (*ks_closePort)(int n);
    int (*ks_loadKey)(int n, const unsigned char* key, int keyType);
    int (*ks_readBlock)(int n, int block, unsigned char* data);
    int (*ks_writeBlock)(int n, int block, const unsigned char* data);
    int (*ks_beep)(int n);
    int (*ks_getCardNo_DWORD)(int n, unsigned int* serial);
    void (*ks_strHexToChar)(const char* text, int length, unsigned char* bytes);
    int (*chk_24c64)(int icdev);
    int (*srd_24c64)(int icdev, int address, int length, unsigned char* data);
    int (*swr_24c64)(int icdev, int address, int length, const unsigned char* data);
    // Why the last open failed (see kestrum.h); null for a library that has none.
    int (*ks_lastOpenError)();
};

struct Wd1012Api {
    int (*OpenPort_2)(int port);
    int (*ClosePort)();
    int (*GetCardNo_Cardinal)(unsigned int* serial);
    int (*LoadPassword)(int block, const unsigned char* key);
    int (*Read)(unsigned char* data);
    int (*Write)(const unsigned char* data);
    int (*StrHexToChar)(const char* text, int length, unsigned char* bytes);
};

struct UsbrfApi {
    int (*Open_USB)();
    int (*Close_USB)(int handle);
    int (*rf_get_status)(int icdev, char* text);
    int (*rf_card)(int icdev, int mode, unsigned int* serial);
    int (*rf_authentication)(int icdev, int mode, int sector);
    int (*rf_read)(int icdev, int block, unsigned char* data);
    int (*rf_write)(int icdev, int block, const unsigned char* data);
    int (*rf_halt)(int icdev);
    int (*rf_beep)(int icdev, int duration);
    int (*rf_load_key_hex)(int icdev, int mode, int sector, const char* key);
};

class TCardLibraries {
public:
    // folder: the program folder (cardset.ini, relative library names).
    explicit TCardLibraries(QString folder);
    ~TCardLibraries();
    TCardLibraries(const TCardLibraries&) = delete;
    TCardLibraries& operator=(const TCardLibraries&) = delete;

    // The library's functions, or null with `missing` saying which library
    // (and file) could not be loaded or lacks a function.
    const KestrumApi* Kestrum(QString& missing);
    const Wd1012Api* Wd1012(QString& missing);
    const UsbrfApi* Usbrf(QString& missing);

    struct Loaded; // an open library

private:
    QString folder_;
    std::unique_ptr<Loaded> kestrum_, wd1012_, usbrf_;
    KestrumApi kestrumApi_{};
    Wd1012Api wd1012Api_{};
    UsbrfApi usbrfApi_{};
};

} // namespace carddev
