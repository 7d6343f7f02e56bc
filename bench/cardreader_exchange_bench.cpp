// Exchanges per second against the reader simulator on a pseudo-terminal,
// next to the floor that the 5 ms pause between request and response sets
// (at most 200 exchanges a second), and next to a bare exchange: the same
// frame written and its answer read with plain system calls on the terminal,
// after the same pause. floor_ratio is the measured rate over that floor:
// 1.0 would mean the exchange costs nothing beyond the pause. Each figure and
// its bare one run in turns, five times; the medians' ratios are printed at
// the end.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "bench/RatioReporter.h"
#include "cardreader/bus/port.h"
#include "cardreader/bus/serial_port.h"
#include "cardreader/protocol/exchange.h"
#include "cardreader/protocol/frame.h"
#include "cardreader/protocol/port_state.h"
#include "cardreader/protocol/result_codes.h"
#include "tests/support/readersim/pty_reader.h"

namespace {

constexpr double kFloorPerSecond = 1000.0 / kestrum::kPauseMs;

using Clock = std::chrono::steady_clock;

#define FIVE_TIMES(name)                                                                                               \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true)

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
FIVE_TIMES(SharedStatusExchange);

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
FIVE_TIMES(ContextIdentityExchange);

// The request of a command to device 0 written on the terminal as it is,
// the answer read as it comes: a response header, then the rest it announces.
void bareExchange(benchmark::State& state, std::uint8_t command)
{
    readersim::PtyReader sim;
    if (!sim.start()) {
        state.SkipWithError(sim.errorText().c_str());
        return;
    }
    const int fd = ::open(sim.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios tio{};
    if (fd < 0 || ::tcgetattr(fd, &tio) != 0) {
        state.SkipWithError("the simulator's terminal does not open");
        return;
    }
    ::cfmakeraw(&tio);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &tio);
    std::uint8_t request[kestrum::kFrameOverhead];
    kestrum::setRequest(request, sizeof request, 0x00, command, nullptr, 0);
    request[sizeof request - 1] = kestrum::checkByte(request, sizeof request - 1);
    const auto readExactly = [fd](std::uint8_t* into, std::size_t want) {
        for (std::size_t got = 0; got < want;) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 1000) <= 0)
                return false;
            const ssize_t n = ::read(fd, into + got, want - got);
            if (n < 0)
                return false;
            got += static_cast<std::size_t>(n);
        }
        return true;
    };
    const auto start = Clock::now();
    std::uint8_t answer[kestrum::kBufferSize];
    for (auto _ : state) {
        ::tcflush(fd, TCIOFLUSH);
        timespec pause{0, kestrum::kPauseMs * 1000000L};
        const bool ok = ::write(fd, request, sizeof request) == ssize_t(sizeof request) &&
                        ::nanosleep(&pause, nullptr) == 0 && readExactly(answer, 5) &&
                        readExactly(answer + 5, answer[4] + kestrum::kFrameOverhead - 5) &&
                        kestrum::checkResponse(answer, answer[4] + kestrum::kFrameOverhead) == kestrum::kExchangeOk;
        if (!ok) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    ::close(fd);
    report(state, start);
}

void BareStatusExchange(benchmark::State& state) { bareExchange(state, 0x72); }
void BareIdentityExchange(benchmark::State& state) { bareExchange(state, 0xA1); }
FIVE_TIMES(BareStatusExchange);
FIVE_TIMES(BareIdentityExchange);

} // namespace

int main(int argc, char** argv)
{
    if (!bench::initializeInTurns(argc, argv))
        return 1;
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("status exchange: ours / bare", "SharedStatusExchange", "BareStatusExchange");
    reporter.printRatio("identity exchange: ours / bare", "ContextIdentityExchange", "BareIdentityExchange");
    benchmark::Shutdown();
    return 0;
}
