// readersim: a card reader on a pseudo-terminal, for trying the library and
// the counter program without hardware. Prints the terminal's path, then
// answers request frames until interrupted.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/readersim/card_file.h"
#include "tests/support/readersim/pty_reader.h"

namespace {

void usage()
{
    std::fprintf(stderr, "usage: readersim [--link PATH] [--card FILE] [--fault NAME] [--quiet]\n"
                         "  --link PATH   also make PATH a link to the terminal (for example\n"
                         "                DIR/COM3 with KESTRUM_PORT_DIR=DIR); removed on exit\n"
                         "  --card FILE   hold the card FILE describes (kind and contents; see\n"
                         "                card_file.h and the README)\n"
                         "  --fault NAME  answer wrongly: no-answer, short, bad-start, bad-header,\n"
                         "                bad-check, oversized, status=0xNN (an error status)\n"
                         "  --quiet       do not log frames on stderr\n");
}

// Returns false for an unknown name or a bad status number. The status output is written just for
// the status= form; for the other names it keeps the caller's value.
bool parseFault(const std::string& name, readersim::Fault& fault, std::uint8_t& status)
{
    using readersim::Fault;
    if (name == "none")
        fault = Fault::None;
    else if (name == "no-answer")
        fault = Fault::NoAnswer;
    else if (name == "short")
        fault = Fault::ShortAnswer;
    else if (name == "bad-start")
        fault = Fault::WrongStartByte;
    else if (name == "bad-header")
        fault = Fault::WrongHeader;
    else if (name == "bad-check")
        fault = Fault::WrongCheckByte;
    else if (name == "oversized")
        fault = Fault::OversizedLength;
    else if (name.rfind("status=", 0) == 0) {
        char* end = nullptr;
        // Base 0 accepts 0xE4 as well as 228. The test below rejects a missing number, trailing
        // characters and values that do not fit in a byte, such as 0x100.
        unsigned long value = std::strtoul(name.c_str() + 7, &end, 0);
        if (end == name.c_str() + 7 || *end != '\0' || value > 0xFF)
            return false;
        fault = Fault::ErrorStatus;
        status = static_cast<std::uint8_t>(value);
    } else {
        return false;
    }
    return true;
}

void logFrame(char direction, const std::uint8_t* bytes, std::size_t length)
{
    std::fprintf(stderr, "%s", direction == '>' ? "host  >" : "reader<");
    for (std::size_t i = 0; i < length; ++i)
        std::fprintf(stderr, " %02X", bytes[i]);
    std::fprintf(stderr, "\n");
}

} // namespace

int main(int argc, char** argv)
{
    std::string link;
    std::shared_ptr<readersim::CardModel> card;
    bool quiet = false;
    readersim::Fault fault = readersim::Fault::None;
    std::uint8_t status = 0;
    // An option that lacks its value fails the i + 1 test and ends up in the last branch, which
    // prints the usage. If an option is repeated, the last one counts.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--link" && i + 1 < argc) {
            link = argv[++i];
        } else if (arg == "--card" && i + 1 < argc) {
            std::string error;
            card = readersim::loadCardFile(argv[++i], error);
            if (!card) {
                std::fprintf(stderr, "readersim: %s\n", error.c_str());
                return 2;
            }
        } else if (arg == "--fault" && i + 1 < argc) {
            if (!parseFault(argv[++i], fault, status)) {
                usage();
                return 2;
            }
        } else if (arg == "--quiet") {
            quiet = true;
        } else {
            usage();
            // Asking for help is a success; an unknown or incomplete option exits with 2, like a
            // bad card file or fault name.
            return arg == "--help" || arg == "-h" ? 0 : 2;
        }
    }

    // Signals are taken by sigwait below, not by the answering thread.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    // Must come before reader.start(): a new thread inherits the signal mask of its creator. A
    // thread with these signals unblocked could receive one, and the default action would end the
    // process before the link is removed.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    readersim::PtyReader reader(quiet ? readersim::PtyReader::Log{} : readersim::PtyReader::Log{logFrame});
    // The fault and the card are set before the reader starts, so they are in place for the first
    // request.
    reader.model().setFault(fault, status);
    if (card)
        reader.model().insertCard(card);
    if (!reader.start()) {
        std::fprintf(stderr, "readersim: %s\n", reader.errorText().c_str());
        return 1;
    }
    if (!link.empty()) {
        struct stat st {};
        // Replace an old link, never a file that is not a link.
        if (::lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            ::unlink(link.c_str());
        // symlink does not overwrite, so an ordinary file at this path makes it fail and the
        // program exits with 1.
        if (::symlink(reader.path().c_str(), link.c_str()) != 0) {
            std::fprintf(stderr, "readersim: cannot link %s: %s\n", link.c_str(), std::strerror(errno));
            return 1;
        }
    }
    // Printed after the link exists, so a script that waits for this line can use either path. The
    // flush is needed because stdout to a pipe is buffered and the program now blocks in sigwait.
    std::printf("%s\n", reader.path().c_str());
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    // Reached after SIGINT, SIGTERM or SIGHUP. The reader is stopped first, then the link to its
    // terminal is removed.
    reader.stop();
    if (!link.empty())
        ::unlink(link.c_str());
    return 0;
}
