#pragma once
// While a commit on a connection is in doubt, asks the server now and then
// what became of it, from a thread of its own on a link of its own (a silent
// server holds that thread, never the window's), and settles the doubt on
// the connection as soon as the server tells. What waits for the outcome (a
// chip the save wrote, to be put back when it was rolled back; the clerk)
// learns it while the customer is still at the counter, not at the next
// save. Works in a thread with an event loop; elsewhere it does nothing.

#include <memory>
#include <thread>

class QTimer;

namespace db {

class Connection;

class DoubtWatch {
public:
    explicit DoubtWatch(Connection& c, int everyMs = 1000);
    ~DoubtWatch();
    DoubtWatch(const DoubtWatch&) = delete;
    DoubtWatch& operator=(const DoubtWatch&) = delete;

private:
    struct Ask;
    void look();

    Connection& c_;
    std::unique_ptr<QTimer> timer_;
    std::shared_ptr<Ask> ask_; // the question on its way, with its answer once there
    std::thread asking_;
};

} // namespace db
