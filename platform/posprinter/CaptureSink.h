#pragma once
// Test double of the receipt printer: gathers every job instead of sending it,
// or refuses every job with a given error.

#include "platform/posprinter/PosPrinter.h"

#include <vector>

namespace posprinter {

class CaptureSink final : public Sink {
public:
    struct Job {
        QString target;
        QByteArray bytes;
    };
    // Installs itself for the lifetime of the object.
    CaptureSink() { install(this); }
    ~CaptureSink() override { install(nullptr); }
    CaptureSink(const CaptureSink&) = delete;
    CaptureSink& operator=(const CaptureSink&) = delete;

    std::vector<Job> jobs; // accepted jobs, in order
    QString failWith;      // when set, every job fails with this error

    Result send(const QString& target, const QByteArray& job) override
    {
        if (!failWith.isEmpty())
            return {false, failWith};
        jobs.push_back({target, job});
        return {true, {}};
    }
};

} // namespace posprinter
