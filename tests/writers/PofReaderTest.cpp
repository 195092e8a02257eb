/*
 * Builds small POF files in memory, loads them through a scratch file and checks the image, the
 * data length and the texts taken from the packets. A file is a 12-byte header followed by
 * packets, each with a 16-bit tag, a 32-bit length and a value, low byte first. The tests fix
 * which packets are reached, how far an odd packet is skipped so that the next one is read in
 * step, and which damaged files are refused. Real files are checked last, where present.
 */
#include "writers/PofReader.h"

#include <gtest/gtest.h>
#include <algorithm>

#include <filesystem>
#include <vector>

#include "support/HexText.h"
#include "support/ScratchFile.h"
#include "writers/WriterBase.h"

namespace fennick {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::ScratchFile;

// A Programmer Object File built packet by packet.
class PofBuilder {
  public:
    // These 12 bytes come before the first packet, and the cut positions in
    // HostileFilesStayInsideTheImage count on that size. The leading letters match the file type
    // the tests expect back.
    PofBuilder() { bytes_ = {'P', 'O', 'F', 0, 0, 0, 1, 0, 7, 0, 0, 0}; }

    PofBuilder& packet(std::uint16_t tag, const Bytes& value) {
        return rawPacket(tag, static_cast<std::int32_t>(value.size()), value);
    }
    // Passing false for `zero` leaves out the closing zero byte, so the text is bounded by the
    // packet length alone.
    PofBuilder& text(std::uint16_t tag, const std::string& s, bool zero = true) {
        Bytes value(s.begin(), s.end());
        if (zero) {
            value.push_back(0);
        }
        return packet(tag, value);
    }
    PofBuilder& data(const Bytes& flash) {
        // The length field covers the prefix too, so 1000 flash bytes make a packet of length
        // 1012. Filling the prefix with 0xAB rather than 0xFF makes it show up if it ever reaches
        // the image.
        Bytes value(12 + flash.size(), 0xAB);  // the 12-byte prefix, which the reader skips
        std::copy(flash.begin(), flash.end(), value.begin() + 12);
        return packet(PofReader::kTagData, value);
    }
    // Page information also has 12 bytes in front of its text, and the text expected back does not
    // include them.
    PofBuilder& pageInfo(const std::string& s) {
        Bytes value(12, 0x00);
        value.insert(value.end(), s.begin(), s.end());
        value.push_back(0);
        return packet(PofReader::kTagPageInfo, value);
    }
    // A packet whose length field says `length` while `value` follows.
    PofBuilder& rawPacket(std::uint16_t tag, std::int32_t length, const Bytes& value) {
        bytes_.push_back(static_cast<std::uint8_t>(tag));
        bytes_.push_back(static_cast<std::uint8_t>(tag >> 8));
        // Converting to unsigned first gives negative lengths a defined byte pattern: -3 becomes
        // FD FF FF FF. A length of 1012 is written as F4 03 00 00.
        const auto n = static_cast<std::uint32_t>(length);
        for (int i = 0; i < 4; ++i) {
            bytes_.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
        }
        bytes_.insert(bytes_.end(), value.begin(), value.end());
        return *this;
    }
    const Bytes& bytes() const { return bytes_; }

