#include "cardreader/bus/serial_port.h"

#include "cardreader/bus/fd_io.h"
#include "cardreader/bus/port.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace kestrum::bus {
namespace {

class SerialPort final : public Port {
public:
    explicit SerialPort(int fd) : fd_(fd) {}
    ~SerialPort() override
    {
        // Exclusive mode outlives our descriptor while anyone else keeps the
        // terminal open; give the port back as we found it.
        ::ioctl(fd_, TIOCNXCL);
        closeFd(fd_);
    }

    long write(const std::uint8_t* data, std::size_t length, int timeoutMs) override
    {
        return writeWithTimeout(fd_, data, length, timeoutMs);
    }
    long read(std::uint8_t* data, std::size_t max, int timeoutMs) override
    {
        return readWithTimeout(fd_, data, max, timeoutMs);
    }
    void purge() override { ::tcflush(fd_, TCIOFLUSH); }

private:
    int fd_;
};

bool applySettings(int fd)
{
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return false;
    ::cfmakeraw(&tio);
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    // Reads never block in the driver; the bus waits with poll() instead.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, B57600) != 0 || ::cfsetospeed(&tio, B57600) != 0)
        return false;
    return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

} // namespace

std::unique_ptr<Port> openSerialPort(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    // Another program's lock means the port is taken; exclusive mode keeps
    // later openers out for as long as we hold it.
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
        ::ioctl(fd, TIOCEXCL) != 0) {
        closeFd(fd);
        return nullptr;
    }
    if (!applySettings(fd)) {
        ::ioctl(fd, TIOCNXCL);
        closeFd(fd);
        return nullptr;
    }
    ::tcflush(fd, TCIOFLUSH);
    return std::make_unique<SerialPort>(fd);
}

} // namespace kestrum::bus
