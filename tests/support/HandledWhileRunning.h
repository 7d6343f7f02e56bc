#pragma once
// Proves, without a clock, that a call made on the window's thread keeps the
// window's event loop going while its slow work runs elsewhere: an event
// posted just before the call must be handled before the call returns. A
// call that held the loop would see the event handled only after it returned,
// however long or short it took, however busy the machine.

#include <QCoreApplication>
#include <QObject>

namespace testsupport {

class HandledWhileRunning {
public:
    HandledWhileRunning()
    {
        QMetaObject::invokeMethod(
            &receiver_, [this] { handledWhileRunning_ = running_; }, Qt::QueuedConnection);
    }
    // Call right after the call under test returned.
    void returned()
    {
        running_ = false;
        QCoreApplication::processEvents();
    }
    bool handledWhileRunning() const { return handledWhileRunning_; }

private:
    QObject receiver_;
    bool running_ = true;
    bool handledWhileRunning_ = false;
};

} // namespace testsupport
