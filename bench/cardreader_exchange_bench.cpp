// Exchanges per second against the reader simulator on a pseudo-terminal,
// next to the floor that the 5 ms pause between request and response sets
// (at most 200 exchanges a second). floor_ratio is the measured rate over
// that floor: 1.0 would mean the exchange costs nothing beyond the pause.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "cardreader/bus/port.h"
#include "cardreader/bus/serial_port.h"
#include "cardreader/protocol/exchange.h"
#include "cardreader/protocol/port_state.h"
#include "cardreader/protocol/result_codes.h"
#include "tests/support/readersim/pty_reader.h"

namespace {

constexpr double kFloorPerSecond = 1000.0 / kestrum::kPauseMs;

using Clock = std::chrono::steady_clock;

void report(benchmark::State& state, Clock::time_point start)
{
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double perSecond = seconds > 0 ? static_cast<double>(state.iterations()) / seconds : 0;
    state.counters["exchanges_per_s"] = perSecond;
    state.counters["floor_per_s"] = kFloorPerSecond;
    state.counters["floor_ratio"] = perSecond / kFloorPerSecond;
}

// The contact family's status request through the shared port state.
void SharedStatusExchange(benchmark::State& state)
{
    readersim::PtyReader sim;
    if (!sim.start()) {
        state.SkipWithError(sim.errorText().c_str());
        return;
    }
    auto port = kestrum::bus::openSerialPort(sim.path());
    if (port == nullptr) {
        state.SkipWithError("the simulator's terminal does not open");
        return;
    }
    const int handle = kestrum::adoptSharedPort(std::move(port), false);
    kestrum::selectSharedHandle(handle);
    const auto start = Clock::now();
    for (auto _ : state) {
        kestrum::setSharedRequest(0x72, nullptr, 0);
        if (kestrum::sharedExchange() != kestrum::kExchangeOk) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    kestrum::closeSharedHandle(handle);
    report(state, start);
}
BENCHMARK(SharedStatusExchange)->Unit(benchmark::kMillisecond)->UseRealTime();

// The identity request through a reader context (23-byte frames).
void ContextIdentityExchange(benchmark::State& state)
{
    readersim::PtyReader sim;
    if (!sim.start()) {
        state.SkipWithError(sim.errorText().c_str());
        return;
    }
    if (!kestrum::openReaderContext(1, kestrum::bus::openSerialPort(sim.path()), false) ||
        kestrum::readerContext(1)->port == nullptr) {
        state.SkipWithError("the simulator's terminal does not open");
        return;
    }
    const auto start = Clock::now();
    for (auto _ : state) {
        kestrum::setContextRequest(1, 0xA1, nullptr, 0);
        if (kestrum::contextExchange(1) != kestrum::kExchangeOk) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    kestrum::closeReaderContext(1);
    report(state, start);
}
BENCHMARK(ContextIdentityExchange)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
