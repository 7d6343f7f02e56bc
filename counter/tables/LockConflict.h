#pragma once
// A transaction the server gave up because of another counter: it found a
// deadlock (each held a row the other waited for) or a serialization failure
// (a row read changed under it). Nothing of the transaction was kept, so the
// action's database work may simply run again from its start. Every action
// takes its locks in the one order of counter/tables/RowLocks.h, which leaves
// this to the rare case; it is run again once, and only the database part:
// nothing the clerk was asked, no chip written and nothing printed is done a
// second time.

namespace db {
class Connection;
}

namespace tables {

// True when the last transaction on c failed for such a conflict (read from
// the reason the connection keeps for it until the next begin).
bool EndedByLockConflict(const db::Connection& c);
bool InTransaction(const db::Connection& c);

// Runs one try of an action (its whole transaction, begun first thing and
// ended by the try), and a second one when the first ended by a lock
// conflict. The second try's outcome stands. A try that must not run again
// (it wrote a chip) is told by mayRunAgain. Inside a transaction the caller
// had already open nothing is run again: the conflict ended that one too.
template <class Try, class MayRunAgain>
auto RunOnceMoreOnLockConflict(db::Connection& c, Try&& tryOnce, MayRunAgain&& mayRunAgain)
{
    const bool ownTransaction = !InTransaction(c);
    auto outcome = tryOnce();
    if (ownTransaction && EndedByLockConflict(c) && mayRunAgain())
        outcome = tryOnce();
    return outcome;
}

template <class Try>
auto RunOnceMoreOnLockConflict(db::Connection& c, Try&& tryOnce)
{
    return RunOnceMoreOnLockConflict(c, tryOnce, [] { return true; });
}

} // namespace tables
