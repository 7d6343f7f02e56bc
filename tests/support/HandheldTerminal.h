#pragma once
// A handheld card terminal on a pseudo-terminal, speaking the terminals'
// serial text protocol: on "STAR" it sends its text in chunks, on "RETU"
// it sends again (the resend text when one is set), and it records every
// command it received ("OVER" when the counter has saved). Header-only: the
// counter's tests link it with their own sources.

#include "tests/support/PseudoTerminal.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

class HandheldTerminal {
public:
    // text: what the terminal sends after "STAR"; chunk: the size of its
    // pieces (the counter reads at most 100 bytes a time).
    explicit HandheldTerminal(QByteArray text, int chunk = 17) : text_(std::move(text)), chunk_(chunk) {}
    ~HandheldTerminal() { stop(); }
    HandheldTerminal(const HandheldTerminal&) = delete;
    HandheldTerminal& operator=(const HandheldTerminal&) = delete;

    bool start()
    {
        if (!pty_.ok())
            return false;
        thread_ = std::thread([this] { serve(); });
        return true;
    }
    void stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    const QString& path() const { return pty_.slavePath(); }

    // Sent on "RETU" instead of the text.
    void setResendText(QByteArray text)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        resend_ = std::move(text);
        hasResend_ = true;
    }
    // Answers nothing at all (a terminal that is off).
    std::atomic<bool> silent{false};

    // Every command received so far, once the terminal has read all that was
    // written to it before the call (two rounds of its loop that found
    // nothing more; a terminal thread slowed by a busy machine is waited for).
    std::vector<QByteArray> commands() const
    {
        const int seen = idleRounds_;
        for (int waited = 0; thread_.joinable() && !stop_ && idleRounds_ < seen + 2 && waited < 10000; waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::lock_guard<std::mutex> lock(mutex_);
        return commands_;
    }

    // A record line of the protocol.
    static QByteArray record(const char* kind, const char* cardNo, const char* time, const char* principalPaid,
                             const char* bonusPaid, const char* principal, const char* bonus, int counter)
    {
        return QByteArray("*HQ,") + kind + ",0," + cardNo + "," + time + "," + principalPaid + "," + bonusPaid + "," +
               principal + "," + bonus + "," + QByteArray::number(counter) + ",0#";
    }

private:
    void serve()
    {
        QByteArray pending;
        while (!stop_) {
            const QByteArray read = pty_.read(4, std::chrono::milliseconds(20));
            if (read.isEmpty())
                ++idleRounds_;
            pending += read;
            while (pending.size() >= 4) {
                const QByteArray command = pending.left(4);
                pending.remove(0, 4);
                QByteArray answer;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    commands_.push_back(command);
                    if (command == "STAR")
                        answer = text_;
                    else if (command == "RETU")
                        answer = hasResend_ ? resend_ : text_;
                }
                if (silent)
                    continue;
                for (qsizetype at = 0; at < answer.size() && !stop_; at += chunk_) {
                    pty_.write(answer.mid(at, chunk_));
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            }
        }
    }

    PseudoTerminal pty_;
    QByteArray text_;
    QByteArray resend_;
    bool hasResend_ = false;
    int chunk_;
    std::atomic<bool> stop_{false};
    std::atomic<int> idleRounds_{0};
    mutable std::mutex mutex_;
    std::vector<QByteArray> commands_;
    std::thread thread_;
};

} // namespace testsupport
