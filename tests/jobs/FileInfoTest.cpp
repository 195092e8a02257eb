/*
 * Checks the description that describeFile gives of a file before any download: a text about its
 * contents, a verdict on whether the method would take it, and the refusal when it would not.
 * Files come from a folder of real designs, from bytes written into a scratch folder, and from the
 * project's examples. A refused file can still have a text, so the two are checked separately. A
 * stop flag can end the look early, and the result then counts as neither whole nor valid.
 */
#include "jobs/FileInfo.h"

#include <gtest/gtest.h>
#include <algorithm>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "altera/RealDataFolder.h"
#include "altera/ScratchFolder.h"
#include "lattice/VmeCrc.h"
#include "link/RomTypes.h"

namespace fennick {
namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// ---------------------------------------------------------------- real files

TEST(FileInfo, RealFilesShowWhatTheyHold) {
    const std::filesystem::path real = test::realDataFolder();
    // The designs may be absent on a machine. Skipping shows that in the test report, where a
    // plain return would count as a pass.
    if (!std::filesystem::is_directory(real)) {
        GTEST_SKIP() << "real data folder not present: " << real;
    }
    struct Case {
        const char* file;
        MethodId method;
        std::vector<std::string> lines;
    };
    // The lines are picked out of a longer text and searched for one by one, so their order is not
    // tested. Address ranges include their last byte: 341,616 bytes from 0 are 0x53670, so the
    // range ends at 0x5366F. The IDCODE mask 0x0FFFFFFF leaves the top four bits out of the
    // comparison, so 0xF9604093 matches any value that ends in 9604093.
    const Case cases[] = {
        {"bit/host_display.bit",
         MethodId::SlaveSerial,
         {"Design: host_display.ncd;UserID=0xFFFFFFFF\n", "Part: 6slx9tqg144\n",
          "Date: 2014/07/29\n", "Time: 22:25:15\n", "Bitstream: 340604 bytes\n"}},
        {"mcs/top.mcs",
         MethodId::SpiFlash,
         {"Intel HEX: 21358 records, 341616 data bytes in 1 address range\n",
          "  0x00000000-0x0005366F (341616 bytes)\n",
          "Data length (from address 0): 341616 bytes\n", "Smallest ROM that holds it: M25P40\n"}},
        {"xsvf/BLANK.xsvf",
         MethodId::Xsvf,
         {"XSVF commands: 40\n", "  XSDRTDO       7\n", "IDCODE checks: 1\n",
          "  expects 0xF9604093 under mask 0x0FFFFFFF\n", "Total scan bits: 175 (111 compared)\n"}},
        {"vme/passthru_ulx3s_v20_12k_sram.vme",
         MethodId::Vme,
         {"ispVME engine, version 12.2\n", "Version: ____12.1\n", "CRC: 0xBFE3, valid\n"}},
        {"rpd/olive_std_top_ufm_auto.rpd", MethodId::Epcs, {"Raw image: 32768 bytes\n"}},
        {"svf/hackrf_sgpio_if_default.svf",
         MethodId::Svf,
         {"Created using Xilinx Cse Software [ISE - 14.7]\n",
          "Scans: 560 (212 with a TDO check, 8 of them SIR: not checked in SHORT BUFFER mode)\n"}},
    };
    for (const Case& c : cases) {
        // No ROM is chosen, so no ROM's size can turn a file away here; the text names the
        // smallest one that fits instead.
        const FileInfo info = describeFile((real / c.file).string(), c.method, RomType());
        EXPECT_TRUE(info.valid) << c.file << ": " << info.refusal;
        for (const std::string& line : c.lines) {
            EXPECT_TRUE(contains(info.text, line)) << c.file << " lacks " << line << info.text;
        }
    }

    // A .pof for a MAX 10's own flash names its device; no EPCS is the right one for it.
    const FileInfo maxTen =
        describeFile((real / "pof/piccolo_boot.pof").string(), MethodId::Epcs, RomType());
    EXPECT_FALSE(maxTen.valid);
    EXPECT_EQ(maxTen.refusal,
              "the .pof is made for 10M08SAE144, not for an EPCS serial configuration device");
    for (const char* line :
         {"Device: 10M08SAE144\n", "Title: Untitled\n", "Flash data: 321536 bytes\n",
          "Target device 10M08SAE144 is not an EPCS serial configuration "
          "device.\n"}) {
        EXPECT_TRUE(contains(maxTen.text, line)) << maxTen.text;
    }
    // With no suitable device there is no ROM to suggest, though the size of the flash data is
    // known and shown.
    EXPECT_FALSE(contains(maxTen.text, "Smallest ROM")) << maxTen.text;

    // A chain whose programming file is not on this machine.
    const FileInfo chain = describeFile((real / "cdf/karabas_pro_ep4ce10.cdf").string(),
                                        MethodId::JtagConfiguration, RomType());
    // Device 2 is to be configured from a file that is not there, so the chain is refused, yet the
    // text still lists both devices and marks the file as missing. The file name appears in
    // capitals.
    EXPECT_FALSE(chain.valid);
    EXPECT_TRUE(contains(chain.text, "JTAG chain: 2 devices, TDI first\n")) << chain.text;
    EXPECT_TRUE(contains(chain.text, "  1. bypass     EPM3128A")) << chain.text;
    EXPECT_TRUE(contains(chain.text, "  2. configure  EP4CE10E22  IDCODE 0x020F10DD"))
        << chain.text;
    EXPECT_TRUE(contains(chain.text, "KARABAS_PRO_EP4CE10.RBF (missing)\n")) << chain.text;
    EXPECT_TRUE(contains(chain.refusal, "programming file of device 2 not found")) << chain.refusal;
}

// ---------------------------------------------------------------- damaged and hostile files

class FileInfoFixture : public ::testing::Test {
  protected:
    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        // Built from a range and not from a pointer, so zero bytes inside the data do not end the
        // string.
        return folder_.write(name, std::string(bytes.begin(), bytes.end()));
    }
    std::string writeText(const std::string& name, const std::string& text) {
        return folder_.write(name, text);
    }
    test::ScratchFolder folder_;
};

