#include "platform/offthread/OffThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace offthread {

namespace {

// Work runFor gave up on, still running; counted so that the end of the
// program can wait for it.
struct Running {
    std::mutex m;
    std::condition_variable ended;
    int running = 0;
};

Running& givenUp()
{
    static Running g;
    return g;
}

// Work start() began and that has not ended yet.
Running& started()
{
    static Running s;
    return s;
}

bool waitUntilNoneRuns(Running& g, int timeoutMs)
{
    std::unique_lock lock(g.m);
    return g.ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return g.running == 0; });
}

// The application's end waits for work still running off the window's
// thread (a count the window closed on, a print job given up on), which
// would otherwise run on while the process takes its libraries down.
void waitAtTheEnd()
{
    constexpr int kAtMostMs = 10000;
    waitUntilNoneRuns(started(), kAtMostMs);
    waitUntilNoneRuns(givenUp(), kAtMostMs);
}

void waitAtTheEndOnce()
{
    static const bool added = [] {
        qAddPostRoutine(waitAtTheEnd);
        return true;
    }();
    (void)added;
}

} // namespace

void run(const std::function<void()>& work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        work();
        return;
    }
    std::exception_ptr failure;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    if (!worker->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    if (failure)
        std::rethrow_exception(failure);
}

bool runFor(int timeoutMs, std::function<void()> work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        work();
        return true;
    }
    // Shared with the worker, which may outlive this call.
    auto failure = std::make_shared<std::exception_ptr>();
    // Both flags change under the count's lock: the work either ends before
    // it is given up on or is counted as given up on until it ends.
    struct Fate {
        bool done = false;
        bool abandoned = false;
    };
    auto fate = std::make_shared<Fate>();
    QThread* worker = QThread::create([work = std::move(work), failure, fate] {
        try {
            work();
        } catch (...) {
            *failure = std::current_exception();
        }
        Running& g = givenUp();
        std::lock_guard lock(g.m);
        fate->done = true;
        if (fate->abandoned) {
            --g.running;
            g.ended.notify_all();
        }
    });
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    limit.start(timeoutMs);
    if (!worker->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    {
        Running& g = givenUp();
        std::lock_guard lock(g.m);
        if (!fate->done) {
            fate->abandoned = true;
            ++g.running;
        }
    }
    if (fate->abandoned) {
        waitAtTheEndOnce();
        // Deleted once it ends; only now, so that the thread object cannot
        // go while this call still uses it.
        QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
        if (worker->isFinished())
            worker->deleteLater();
        return false;
    }
    worker->wait();
    delete worker;
    if (*failure)
        std::rethrow_exception(*failure);
    return true;
}

bool waitForGivenUp(int timeoutMs) { return waitUntilNoneRuns(givenUp(), timeoutMs); }

void start(std::function<void()> work, QObject* context, std::function<void()> done)
{
    waitAtTheEndOnce();
    {
        Running& s = started();
        std::lock_guard lock(s.m);
        ++s.running;
    }
    QThread* worker = QThread::create([work = std::move(work)] {
        try {
            work();
        } catch (...) {
            // Whatever the work had to tell, it told through what done reads.
        }
        Running& s = started();
        std::lock_guard lock(s.m);
        --s.running;
        s.ended.notify_all();
    });
    QPointer<QObject> alive(context);
    QObject::connect(worker, &QThread::finished, context, [alive, done = std::move(done)] {
        if (alive && done)
            done();
    });
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

} // namespace offthread
