// One complete download per method from the window, against the built-in simulated
// adapter ("SIM"), as a user would do it: check the port, pick the page, name the file,
// press DOWNLOAD.
#include <filesystem>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "jobs/DownloadJob.h"
#include "jobs/MethodTable.h"
#include "link/BufferMode.h"
#include "support/HexText.h"
#include "support/ScratchFile.h"
#include "ui/DownloadControls.h"

namespace fennick::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bitFile(const Bytes& data) {
    Bytes bytes = {0x00, 0x09, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x00, 0x00, 0x01};
    auto put16 = [&](std::size_t v) {
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        bytes.push_back(static_cast<std::uint8_t>(v));
    };
    auto keyed = [&](char key, const std::string& text) {
        bytes.push_back(static_cast<std::uint8_t>(key));
        put16(text.size() + 1);
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
    };
    keyed('a', "design.ncd;UserID=0xFFFFFFFF");
    keyed('b', "3s50an");
    keyed('c', "2026/12/15");
    keyed('d', "12:00:00");
    bytes.push_back('e');
    put16(data.size() >> 16);
    put16(data.size() & 0xFFFF);
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

// A Xilinx configuration stream: dummy words, the sync word, then some frames.
Bytes slaveSerialStream() {
    Bytes data(16, 0xFF);
    const Bytes sync = {0xAA, 0x99, 0x55, 0x66};
    data.insert(data.end(), sync.begin(), sync.end());
    const Bytes frames = patternBytes(4000);
    data.insert(data.end(), frames.begin(), frames.end());
    return data;
}

// An Altera passive-serial stream: 0xFF padding, the preamble byte, then data.
Bytes passiveSerialStream() {
    Bytes data(8, 0xFF);
    data.push_back(0x6A);
    const Bytes frames = patternBytes(3000);
    data.insert(data.end(), frames.begin(), frames.end());
    return data;
}

// A sample from examples/ for the methods whose files we do not make here.
std::string exampleFile(const std::string& extension) {
    const std::filesystem::path folder = std::filesystem::path(FENNICK_SOURCE_DIR) / "examples";
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        return std::string();
    }
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec)) {
        if (entry.is_regular_file() && entry.path().extension() == extension) {
            found.push_back(entry.path().string());
        }
    }
    std::sort(found.begin(), found.end());
    return found.empty() ? std::string() : found.front();
}

struct MethodCase {
    int method;
    int vendor;
    int page;
    const char* title;  // "VENDOR:Method" as the start line shows it
    const char* fileName;
    const char* exampleExtension;  // nullptr: the file is made here
    int xsvfMode = 0;              // XSVF and SVF: 0 SHORT BUFFER, 1 LONG BUFFER
    // The VME player clears the information box for its banner and shows its PASS box.
    const char* infoBox = nullptr;
};

void PrintTo(const MethodCase& k, std::ostream* out) {
    *out << k.title;
}

class SimDownloadTest : public DialogTest, public ::testing::WithParamInterface<MethodCase> {};

