// A reader port in memory: records what the library writes and hands back
// scripted input, or the answers of a simulated reader.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "cardreader/bus/port.h"
#include "tests/support/readersim/reader_model.h"

namespace kestrum::test {

class FakePort : public bus::Port {
public:
    // hid: reads hand over whole input reports (ID byte first) and drop what
    // does not fit; otherwise bytes stream as from a serial line.
    explicit FakePort(bool hid = false) : hid_(hid) {}

    long write(const std::uint8_t* data, std::size_t length, int) override
    {
        writes.emplace_back(data, data + length);
        if (writeResult >= -1)
            return writeResult;
        if (model != nullptr)
            answer(data, length);
        for (const auto& chunk : reply)
            incoming.push_back(chunk);
        return static_cast<long>(length);
    }

    long read(std::uint8_t* data, std::size_t max, int) override
    {
        ++reads;
        if (incoming.empty())
            return 0;
        std::vector<std::uint8_t>& chunk = incoming.front();
        const std::size_t n = std::min(max, chunk.size());
        std::memcpy(data, chunk.data(), n);
        delivered += n;
        if (hid_ || n == chunk.size())
            incoming.pop_front();
        else
            chunk.erase(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
        return static_cast<long>(n);
    }

    void purge() override
    {
        ++purges;
        incoming.clear();
    }

    bool hidReportLengths(bus::HidReportLengths& lengths) const override
    {
        if (!hid_ || !hasLengths)
            return false;
        lengths = reportLengths;
        return true;
    }

    // Queues a reply as one chunk, or in pieces of `piece` bytes.
    void queue(const std::vector<std::uint8_t>& bytes, std::size_t piece = 0)
    {
        if (piece == 0)
            piece = bytes.size();
        for (std::size_t at = 0; at < bytes.size(); at += piece)
            incoming.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                  bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), at + piece)));
    }

    // Input reports carrying bytes, ID byte 0 first, zero-filled.
    void queueReports(const std::vector<std::uint8_t>& bytes)
    {
        const std::size_t room = reportLengths.input - 1;
        std::size_t at = 0;
        do {
            std::vector<std::uint8_t> report(reportLengths.input, 0);
            const std::size_t n = std::min(room, bytes.size() - at);
            std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), n, report.begin() + 1);
            incoming.push_back(report);
            at += n;
        } while (at < bytes.size());
    }

    std::vector<std::vector<std::uint8_t>> writes;
    // Chunks (HID: whole reports) that arrive after each write.
    std::vector<std::vector<std::uint8_t>> reply;
    std::deque<std::vector<std::uint8_t>> incoming;
    readersim::ReaderModel* model = nullptr; // answers each write when set
    long writeResult = -2;                   // -2: write whole; else the result to give
    bool hasLengths = true;
    bus::HidReportLengths reportLengths{65, 65};
    std::size_t answerPiece = 0; // serial answers arrive in pieces of this size
    std::size_t delivered = 0;
    int reads = 0;
    int purges = 0;

private:
    void answer(const std::uint8_t* data, std::size_t length)
    {
        if (!hid_) {
            queue(model->receive(data, length), answerPiece);
            return;
        }
        // Output report: ID 0, 56 08, then the frame; the model skips the zeros.
        if (length < 3 || data[0] != 0x00 || data[1] != 0x56 || data[2] != 0x08)
            return;
        std::vector<std::uint8_t> reply = model->receive(data + 3, length - 3);
        if (!reply.empty())
            queueReports(reply);
    }

    bool hid_;
};

} // namespace kestrum::test
