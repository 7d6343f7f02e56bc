#pragma once
// Runs the event loop until a condition holds, at most a few seconds, for
// tests that wait on work done off the window's thread.

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace testsupport {

// True once done holds; false when the limit came first.
inline bool eventsUntil(const std::function<bool()>& done, int limitMs = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

} // namespace testsupport
