#pragma once
// A TCP relay on loopback that holds everything it carries for a fixed time
// in each direction, as a long link does (a shop reaching its centre over a
// slow line): what is sent arrives that much later, in order, and several
// messages sent together arrive together.

#include "platform/db/Connection.h"

#include <QString>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

class SlowRelay {
public:
    // Listens on a free port of 127.0.0.1 and passes what comes on to
    // host:port, each way after delay.
    SlowRelay(const QString& host, int port, std::chrono::milliseconds delay);
    ~SlowRelay();
    SlowRelay(const SlowRelay&) = delete;
    SlowRelay& operator=(const SlowRelay&) = delete;

    bool listening() const { return listener_ >= 0; }
    // The settings s with the server reached through this relay.
    db::ConnectionSettings through(db::ConnectionSettings s) const
    {
        s.host = QStringLiteral("127.0.0.1");
        s.port = port_;
        return s;
    }

private:
    struct Direction;
    void acceptLoop();

    QString host_;
    int serverPort_ = 0;
    std::chrono::milliseconds delay_;
    int listener_ = -1;
    int port_ = 0;
    std::mutex m_;
    std::vector<std::unique_ptr<Direction>> directions_;
    std::thread acceptor_;
};

} // namespace testsupport
