// fennick-sim: the simulated adapter on a pseudo-terminal. Prints the pty's path, then
// serves until interrupted; any program (fennick, fennick-cli, a terminal) can open it as
// the adapter's serial port. With --count N it serves N independent adapters (boards of
// their own, one thread each) and prints one path per line.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "sim/DeviceCatalog.h"
#include "sim/PtyServer.h"
#include "sim/SimBoard.h"

#ifndef FENNICK_VERSION
// Keeps --version working when the build defines no version.
#define FENNICK_VERSION "unknown"
#endif

namespace {

// The most adapters one process serves.
constexpr long long kMaxCount = 64;

// The servers a signal stops. Filled before the handlers are installed and left alone
// until every server has returned, so the handler only reads it.
std::vector<fennick::sim::PtyServer*> gServers;

// SIGINT and SIGTERM both land here. One signal asks every server to stop; the serve() calls then
// return and main goes on to remove the links and report.
extern "C" void onSignal(int) {
    for (fennick::sim::PtyServer* server : gServers) {
        server->stop();
    }
}

// The file of adapter `number` (1-based) of `count`: the name itself for a single
// adapter, the name with ".<number>" after it for several.
std::string numbered(const std::string& name, int number, int count) {
    // An empty name means the option was not given and must stay empty, or it would turn into a
    // file called ".1". With a count of 3, "dump" becomes "dump.2" for the second adapter.
    return count == 1 || name.empty() ? name : name + "." + std::to_string(number);
}

bool makeLink(const std::string& link, const std::string& target) {
    // Replace an old link of ours, never a regular file someone keeps there.
    struct stat st {};
    // lstat looks at the link itself, not at its target, so a dangling link left by an earlier run
    // is found and replaced too. Anything else at that path stays, and symlink() then fails
    // because the name exists.
    if (lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        ::unlink(link.c_str());
    }
    if (::symlink(target.c_str(), link.c_str()) != 0) {
        std::fprintf(stderr, "fennick-sim: cannot make the link %s: %s\n", link.c_str(),
                     std::strerror(errno));
        return false;
    }
    return true;
}

// `text` as lines of the option column of the help, at most 80 characters wide.
std::string wrapped(const std::string& text) {
    // The indent equals the column where the option texts of usage() begin, which leaves 58
    // characters for the words.
    constexpr std::size_t kIndent = 22;
    constexpr std::size_t kWidth = 80;
    std::string out;
    std::string line;
    std::size_t start = 0;
    // Fills each line with as many words as fit. A single word longer than the column is not cut;
    // it gets a line of its own.
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string word = text.substr(start, end - start);
        // The 1 is the space before the new word. A line of 50 characters still takes a word of 7
        // (22 + 50 + 1 + 7 = 80), while a word of 8 starts the next line.
        if (!line.empty() && kIndent + line.size() + 1 + word.size() > kWidth) {
            out += std::string(kIndent, ' ') + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        // Steps over the space. After the last word this lands one past the end of the text, which
        // ends the loop.
        start = end + 1;
    }
    // The loop writes a line only when the next word does not fit, so the last line is still
    // pending here.
    if (!line.empty()) {
        out += std::string(kIndent, ' ') + line + "\n";
    }
    return out;
}

void usage(std::FILE* out) {
    // The two %s take the default chain and the device list, in that order. The list comes from
    // wrapped(), which ends each line itself, so its %s has no newline after it.
    std::fprintf(out,
                 "usage: fennick-sim [options]\n"
                 "Serves the simulated adapter on a pseudo-terminal and prints its path.\n\n"
                 "  --chain CHAIN       JTAG chain from TDI to TDO (default \"%s\"):\n"
                 "                      DEVICE[:ATTR]...[,DEVICE...], any number of devices\n"
                 "%s"
                 "                      attributes: idcode=HEX (0: no IDCODE), conf=BYTES,\n"
                 "                      noconf (Altera parts), ir=N (noid)\n"
                 "                      stuck0 or stuck1 anywhere: a broken board whose TDO\n"
                 "                      is always 0 or 1 (no power, TDO not connected)\n"
                 "  --spi-flash TYPE    flash fitted for SPI-flash jobs: M25P05..M25P32 or auto\n"
                 "  --epcs TYPE         flash fitted for EPCS jobs: EPCS1..EPCS128 or auto\n"
                 "                      (auto, the default: the part the host names)\n"
                 "  --erase-scale F     bulk-erase time scale; 1 = 3 s for 16 MiB, 0 = instant\n"
                 "  --latency-us N      delay every reply by N microseconds (default 0)\n"
                 "  --late-every N      hold back the replies to every Nth message (a busy\n"
                 "                      host or USB hub), by --late-ms\n"
                 "  --late-ms M         how long those replies come late (default 500 ms)\n"
                 "  --flash-dump FILE   write the flash contents to FILE after every flash job\n"
                 "  --message-log FILE  append every message the host sends to FILE, one line\n"
                 "                      of hex bytes per message\n"
                 "  --link PATH         also make a symbolic link PATH to the pty\n"
                 "  --fail CODE         end every download with failure status CODE (1-255)\n"
                 "  --silent            read everything, answer nothing\n"
                 "  --vanish-after N    close the pty after N messages (an unplugged adapter)\n"
                 "  --count N           serve N independent adapters (1-64), one path per line;\n"
                 "                      --flash-dump, --message-log and --link then get\n"
                 "                      .1 ... .N appended\n"
                 "  --help              this text\n"
                 "  --version           the program's version\n",
                 fennick::sim::BoardOptions::kDefaultChain,
                 wrapped("devices: " + fennick::sim::DeviceCatalog::names()).c_str());
}

// strtoll reports overflow through errno alone, so errno is cleared first. The other tests refuse
// text without digits, trailing characters ("12x") and values outside low to high, both ends
// included. `value` may be overwritten even when the answer is false, so use it only after true.
bool parseLong(const char* text, long long low, long long high, long long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && value >= low && value <= high;
}

// Works like parseLong, with zero as the only bound. The comparison also refuses "nan", because it
// is false for a NaN.
bool parseDouble(const char* text, double& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text, &end);
    return errno == 0 && end != text && *end == '\0' && value >= 0;
}

}  // namespace

