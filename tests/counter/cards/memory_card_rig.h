#pragma once
// The counter's contact reader for the memory card tests: the reader
// simulator on a pseudo-terminal as port COM3 of a private port folder, the
// real libkestrum.so, and the card readers installed for the program.

#include "counter/cards/uCardReaders.h"
#include "tests/support/readersim/cards.h"
#include "tests/support/readersim/pty_reader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <memory>
#include <vector>

namespace testsupport {

class MemoryCardRig {
public:
    static constexpr int kPort = 2; // COM3
    static constexpr int kBaud = 9600;

    // False when the simulator could not start.
    bool start()
    {
        if (!folder_.isValid() || !sim.start())
            return false;
        const std::filesystem::path ports = std::filesystem::path(folder_.path().toStdString()) / "ports";
        std::filesystem::create_directories(ports);
        std::filesystem::create_symlink(sim.path(), ports / "COM3");
        ::setenv("KESTRUM_PORT_DIR", ports.c_str(), 1);
        QFile f(QDir(folder_.path()).filePath(QStringLiteral("cardset.ini")));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        f.write(QStringLiteral("[card]\nKestrumLibrary=%1\n").arg(QStringLiteral(KESTRUM_LIBRARY_FILE)).toUtf8());
        f.close();
        readers = std::make_unique<counter::TCardReaders>(folder_.path());
        counter::TtCst_Card::SetCardDevice(readers.get());
        return true;
    }
    ~MemoryCardRig()
    {
        counter::TtCst_Card::SetCardDevice(nullptr);
        readers.reset();
        sim.stop();
        ::unsetenv("KESTRUM_PORT_DIR");
    }

    std::shared_ptr<readersim::At24c64Card> insertMemoryCard()
    {
        auto c = std::make_shared<readersim::At24c64Card>();
        sim.model().insertCard(c);
        return c;
    }

    readersim::PtyReader sim;
    std::unique_ptr<counter::TCardReaders> readers;

private:
    QTemporaryDir folder_;
};

// A memory card whose reads of one address fail, for a read that fails part
// way through the card.
class FailingReadsCard : public readersim::CardModel {
public:
    FailingReadsCard(std::shared_ptr<readersim::CardModel> inner, int badAddress)
        : inner_(std::move(inner)), bad_(badAddress)
    {
    }
    bool answer(const readersim::Request& request, readersim::Answer& answer) override
    {
        const auto& p = request.payload;
        if (request.command == 0x7B && p.size() >= 3) {
            const int from = p[0] | (p[1] << 8);
            if (from <= bad_ && bad_ < from + p[2]) {
                answer = readersim::Answer{readersim::kStatusBadRequest, {}};
                return true;
            }
        }
        return inner_->answer(request, answer);
    }

private:
    std::shared_ptr<readersim::CardModel> inner_;
    int bad_;
};

// A terminal's record as it lies on the memory card.
struct TerminalRecord {
    int seq;
    char kind;
    const char* cardNo;
    const char* time; // yyyyMMddhhmm
    const char* amount;
    const char* principal;
    const char* bonus;
    const char* counter;
};

// Lays a terminal's transaction image on the card's memory: the three totals
// at 32, 42 and 52, the record count at 132 and 59-byte records from 148.
inline void putTerminalImage(std::vector<std::uint8_t>& mem, const char* cardTotal, const char* incomeTotal,
                             const char* cashTotal, const std::vector<TerminalRecord>& records)
{
    auto put = [&](int at, const char* text) {
        for (int i = 0; text[i]; ++i)
            mem[static_cast<size_t>(at + i)] = static_cast<std::uint8_t>(text[i]);
    };
    auto zero = [&](int at, int n) { std::fill_n(mem.begin() + at, n, std::uint8_t(0)); };
    zero(32, 30);
    put(32, cardTotal);
    put(42, incomeTotal);
    put(52, cashTotal);
    mem[132] = static_cast<std::uint8_t>(records.size() >> 8);
    mem[133] = static_cast<std::uint8_t>(records.size() & 0xFF);
    int at = 148;
    for (const TerminalRecord& r : records) {
        std::fill_n(mem.begin() + at, 59, std::uint8_t(' '));
        mem[static_cast<size_t>(at)] = static_cast<std::uint8_t>(r.seq >> 8);
        mem[static_cast<size_t>(at + 1)] = static_cast<std::uint8_t>(r.seq & 0xFF);
        mem[static_cast<size_t>(at + 3)] = static_cast<std::uint8_t>(r.kind);
        put(at + 5, r.cardNo);
        put(at + 15, r.time);
        put(at + 27, r.amount);
        put(at + 35, r.principal);
        put(at + 44, r.bonus);
        put(at + 53, r.counter);
        at += 59;
    }
}

} // namespace testsupport
