#include "platform/offthread/OffThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <exception>
#include <memory>

namespace offthread {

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
    QThread* worker = QThread::create([work = std::move(work), failure] {
        try {
            work();
        } catch (...) {
            *failure = std::current_exception();
        }
    });
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
    limit.start(timeoutMs);
    if (!worker->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!worker->isFinished())
        return false; // deleted once it ends
    worker->wait();
    if (*failure)
        std::rethrow_exception(*failure);
    return true;
}

void start(std::function<void()> work, QObject* context, std::function<void()> done)
{
    QThread* worker = QThread::create([work = std::move(work)] {
        try {
            work();
        } catch (...) {
            // Whatever the work had to tell, it told through what done reads.
        }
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
