#pragma once
// Slow work (a device write, a web service) off the window's thread, so a
// device or service that does not answer never freezes a window.

#include <functional>

class QObject;

namespace offthread {

// Runs work on a worker thread and returns when it is done, rethrowing what
// it threw. Called on the window's thread, the windows keep painting and take
// queued updates (timers, progress) meanwhile; typing and clicks wait until
// the work is done, so no second action starts in the middle of this one.
// On any other thread the work simply runs.
void run(const std::function<void()>& work);

// As run, but waits at most timeoutMs: true when the work was done in time
// (rethrowing what it threw), false when it still runs. Work that is given up
// on goes on by itself until it ends, so it must own everything it touches.
// On any other thread than the window's the work simply runs (true).
bool runFor(int timeoutMs, std::function<void()> work);

// Waits at most timeoutMs until no work given up on by runFor still runs;
// true when none does. A program (or a test) ending while such work still
// runs would pull the libraries it uses away from under it.
bool waitForGivenUp(int timeoutMs);

// Starts work on a worker thread and returns at once; done runs on the
// thread of context once the work is over (not at all if context is gone).
// The application's end waits for such work, and for work runFor gave up
// on, that still runs (for a few seconds at most).
void start(std::function<void()> work, QObject* context, std::function<void()> done);

} // namespace offthread
