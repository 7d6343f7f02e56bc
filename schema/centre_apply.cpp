// The owner's job that moves the centre's cards: it signs in as the guard's
// login (which may run CentreApply and CentreGuard, nothing else), listens
// for the shops' commits, and after each one, and every FALLBACK seconds
// whatever it heard, runs CentreApply until nothing new is left. A lost link
// is opened again after a pause.
//   centre-apply [ENVFILE]
// ENVFILE: a file of PG* variables (centre-setup writes guard.env); without
// it the caller's PG* variables are used. CENTRE_APPLY_FALLBACK: the
// seconds between runs when no shop commits (default 30). CENTRE_APPLY_ONCE=1
// runs until nothing is new and ends (for a timer, or a test).
// It prints what each run decided, with the time, and why a link failed.
#include <libpq-fe.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <sys/select.h>
#include <unistd.h>

namespace {

// The channel a shop's commit of a card image or a journal row notifies
// (cards.sql, journal.sql).
constexpr const char* kMovesChannel = "centre_moves";

volatile std::sig_atomic_t stopping = 0;

void onStop(int) { stopping = 1; }

void say(const std::string& text)
{
    char when[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(when, sizeof when, "%F %T", std::localtime(&now));
    std::fprintf(stderr, "%s centre-apply: %s\n", when, text.c_str());
}

// Reads KEY=VALUE lines into the environment, after dropping the caller's
// PG* variables (a password left there would win over the file's).
bool readEnvFile(const char* path)
{
    std::ifstream in(path);
    if (!in)
        return false;
    for (char** e = environ; *e;) {
        if (std::strncmp(*e, "PG", 2) == 0) {
            const std::string name(*e, std::strchr(*e, '=') - *e);
            unsetenv(name.c_str());
        } else {
            ++e;
        }
    }
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos)
            continue;
        setenv(line.substr(0, eq).c_str(), line.substr(eq + 1).c_str(), 1);
    }
    return true;
}

int envSeconds(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : fallback;
}

// Runs CentreApply until it decides nothing; false when the link failed.
bool applyAll(PGconn* pg)
{
    long total = 0;
    for (;;) {
        PGresult* r = PQexec(pg, "select public.CentreApply()");
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            say(std::string("CentreApply failed: ") + PQerrorMessage(pg));
            PQclear(r);
            return PQstatus(pg) == CONNECTION_OK;
        }
        const long decided = std::atol(PQgetvalue(r, 0, 0));
        PQclear(r);
        total += decided;
        if (decided == 0)
            break;
    }
    if (total > 0)
        say(std::to_string(total) + " card images and journal rows decided");
    return true;
}

// Drops the notifications that came; they only say there is something new.
void drainNotices(PGconn* pg)
{
    PQconsumeInput(pg);
    while (PGnotify* n = PQnotifies(pg))
        PQfreemem(n);
}

// Waits for a shop's commit or the fallback's time; false when the link is gone.
bool waitForNews(PGconn* pg, int seconds)
{
    const int fd = PQsocket(pg);
    if (fd < 0)
        return false;
    fd_set in;
    FD_ZERO(&in);
    FD_SET(fd, &in);
    timeval limit{seconds, 0};
    if (select(fd + 1, &in, nullptr, nullptr, &limit) < 0 && errno != EINTR)
        return false;
    if (PQconsumeInput(pg) == 0)
        return false;
    drainNotices(pg);
    return PQstatus(pg) == CONNECTION_OK;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2 || (argc == 2 && !readEnvFile(argv[1]))) {
        std::fprintf(stderr, "usage: centre-apply [ENVFILE]\n");
        return 2;
    }
    std::signal(SIGTERM, onStop);
    std::signal(SIGINT, onStop);
    const int fallback = envSeconds("CENTRE_APPLY_FALLBACK", 30);
    const bool once = std::getenv("CENTRE_APPLY_ONCE") && std::strcmp(std::getenv("CENTRE_APPLY_ONCE"), "1") == 0;
    const std::string listen = std::string("listen ") + kMovesChannel;
    while (!stopping) {
        PGconn* pg = PQconnectdb("");
        if (PQstatus(pg) != CONNECTION_OK) {
            say(std::string("cannot sign in: ") + PQerrorMessage(pg));
            PQfinish(pg);
            if (once)
                return 1;
            sleep(5);
            continue;
        }
        PGresult* r = PQexec(pg, listen.c_str());
        const bool listening = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        // Listening before the first run: a commit during it wakes the next.
        bool ok = listening && applyAll(pg);
        if (once) {
            PQfinish(pg);
            return ok ? 0 : 1;
        }
        while (ok && !stopping)
            ok = waitForNews(pg, fallback) && (stopping || applyAll(pg));
        if (!stopping)
            say(std::string("link lost: ") + PQerrorMessage(pg));
        PQfinish(pg);
        if (!stopping)
            sleep(5);
    }
    return 0;
}