// Builds a VME file with a CRC block: 0x65, the CRC with its high byte first, then the version
// text and four more bytes. The CRC covers what follows the three-byte block and not the block
// itself. For a bad one, the lowest bit of both CRC bytes is flipped, so 0xBFE3 would become
// 0xBEE2 and can never match.
std::vector<std::uint8_t> vmeFile(const std::string& version, bool goodCrc) {
    std::vector<std::uint8_t> body(version.begin(), version.end());
    body.insert(body.end(), {0xF2, 0x19, 0x80, 0x00});
    std::uint16_t crc = VmeCrc::of(body.data(), body.size());
    if (!goodCrc) {
        crc ^= 0x0101;
    }
    std::vector<std::uint8_t> file(3 + body.size());
    file[0] = 0x65;
    file[1] = static_cast<std::uint8_t>(crc >> 8);
    file[2] = static_cast<std::uint8_t>(crc & 0xFF);
    std::copy(body.begin(), body.end(), file.begin() + 3);
    return file;
}

// The refusal of a VME file whose CRC block does not match its contents.
std::string crcRefusal(const std::vector<std::uint8_t>& file) {
    const std::uint16_t inFile = static_cast<std::uint16_t>(file[1] << 8 | file[2]);
    const std::uint16_t calculated = VmeCrc::of(file.data() + 3, file.size() - 3);
    // The finished sentence has a fixed length of a little over 100 characters, because both
    // numbers are printed with four digits, so 160 is enough.
    char text[160];
    std::snprintf(text, sizeof text,
                  "the file's CRC does not match its contents (0x%04X in the file, 0x%04X "
                  "calculated): the file is damaged",
                  inFile, calculated);
    return text;
}

