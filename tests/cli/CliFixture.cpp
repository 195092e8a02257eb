/*
 * Gives each CLI test its own folder and scripted adapter, runs the built program as a child
 * process and builds its input files. The write helpers need dir_, so SetUp must have succeeded
 * first; the paths they return go into runCli's arguments. withoutStamps then removes what depends
 * on the clock from the captured log, so tests can compare exact text.
 */
#include "CliFixture.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

namespace fennick::test {

void CliFixture::SetUp() {
    ASSERT_TRUE(adapter_.ok()) << "no pseudo-terminal";
    // mkdtemp replaces the X's in place, so templ must be writable and names the real folder only
    // after the call.
    std::string templ = (std::filesystem::temp_directory_path() / "fennick-cli-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir_ = templ;
}

void CliFixture::TearDown() {
    // The error_code overload does not throw, so a folder that cannot be removed does not fail the
    // test.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::string cliPath() {
    return std::string(FENNICK_BINARY_DIR) + "/src/fennick-cli";
}

ChildProcess::Result CliFixture::runCli(const std::vector<std::string>& args, int timeoutMs) {
    std::vector<std::string> argv{cliPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess::Result result = ChildProcess::run(argv, timeoutMs);
    EXPECT_FALSE(result.timedOut) << "fennick-cli did not end";
    return result;
}

std::string CliFixture::writeFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = (dir_ / name).string();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    return path;
}

std::string CliFixture::writeText(const std::string& name, const std::string& text) {
    return writeFile(name, std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::string withoutStamps(const std::string& log) {
    // "%c" in the C locale: "Tue Dec 15 11:35:21 2026".
    static const std::regex stamp(
        R"(^[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4} )");
    // The duration at the end of an "OK:" verdict: "... in 13.6 s".
    static const std::regex duration(R"(^(OK: .*) in [0-9]+\.[0-9] s$)");
    std::istringstream in(log);
    std::string out, line;
    while (std::getline(in, line)) {
        // A job that runs longer than two seconds (a loaded machine) adds plain progress
        // lines; the console sink's own tests cover them.
        if (line.rfind("Progress: ", 0) == 0) {
            continue;
        }
        line = std::regex_replace(line, stamp, "<stamp> ", std::regex_constants::format_first_only);
        out += std::regex_replace(line, duration, "$1 in <time>") + "\n";
    }
    // getline drops line ends and the loop adds one per line, so a log without a final newline
    // gives the extra one back.
    if (!log.empty() && log.back() != '\n' && !out.empty()) {
        out.pop_back();
    }
    return out;
}

std::string intelHex(const std::vector<std::uint8_t>& data) {
    std::string text;
    char buffer[16];
    for (std::size_t at = 0; at < data.size(); at += 16) {
        const std::size_t n = std::min<std::size_t>(16, data.size() - at);
        // The checksum covers length, address, type 0 and data: one byte 0x03 at address 0 sums to
        // 4, giving ":0100000003FC". Without extended address records, data must stay within 64
        // KiB.
        unsigned sum = static_cast<unsigned>(n) + ((at >> 8) & 0xFF) + (at & 0xFF);
        std::snprintf(buffer, sizeof buffer, ":%02X%04X00", static_cast<unsigned>(n),
                      static_cast<unsigned>(at));
        text += buffer;
        for (std::size_t i = 0; i < n; ++i) {
            std::snprintf(buffer, sizeof buffer, "%02X", data[at + i]);
            text += buffer;
            sum += data[at + i];
        }
        // The outer mask turns 0x100 into 00 when the low byte of the sum is already zero.
        std::snprintf(buffer, sizeof buffer, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
        text += buffer;
    }
    return text + ":00000001FF\r\n";
}

std::vector<std::uint8_t> bitFile(const std::vector<std::uint8_t>& bitstream) {
    std::vector<std::uint8_t> f;
    auto add16 = [&](std::size_t v) {
        f.push_back(static_cast<std::uint8_t>(v >> 8));
        f.push_back(static_cast<std::uint8_t>(v));
    };
    auto text = [&](const std::string& s) {
        // The stored length counts the closing zero: "top.ncd" has seven letters and length 8.
        add16(s.size() + 1);
        f.insert(f.end(), s.begin(), s.end());
        f.push_back(0);
    };
    const std::vector<std::uint8_t> magic{0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x00};
    add16(magic.size());
    f.insert(f.end(), magic.begin(), magic.end());
    add16(1);
    f.push_back('a');
    text("top.ncd");
    f.push_back('b');
    text("3s50tq144");
    f.push_back('c');
    text("2026/12/15");
    f.push_back('d');
    text("12:00:00");
    f.push_back('e');
    // Section e has a 32-bit length, high half first: 300 becomes 00 00 01 2C.
    add16(bitstream.size() >> 16);
    add16(bitstream.size() & 0xFFFF);
    f.insert(f.end(), bitstream.begin(), bitstream.end());
    return f;
}

std::vector<std::uint8_t> pattern(std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Index 36 gives 255 and 37 wraps to 6. As 7 is odd, the values repeat only after 256
        // bytes, so shifted data shows.
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    return bytes;
}

}  // namespace fennick::test
