// A commit whose answer never came: what the server is asked, what the
// connection refuses until it tells, and how the outcome is told once known.

#include "platform/db/CommitOutcome.h"
#include "platform/db/ConnectionParts.h"

#include <QStringList>

#include <utility>

namespace db {

bool Connection::commitUnanswered(const QString& id)
{
    // After the watchdog's wait there is no time left to ask: the next
    // transaction asks first.
    const CommitOutcome outcome = cut_ ? CommitOutcome::Unknown : askOutcome(*this, id);
    if (outcome == CommitOutcome::Unknown) {
        doubtId_ = id;
        doubtSubject_ = commitSubject_;
        doubtWork_ = commitWork_;
        doubtActions_.clear();
        failure_ = outcomeUnknownText(doubtSubject_);
        return false;
    }
    settledId_ = id;
    settled_ = outcome;
    if (outcome == CommitOutcome::RolledBack) {
        failure_ = notSavedText(commitSubject_);
        return false;
    }
    failure_.clear();
    return true;
}

CommitOutcome Connection::outcomeOf(const QString& id)
{
    if (id.isEmpty())
        return CommitOutcome::Unknown;
    if (id != doubtId_)
        return id == settledId_ ? settled_ : askOutcome(*this, id);
    const CommitOutcome outcome = askOutcome(*this, id);
    if (outcome != CommitOutcome::Unknown)
        settleDoubt(id, outcome);
    return outcome;
}

void Connection::settleDoubt(const QString& id, CommitOutcome outcome)
{
    // The state first: an action or the notice may run statements or events
    // that look at it again.
    const QString subject = doubtSubject_;
    const std::vector<SettleAction> actions = std::move(doubtActions_);
    doubtActions_.clear();
    doubtId_.clear();
    settledId_ = id;
    settled_ = outcome;
    if (outcome == CommitOutcome::Committed) {
        savedSubject_ = subject;
        savedWork_ = doubtWork_;
    }
    QStringList told{outcome == CommitOutcome::Committed ? savedLaterText(subject) : notSavedText(subject)};
    for (const SettleAction& action : actions) {
        try {
            const QString line = action(outcome);
            if (!line.isEmpty())
                told << line;
        } catch (const std::exception&) {
            // what the action could not do stays for whoever meets it next
        }
    }
    if (notice_)
        notice_(told.join(u'\n'));
}

void Connection::whenSettled(SettleAction action)
{
    if (commitInDoubt() && action)
        doubtActions_.push_back(std::move(action));
}

void Connection::setCommitSubject(const QString& subject, const QString& work)
{
    commitSubject_ = subject;
    commitWork_ = work.isEmpty() ? subject : work;
    // The same work as a save that was in doubt and turned out saved: done
    // again it would be saved twice. Refused once; the clerk who still
    // means it does it again.
    if (depth_ > 0 && !savedWork_.isEmpty() && commitWork_ == savedWork_) {
        const QString saved = std::exchange(savedSubject_, QString());
        savedWork_.clear();
        fail(savedBeforeText(saved), QString::fromLatin1(kCommitInDoubt));
    }
}

void Connection::settleDoubtBeforeBegin()
{
    const QString subject = doubtSubject_;
    if (outcomeOf(doubtId_) == CommitOutcome::Unknown)
        throw Error(outcomeUnknownText(subject), QString::fromLatin1(kCommitInDoubt));
}

} // namespace db
