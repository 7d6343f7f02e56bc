/*
 * Puts a ReaderModel behind the master side of a pseudo-terminal, so that a program opening the
 * terminal's path talks to it as if to a serial device. start() prepares both descriptors and a
 * wake-up pipe before it launches the thread, because serve() uses them without any locking. From
 * then on the thread passes each chunk it reads to the model and writes back whatever the model
 * returns. stop() wakes the thread through the pipe and joins it before closing the descriptors,
 * so none is closed while still being polled.
 */
#include "tests/support/readersim/pty_reader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace readersim {
namespace {

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// The master is non-blocking, so a write may take part of the data or fail with EAGAIN. The loop
// advances past what was taken, waits up to 100 ms for room and tries again.
bool writeAll(int fd, const std::uint8_t* data, std::size_t length)
{
    while (length > 0) {
        ssize_t n = ::write(fd, data, length);
        if (n > 0) {
            data += n;
            length -= static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else if (!(n < 0 && errno == EINTR)) {
            return false;
        }
    }
    return true;
}

} // namespace

PtyReader::PtyReader(Log log) : log_(std::move(log)) {}

PtyReader::~PtyReader() { stop(); }

bool PtyReader::start()
{
    // The error text is built before the descriptors are closed, because close() may overwrite
    // errno.
    auto fail = [this](const char* what) {
        error_ = std::string(what) + ": " + std::strerror(errno);
        closeFd(master_);
        closeFd(slave_);
        return false;
    };
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0)
        return fail("posix_openpt");
    char name[128];
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 || ::ptsname_r(master_, name, sizeof name) != 0)
        return fail("pseudo-terminal set-up");
    path_ = name;
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0)
        return fail("open terminal");
    // Raw from the start, so nothing is echoed or translated before the host
    // applies its own settings.
    termios tio{};
    if (::tcgetattr(slave_, &tio) != 0)
        return fail("tcgetattr");
    ::cfmakeraw(&tio);
    if (::tcsetattr(slave_, TCSANOW, &tio) != 0)
        return fail("tcsetattr");
    if (::fcntl(master_, F_SETFL, O_NONBLOCK) != 0)
        return fail("fcntl");
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
        return fail("pipe");
    thread_ = std::thread([this] { serve(); });
    return true;
}

void PtyReader::stop()
{
    // A thread that never started or was already joined is skipped, and closeFd() leaves -1
    // behind, so a second stop(), such as the destructor's, does nothing.
    if (thread_.joinable()) {
        const char stopByte = 's';
        (void)::write(wake_[1], &stopByte, 1);
        thread_.join();
    }
    closeFd(wake_[0]);
    closeFd(wake_[1]);
    closeFd(slave_);
    closeFd(master_);
}

bool PtyReader::terminalSettings(::termios& settings) const
{
    return slave_ >= 0 && ::tcgetattr(slave_, &settings) == 0;
}

void PtyReader::serve()
{
    std::vector<std::uint8_t> buffer(4096);
    for (;;) {
        pollfd fds[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // The pipe is looked at before the terminal, so a stop request wins over input that is
        // still waiting.
        if (fds[1].revents != 0)
            return;
        if ((fds[0].revents & POLLIN) == 0) {
            // The terminal side is held open by us, so a hang-up is transient.
            ::poll(nullptr, 0, 5);
            continue;
        }
        ssize_t n = ::read(master_, buffer.data(), buffer.size());
        if (n <= 0)
            continue;
        if (log_)
            log_('>', buffer.data(), static_cast<std::size_t>(n));
        std::vector<std::uint8_t> answer = model_.receive(buffer.data(), static_cast<std::size_t>(n));
        if (answer.empty())
            continue;
        if (log_)
            log_('<', answer.data(), answer.size());
        writeAll(master_, answer.data(), answer.size());
    }
}

} // namespace readersim
