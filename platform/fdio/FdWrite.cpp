/*
 * Pushes a whole buffer into a non-blocking descriptor, trying the write first and polling only
 * when there is no room. writeAll and sendAll share one loop and differ just in the system call
 * they hand it. Failures come back as errno numbers, which systemError turns into text.
 */
#include "platform/fdio/FdWrite.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fdio {

namespace {

template <typename WriteSome>
int writeAllWith(int fd, const QByteArray& bytes, std::chrono::milliseconds timeout, WriteSome writeSome)
{
    // Set once for the whole buffer: partial progress does not renew it, and it is checked only
    // when a write would block.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = writeSome(bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A write that returns 0 sets no errno, so EIO stands in for it.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            return n < 0 ? errno : EIO;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return ETIMEDOUT;
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, int(left.count()));
        if (ready < 0 && errno != EINTR)
            return errno;
        // With POLLOUT also set the loop goes round again and lets the write itself report the
        // error.
        if (ready > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) && !(p.revents & POLLOUT))
            return EIO;
    }
    return 0;
}

} // namespace

int writeAll(int fd, const QByteArray& bytes, std::chrono::milliseconds timeout)
{
    return writeAllWith(fd, bytes, timeout, [fd](const char* p, size_t n) { return ::write(fd, p, n); });
}

int sendAll(int fd, const QByteArray& bytes, std::chrono::milliseconds timeout)
{
    return writeAllWith(fd, bytes, timeout, [fd](const char* p, size_t n) { return ::send(fd, p, n, MSG_NOSIGNAL); });
}

QString systemError(const QString& device, int err)
{
    if (err == ETIMEDOUT)
        return device + QStringLiteral(": 设备在限定时间内没有接收数据");
    return device + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err));
}

} // namespace fdio
