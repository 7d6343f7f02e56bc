#pragma once
// Proves, without a clock, that the window's event loop goes on while slow
// work runs elsewhere: an event posted when the work begins must be handled
// while the work is still under way. A window held until the work ended
// would handle the event only after it, however long or short the work took
// and however busy the machine.

#include <QCoreApplication>
#include <QObject>

#include <functional>
#include <utility>

namespace testsupport {

class HandledWhileRunning {
public:
    // Posts the event. stillRunning tells, when the event is handled, whether
    // the work is under way; by default until returned() is called (a call
    // that waits for its work with the window live).
    explicit HandledWhileRunning(std::function<bool()> stillRunning = {}) : stillRunning_(std::move(stillRunning))
    {
        QMetaObject::invokeMethod(
            &receiver_,
            [this] {
                handled_ = true;
                handledWhileRunning_ = stillRunning_ ? stillRunning_() : running_;
            },
            Qt::QueuedConnection);
    }
    // Call right after the call under test returned.
    void returned()
    {
        running_ = false;
        QCoreApplication::processEvents();
    }
    bool handled() const { return handled_; }
    bool handledWhileRunning() const { return handledWhileRunning_; }

private:
    QObject receiver_;
    std::function<bool()> stillRunning_;
    bool running_ = true;
    bool handled_ = false;
    bool handledWhileRunning_ = false;
};

} // namespace testsupport
