/*
 * Carries TCP bytes between a program and a server, holding each chunk for the set delay. An
 * acceptor thread pairs every program connection with a new one to the server and starts two
 * Directions, one each way. In each, a reader thread queues chunks with their due time and a
 * writer thread sends them when due. The destructor stops the acceptor first, then the Directions,
 * and closes the sockets last.
 */
#include "tests/support/SlowRelay.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>

namespace testsupport {

using Clock = std::chrono::steady_clock;

// One way of one link: a reader that stamps each chunk with when it may go
// on, and a writer that sends it then.
struct SlowRelay::Direction {
    // Both Directions of a link use the same two sockets, so they only shut them down; SlowRelay
    // closes them.
    int from, to;
    std::chrono::milliseconds delay;
    // Guards queue and ended, which the two threads share.
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::pair<Clock::time_point, std::string>> queue;
    bool ended = false;
    std::thread reader, writer;

    Direction(int f, int t, std::chrono::milliseconds d) : from(f), to(t), delay(d)
    {
        reader = std::thread([this] { read(); });
        writer = std::thread([this] { write(); });
    }
    // The shutdowns wake a reader blocked in recv and a writer blocked in send. The writer still
    // waits out the due times of queued chunks, so joining it can take about one delay.
    ~Direction()
    {
        ::shutdown(from, SHUT_RDWR);
        ::shutdown(to, SHUT_RDWR);
        {
            std::lock_guard<std::mutex> lock(m);
            ended = true;
        }
        cv.notify_all();
        reader.join();
        writer.join();
    }
    void read()
    {
        char buf[65536];
        for (;;) {
            const ssize_t n = ::recv(from, buf, sizeof buf, 0);
            std::lock_guard<std::mutex> lock(m);
            if (n <= 0) {
                ended = true;
                cv.notify_all();
                return;
            }
            // The delay counts from arrival: at 100 ms, chunks read at 0 and 10 ms are due at 100
            // and 110, not 200.
            queue.emplace_back(Clock::now() + delay, std::string(buf, size_t(n)));
            cv.notify_all();
        }
    }
    void write()
    {
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            cv.wait(lock, [this] { return ended || !queue.empty(); });
            // Empty here means ended and all sent. Closing just the sending half passes on the end
            // of the stream while the other way keeps working.
            if (queue.empty()) {
                ::shutdown(to, SHUT_WR);
                return;
            }
            const auto due = queue.front().first;
            if (Clock::now() < due) {
                // A new chunk's notification can end this wait early, so the loop checks the due
                // time again.
                cv.wait_until(lock, due);
                continue;
            }
            const std::string chunk = std::move(queue.front().second);
            queue.pop_front();
            // Sending without the lock lets the reader go on stamping chunks while the receiver is
            // slow.
            lock.unlock();
            for (size_t sent = 0; sent < chunk.size();) {
                const ssize_t w = ::send(to, chunk.data() + sent, chunk.size() - sent, MSG_NOSIGNAL);
                if (w <= 0)
                    break;
                sent += size_t(w);
            }
            lock.lock();
        }
    }
};

SlowRelay::SlowRelay(const QString& host, int port, std::chrono::milliseconds delay)
    : host_(host), serverPort_(port), delay_(delay)
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero, so the system picks a free one and getsockname reads it back.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(listener_);
        listener_ = -1;
        return;
    }
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

SlowRelay::~SlowRelay()
{
    // Makes the blocked accept4 fail, which ends acceptLoop. The descriptor is closed only after
    // the join, so its number cannot be reused under the thread.
    if (listener_ >= 0)
        ::shutdown(listener_, SHUT_RDWR);
    if (acceptor_.joinable())
        acceptor_.join();
    if (listener_ >= 0)
        ::close(listener_);
    std::vector<int> fds;
    {
        // Each socket is the from of one Direction: a link on 7 and 8 yields 7 and 8 once each.
        // Clearing joins the threads before the sockets close.
        std::lock_guard<std::mutex> lock(m_);
        for (const auto& d : directions_)
            fds.push_back(d->from);
        directions_.clear();
    }
    for (int fd : fds)
        ::close(fd);
}

void SlowRelay::acceptLoop()
{
    for (;;) {
        const int program = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (program < 0)
            return;
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        int server = -1;
        if (::getaddrinfo(host_.toUtf8().constData(), QByteArray::number(serverPort_).constData(), &hints, &found) ==
            0) {
            server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (server >= 0 && ::connect(server, found->ai_addr, found->ai_addrlen) != 0) {
                ::close(server);
                server = -1;
            }
            ::freeaddrinfo(found);
        }
        if (server < 0) {
            ::close(program);
            continue;
        }
        // Without this, small messages could be held back by the system on top of the delay.
        const int one = 1;
        ::setsockopt(program, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::lock_guard<std::mutex> lock(m_);
        directions_.push_back(std::make_unique<Direction>(program, server, delay_));
        directions_.push_back(std::make_unique<Direction>(server, program, delay_));
    }
}

} // namespace testsupport
