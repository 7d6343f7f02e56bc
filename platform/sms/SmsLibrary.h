#pragma once
// The outside SMS library, loaded at run time from the file the settings name.
// It exports, with the C calling convention and GBK texts ending in a zero:
//   int  Sms_Connect(const char* host, int serviceId, const char* user,
//                    const char* password, int, int)   negative: failure, else a handle
//   void Sms_Send(const char* mobile, const char* message, int* result)
//   void Sms_DisConnect(void)
//   int  Sms_KYSms(int handle)                          messages left on the account
// Calls may come from a worker thread; one object is used by one thread at a time.

#include <QString>
#include <memory>

class QLibrary;

namespace sms {

class SmsLibrary {
public:
    SmsLibrary();
    ~SmsLibrary();
    SmsLibrary(const SmsLibrary&) = delete;
    SmsLibrary& operator=(const SmsLibrary&) = delete;

    // False with the reason when the file cannot be loaded or lacks a function.
    bool Load(const QString& file, QString* error);
    int Connect(const QString& host, int serviceId, const QString& user, const QString& password);
    // The library's result of the send (negative: refused).
    int Send(const QString& mobile, const QString& message);
    void Disconnect();
    int MessagesLeft(int handle);

private:
    using ConnectFn = int (*)(const char*, int, const char*, const char*, int, int);
    using SendFn = void (*)(const char*, const char*, int*);
    using DisconnectFn = void (*)();
    using LeftFn = int (*)(int);
    std::unique_ptr<QLibrary> lib_;
    ConnectFn connect_ = nullptr;
    SendFn send_ = nullptr;
    DisconnectFn disconnect_ = nullptr;
    LeftFn left_ = nullptr;
};

} // namespace sms
