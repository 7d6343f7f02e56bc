#pragma once
// A pseudo-terminal standing in for a serial device: the code under test
// opens slavePath() as its port, the test reads what arrived on the master
// side. The helper keeps a slave descriptor of its own open so that the
// master never sees a hang-up between the port's opens and closes.

#include <QByteArray>
#include <QString>

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

namespace testsupport {

class PseudoTerminal {
public:
    PseudoTerminal()
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            return;
        char name[128] = {};
        if (::ptsname_r(master_, name, sizeof name) != 0)
            return;
        path_ = QString::fromLocal8Bit(name);
        slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    ~PseudoTerminal()
    {
        hangUp();
        if (slave_ >= 0)
            ::close(slave_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool ok() const { return master_ >= 0 && slave_ >= 0; }
    const QString& slavePath() const { return path_; }

    // Reads until count bytes arrived or nothing more came within the wait.
    QByteArray read(qsizetype count, std::chrono::milliseconds wait = std::chrono::milliseconds(2000))
    {
        QByteArray got;
        while (master_ >= 0 && got.size() < count) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, int(wait.count())) <= 0 || !(p.revents & POLLIN))
                break;
            char buf[256];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0)
                break;
            got.append(buf, n);
        }
        return got;
    }

    // Sends bytes to the port's side; false when they could not all be sent.
    bool write(const QByteArray& bytes)
    {
        qsizetype done = 0;
        while (master_ >= 0 && done < bytes.size()) {
            const ssize_t n = ::write(master_, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
            if (n <= 0)
                return false;
            done += n;
        }
        return done == bytes.size();
    }

    // Everything that arrived so far, waiting only briefly.
    QByteArray readAll() { return read(1 << 20, std::chrono::milliseconds(100)); }

    // Closes the master side: writes to the slave fail from now on.
    void hangUp()
    {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    QString path_;
};

} // namespace testsupport
