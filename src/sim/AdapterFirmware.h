#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "sim/SimBoard.h"

namespace fennick::sim {

// The simulated adapter's firmware. It takes the bytes the host writes, cuts them into
// messages by their length byte, acts on the board and queues the replies, each with the
// time at which the adapter would have it ready (latency, erase time). Time is whatever
// clock the caller runs on, in microseconds: the pty server uses the real clock, the
// in-memory port a virtual one.
//
// Messages and replies:
//  - "J" frame (3-255 bytes): pin commands applied in order; reply 03 'j' 00, then for every
//    sample code one more reply 03 'j' xx with TDO in bit 2 of xx.
//  - start frame (10 bytes) with "I" (SPI flash), "L" (EPCS), "H" (slave serial), "M"
//    (passive serial): program (byte 7 = 0) or erase (byte 7 = 1); then "T" data frames of
//    7-134 bytes. Replies are 6 bytes: 06 't' 00 00 00 00 for "send the next frame" (after
//    the erase for the flashes), 06 <letter in lower case> 00 00 <status> 00 when the job
//    has ended. A flash erase job ends with the final reply once the erase is done.
//  - start frame with "E": the XSVF file follows in 254-byte "T" pieces. The adapter asks
//    for each piece with 06 't' <4-byte piece number>, which the host echoes (FF FF FF FF in
//    the last piece), and ends with 06 'e' 00 00 <result> 00.
//  - anything else (unknown letter, a length that does not suit the letter): the message
//    is dropped and answered with a final reply carrying status::kMalformedMessage.
class AdapterFirmware {
  public:
    using Micros = std::int64_t;
    // Plays an XSVF file on the chain and answers the player's result (0 = success).
    using XsvfRunner = std::function<int(JtagChain& chain, const std::vector<std::uint8_t>& file)>;

    static constexpr std::size_t kXsvfStoreLimit = 16 * 1024 * 1024;
    // A message whose rest has not arrived after this long is dropped.
    static constexpr Micros kStaleInputMicros = 100000;

    explicit AdapterFirmware(SimBoard& board);

    // Takes bytes the host wrote at time `now`.
    void receive(const std::uint8_t* data, std::size_t count, Micros now);
    // Copies reply bytes that are ready at `now` into `out` (at most `max`), answers how many.
    std::size_t takeReplies(std::uint8_t* out, std::size_t max, Micros now);
    bool hasPendingReply() const { return !replies_.empty(); }
    // When the next reply becomes ready (only meaningful with a pending reply).
    Micros nextReplyTime() const;

    // The host closed the port: partial input, queued replies and a running job are dropped.
    // The board (flash contents, chain state) stays as it is.
    void resetSession();

    std::uint64_t messagesHandled() const { return messages_; }
    std::uint64_t jFrames() const { return jFrames_; }
    // Messages whose replies were held back (BoardOptions::lateEvery).
    std::uint64_t lateMessages() const { return lateMessages_; }
    // Whether the last flash dump could be written (true when none was asked for).
    bool lastDumpOk() const { return lastDumpOk_; }
    void setXsvfRunner(XsvfRunner runner) { xsvfRunner_ = std::move(runner); }

  private:
    enum class Job { None, Program, Xsvf };

    void handleMessage(const std::uint8_t* msg, std::size_t length, Micros now);
    void handleBitBang(const std::uint8_t* msg, std::size_t length, Micros now);
    void handleStart(const std::uint8_t* msg, Micros now);
    void handleData(const std::uint8_t* msg, std::size_t length, Micros now);
    void handleXsvfPiece(const std::uint8_t* msg, std::size_t length, Micros now);
    void finishJob(std::uint8_t status, Micros now);
    void sendFinal(std::uint8_t kind, std::uint8_t status, Micros readyAt);
    void sendMalformed(Micros now);
    void queueReply(const std::uint8_t* bytes, std::size_t count, Micros readyAt);
    std::uint8_t finalStatus(std::uint8_t status) const;
    void dumpFlash();
    void logMessage(const std::uint8_t* msg, std::size_t length);

    struct Reply {
        Micros readyAt = 0;
        std::uint8_t length = 0;
        std::array<std::uint8_t, 6> bytes{};
    };

    SimBoard& board_;
    std::vector<std::uint8_t> input_;
    Micros lastInputAt_ = 0;
    std::deque<Reply> replies_;
    std::size_t replyOffset_ = 0;  // bytes of the front reply already taken
    Micros lastReadyAt_ = 0;

    Job job_ = Job::None;
    std::uint8_t letter_ = 0;
    std::uint32_t size_ = 0;
    std::uint32_t received_ = 0;
    FlashModel* flash_ = nullptr;
    bool writeFailed_ = false;
    SerialConfigFpga* fpga_ = nullptr;
    std::vector<std::uint8_t> xsvfFile_;
    std::uint32_t pieceNumber_ = 0;
    XsvfRunner xsvfRunner_;

    std::uint64_t messages_ = 0;
    std::uint64_t jFrames_ = 0;
    // The replies of the message being handled come late (BoardOptions::lateEvery).
    bool lateMessage_ = false;
    std::uint64_t lateMessages_ = 0;
    bool lastDumpOk_ = true;
    std::ofstream messageLog_;
};

}  // namespace fennick::sim
