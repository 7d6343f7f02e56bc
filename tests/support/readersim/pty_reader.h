// The reader simulator on a pseudo-terminal: the library opens the terminal's
// path as its serial port and talks to a ReaderModel behind it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "tests/support/readersim/reader_model.h"

struct termios;

namespace readersim {

class PtyReader {
public:
    // Sees every chunk read from the host ('>') and every answer sent ('<').
    using Log = std::function<void(char direction, const std::uint8_t* bytes, std::size_t length)>;

    explicit PtyReader(Log log = {});
    ~PtyReader();
    PtyReader(const PtyReader&) = delete;
    PtyReader& operator=(const PtyReader&) = delete;

    // Creates the pseudo-terminal and starts answering; false on failure (the
    // reason is in errorText()).
    bool start();
    void stop();

    const std::string& path() const { return path_; }
    // The terminal's current settings, as the host left them.
    bool terminalSettings(::termios& settings) const;
    const std::string& errorText() const { return error_; }
    ReaderModel& model() { return model_; }

private:
    void serve();

    ReaderModel model_;
    Log log_;
    int master_ = -1;
    int slave_ = -1; // kept open so the terminal stays up between the host's opens
    int wake_[2] = {-1, -1};
    std::string path_;
    std::string error_;
    std::thread thread_;
};

} // namespace readersim
