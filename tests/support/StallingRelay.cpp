/*
 * Runs every link on one thread, which polls a wake pipe, the listener and both ends of each link,
 * and copies what is ready to the other end. The control calls set flags under m_ and write to the
 * pipe when the loop must notice at once. While stalled, only the pipe is polled, so data and new
 * connections wait in the system's buffers. The loop holds m_ while it moves data, and lets go of
 * it while it polls.
 */
#include "tests/support/StallingRelay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace testsupport {

namespace {
int connectTo(const QString& host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found) != 0)
        return -1;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, found->ai_addr, found->ai_addrlen) != 0) {
        ::close(fd);
        ::freeaddrinfo(found);
        return -1;
    }
    ::freeaddrinfo(found);
    return fd;
}

// The program's simple query "COMMIT", as the protocol frames its text.
bool holdsCommit(const char* buf, ssize_t n)
{
    // sizeof counts the closing zero, so seven bytes must match and "COMMIT;" does not.
    static const char text[] = "COMMIT";
    return std::search(buf, buf + n, text, text + sizeof text) != buf + n; // with its closing zero
}

// Moves what one side has to the other; false when either side is gone, or
// when swallow is set and what came holds a COMMIT (then *swallowed is set
// and nothing is passed on).
bool pass(int from, int to, bool swallow = false, bool* swallowed = nullptr)
{
    char buf[16384];
    // Nothing to read leaves the link alive; a closed or broken connection ends it.
    const ssize_t n = ::recv(from, buf, sizeof buf, MSG_DONTWAIT);
    if (n <= 0)
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    // Checked before sending, so no part of this read reaches the server.
    if (swallow && holdsCommit(buf, n)) {
        *swallowed = true;
        return false;
    }
    for (ssize_t sent = 0; sent < n;) {
        const ssize_t w = ::send(to, buf + sent, size_t(n - sent), MSG_NOSIGNAL);
        if (w <= 0)
            return false;
        sent += w;
    }
    return true;
}
} // namespace

StallingRelay::StallingRelay(const QString& host, int port) : host_(host), serverPort_(port)
{
    int pipeFds[2];
    // Non-blocking at both ends: the loop can drain the pipe until it is empty, and wake() never
    // waits on a full one.
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    wakeRead_ = pipeFds[0];
    wakeWrite_ = pipeFds[1];
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    // Set only once everything has worked, so listening() stays false after any failure and no
    // thread runs.
    listener_ = fd;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { loop(); });
}

StallingRelay::~StallingRelay()
{
    {
        // The lock is released before the join, because the loop needs it to see quit_.
        std::lock_guard lock(m_);
        quit_ = true;
    }
    wake();
    if (thread_.joinable())
        thread_.join();
    for (const auto& [a, b] : links_) {
        ::close(a);
        ::close(b);
    }
    for (int fd : held_)
        ::close(fd);
    for (int fd : {listener_, wakeRead_, wakeWrite_})
        if (fd >= 0)
            ::close(fd);
}

void StallingRelay::wake()
{
    if (wakeWrite_ < 0)
        return;
    const ssize_t n = ::write(wakeWrite_, "x", 1);
    (void)n; // a full pipe wakes the loop all the same
}

void StallingRelay::stall()
{
    // The loop holds m_ for a whole round of passing, so a round under way finishes first and
    // nothing moves once stall() has returned.
    std::lock_guard lock(m_);
    stalled_ = true;
    wake();
}

void StallingRelay::goOn()
{
    std::lock_guard lock(m_);
    stalled_ = false;
    // A stalled loop waits on the pipe alone, without a timeout, so only this gets it going.
    wake();
}

void StallingRelay::dropLinks()
{
    std::lock_guard lock(m_);
    // The loop closes the links itself, because its poll may be using their descriptors. That can
    // happen after this call has returned, and it works while stalled too.
    drop_ = true;
    wake();
}

void StallingRelay::loseNextAnswer()
{
    // No wake is needed: the flag matters only when the server's end becomes ready, and that ends
    // the poll by itself. The same holds for swallowNextCommit and the program's end.
    std::lock_guard lock(m_);
    loseAnswer_ = true;
}

void StallingRelay::swallowNextCommit()
{
    std::lock_guard lock(m_);
    swallowCommit_ = true;
}

void StallingRelay::releaseHeld()
{
    std::lock_guard lock(m_);
    swallowCommit_ = false;
    for (int fd : held_)
        ::close(fd);
    held_.clear();
}

// Called from loop() with m_ held, as it adds to links_.
void StallingRelay::accept()
{
    const int program = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (program < 0)
        return;
    const int server = connectTo(host_, serverPort_);
    if (server < 0) {
        ::close(program);
        return;
    }
    links_.emplace_back(program, server);
}

void StallingRelay::loop()
{
    for (;;) {
        bool stalled = false;
        {
            std::lock_guard lock(m_);
            if (quit_)
                return;
            if (drop_) {
                for (const auto& [a, b] : links_) {
                    ::close(a);
                    ::close(b);
                }
                links_.clear();
                drop_ = false;
            }
            stalled = stalled_;
        }
        // Entry 0 is the pipe and 1 the listener; link k has its program end at 2 + 2k and its
        // server end at 3 + 2k.
        std::vector<pollfd> fds{{wakeRead_, POLLIN, 0}};
        if (!stalled) {
            fds.push_back({listener_, POLLIN, 0});
            for (const auto& [a, b] : links_) {
                fds.push_back({a, POLLIN, 0});
                fds.push_back({b, POLLIN, 0});
            }
        }
        if (::poll(fds.data(), fds.size(), -1) < 0)
            continue;
        char drain[64];
        while (::read(wakeRead_, drain, sizeof drain) > 0) {
        }
        if (stalled)
            continue;
        std::lock_guard lock(m_);
        // Told to stand still while poll waited: what came meanwhile stays
        // where it is, as a paused server would leave it.
        if (stalled_ || drop_ || quit_)
            continue;
        if (fds[1].revents & POLLIN)
            accept();
        // i moves on every time, link only when the link is kept, since erasing shifts the next
        // one down. If the second of three goes at i = 4, link stays 1 and i = 6 is the former
        // third. A link just accepted has no poll entry, and the bound on fds stops before it.
        for (size_t i = 2, link = 0; i + 1 < fds.size() && link < links_.size(); i += 2) {
            auto& [a, b] = links_[link];
            const bool answered = fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR);
            bool swallowed = false;
            // The order matters: the program's data goes first, and loseAnswer_ is used up only if
            // that worked and the server's end is ready.
            const bool ok = (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)) || pass(a, b, swallowCommit_, &swallowed)) &&
                            !(answered && std::exchange(loseAnswer_, false)) && (!answered || pass(b, a));
            if (ok) {
                ++link;
                continue;
            }
            ::close(a);
            // The server's end stays open in held_, so the server sees neither the COMMIT nor a
            // closed connection.
            if (swallowed) {
                swallowCommit_ = false;
                held_.push_back(b);
            } else {
                ::close(b);
            }
            links_.erase(links_.begin() + qsizetype(link));
        }
    }
}

} // namespace testsupport
