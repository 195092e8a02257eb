/*
 * Checks slave-serial programming all the way from a Xilinx .bit file on disk to the frames that
 * reach a simulated adapter. bitFile builds the bytes, ScratchFile puts them on disk, and Job runs
 * the writer on that path with a port, adapter, log sink and stop flag at hand. The tests then
 * compare the return code, the recorded frames and the message text, so wording and line breaks
 * are fixed here too. A file that is refused must leave the port without a single write. Tests on
 * real data skip themselves when that data is absent.
 */
#include "xilinx/XPSerialWriter.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "log/RecordingSink.h"
#include "support/BulkResponder.h"
#include "support/HexText.h"
#include "support/ScratchFile.h"
#include "support/TestPort.h"
#include "support/WriterJob.h"

namespace fennick {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::BulkResponder;
using test::ScratchFile;
using test::TestPort;

// The fixed header is 18 bytes long, which puts the third section's key at offset 18; the expected
// "POS= 18" texts depend on that.
Bytes bitFile(const Bytes& data, std::uint8_t sectionThreeKey = 'b') {
    Bytes file = {0x00, 0x09, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F,
                  0xF0, 0x00, 0x00, 0x01, 0x61, 0x00, 0x02, 'n',  0x00};
    // The stored length counts the closing zero, so the ten characters of "3s50atq144" give 11.
    // The upper length byte is fixed at 0, so a text may have at most 254 characters.
    auto keyed = [&](std::uint8_t key, const std::string& text) {
        file.push_back(key);
        file.push_back(0);
        file.push_back(static_cast<std::uint8_t>(text.size() + 1));
        file.insert(file.end(), text.begin(), text.end());
        file.push_back(0);
    };
    keyed(sectionThreeKey, "3s50atq144");
    keyed('c', "2016/08/24");
    keyed('d', "12:49:57");
    // Unlike the text sections, this one has a four-byte length, high byte first, and no closing
    // zero after the data.
    const auto n = static_cast<std::uint32_t>(data.size());
    file.insert(file.end(),
                {'e', static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                 static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

struct Job : test::WriterJob<XPSerialWriter> {
    using WriterJob::WriterJob;
    int run(const std::string& path) {
        return writer.runSlaveSerial(path, XPSerialWriter::kCommandLetter, &stop);
    }
};

TEST(XPSerialWriter, StreamsTheBitstream) {
    Job job;
    // 283,696 bytes are 2,216 pieces of 128 plus 48, hence 2,217 frames. The last one has 54
    // bytes, 48 of them data, and its first byte repeats that size.
    const Bytes data = test::patternBytes(283'696);
    ScratchFile file("design.bit", bitFile(data));
    EXPECT_EQ(job.run(file.path()), 0);
    const auto& frames = job.adapter.dataFrames();
    ASSERT_EQ(frames.size(), 2'217u);
    EXPECT_EQ(frames.back().bytes.size(), 54u);
    EXPECT_EQ(frames.back().bytes[0], 54);
    EXPECT_TRUE(frames.back().final());
    EXPECT_EQ(job.adapter.finalFrames(), 1);
    EXPECT_EQ(job.adapter.receivedImage(), data);
    // Bytes 2 to 5 hold the length, high byte first: 0x00045430 is 283,696.
    EXPECT_EQ(job.adapter.startFrames().at(0),
              (Bytes{0x0A, 'H', 0x00, 0x04, 0x54, 0x30, 0xFF, 0x00, 0x00, 0x00}));
    EXPECT_EQ(job.sink.logText(), "<stamp> Start programming.\n");
    // Slave serial has no erase wait.
    for (int pause : job.port.pauses()) {
        ASSERT_NE(pause, 100);
    }
    EXPECT_EQ(job.writer.sectionLines()[3], "POS= 18 ID=62 L=11 [3s50atq144]");
}

TEST(XPSerialWriter, WrongKeyWritesBothMessagesAndSendsNothing) {
    Job job;
    ScratchFile file("design.bit", bitFile(test::patternBytes(10), 'B'));
    EXPECT_EQ(job.run(file.path()), readstatus::kNotThisForm);
    EXPECT_TRUE(job.port.writes().empty());
    EXPECT_EQ(job.sink.allInfoText(), "POS= 18 ID=42\nInvalid file format" + file.path() +
                                          "\n\nInvalid file format." + file.path() + "\n\n");
    EXPECT_EQ(job.writer.dataLength(), 0);
}

TEST(XPSerialWriter, EmptyBitstreamIsReportedAsZeroLength) {
    Job job;
    ScratchFile file("design.bit", bitFile({}));
    EXPECT_EQ(job.run(file.path()), writer::kEmptyImage);
    EXPECT_EQ(job.sink.allInfoText(), "Data lenth is zero.\n");
    EXPECT_TRUE(job.port.writes().empty());
}

TEST(XPSerialWriter, SilentAdapterTimesOutAfterTwentyAttempts) {
    Job job({.silentAfterStart = true});
    ScratchFile file("design.bit", bitFile(test::patternBytes(300)));
    EXPECT_EQ(job.run(file.path()), exchange::kNoReply);
    EXPECT_EQ(job.port.readCalls(), 21);
    EXPECT_EQ(job.sink.logText(), "<stamp> Start programming.\n<stamp> Write command timeout.\n");
}

TEST(XPSerialWriter, AdapterFailureStatusIsTheResult) {
    Job job({.finalStatus = 2, .finalKind = 'i'});
    ScratchFile file("design.bit", bitFile(test::patternBytes(300)));
    // 300 bytes make three frames of 128, 128 and 44 data bytes. All three are sent, and the
    // adapter's closing status 2 comes back unchanged.
    EXPECT_EQ(job.run(file.path()), 2);
    EXPECT_EQ(job.adapter.dataFrames().size(), 3u);
}

TEST(XPSerialWriter, BitstreamLargerThanTheImageIsRefused) {
    Job job;
    Bytes file = bitFile(test::patternBytes(64));
    // State a length of 2 MiB + 1 in the bitstream section.
    const std::size_t lengthAt = file.size() - 64 - 4;
    // The four length bytes sit directly before the 64 data bytes. The data itself stays as it
    // was; just the stated length grows, to 0x00200001.
    file[lengthAt] = 0x00;
    file[lengthAt + 1] = 0x20;
    file[lengthAt + 2] = 0x00;
    file[lengthAt + 3] = 0x01;
    ScratchFile scratch("design.bit", file);
    EXPECT_EQ(job.run(scratch.path()), readstatus::kBeyondImage);
    EXPECT_TRUE(job.port.writes().empty());
    EXPECT_EQ(job.sink.allInfoText(), "Invalid file format." + scratch.path() + "\n\n");
}

TEST(XPSerialWriter, RealBitstreamsStreamCompletely) {
    const std::filesystem::path folder = std::filesystem::path(FENNICK_REALDATA_DIR) / "bit";
    if (!std::filesystem::is_directory(folder)) {
        GTEST_SKIP() << "real data folder absent: " << folder;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().string());
        Job job;
        EXPECT_EQ(job.run(entry.path().string()), 0);
        const std::size_t length = static_cast<std::size_t>(job.writer.dataLength());
        // Adding 127 before dividing rounds up, so a partly filled last piece counts as a frame.
        EXPECT_EQ(job.adapter.dataFrames().size(), (length + 127) / 128);
        EXPECT_EQ(job.adapter.receivedImage().size(), length);
        // The bitstream is the tail of the file.
        EXPECT_EQ(
            std::filesystem::file_size(entry.path()) - length,
            static_cast<std::uintmax_t>(std::stoi(job.writer.sectionLines()[6].substr(4, 3)) + 5));
    }
}

TEST(XPSerialWriter, LatticeBitFileIsNotAXilinxBitstream) {
    const std::filesystem::path file =
        std::filesystem::path(FENNICK_REALDATA_DIR) / "vme" / "passthru_ulx3s_v20_12k.bit";
    if (!std::filesystem::exists(file)) {
        GTEST_SKIP() << "real data file absent: " << file;
    }
    Job job;
    EXPECT_EQ(job.run(file.string()), readstatus::kNotThisForm);
    EXPECT_TRUE(job.port.writes().empty());
    EXPECT_NE(job.sink.allInfoText().find("Invalid file format." + file.string()),
              std::string::npos);
}

}  // namespace
}  // namespace fennick
