// A stand-in for the usbrf reader library, for the tests: Open_USB opens the
// reader on the serial port USBRF_TEST_PORT (a zero-based index, default 2,
// that is COM3) through libkestrum.so, whose rf_ functions the counter then
// uses with the handle.
#include "cardreader/kestrum.h"

#include <cstdlib>

#define DOUBLE_API extern "C" __attribute__((visibility("default")))

DOUBLE_API int Open_USB()
{
    const char* port = std::getenv("USBRF_TEST_PORT");
    return rf_init(port ? std::atoi(port) : 2, 0);
}

DOUBLE_API int Close_USB(int handle) { return rf_exit(handle); }
