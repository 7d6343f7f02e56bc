/*
 * Looks up a library's function by name, keeping each library's handle for later calls.
 */
#include "platform/ondemand/OnDemand.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

namespace ondemand {

void* function(const char* library, const char* name)
{
    static std::mutex m;
    static std::map<std::string, void*> loaded;
    std::lock_guard lock(m);
    // A name not seen before gets a null entry, which dlopen fills; the lock keeps threads from
    // doing this at once.
    void*& handle = loaded[library];
    if (!handle)
        handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    void* f = handle ? dlsym(handle, name) : nullptr;
    if (!f) {
        std::fprintf(stderr, "%s: cannot load %s (%s)\n", library, name, dlerror());
        std::abort();
    }
    return f;
}

} // namespace ondemand
