#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/Host.h"

namespace fennick {
namespace {

// "日本語の設計.bit": a name the local code page of most systems cannot hold.
const std::string kJapaneseName =
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE8\xA8\xAD"
    "\xE8\xA8\x88.bit";

TEST(HostWin32, FilesNamedInUtf8OpenUnderThatName) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("fennick-host-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(folder);
    const std::string name = utf8FromPath(folder) + "\\" + kJapaneseName;

    std::FILE* out = openFile(name, "wb");
    ASSERT_NE(out, nullptr);
    std::fputs("fennick", out);
    std::fclose(out);

    // The system sees the name in its own (wide) form.
    const std::wstring wide = (folder / L"\u65E5\u672C\u8A9E\u306E\u8A2D\u8A08.bit").wstring();
    EXPECT_NE(GetFileAttributesW(wide.c_str()), INVALID_FILE_ATTRIBUTES);

    std::FILE* in = openFile(name, "rb");
    ASSERT_NE(in, nullptr);
    char text[16] = {};
    EXPECT_EQ(std::fread(text, 1, sizeof text, in), 7u);
    std::fclose(in);
    EXPECT_STREQ(text, "fennick");

    std::error_code error;
    EXPECT_EQ(std::filesystem::file_size(pathFromUtf8(name), error), 7u);
    EXPECT_EQ(utf8FromPath(pathFromUtf8(name)), name);
    EXPECT_EQ(utf8FromPath(pathFromUtf8(name).filename()), kJapaneseName);
    std::filesystem::remove_all(folder, error);
}

TEST(HostWin32, MissingFilesDoNotOpen) {
    EXPECT_EQ(openFile("", "rb"), nullptr);
    EXPECT_EQ(openFile("C:\\no\\such\\" + kJapaneseName, "rb"), nullptr);
}

TEST(HostWin32, LocalTimeIsTheSystemsLocalTime) {
    const std::time_t now = std::time(nullptr);
    const std::tm local = localTime(now);
    SYSTEMTIME system{};
    GetLocalTime(&system);
    EXPECT_EQ(local.tm_year + 1900, system.wYear);
    EXPECT_EQ(local.tm_mon + 1, system.wMonth);
    EXPECT_EQ(local.tm_mday, system.wDay);
}

TEST(HostWin32, ArgumentsArriveInUtf8) {
    // As many as main was given, the program's own name first.
    const std::vector<std::string> arguments = utf8Arguments(__argc, __argv);
    ASSERT_EQ(arguments.size(), static_cast<std::size_t>(__argc));
    EXPECT_NE(arguments.front().find("fennick_tests_win32"), std::string::npos);
    // Should the system's view differ from main's, main's is kept.
    char program[] = "fennick-cli";
    char* one[] = {program};
    if (__argc != 1) {
        EXPECT_EQ(utf8Arguments(1, one), std::vector<std::string>{"fennick-cli"});
    }
}

std::atomic<int> gStops{0};
void countStop() {
    ++gStops;
}

TEST(HostWin32, CtrlCCallsTheStopHandlerOnce) {
    installStopHandler(countStop);
    if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
        GTEST_SKIP() << "no console to send Ctrl-C to";
    }
    // The system calls the handler on a thread of its own.
    for (int i = 0; i < 500 && gStops.load() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(gStops.load(), 1);
}

}  // namespace
}  // namespace fennick
