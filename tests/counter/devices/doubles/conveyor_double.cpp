// Stands in for the garment conveyor's controller library: exports its three
// functions, records every call and fails the calls a test asks it to.

#include <cstdint>
#include <set>
#include <string>

namespace {
std::string calls;
bool failInit = false;
std::set<std::int32_t> failMoves;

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
    return failInit ? 1 : 0;
}

__attribute__((visibility("default"))) int t3MoveTo(std::int32_t hookNo)
{
    record("move " + std::to_string(hookNo));
    return failMoves.count(hookNo) ? 1 : 0;
}

__attribute__((visibility("default"))) int t3ic_close(std::int32_t port)
{
    record("close " + std::to_string(port));
    return 0;
}

// The test's side: the calls so far (and forget them), and failures to come.
__attribute__((visibility("default"))) const char* conveyor_double_take_calls()
{
    static std::string taken;
    taken = calls;
    calls.clear();
    return taken.c_str();
}

__attribute__((visibility("default"))) void conveyor_double_fail(int init, std::int32_t moveHook)
{
    failInit = init != 0;
    failMoves.clear();
    if (moveHook > 0)
        failMoves.insert(moveHook);
}
}
