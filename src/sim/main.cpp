// fennick-sim: the simulated adapter on a pseudo-terminal. Prints the pty's path, then
// serves until interrupted; any program (fennick, fennick-cli, a terminal) can open it as
// the adapter's serial port.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim/PtyServer.h"
#include "sim/SimBoard.h"

#ifndef FENNICK_VERSION
#define FENNICK_VERSION "unknown"
#endif

namespace {

fennick::sim::PtyServer* gServer = nullptr;

extern "C" void onSignal(int) {
    if (gServer != nullptr) {
        gServer->stop();
    }
}

void usage(std::FILE* out) {
    std::fprintf(out,
                 "usage: fennick-sim [options]\n"
                 "Serves the simulated adapter on a pseudo-terminal and prints its path.\n\n"
                 "  --chain CHAIN       JTAG chain from TDI to TDO (default \"%s\")\n"
                 "                      %s\n"
                 "  --spi-flash TYPE    flash fitted for SPI-flash jobs: M25P05..M25P32 or auto\n"
                 "  --epcs TYPE         flash fitted for EPCS jobs: EPCS1..EPCS128 or auto\n"
                 "                      (auto, the default: the part the host names)\n"
                 "  --erase-scale F     bulk-erase time scale; 1 = 3 s for 16 MiB, 0 = instant\n"
                 "  --latency-us N      delay every reply by N microseconds (default 0)\n"
                 "  --flash-dump FILE   write the flash contents to FILE after every flash job\n"
                 "  --link PATH         also make a symbolic link PATH to the pty\n"
                 "  --fail CODE         end every download with failure status CODE (1-255)\n"
                 "  --silent            read everything, answer nothing\n"
                 "  --vanish-after N    close the pty after N messages (an unplugged adapter)\n"
                 "  --help              this text\n"
                 "  --version           the program's version\n",
                 fennick::sim::BoardOptions::kDefaultChain,
                 fennick::sim::SimBoard::describeChainSyntax().c_str());
}

bool parseLong(const char* text, long long low, long long high, long long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && value >= low && value <= high;
}

bool parseDouble(const char* text, double& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text, &end);
    return errno == 0 && end != text && *end == '\0' && value >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    fennick::sim::BoardOptions options;
    std::string link;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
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
        } else if (arg == "--link") {
            link = argv[++i];
        } else if (arg == "--erase-scale" && parseDouble(argv[i + 1], real)) {
            options.eraseScale = real;
            ++i;
        } else if (arg == "--latency-us" && parseLong(argv[i + 1], 0, 10000000, number)) {
            options.latencyMicros = number;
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

    std::string error;
    std::unique_ptr<fennick::sim::SimBoard> board = fennick::sim::SimBoard::create(options, error);
    if (!board) {
        std::fprintf(stderr, "fennick-sim: %s\n", error.c_str());
        return 2;
    }
    std::unique_ptr<fennick::sim::PtyServer> server =
        fennick::sim::PtyServer::create(*board, error);
    if (!server) {
        std::fprintf(stderr, "fennick-sim: %s\n", error.c_str());
        return 1;
    }

    if (!link.empty()) {
        // Replace an old link of ours, never a regular file someone keeps there.
        struct stat st {};
        if (lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            ::unlink(link.c_str());
        }
        if (::symlink(server->slavePath().c_str(), link.c_str()) != 0) {
            std::fprintf(stderr, "fennick-sim: cannot make the link %s: %s\n", link.c_str(),
                         std::strerror(errno));
            return 1;
        }
    }

    gServer = server.get();
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::printf("%s\n", server->slavePath().c_str());
    std::fflush(stdout);

    server->serve();
    gServer = nullptr;

    if (!link.empty()) {
        ::unlink(link.c_str());
    }
    if (server->vanished()) {
        std::fprintf(stderr, "fennick-sim: the adapter vanished after %lld messages, as asked\n",
                     static_cast<long long>(options.vanishAfterMessages));
    }
    if (!server->firmware().lastDumpOk()) {
        std::fprintf(stderr, "fennick-sim: could not write the flash dump %s\n",
                     options.flashDump.c_str());
    }
    return 0;
}
