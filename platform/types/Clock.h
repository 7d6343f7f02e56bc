#pragma once
// The system's one clock. Production code asks Clock for the current moment
// instead of QDateTime::currentDateTime(), so that a test can fix the time.

#include <QDateTime>

class Clock {
public:
    static QDateTime now(); // local time
    static QDate today();
    // The clock's first moment later than moment: waits for the system clock
    // to pass it (a millisecond at most when moment is now). A fixed clock
    // ticks once to the millisecond after and stays there.
    static QDateTime after(const QDateTime& moment);

    // Test seam: while a valid moment is set, now() returns it and today()
    // its date. An invalid QDateTime returns to the system clock. Tests use a
    // scoped guard rather than calling this directly.
    static void setFixedNow(const QDateTime& moment);
    static bool isFixed();
};
