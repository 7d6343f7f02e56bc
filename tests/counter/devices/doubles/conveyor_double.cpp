// Stands in for the garment conveyor's controller library: exports its three
// functions and records every call; each succeeds.

#include <cstdint>
#include <string>

namespace {
std::string calls;

void record(const std::string& call)
{
    if (!calls.empty())
        calls += ';';
    calls += call;
}
} // namespace

extern "C" {

__attribute__((visibility("default"))) int t3ic_init(std::uint16_t port, std::int32_t baud)
{
    record("init " + std::to_string(port) + ' ' + std::to_string(baud));
    return 0;
}

__attribute__((visibility("default"))) int t3MoveTo(std::int32_t hookNo)
{
    record("move " + std::to_string(hookNo));
    return 0;
}

__attribute__((visibility("default"))) int t3ic_close(std::int32_t port)
{
    record("close " + std::to_string(port));
    return 0;
}

// The test's side: the calls so far, forgotten once read.
__attribute__((visibility("default"))) const char* conveyor_double_take_calls()
{
    static std::string taken;
    taken = calls;
    calls.clear();
    return taken.c_str();
}
}