  private:
    Bytes bytes_;
};

struct Loaded {
    PofReader::Outcome outcome;
    Bytes image;
};

// Returns an image that was 0xFF throughout before the load, so a refused or empty file can be
// recognised by its first byte.
Loaded load(const Bytes& file) {
    ScratchFile scratch("design.pof", file);
    Loaded loaded{{}, Bytes(kImageCapacity, 0xFF)};
    loaded.outcome = PofReader::load(scratch.path(), loaded.image);
    return loaded;
}

const Bytes kFlash = test::patternBytes(1000);

// Six packets is the furthest the data may stand; DataInTheSeventhPacketIsNotRead holds the other
// side of that limit. Tags 1, 2 and 3 supply the device information, EPCS type and title.
TEST(PofReader, DataInTheSixthPacketLoadsWithTheTexts) {
    PofBuilder pof;
    pof.text(1, "Programmer 1.0")
        .text(2, "EPCS4")
        .text(3, "Untitled")
        .pageInfo("bPage 0")
        .packet(8, {1, 2})
        .data(kFlash);
    Loaded loaded = load(pof.bytes());
    EXPECT_EQ(loaded.outcome.read.status, readstatus::kLoaded);
    EXPECT_EQ(loaded.outcome.read.dataLength, 1000);
    EXPECT_TRUE(std::equal(kFlash.begin(), kFlash.end(), loaded.image.begin()));
    EXPECT_EQ(loaded.image[1000], 0xFF);
    EXPECT_EQ(loaded.outcome.texts.fileType, "POF");
    EXPECT_EQ(loaded.outcome.texts.deviceInfo, "Programmer 1.0");
    EXPECT_EQ(loaded.outcome.texts.epcsType, "EPCS4");
    EXPECT_EQ(loaded.outcome.texts.title, "Untitled");
    EXPECT_EQ(loaded.outcome.texts.pageInfo, "bPage 0");
}

// Cutting 1, 500 or 999 bytes leaves 999, 500 or 1 bytes of flash data. The message counts flash
// data without the prefix, so it says 1000 although the length field holds 1012.
TEST(PofReader, ADataPacketLongerThanTheFileIsRefused) {
    for (std::size_t cut : {1u, 500u, 999u}) {
        SCOPED_TRACE(cut);
        PofBuilder pof;
        pof.text(2, "EPCS4").data(kFlash);
        Bytes file = pof.bytes();
        file.resize(file.size() - cut);
        Loaded loaded = load(file);
        EXPECT_EQ(loaded.outcome.read.status, readstatus::kTruncated);
        EXPECT_EQ(loaded.outcome.read.dataLength, 0);
        EXPECT_EQ(loaded.outcome.failureLine,
                  "The POF file is cut short: its data packet says 1000 bytes, the file holds " +
                      std::to_string(1000 - cut) + ".");
    }
}

// The empty packet with tag 0 still uses up a place, which pushes the data to the seventh.
TEST(PofReader, DataInTheSeventhPacketIsNotRead) {
    PofBuilder pof;
    pof.text(1, "a").text(2, "b").text(3, "c").pageInfo("d").packet(8, {1, 2}).packet(0, {});
    pof.data(kFlash);
    Loaded loaded = load(pof.bytes());
    EXPECT_EQ(loaded.outcome.read.dataLength, 0);
    EXPECT_EQ(loaded.image[0], 0xFF);
}

TEST(PofReader, ShortDataPacketsLoadNothingAndStayInStep) {
    // Length 12 holds only the prefix; lengths below 12 cannot even hold that. Either way
    // the packet is consumed within its length, and the next packet is read in step.
    for (int length : {12, 11, 5, 0, -3}) {
        SCOPED_TRACE(length);
        PofBuilder pof;
        // A negative length can't size a vector, so -3 writes no value bytes and the title packet
        // follows its length field directly.
        const Bytes value(static_cast<std::size_t>(std::max(length, 0)), 0x11);
        pof.rawPacket(PofReader::kTagData, length, value).text(3, "after");
        Loaded loaded = load(pof.bytes());
        EXPECT_EQ(loaded.outcome.read.dataLength, 0);
        EXPECT_EQ(loaded.image[0], 0xFF);
        EXPECT_EQ(loaded.outcome.texts.title, "after");
    }
}

TEST(PofReader, TextPacketEdges) {
    // Holds the builder by value because the chained calls return a reference to a temporary,
    // which is gone once the push_back statement ends.
    struct Case {
        const char* name;
        PofBuilder pof;
        std::string deviceInfo;
        std::string pageInfo;
    };
    std::vector<Case> cases;
    // The text has to stop at its packet's end; reading on to a zero byte would pull in the tag of
    // the next packet.
    cases.push_back({"NoZeroByte", PofBuilder().text(1, "abc", false).text(3, "t"), "abc", ""});
    cases.push_back({"PageInfoOfTwelve", PofBuilder().packet(26, Bytes(12, 'x')), "", ""});
    // Five bytes can't hold the 12 that come before the text, so the page information is empty.
    // The text after it shows that just those five bytes were consumed.
    cases.push_back(
        {"PageInfoShort", PofBuilder().packet(26, Bytes(5, 'x')).text(1, "n"), "n", ""});
    cases.push_back({"PageInfoWithoutZero",
                     PofBuilder().packet(26,
                                         [] {
                                             Bytes v(12, 0);
                                             v.push_back('p');
                                             v.push_back('q');
                                             return v;
                                         }()),
                     "", "pq"});
    // The 300 letters are cut to the buffer size, and the expected text has no room taken off for
    // a closing zero.
    cases.push_back({"LongTextCutToTheWorkBuffer", PofBuilder().text(1, std::string(300, 'L')),
                     std::string(PofReader::kWorkBufferSize, 'L'), ""});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded loaded = load(c.pof.bytes());
        EXPECT_EQ(loaded.outcome.texts.deviceInfo, c.deviceInfo);
        EXPECT_EQ(loaded.outcome.texts.pageInfo, c.pageInfo);
    }
}

TEST(PofReader, LongTextIsSkippedByItsFullLength) {
    PofBuilder pof;
    // The packet is 5001 bytes long with its zero byte. Skipping just the part that fits the work
    // buffer would leave the reader among the letters, and the data packet would not be found.
    pof.text(1, std::string(5000, 'L')).data(kFlash);
    Loaded loaded = load(pof.bytes());
    EXPECT_EQ(loaded.outcome.read.dataLength, 1000);
    EXPECT_EQ(loaded.image[999], kFlash[999]);
}

