/*
 * Runs a function on a worker thread and holds the caller in a local event loop until that thread
 * has ended.
 */
#include "counter/sms/uSmsWork.h"

#include <QEventLoop>
#include <QThread>
#include <memory>

void RunOffUiThread(const std::function<void()>& work)
{
    std::unique_ptr<QThread> worker(QThread::create(work));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    if (!worker->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
}
