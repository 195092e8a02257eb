#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "link/BulkExchange.h"
#include "log/LogSink.h"
#include "platform/SerialPort.h"
#include "platform/StopFlag.h"
#include "writers/ReadOutcome.h"

namespace fennick {

// Size of a writer's image: 2 MiB, or the chosen ROM's size when the ROM is larger (a
// writer's job grows the image to its ROM before it loads the file).
inline constexpr std::int32_t kImageCapacity = 0x200000;
std::int32_t imageCapacityFor(RomType rom);
// "2 MiB", "16 MiB": an image size in words.
std::string imageSizeText(std::int64_t bytes);

// Results of the writer operations besides the exchange codes of BulkExchange.
namespace writer {
inline constexpr int kOk = 0;
inline constexpr int kEmptyImage = -2;
inline constexpr int kLargerThanRom = -3;
}  // namespace writer

// Milliseconds between reply attempts in the waits after the erase wait.
inline constexpr int kWriterReplyDelayMs = 10;

// The common base of the methods that stream a file image to the adapter: it holds the
// image (0xFF wherever the file puts nothing, as erased flash reads), loads a programming
// file into it and runs the program and erase exchanges with their messages.
//
// The port and the log sink are borrowed from the job: the writer never opens, closes or
// frees them. The log sink may be null; nothing is written then.
class WriterBase {
  public:
    WriterBase();
    virtual ~WriterBase() = default;
    WriterBase(const WriterBase&) = delete;
    WriterBase& operator=(const WriterBase&) = delete;

    void setPort(SerialPort* port);
    void setLog(LogSink* log);
    SerialPort* port() const { return port_; }
    LogSink* log() const { return log_; }

    // Reads the method's kind of file into the image: a status, negative when the file is
    // not of the expected form or does not fit the image.
    virtual int loadFile(const std::string& fileName);
    // Raw image: every byte of the file, from offset 0. Writes the size line.
    virtual int readRawFile(const std::string& fileName);
    // Intel HEX records. Writes the size line.
    virtual int readHexFile(const std::string& fileName);

    virtual int eraseRom(int commandLetter, RomType rom, const StopFlag* stop);
    virtual int programRom(int commandLetter, RomType rom, const StopFlag* stop);
    // Loads and programs, or only erases when `eraseOnly` is set (the file is then not
    // opened).
    virtual int runJob(const std::string& fileName, int commandLetter, RomType rom, bool eraseOnly,
                       const StopFlag* stop);

    virtual std::int32_t dataLength() const { return dataLength_; }
    // The size announced in the start frame: the ROM size rounded up to 256 bytes.
    virtual std::int32_t transferSize() const;

    std::int32_t romSizeBytes() const { return romSize_; }
    std::int32_t capacity() const { return static_cast<std::int32_t>(image_.size()); }
    // Makes the image (at least) as large as `rom`; the new bytes are 0xFF.
    void growImageFor(RomType rom);

    // Out-of-image positions read as 0xFF and are not written.
    void setImageByte(std::int64_t position, std::uint8_t value);
    std::uint8_t imageByte(std::int64_t position) const;
    std::span<const std::uint8_t> image() const { return image_; }

    BulkExchange& exchange() { return exchange_; }

  protected:
    std::span<std::uint8_t> writableImage() { return image_; }
    void setDataLength(std::int32_t length) { dataLength_ = length; }
    void setRomSize(std::int32_t size) { romSize_ = size; }
    // Takes a reader's outcome: the data length, and the status as the result.
    int acceptOutcome(const ReadOutcome& outcome);
    // "SIZE: DATA=%d/%08X, ROM=%d/%08X" in the information box.
    void writeSizeLine();
    // After the refusal of a file that does not fit the image: a log line that says why
    // ("the image holds 2 MiB; this file has 3,145,728 bytes", "the image holds 8 MiB (the
    // size of EPCS64); ..."). Nothing for other statuses.
    void explainRefusal(int status);
    // "The adapter reported status 42.": a final reply that carries a failure status.
    static std::string adapterStatusLine(int status);
    void logLine(const std::string& text);
    void infoLine(const std::string& text);

  private:
    std::int32_t dataLength_ = 0;
    std::int32_t transferSize_ = 0;
    std::int32_t romSize_ = 0;
    std::int64_t neededBytes_ = 0;
    std::vector<std::uint8_t> image_;
    BulkExchange exchange_;
    SerialPort* port_ = nullptr;
    LogSink* log_ = nullptr;
    // The job's stop flag while runJob loads the file (a HEX file of gigabytes is long).
    const StopFlag* stop_ = nullptr;
};

}  // namespace fennick
