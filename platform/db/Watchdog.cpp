#include "platform/db/Watchdog.h"

#include <libpq-fe.h>
#include <sys/socket.h>
#include <system_error>
#include <utility>

namespace db {

Watchdog::~Watchdog()
{
    {
        std::lock_guard lock(m_);
        quit_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable())
        thread_.join();
    if (cancel_)
        PQfreeCancel(cancel_);
}

void Watchdog::arm(pg_conn* pg, int limitMs, int graceMs)
{
    if (!pg || limitMs <= 0)
        return;
    {
        std::lock_guard lock(m_);
        // The handle is the link's: made at its first statement, and again
        // only for another link or after a cancel took it.
        if (!cancel_ || cancelFor_ != pg) {
            if (cancel_)
                PQfreeCancel(cancel_);
            cancel_ = PQgetCancel(pg);
            cancelFor_ = pg;
        }
        pg_ = pg;
        due_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        grace_ = std::chrono::milliseconds(graceMs);
        stage_ = Stage::Armed;
        fired_ = false;
        if (!thread_.joinable())
            thread_ = std::thread([this] { loop(); });
        // A thread already waiting for an earlier moment finds this one when
        // its wait ends: waking it for every statement would cost a switch of
        // threads each, which a loaded machine makes slow.
        if (due_ >= wakeAt_)
            return;
    }
    cv_.notify_all();
}

bool Watchdog::disarm()
{
    std::lock_guard lock(m_);
    const bool fired = fired_;
    stage_ = Stage::Idle;
    pg_ = nullptr;
    fired_ = false;
    return fired;
}

void Watchdog::linkClosed()
{
    std::lock_guard lock(m_);
    if (cancel_)
        PQfreeCancel(cancel_);
    cancel_ = nullptr;
    cancelFor_ = nullptr;
}

void Watchdog::sendCancel(pg_cancel* cancel)
{
    if (!cancel)
        return;
    bool idle = false;
    if (!cancelling_->compare_exchange_strong(idle, true)) {
        PQfreeCancel(cancel);
        return;
    }
    try {
        std::thread([cancel, busy = cancelling_] {
            char error[256];
            PQcancel(cancel, error, int(sizeof error));
            PQfreeCancel(cancel);
            busy->store(false);
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the cut alone ends the statement.
        PQfreeCancel(cancel);
        cancelling_->store(false);
    }
}

void Watchdog::loop()
{
    std::unique_lock lock(m_);
    while (!quit_) {
        if (stage_ != Stage::Armed && stage_ != Stage::Cancelled) {
            wakeAt_ = std::chrono::steady_clock::time_point::max();
            cv_.wait(lock);
            continue;
        }
        wakeAt_ = due_;
        cv_.wait_until(lock, wakeAt_);
        // Disarmed, armed again for a later moment, or quitting: look again.
        if (quit_ || (stage_ != Stage::Armed && stage_ != Stage::Cancelled) || std::chrono::steady_clock::now() < due_)
            continue;
        fired_ = true;
        if (stage_ == Stage::Armed) {
            stage_ = Stage::Cancelled;
            due_ = std::chrono::steady_clock::now() + grace_;
            sendCancel(std::exchange(cancel_, nullptr));
        } else {
            // No answer even to the cancel request: the waiting call returns
            // once its socket is shut, and libpq marks the link bad.
            stage_ = Stage::Cut;
            if (pg_) {
                const int fd = PQsocket(pg_);
                if (fd >= 0)
                    ::shutdown(fd, SHUT_RDWR);
            }
        }
    }
}

} // namespace db