// The refusal is compared in full, while the line is searched for in the text. An empty line means
// that the text is not looked at.
TEST_F(FileInfoFixture, FilesAMethodWouldRefuseSayWhy) {
    struct Case {
        std::string file;
        MethodId method;
        int romType;
        std::string refusal;
        std::string line;  // a line the text must show, if any
    };
    const Case cases[] = {
        // XSVF: no XCOMPLETE, an oversized shift, an unknown command, an impossible state.
        {write("cut.xsvf", {0x07, 0x00, 0x08, 0x00, 0x00, 0x00, 0x20}), MethodId::Xsvf, kNoRom,
         "the file ends without XCOMPLETE", "  XSDRSIZE      1\n"},
        {write("huge.xsvf", {0x08, 0x00, 0x01, 0x00, 0x00, 0x00}), MethodId::Xsvf, kNoRom,
         "ERROR:  Data overflows allocated MAX_LEN buffer size", ""},
        {write("odd.xsvf", {0x05, 0x00}), MethodId::Xsvf, kNoRom,
         "unsupported XSVF command #5 (Reserved5) at command 1", ""},
        {write("state.xsvf", {0x12, 0x10, 0x00}), MethodId::Xsvf, kNoRom,
         "ERROR:  Illegal state specification", ""},
        // VME: a damaged CRC, an unknown version, a name without the extension.
        {write("bad.vme", vmeFile("____12.1", false)), MethodId::Vme, kNoRom,
         crcRefusal(vmeFile("____12.1", false)), ""},
        {write("old.vme", vmeFile("__VME9.9", true)), MethodId::Vme, kNoRom,
         "not a VME file of a known version", "Version: __VME9.9 (not a known VME version)\n"},
        {write("good.txt", vmeFile("____12.1", true)), MethodId::Vme, kNoRom,
         "VME files must end with the extension .vme", ""},
        // Images: beyond the image (2 MiB, or the ROM's size: 4 MiB for the largest SPI
        // flash when none is chosen), empty, larger than the chosen ROM.
        {writeText("far.mcs", ":020000040040BA\n:0100000055AA\n:00000001FF\n"), MethodId::SpiFlash,
         kNoRom, "the file holds data beyond the 4 MiB image",
         "  0x00400000-0x00400000 (1 bytes)\n"},
        {writeText("past.mcs", ":020000040020DA\n:0100000055AA\n:00000001FF\n"), MethodId::SpiFlash,
         4, "the file holds data beyond the 2 MiB image", "  0x00200000-0x00200000 (1 bytes)\n"},
        {write("empty.rbf", {}), MethodId::PassiveSerial, kNoRom, "the file is empty",
         "Raw image: 0 bytes\n"},
        {write("big.rpd", std::vector<std::uint8_t>(131073, 0x5A)), MethodId::Epcs, 100,
         "File size is bigger than ROM size. (EPCS1 holds 131072 bytes)",
         "ROM: EPCS1 (131072 bytes)\n"},
        {write("header.bit", {0x01, 0x01, 0x00}), MethodId::SlaveSerial, kNoRom,
         "section 0 at byte 0 has length 257, more than 256", "  POS=  0 L=257 \n"},
        // A chain description for a CPLD, and a file cut in the middle of a command.
        {writeText("cpld.cdf",
                   "JedecChain;\n  P ActionCode(Cfg)\n    Device PartName(EPM240T100) Path(\"\") "
                   "File(\"cpld.pof\") MfrSpec(OpMask(1));\nChainEnd;\n"),
         MethodId::JtagConfiguration, kNoRom,
         "the description names no .rbf to configure: EPM240T100 is given a .pof",
         "  1. bypass     EPM240T100  IDCODE (not in the device table)  IR 10  Cfg with "
         "CPLD.POF\n"},
        {write("half.xsvf", {0x08, 0x00, 0x00}), MethodId::Xsvf, kNoRom,
         "the file ends inside command #1 (XSDRSIZE)", ""},
        {writeText("empty.svf", "! comments only\n"), MethodId::Svf, kNoRom,
         "the file holds no SVF statement to play", ""},
        {folder_.path().string(), MethodId::SpiFlash, kNoRom,
         folder_.path().string() + " is a directory, not a file", ""},
        {writeText("chain.cdf",
                   "JedecChain;\n  FileRevision(JESD32A);\n  DefaultMfr(6E);\n"
                   "  P ActionCode(Cfg)\n    Device PartName(EP2C35F672) Path(\"\") "
                   "File(\"absent.rbf\") MfrSpec(OpMask(1));\nChainEnd;\n"),
         MethodId::JtagConfiguration, kNoRom, "programming file of device 1 not found: ABSENT.RBF",
         "ABSENT.RBF (missing)\n"},
        // SVF: the first statement the player cannot take, by its line.
        {writeText("bad.svf", "// made by hand\nSIR 8 TDI (01);\nPIO (HL);\n"), MethodId::Svf,
         kNoRom,
         "line 3: PIO (parallel vectors) is not supported: the adapter has only the JTAG pins",
         "made by hand\n"},
        {folder_.path().string() + "/none.mcs", MethodId::SpiFlash, kNoRom,
         "file not found: " + folder_.path().string() + "/none.mcs", ""},
    };
    for (const Case& c : cases) {
        // kNoRom goes through fromCode like a real code and stands for no chosen ROM, so cases
        // with and without one share this call.
        const FileInfo info = describeFile(c.file, c.method, RomType::fromCode(c.romType));
        EXPECT_FALSE(info.valid) << c.file;
        EXPECT_EQ(info.refusal, c.refusal) << c.file;
        if (!c.line.empty()) {
            EXPECT_TRUE(contains(info.text, c.line)) << c.file << " lacks " << c.line << info.text;
        }
    }
}

