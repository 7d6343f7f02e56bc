/*
 * Moves bytes under a time limit by waiting in poll() through one helper, which resumes after
 * signals without stretching the limit. Writing loops until the device has taken everything or one
 * overall deadline passes; reading waits once and hands back what a single read gives. Both need a
 * non-blocking descriptor, or the transfer itself could outlast the time-out.
 */
#include "cardreader/bus/fd_io.h"

#include <cerrno>
#include <chrono>

#include <poll.h>
#include <unistd.h>

namespace kestrum::bus {
namespace {

using Clock = std::chrono::steady_clock;

int msUntil(Clock::time_point deadline)
{
    // The cast drops part milliseconds: 0.9 ms left counts as 0, and poll() then only checks.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// poll() that resumes after a signal with the time that is left.
int pollFor(int fd, short events, int timeoutMs, short& revents)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        pollfd p{fd, events, 0};
        int r = ::poll(&p, 1, timeoutMs);
        if (r >= 0) {
            revents = p.revents;
            return r;
        }
        if (errno != EINTR)
            return -1;
        timeoutMs = msUntil(deadline);
    }
}

} // namespace

long writeWithTimeout(int fd, const std::uint8_t* data, std::size_t length, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::size_t done = 0;
    while (done < length) {
        // Writing comes before waiting, so even a zero time-out sends what the driver takes at
        // once.
        ssize_t n = ::write(fd, data + done, length - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return done > 0 ? static_cast<long>(done) : -1;
        short revents = 0;
        int r = pollFor(fd, POLLOUT, msUntil(deadline), revents);
        if (r < 0)
            return done > 0 ? static_cast<long>(done) : -1;
        if (r == 0)
            break; // the device did not take the rest in time
        if ((revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 && (revents & POLLOUT) == 0)
            return done > 0 ? static_cast<long>(done) : -1;
    }
    return static_cast<long>(done);
}

long readWithTimeout(int fd, std::uint8_t* data, std::size_t max, int timeoutMs)
{
    if (max == 0)
        return 0;
    short revents = 0;
    // poll() takes a negative time-out as no limit, so it becomes a single check here.
    int r = pollFor(fd, POLLIN, timeoutMs < 0 ? 0 : timeoutMs, revents);
    if (r < 0)
        return -1;
    if (r == 0)
        return 0;
    if ((revents & POLLIN) == 0)
        return -1; // error or hang-up, nothing to read
    for (;;) {
        ssize_t n = ::read(fd, data, max);
        if (n > 0)
            return static_cast<long>(n);
        if (n == 0)
            return -1; // end of file: the device went away
        if (errno == EINTR)
            continue;
        // Readiness can be gone by the time of the read; that counts as no input, without a second
        // wait.
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        return -1;
    }
}

void closeFd(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

} // namespace kestrum::bus
