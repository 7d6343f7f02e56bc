// libkestrum.so whose ic_exit closes the reader but reports a failure, to see
// what the counter does when closing the contact reader fails. Every other
// function is libkestrum.so's own, reached through this library's
// dependency.
#include <dlfcn.h>

extern "C" __attribute__((visibility("default"))) int ic_exit(int icdev)
{
    using Exit = int (*)(int);
    static const auto real = reinterpret_cast<Exit>(::dlsym(RTLD_NEXT, "ic_exit"));
    if (real)
        real(icdev);
    return -1;
}