// Tag 300 is 0x012C and needs both bytes of the tag field. With four skipped packets the data is
// the fifth, still within reach.
TEST(PofReader, OtherTagsAreSkippedByTheirLength) {
    PofBuilder pof;
    pof.packet(0, {0x11, 17, 0, 0, 0})
        .packet(27, Bytes(40, 17))
        .packet(300, {17})
        .packet(5, {0, 0});
    pof.data({0x5A});
    Loaded loaded = load(pof.bytes());
    EXPECT_EQ(loaded.outcome.read.dataLength, 1);
    EXPECT_EQ(loaded.image[0], 0x5A);
}

TEST(PofReader, HostileFilesStayInsideTheImage) {
    // A data packet claiming more than the image refuses the file.
    PofBuilder tooBig;
    // Taking off the 12-byte prefix leaves one byte more than the image holds. Just 100 bytes
    // follow, yet the expected status is kBeyondImage, so the image limit takes precedence over
    // the cut-short check.
    tooBig.rawPacket(PofReader::kTagData, kImageCapacity + 13, Bytes(100, 1));
    Loaded big = load(tooBig.bytes());
    EXPECT_EQ(big.outcome.read.status, readstatus::kBeyondImage);
    EXPECT_EQ(big.outcome.read.dataLength, 0);

    // Exactly the image fits.
    PofBuilder full;
    full.data(test::patternBytes(kImageCapacity));
    Loaded fits = load(full.bytes());
    EXPECT_EQ(fits.outcome.read.status, readstatus::kLoaded);
    EXPECT_EQ(fits.outcome.read.dataLength, kImageCapacity);

    // Files cut before the data packet end quietly with no data; cut inside it (its prefix
    // or its data), they are refused as cut short.
    const Bytes whole = PofBuilder().text(1, "dev").data(kFlash).bytes();
    // The header ends at 12 and the text packet at 12 + 2 + 4 + 4 = 22. The data packet's prefix
    // starts at 28 and its flash bytes at 40, so a cut at 30 falls inside the prefix and the last
    // cut drops one flash byte.
    for (std::size_t cut : {std::size_t{0}, std::size_t{5}, std::size_t{12}, std::size_t{15},
                            std::size_t{30}, whole.size() - 1}) {
        Loaded loaded = load(Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
        EXPECT_EQ(loaded.outcome.read.status,
                  cut >= 30 ? readstatus::kTruncated : readstatus::kLoaded)
            << cut;
        EXPECT_EQ(loaded.outcome.read.dataLength, 0) << cut;
    }
    Bytes image(kImageCapacity, 0xFF);
    PofReader::Outcome missing = PofReader::load("/nonexistent/x.pof", image);
    EXPECT_EQ(missing.read.dataLength, 0);
    // An empty file type sets a missing file apart from one that was read, which reports "POF".
    EXPECT_EQ(missing.texts.fileType, "");
}

// Real files from public projects, where they are present.
TEST(PofReader, RealFiles) {
    const std::filesystem::path folder = std::filesystem::path(FENNICK_REALDATA_DIR) / "pof";
    if (!std::filesystem::is_directory(folder)) {
        GTEST_SKIP() << "real data folder absent: " << folder;
    }
    struct Case {
        const char* file;
        std::int32_t dataLength;
        const char* deviceInfoStart;
        const char* epcsType;
        const char* pageInfo;
    } cases[] = {
        {"button_led.pof", 6656, "Quartus Prime Programmer Version 20.1.1", "EPM240T100C5", ""},
        {"hello_world.pof", 6656, "Quartus Prime Programmer Version 20.1.1", "EPM240T100C5", ""},
        {"uart_tx.pof", 6656, "Quartus Prime Programmer Version 20.1.1", "EPM240T100C5", ""},
        {"karabas_pro_cpld.pof", 7855, "Quartus II 32-bit Programmer Version 13.0.1",
         "EPM3128ATC100-10", ""},
        {"piccolo_boot.pof", 321536, "Quartus Prime Programmer Version 16.1.2", "10M08SAE144",
         "bICB 00000000 00004000;mCFM0 0002B800 00118000;mCFM1 00008800 00118000;tUFM "
         "00000800 00040000;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Bytes image(kImageCapacity, 0xFF);
        PofReader::Outcome out = PofReader::load((folder / c.file).string(), image);
        EXPECT_EQ(out.read.status, readstatus::kLoaded);
        EXPECT_EQ(out.read.dataLength, c.dataLength);
        EXPECT_EQ(out.texts.fileType, "POF");
        // Searching backwards from position 0 can match nowhere but at the start, so this is a
        // prefix test that ignores the rest of the text.
        EXPECT_EQ(out.texts.deviceInfo.rfind(c.deviceInfoStart, 0), 0u) << out.texts.deviceInfo;
        EXPECT_EQ(out.texts.epcsType, c.epcsType);
        EXPECT_EQ(out.texts.title, "Untitled");
        EXPECT_EQ(out.texts.pageInfo, c.pageInfo);
    }
}

}  // namespace
}  // namespace fennick
