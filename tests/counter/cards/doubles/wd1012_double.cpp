// A stand-in for the WD1012 reader library, for the tests: each function
// does what the counter relies on, over libkestrum.so's multi-reader family
// and so over the reader simulator. LoadPassword authenticates by reading the
// block, so a wrong key fails there as it does on the real reader.
#include "cardreader/kestrum.h"

#define DOUBLE_API extern "C" __attribute__((visibility("default")))

namespace {
int g_context = 0;
int g_block = 0;
} // namespace

DOUBLE_API int OpenPort_2(int port)
{
    if (ks_openPort(port) != 1)
        return -1;
    g_context = port;
    return 0;
}

DOUBLE_API int ClosePort() { return ks_closePort(g_context) == 1 ? 0 : -1; }

DOUBLE_API int GetCardNo_Cardinal(unsigned int* serial) { return ks_getCardNo_DWORD(g_context, serial) == 1 ? 0 : -1; }

DOUBLE_API int LoadPassword(int block, const unsigned char* key)
{
    unsigned char probe[16];
    if (ks_loadKey(g_context, key, 0) != 1 || ks_readBlock(g_context, block, probe) != 1)
        return -1;
    g_block = block;
    return 0;
}

DOUBLE_API int Read(unsigned char* data) { return ks_readBlock(g_context, g_block, data) == 1 ? 0 : -1; }

DOUBLE_API int Write(const unsigned char* data) { return ks_writeBlock(g_context, g_block, data) == 1 ? 0 : -1; }

DOUBLE_API int StrHexToChar(const char* text, int length, unsigned char* bytes)
{
    ks_strHexToChar(text, length, bytes);
    return 0;
}
