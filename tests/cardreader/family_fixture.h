// The exported families against the reader simulator on a pseudo-terminal,
// linked as COM3 in a port folder of the test's own. Discovery looks at an
// empty device tree, so a test never reaches the machine's real ports.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "cardreader/bus/device_paths.h"
#include "cardreader/families/family_io.h"
#include "cardreader/protocol/port_state.h"
#include "tests/support/readersim/cards.h"
#include "tests/support/readersim/pty_reader.h"

namespace kestrum::test {

using Bytes = std::vector<std::uint8_t>;

class SimulatedReader : public testing::Test {
protected:
    static constexpr int kComPort = 3;

    void SetUp() override
    {
        ASSERT_TRUE(sim_.start()) << sim_.errorText();
        char pattern[] = "/tmp/kestrum-family-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        for (const char* sub : {"ports", "sys/class/tty", "sys/class/hidraw"})
            std::filesystem::create_directories(dir_ / sub);
        std::filesystem::create_symlink(sim_.path(), dir_ / "ports" / ("COM" + std::to_string(kComPort)));
        ::setenv(bus::kPortFolderVariable, (dir_ / "ports").c_str(), 1);
        roots_ = bus::DeviceRoots{(dir_ / "sys").string(), (dir_ / "dev").string(), (dir_ / "ports").string()};
        setReaderOpenerForTests(nullptr, &roots_);
    }

    void TearDown() override
    {
        setReaderOpenerForTests(nullptr, nullptr);
        // Process-wide state goes back to how the library loads.
        SharedPortState& s = sharedPortState();
        std::memset(s.keys, 0xFF, sizeof s.keys);
        s.byteOrder = 0;
        for (int n = 0; n < kReaderContextCount; ++n) {
            closeReaderContext(n);
            readerContext(n)->deviceNumber = 0;
            readerContext(n)->byteOrder = 0;
            std::memset(readerContext(n)->response, 0, kAreaSize);
        }
        sim_.stop();
        ::unsetenv(bus::kPortFolderVariable);
        std::filesystem::remove_all(dir_);
    }

    template <typename Card, typename... Args>
    std::shared_ptr<Card> insert(Args&&... args)
    {
        auto card = std::make_shared<Card>(std::forward<Args>(args)...);
        sim_.model().insertCard(card);
        return card;
    }

    std::vector<readersim::Request> sent() { return sim_.model().requests(); }
    void forget() { sim_.model().clearRequests(); }
    readersim::Request last()
    {
        auto all = sent();
        return all.empty() ? readersim::Request{0, 0, {}} : all.back();
    }
    readersim::ReaderModel& reader() { return sim_.model(); }

    readersim::PtyReader sim_;
    std::filesystem::path dir_;
    bus::DeviceRoots roots_;
};

// A card that answers every command with one fixed answer, for replies no
// well-behaved card gives.
struct ScriptedCard : readersim::CardModel {
    explicit ScriptedCard(Bytes data, std::uint8_t status = readersim::kStatusOk) : reply{status, std::move(data)} {}
    bool answer(const readersim::Request&, readersim::Answer& answer) override
    {
        answer = reply;
        return true;
    }
    readersim::Answer reply;
};

} // namespace kestrum::test