// The order matters: parse the options, create all boards and servers, make the links, install the
// handlers, print the paths, serve, clean up. The exit status is 2 for a bad command line or
// options that make no board, 1 when a pty server or a link cannot be made, and 0 otherwise.
int main(int argc, char** argv) {
    fennick::sim::BoardOptions options;
    std::string link;
    int count = 1;
    constexpr long long kDefaultLateMs = 500;
    constexpr long long kMicrosPerMs = 1000;
    long long lateMs = kDefaultLateMs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Options that take no value are tested before this is used, so they may stand last on the
        // command line. Each branch after the test may read argv[i + 1].
        const bool hasValue = i + 1 < argc;
        long long number = 0;
        double real = 0;
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        } else if (arg == "--version" || arg == "-V") {
            std::printf("fennick-sim %s\n", FENNICK_VERSION);
            return 0;
        } else if (arg == "--silent") {
            options.silent = true;
        } else if (!hasValue) {
            std::fprintf(stderr, "fennick-sim: unknown option or missing value: %s\n", arg.c_str());
            usage(stderr);
            return 2;
        } else if (arg == "--chain") {
            options.chain = argv[++i];
        } else if (arg == "--spi-flash") {
            options.spiFlash = argv[++i];
        } else if (arg == "--epcs") {
            options.epcs = argv[++i];
        } else if (arg == "--flash-dump") {
            options.flashDump = argv[++i];
        } else if (arg == "--message-log") {
            options.messageLog = argv[++i];
        } else if (arg == "--link") {
            link = argv[++i];
        } else if (arg == "--erase-scale" && parseDouble(argv[i + 1], real)) {
            options.eraseScale = real;
            ++i;
        } else if (arg == "--latency-us" && parseLong(argv[i + 1], 0, 10000000, number)) {
            options.latencyMicros = number;
            ++i;
        } else if (arg == "--late-every" && parseLong(argv[i + 1], 1, 1LL << 40, number)) {
            options.lateEvery = number;
            ++i;
        } else if (arg == "--late-ms" && parseLong(argv[i + 1], 0, 3600 * 1000, number)) {
            lateMs = number;
            ++i;
        } else if (arg == "--count" && parseLong(argv[i + 1], 1, kMaxCount, number)) {
            count = static_cast<int>(number);
            ++i;
        } else if (arg == "--fail" && parseLong(argv[i + 1], 1, 255, number)) {
            options.failStatus = static_cast<int>(number);
            ++i;
        } else if (arg == "--vanish-after" && parseLong(argv[i + 1], 1, 1LL << 40, number)) {
            options.vanishAfterMessages = number;
            ++i;
        } else {
            std::fprintf(stderr, "fennick-sim: bad option or value: %s %s\n", arg.c_str(),
                         argv[i + 1]);
            usage(stderr);
            return 2;
        }
    }

    // Computed after the loop, so --late-ms and --late-every may come in either order. Without
    // --late-ms it is 500 * 1000 = 500000 microseconds.
    options.lateMicros = lateMs * kMicrosPerMs;

    // The server is created from a reference to the board, and the board is declared first so that
    // it is destroyed last. Both live on the heap, so moving an Adapter into the vector does not
    // change their addresses. `link` stays empty until a link has really been made.
    struct Adapter {
        std::unique_ptr<fennick::sim::SimBoard> board;
        std::unique_ptr<fennick::sim::PtyServer> server;
        std::string link;
    };
    std::vector<Adapter> adapters;
    for (int number = 1; number <= count; ++number) {
        // Each adapter gets its own copy of the options, because only the file names differ
        // between them.
        fennick::sim::BoardOptions boardOptions = options;
        boardOptions.flashDump = numbered(options.flashDump, number, count);
        boardOptions.messageLog = numbered(options.messageLog, number, count);
        std::string error;
        Adapter adapter;
        adapter.board = fennick::sim::SimBoard::create(boardOptions, error);
        if (!adapter.board) {
            std::fprintf(stderr, "fennick-sim: %s\n", error.c_str());
            return 2;
        }
        adapter.server = fennick::sim::PtyServer::create(*adapter.board, error);
        if (!adapter.server) {
            std::fprintf(stderr, "fennick-sim: %s\n", error.c_str());
            return 1;
        }
        adapters.push_back(std::move(adapter));
    }

    // Links come after all the servers, so a board or pty that cannot be created leaves no link
    // behind.
    for (std::size_t i = 0; i < adapters.size(); ++i) {
        const std::string name = numbered(link, static_cast<int>(i) + 1, count);
        if (!name.empty()) {
            if (!makeLink(name, adapters[i].server->slavePath())) {
                // If the third link fails, the first two are removed again, since the cleanup at
                // the end of main is not reached.
                for (std::size_t made = 0; made < i; ++made) {
                    ::unlink(adapters[made].link.c_str());
                }
                return 1;
            }
            // Recorded only once the link exists, so the final cleanup does not remove a path this
            // run did not create.
            adapters[i].link = name;
        }
    }

    // The handlers are installed only after this loop: a signal arriving while the vector grows
    // could otherwise read it half changed.
    for (Adapter& adapter : adapters) {
        gServers.push_back(adapter.server.get());
    }
    // The braces zero sa_flags, so SA_RESTART is off and a blocking call interrupted by the signal
    // can return with EINTR instead of being resumed.
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // Writing to a pipe whose reader has gone then fails with an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    for (const Adapter& adapter : adapters) {
        std::printf("%s\n", adapter.server->slavePath().c_str());
    }
    // Output to a pipe or file is buffered in full, so a script waiting for the paths would not
    // see them while the servers run. The handlers are already in place, so the reader may send a
    // signal as soon as it has a path.
    std::fflush(stdout);

    // One thread per adapter, so a slow or vanished adapter never holds up another. The
    // program ends once every adapter has stopped (a signal stops them all).
    std::vector<std::thread> threads;
    // Starts at 1 because the main thread serves the first adapter itself; with a single adapter
    // no thread is created.
    for (std::size_t i = 1; i < adapters.size(); ++i) {
        threads.emplace_back([server = adapters[i].server.get()] { server->serve(); });
    }
    adapters.front().server->serve();
    // A std::thread destroyed while still joinable terminates the program. Joining also ensures no
    // server is in use when the state below is read and the adapters are destroyed.
    for (std::thread& thread : threads) {
        thread.join();
    }

    for (std::size_t i = 0; i < adapters.size(); ++i) {
        const Adapter& adapter = adapters[i];
        // Empty for a single adapter, so the message reads "the adapter vanished"; otherwise it
        // adds the number and the pty's path.
        const std::string which =
            count == 1 ? std::string()
                       : " " + std::to_string(i + 1) + " (" + adapter.server->slavePath() + ")";
        if (!adapter.link.empty()) {
            ::unlink(adapter.link.c_str());
        }
        if (adapter.server->vanished()) {
            std::fprintf(stderr,
                         "fennick-sim: the adapter%s vanished after %lld messages, as asked\n",
                         which.c_str(), static_cast<long long>(options.vanishAfterMessages));
        }
        // A failed dump is reported here but does not change the exit status.
        if (!adapter.server->firmware().lastDumpOk()) {
            std::fprintf(stderr, "fennick-sim: could not write the flash dump %s\n",
                         adapter.board->options().flashDump.c_str());
        }
    }
    return 0;
}
