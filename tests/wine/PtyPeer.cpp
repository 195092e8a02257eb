// fennick_pty_peer: the far end of a serial line for the Windows serial port's tests under
// wine. It opens a Linux pseudo-terminal, points LINK (a COM port of wine's dosdevices
// folder) at its slave side and answers what the test program under wine writes to that
// COM port:
//   'E' n data[n]        echo the n data bytes at once
//   'D' hi lo n data[n]  echo them after hi*256+lo milliseconds
//   'H'                  hang up: close the pseudo-terminal (the adapter is unplugged), then
//                        open a new one behind LINK for the tests that follow
// Other bytes are ignored. It prints "ready <slave path>" on standard output for each
// pseudo-terminal, and ends when its standard input closes (the test script ends).
//
//   fennick_pty_peer LINK

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

int openPty(const std::string& link) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("fennick_pty_peer: pseudo-terminal");
        std::exit(1);
    }
    termios tio{};
    tcgetattr(master, &tio);
    cfmakeraw(&tio);
    tcsetattr(master, TCSANOW, &tio);
    const std::string slave = ptsname(master);
    // Replace the link in one step, so the test never finds it missing.
    const std::string temporary = link + ".new";
    (void)unlink(temporary.c_str());
    if (symlink(slave.c_str(), temporary.c_str()) != 0 ||
        rename(temporary.c_str(), link.c_str()) != 0) {
        std::perror("fennick_pty_peer: link");
        std::exit(1);
    }
    std::printf("ready %s\n", slave.c_str());
    std::fflush(stdout);
    return master;
}

void writeAll(int fd, const std::uint8_t* data, std::size_t count) {
    while (count > 0) {
        const ssize_t n = ::write(fd, data, count);
        if (n <= 0) {
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
                continue;
            }
            return;
        }
        data += n;
        count -= static_cast<std::size_t>(n);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fennick_pty_peer LINK\n");
        return 2;
    }
    const std::string link = argv[1];
    int master = openPty(link);
    std::vector<std::uint8_t> pending;
    for (;;) {
        pollfd fds[2] = {{master, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (poll(fds, 2, 200) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return 1;
        }
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            char c;
            if (::read(STDIN_FILENO, &c, 1) <= 0) {
                break;  // the script is done
            }
        }
        if (fds[0].revents & POLLIN) {
            std::uint8_t buffer[512];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0) {
                pending.insert(pending.end(), buffer, buffer + n);
            }
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            // Nobody has the slave side open; wait for the next open.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Carry out every complete command.
        for (;;) {
            if (pending.empty()) {
                break;
            }
            const std::uint8_t command = pending[0];
            if (command == 'H') {
                pending.clear();
                ::close(master);
                master = openPty(link);
                break;
            }
            std::size_t header = command == 'E' ? 2 : command == 'D' ? 4 : 0;
            if (header == 0) {
                pending.erase(pending.begin());
                continue;
            }
            if (pending.size() < header) {
                break;
            }
            const std::size_t count = pending[header - 1];
            if (pending.size() < header + count) {
                break;
            }
            if (command == 'D') {
                const int delay = pending[1] * 256 + pending[2];
                std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            }
            writeAll(master, pending.data() + header, count);
            pending.erase(pending.begin(), pending.begin() + static_cast<long>(header + count));
        }
    }
    ::close(master);
    (void)unlink(link.c_str());
    return 0;
}
