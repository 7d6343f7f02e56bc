#include "platform/db/DoubtWatch.h"

#include "platform/db/CommitOutcome.h"
#include "platform/db/Connection.h"

#include <QAbstractEventDispatcher>
#include <QTimer>

#include <atomic>

namespace db {

struct DoubtWatch::Ask {
    ConnectionSettings settings;
    QString id;
    std::atomic<bool> answered{false};
    CommitOutcome outcome = CommitOutcome::Unknown;
};

DoubtWatch::DoubtWatch(Connection& c, int everyMs) : c_(c)
{
    if (!QAbstractEventDispatcher::instance())
        return; // no event loop here: the next begin or card read asks
    timer_ = std::make_unique<QTimer>();
    timer_->setInterval(everyMs);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { look(); });
    timer_->start();
}

DoubtWatch::~DoubtWatch()
{
    timer_.reset();
    if (asking_.joinable())
        asking_.join(); // bounded by the link's own limits
}

void DoubtWatch::look()
{
    if (ask_) {
        if (!ask_->answered)
            return;
        asking_.join();
        const std::shared_ptr<Ask> done = std::move(ask_);
        // Settled meanwhile by a begin or a read: nothing more to do.
        if (done->outcome != CommitOutcome::Unknown && c_.commitInDoubtId() == done->id)
            c_.settleDoubt(done->id, done->outcome);
        return;
    }
    if (!c_.commitInDoubt())
        return;
    ask_ = std::make_shared<Ask>();
    ask_->settings = c_.settings();
    ask_->id = c_.commitInDoubtId();
    asking_ = std::thread([ask = ask_] {
        {
            Connection own;
            if (own.open(ask->settings))
                ask->outcome = askOutcome(own, ask->id);
        }
        ask->answered = true;
    });
}

} // namespace db