TEST_F(FileInfoFixture, HexRangesMergeAndWrongChecksumsAreCounted) {
    // Two pieces 0x10-0x13 and 0x20-0x21 (their second and third records with wrong
    // checksums), and a piece at 0x10000 after an extended linear address.
    // M25P05 would be too small too (65,536 bytes).
    const std::string hex =
        ":020010000102EB\n:02001200030400\n:0200200005068B\n"
        ":020000040001F9\n:0100000077\x38\x38\n:00000001FF\n";
    const FileInfo info =
        describeFile(writeText("pieces.mcs", hex), MethodId::SpiFlash, RomType::fromCode(0));
    // Six records include the address and the end record. The seven data bytes are 2 + 2 + 2 + 1:
    // bytes from records with a wrong checksum still count in the description.
    EXPECT_TRUE(contains(info.text, "Intel HEX: 6 records, 7 data bytes in 3 address ranges\n"))
        << info.text;
    EXPECT_TRUE(contains(info.text,
                         "  0x00000010-0x00000013 (4 bytes)\n  0x00000020-0x00000021 "
                         "(2 bytes)\n  0x00010000-0x00010000 (1 bytes)\n"))
        << info.text;
    EXPECT_TRUE(contains(info.text, "Records with a wrong checksum: 2")) << info.text;
    // Measured from address 0 to the last byte, gaps included: 0x10000 + 1, although the file has
    // seven data bytes.
    EXPECT_TRUE(contains(info.text, "Data length (from address 0): 65537 bytes\n")) << info.text;
    // The download's own check refuses the first wrong checksum before anything else.
    EXPECT_FALSE(info.valid);
    // rfind with position 0 can match just at the start, so this asks whether the refusal begins
    // with these words.
    EXPECT_EQ(info.refusal.rfind("line 2: checksum", 0), 0u) << info.refusal;
}

}  // namespace
}  // namespace fennick

namespace fennick {
namespace {

// A look that the stop flag ends early never says that the method takes the file.
TEST(FileInfoStop, AStoppedLookIsIncompleteAndNeverTaken) {
    // The build supplies the source folder, so the examples are found from any working directory.
    const std::string examples = std::string(FENNICK_SOURCE_DIR) + "/examples/";
    struct Case {
        const char* file;
        MethodId method;
    };
    const Case cases[] = {{"xilinx_jtag.xsvf", MethodId::Xsvf},
                          {"lattice_jtag.vme", MethodId::Vme},
                          {"xilinx_spi_flash.mcs", MethodId::SpiFlash}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The same file is first read to its end without a stop. It must be valid then, which
        // leaves the flag as the one cause of the refusal below.
        const FileInfo whole = describeFile(examples + c.file, c.method, RomType());
        EXPECT_TRUE(whole.valid) << whole.refusal;
        EXPECT_FALSE(whole.stopped);

        // Set before the call, so the result does not depend on how fast the file is read.
        const StopFlag stop{1};
        const FileInfo stopped = describeFile(examples + c.file, c.method, RomType(), &stop);
        EXPECT_TRUE(stopped.stopped);
        // Even a file just shown to be valid must not be reported as such after a partial look.
        EXPECT_FALSE(stopped.valid);
        EXPECT_EQ(stopped.refusal, "stopped before the whole file was read");
    }
}

}  // namespace
}  // namespace fennick
