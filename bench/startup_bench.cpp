// Start-up to the login window: from starting the counter program on the
// demo shop until its first window is mapped on the X server, against a Qt
// program that shows one window, started the same way. Each run is a new
// process, so the loading of the program's libraries counts. Needs an X
// server in DISPLAY (Xvfb will do).
#include <benchmark/benchmark.h>

#include "bench/RatioReporter.h"
#include "counter/core/uStartup.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

// The X server, told of every window mapped on it.
class Screen {
public:
    Screen()
    {
        if (!std::getenv("DISPLAY"))
            return;
        c_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c_))
            return;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c_);
        ok_ = true;
    }
    ~Screen()
    {
        if (c_)
            xcb_disconnect(c_);
    }
    bool ok() const { return ok_; }

    // Starts program with args and waits until it maps a window: the seconds
    // that took, or a negative number when it ended or took over 30 s.
    double startUntilWindow(const std::string& program, const std::vector<std::string>& args)
    {
        drain();
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("QT_QPA_PLATFORM=", 0) != 0)
                env.emplace_back(*e);
        env.emplace_back("QT_QPA_PLATFORM=xcb");
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
            return -1;
        double seconds = -1;
        pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
        while (seconds < 0) {
            while (xcb_generic_event_t* ev = xcb_poll_for_event(c_)) {
                const bool mapped = (ev->response_type & 0x7f) == XCB_MAP_NOTIFY;
                free(ev);
                if (mapped) {
                    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                    break;
                }
            }
            if (seconds >= 0 || waitpid(pid, nullptr, WNOHANG) == pid ||
                std::chrono::steady_clock::now() - start > std::chrono::seconds(30))
                break;
            poll(&fd, 1, 100);
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return seconds;
    }

private:
    void drain()
    {
        xcb_flush(c_);
        while (xcb_generic_event_t* ev = xcb_poll_for_event(c_))
            free(ev);
    }
    xcb_connection_t* c_ = nullptr;
    bool ok_ = false;
};

Screen* screen = nullptr;
QTemporaryDir* demo = nullptr;

void run(benchmark::State& state, const std::string& program, const std::vector<std::string>& args)
{
    if (!screen->ok()) {
        state.SkipWithError("no X server (DISPLAY)");
        return;
    }
    for (auto _ : state) {
        const double s = screen->startUntilWindow(program, args);
        if (s < 0) {
            state.SkipWithError(("no window from " + program).c_str());
            return;
        }
        state.SetIterationTime(s);
    }
}

void CounterToLogin(benchmark::State& state)
{
    run(state, TANDREL_FILE, {"--folder", demo->path().toStdString()});
}

void OneWindowProgram(benchmark::State& state) { run(state, ONE_WINDOW_FILE, {}); }

BENCHMARK(CounterToLogin)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(9);
BENCHMARK(OneWindowProgram)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(9);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QString error;
    if (!CreateDemoShop(dir.path(), &error)) {
        std::fprintf(stderr, "cannot create the demo shop: %s\n", qPrintable(error));
        return 1;
    }
    Screen s;
    screen = &s;
    demo = &dir;
    bench::initializeInTurns(argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("start-up to the login window: counter / one-window Qt program", "CounterToLogin",
                        "OneWindowProgram");
    benchmark::Shutdown();
    return 0;
}
