#pragma once
// Measures how long the window's event loop was held: a timer ticks every
// 10 ms while the watch lives, and the longest gap between two ticks (or
// since the watch began) is what a clerk would have felt as a frozen window.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>

namespace testsupport {

class EventLoopWatch {
public:
    EventLoopWatch()
    {
        gap_.start();
        QObject::connect(&clock_, &QTimer::timeout, [this] { longest_ = std::max(longest_, gap_.restart()); });
        clock_.start(10);
    }
    qint64 longestMs() const { return std::max(longest_, gap_.elapsed()); }

private:
    QTimer clock_;
    QElapsedTimer gap_;
    qint64 longest_ = 0;
};

} // namespace testsupport
