#pragma once
// A TCP relay between the program and the test's database server that can
// stand still the way a whole server does when its machine is paused: links
// stay open and new ones are taken by the system's listen queue, but nothing
// passes in either direction until it goes on. It can also drop every link it
// carries (a link that is gone), an answer with its link, or a COMMIT with
// the program's end of its link. Other tests on the same server go on
// undisturbed, which stopping the real server would not allow.

#include "platform/db/Connection.h"

#include <QString>

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

class StallingRelay {
public:
    // Listens on a free port of 127.0.0.1 and passes what comes on to host:port.
    StallingRelay(const QString& host, int port);
    ~StallingRelay();
    StallingRelay(const StallingRelay&) = delete;
    StallingRelay& operator=(const StallingRelay&) = delete;

    bool listening() const { return listener_ >= 0; }
    int port() const { return port_; }
    // The settings s with the server reached through this relay.
    db::ConnectionSettings through(db::ConnectionSettings s) const
    {
        s.host = QStringLiteral("127.0.0.1");
        s.port = port_;
        return s;
    }
    void stall();
    void goOn();
    // Closes both ends of every link now carried.
    void dropLinks();
    // The next answer the server sends is thrown away and its link closed
    // on both ends: the server did the work, the program never hears so.
    void loseNextAnswer();
    // The next COMMIT the program sends goes nowhere and the program's end
    // of its link is closed, while the server's end is held open (the server
    // keeps the transaction, idle, and says it is still in progress) until
    // releaseHeld closes it: the server then rolls the transaction back.
    // releaseHeld also forgets a COMMIT to swallow that has not come.
    void swallowNextCommit();
    void releaseHeld();

private:
    void loop();
    void wake();
    void accept();

    QString host_;
    int serverPort_ = 0;
    int listener_ = -1;
    int port_ = 0;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::mutex m_;
    std::vector<std::pair<int, int>> links_; // program side, server side
    bool stalled_ = false;
    bool drop_ = false;
    bool loseAnswer_ = false;
    bool swallowCommit_ = false;
    std::vector<int> held_; // server ends of links whose COMMIT went nowhere
    bool quit_ = false;
    std::thread thread_;
};

} // namespace testsupport
