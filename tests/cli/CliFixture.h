#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/PtyAdapter.h"

namespace fennick::test {

// Runs the built fennick-cli against a scripted adapter on a real pseudo-terminal, with
// programming files made in a fresh folder per test.
class CliFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    ChildProcess::Result runCli(const std::vector<std::string>& args, int timeoutMs = 60000);

    std::string writeFile(const std::string& name, const std::vector<std::uint8_t>& bytes);
    std::string writeText(const std::string& name, const std::string& text);

    std::filesystem::path dir_;
    PtyAdapter adapter_;
};

// The built fennick-cli.
std::string cliPath();

// The log text with every "%c" stamp written as "<stamp> ", and the duration of an "OK:"
// verdict as "in <time>", and without the plain progress lines of a slow run, so that it
// compares exactly.
std::string withoutStamps(const std::string& log);

// An Intel HEX file holding `data` from address 0, 16 bytes per record.
std::string intelHex(const std::vector<std::uint8_t>& data);
// A Xilinx .bit file around the given bitstream.
std::vector<std::uint8_t> bitFile(const std::vector<std::uint8_t>& bitstream);
// n bytes of a recognisable pattern.
std::vector<std::uint8_t> pattern(std::size_t n);

}  // namespace fennick::test
