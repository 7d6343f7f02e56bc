#pragma once
// A statement on the server that runs past its limit is cancelled from a
// thread of its own, since the window's thread is the one waiting for it:
// first libpq's cancel request (a backend that still runs ends the statement
// with an error), then, when no answer comes within the grace time (a backend
// that is stopped, a server that no longer answers), the link is cut so that
// the waiting call returns and the connection reports it lost.
//
// The cancel request connects to the server and waits for its answer, which
// a stopped server never gives: it is sent from a thread of its own, so the
// cut comes at the limit plus the grace whatever the request does.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

struct pg_conn;
struct pg_cancel;

namespace db {

class Watchdog {
public:
    Watchdog() = default;
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // Watches the statement about to run on pg; limitMs <= 0 watches nothing.
    void arm(pg_conn* pg, int limitMs, int graceMs);
    // The statement is over. True when the watchdog had to step in.
    bool disarm();
    // The link the statements ran on is closed: its cancel handle goes with
    // it (a new link at the same address gets a handle of its own).
    void linkClosed();

private:
    enum class Stage { Idle, Armed, Cancelled, Cut };
    void loop();
    // Sends the request and frees it on a thread that nobody waits for. While
    // an earlier request still waits for the server, none is sent: the server
    // is not answering, and the cut ends the statement all the same.
    void sendCancel(pg_cancel* cancel);

    std::mutex m_;
    std::condition_variable cv_;
    std::thread thread_;
    pg_conn* pg_ = nullptr;
    pg_cancel* cancel_ = nullptr; // made once for the link cancelFor_
    pg_conn* cancelFor_ = nullptr;
    std::chrono::steady_clock::time_point due_;
    std::chrono::milliseconds grace_{0};
    Stage stage_ = Stage::Idle;
    bool fired_ = false;
    bool quit_ = false;
    // When the thread's wait ends by itself (never while it waits for an arm).
    std::chrono::steady_clock::time_point wakeAt_ = std::chrono::steady_clock::time_point::max();
    // A cancel request is on its way; shared with its thread, which may
    // outlive this watchdog.
    std::shared_ptr<std::atomic<bool>> cancelling_ = std::make_shared<std::atomic<bool>>(false);
};

// Arms a watchdog for the life of a scope.
class Watched {
public:
    Watched(Watchdog* w, pg_conn* pg, int limitMs, int graceMs) : w_(pg ? w : nullptr)
    {
        if (w_)
            w_->arm(pg, limitMs, graceMs);
    }
    ~Watched() { end(); }
    Watched(const Watched&) = delete;
    Watched& operator=(const Watched&) = delete;
    // True when the statement ran past its limit.
    bool end()
    {
        if (!w_)
            return fired_;
        fired_ = w_->disarm();
        w_ = nullptr;
        return fired_;
    }

private:
    Watchdog* w_;
    bool fired_ = false;
};

} // namespace db
