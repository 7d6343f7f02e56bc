#pragma once
// Two counters taking a number at the same moment: the first holds its write
// transaction open with its number taken and its row written while a second
// connection, on its own thread, tries to take one too. The second must wait
// for the first to commit, and so see its row.

#include "tests/support/ShopDb.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>

namespace testsupport {

// take: takes a number on the connection, writes the row that uses it and
// returns the number. Returns the numbers of the first and the second counter.
inline std::pair<QString, QString> takeAtOnce(ShopDb& shop, db::Connection& first,
                                              const std::function<QString(db::Connection&)>& take)
{
    std::pair<QString, QString> out;
    db::Transaction tx(first);
    out.first = take(first);

    std::atomic<bool> secondDone{false};
    QString secondError;
    std::thread second([&] {
        try {
            // A connection belongs to the thread that opened it.
            auto c = shop.openAnother();
            if (c->engine() == db::Engine::PostgreSQL)
                c->exec(QStringLiteral("set lock_timeout = '20s'"));
            db::Transaction tx2(*c);
            out.second = take(*c);
            if (!tx2.commit())
                secondError = QStringLiteral("commit failed");
        } catch (const db::Error& e) {
            secondError = e.text();
        }
        secondDone = true;
    });
    // Time enough for the second counter to reach the lock; it must still wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const bool waited = !secondDone;
    const bool committed = tx.commit();
    second.join();
    EXPECT_TRUE(waited) << "the second counter did not wait for the first";
    EXPECT_TRUE(committed);
    EXPECT_TRUE(secondError.isEmpty()) << secondError.toStdString();
    return out;
}

} // namespace testsupport
