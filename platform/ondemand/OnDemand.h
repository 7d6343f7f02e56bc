#pragma once
// A C library a program uses for one feature, loaded when that feature first
// calls it rather than with the program: the libraries of a feature the
// clerk may never use cost more to load at every start than the rest of it.
// A layer defines each function it calls with ONDEMAND_FUNCTION, under the
// library's own name and signature (its header declares them), in a file of
// its own that does not link the library; each call hands over to the
// library's function. A function the layer starts to call is added there
// (the link names one that is missing).

namespace ondemand {

// The address of the function name in the shared library file (its soname,
// "libpq.so.5"), the library loaded at the first call. A library or function
// that cannot be found ends the program with a message naming both: it is
// one the program is installed with.
void* function(const char* library, const char* name);

} // namespace ondemand

#define ONDEMAND_FUNCTION(library, Result, name, params, args)                                                       \
    Result name params                                                                                                 \
    {                                                                                                                  \
        static const auto f = reinterpret_cast<Result(*) params>(::ondemand::function(library, #name));              \
        return f args;                                                                                                 \
    }
