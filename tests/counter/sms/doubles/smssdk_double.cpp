// Stand-in for the outside SMS library: records every call (texts as their
// GBK bytes in hexadecimal) and answers as the test sets it.
#include <cstdio>
#include <mutex>
#include <string>

namespace {
std::mutex m;
std::string calls;
int connectResult = 7, sendResult = 0, left = 321;

std::string hex(const char* s)
{
    std::string out;
    char b[3];
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p) {
        std::snprintf(b, sizeof b, "%02X", *p);
        out += b;
    }
    return out;
}
void record(const std::string& line)
{
    std::lock_guard<std::mutex> lock(m);
    calls += line + "\n";
}
} // namespace

extern "C" {

__attribute__((visibility("default"))) int Sms_Connect(const char* host, int serviceId, const char* user,
                                                       const char* password, int a, int b)
{
    record("connect " + std::string(host) + " " + std::to_string(serviceId) + " " + user + " " + password + " " +
           std::to_string(a) + " " + std::to_string(b));
    return connectResult;
}

__attribute__((visibility("default"))) void Sms_Send(const char* mobile, const char* message, int* result)
{
    record("send " + std::string(mobile) + " " + hex(message));
    *result = sendResult;
}

__attribute__((visibility("default"))) void Sms_DisConnect() { record("disconnect"); }

__attribute__((visibility("default"))) int Sms_KYSms(int handle)
{
    record("left " + std::to_string(handle));
    return left;
}

// Test controls.
__attribute__((visibility("default"))) void SmsDouble_Set(int connect, int send, int messagesLeft)
{
    std::lock_guard<std::mutex> lock(m);
    connectResult = connect;
    sendResult = send;
    left = messagesLeft;
    calls.clear();
}

// The calls so far; valid until the next call of the library.
__attribute__((visibility("default"))) const char* SmsDouble_Calls()
{
    static std::string copy;
    std::lock_guard<std::mutex> lock(m);
    copy = calls;
    return copy.c_str();
}
}