TEST_P(SimDownloadTest, CompleteDownload) {
    const MethodCase& k = GetParam();
    std::unique_ptr<ScratchFile> scratch;
    std::string path;
    switch (static_cast<MethodId>(k.method)) {
        case MethodId::SpiFlash:
            scratch = std::make_unique<ScratchFile>(k.fileName, hexFile(patternBytes(5000)));
            break;
        case MethodId::SlaveSerial:
            scratch = std::make_unique<ScratchFile>(k.fileName, bitFile(slaveSerialStream()));
            break;
        case MethodId::Epcs:
            scratch = std::make_unique<ScratchFile>(k.fileName, patternBytes(6000));
            break;
        case MethodId::PassiveSerial:
            scratch = std::make_unique<ScratchFile>(k.fileName, passiveSerialStream());
            break;
        default:
            path = exampleFile(k.exampleExtension);
            if (path.empty()) {
                GTEST_SKIP() << "no " << k.exampleExtension << " sample in examples/ yet";
            }
            break;
    }
    if (scratch) {
        path = scratch->path();
    }

    c().portName->SetValue("SIM");
    click(c().portCheck);
    waitIdle();
    ASSERT_EQ(c().openPortName->GetValue(), "SIM") << logText();

    showPage(k.vendor, k.page);
    // The smallest parts: the simulated erase takes time in proportion to the size.
    c().xilinxSpiType->SetSelection(0);
    c().alteraConfDevice->SetSelection(0);
    c().xsvfDownloadMode->SetSelection(k.xsvfMode);
    if (static_cast<MethodId>(k.method) == MethodId::Svf) {
        auto* svfMode =
            dynamic_cast<wxChoice*>(wxWindow::FindWindowByName("ID_SVFDOWNLOADMODE", dialog_));
        ASSERT_NE(svfMode, nullptr);
        svfMode->SetSelection(k.xsvfMode);
    }
    c().methods[k.method].fileName->SetValue(toWx(path));
    c().logWindow->Clear();
    click(c().download);
    waitIdle(120000);

    const wxString log = logText();
    const wxString info = c().methods[k.method].info->GetValue();
    SCOPED_TRACE(fromWx("log:\n" + log + "\ninformation:\n" + info));
    EXPECT_NE(log.Find(toWx(std::string(" Start download. [") + k.title + "]\n")), wxNOT_FOUND);
    EXPECT_NE(log.Find(toWx(" " + path + "\n")), wxNOT_FOUND);
    EXPECT_EQ(log.Find("Com-port error"), wxNOT_FOUND);
    EXPECT_EQ(log.Find("ERROR:"), wxNOT_FOUND);
    const std::uintmax_t size = std::filesystem::file_size(path);
    if (k.infoBox == nullptr) {
        EXPECT_TRUE(info.StartsWith(
            toWx(path + " is exist.  \nFile Size:[" + std::to_string(size) + "]\n\n")));
    } else {
        EXPECT_NE(info.Find(k.infoBox), wxNOT_FOUND);
    }
    EXPECT_TRUE(dialog_->worker().lastResult().succeeded());
    EXPECT_FALSE(c().stop->IsShown());
    // The verdict shows in green and the gauge is full.
    EXPECT_TRUE(c().verdict->GetLabelText().StartsWith("OK: ")) << c().verdict->GetLabelText();
    EXPECT_EQ(c().verdict->GetForegroundColour(),
              DownloadControls::verdictColour(Verdict::Kind::Ok));
    EXPECT_EQ(c().progress->GetValue(), c().progress->GetRange());

    // The next job starts from an empty gauge; its failure shows in red.
    c().methods[k.method].fileName->SetValue(toWx(path + ".missing"));
    click(c().download);
    EXPECT_EQ(c().progress->GetValue(), 0);
    EXPECT_TRUE(c().verdict->GetLabelText().IsEmpty());
    waitIdle(120000);
    EXPECT_EQ(c().verdict->GetLabelText(), "FAILED: file refused: file not found");
    EXPECT_EQ(c().verdict->GetForegroundColour(),
              DownloadControls::verdictColour(Verdict::Kind::Failed));
    EXPECT_EQ(c().progress->GetValue(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    EveryMethod, SimDownloadTest,
    ::testing::Values(MethodCase{0, 1, 0, "XILINX:XSVF Player", "", ".xsvf", 0},
                      MethodCase{0, 1, 0, "XILINX:XSVF Player", "", ".xsvf", 1},
                      MethodCase{1, 1, 1, "XILINX:SPI Direct", "design.mcs", nullptr},
                      MethodCase{2, 1, 2, "XILINX:Slave Serial", "design.bit", nullptr},
                      MethodCase{3, 2, 0, "ALTERA:JRunner", "", ".cdf"},
                      MethodCase{4, 2, 1, "ALTERA:SRunner", "design.rpd", nullptr},
                      MethodCase{5, 2, 2, "ALTERA:MicroBlaster", "design.rbf", nullptr},
                      MethodCase{6, 3, 0, "LATTICE:ispVME ( JTAG / ISC 1532 )", "", ".vme", 0,
                                 "+=======+\n| PASS! |\n+=======+"},
                      // The SVF page's information box shows the file's comment lines.
                      MethodCase{7, 4, 0, "JTAG:SVF Player", "", ".svf", 0,
                                 "Chain (TDI to TDO): xilinx, lattice (the target), EP2C35F672\n"},
                      MethodCase{7, 4, 0, "JTAG:SVF Player", "", ".svf", 1,
                                 "Chain (TDI to TDO): xilinx, lattice (the target), EP2C35F672\n"}),
    [](const ::testing::TestParamInfo<MethodCase>& info) {
        return "Method" + std::to_string(info.param.method) +
               (info.param.method == 0 || info.param.method == 7
                    ? (info.param.xsvfMode == 0 ? "Short" : "Long")
                    : "");
    });

}  // namespace
}  // namespace fennick::test
