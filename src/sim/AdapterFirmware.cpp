/*
 * Turns the host's byte stream into board actions and timed replies. Bytes collect in one input
 * buffer, complete messages are cut out by their length byte, and each goes to a handler chosen by
 * its letter, its length and the running job. A start frame sets up the job state that the
 * following data frames rely on, and the end of the job clears it again. The board changes at once
 * while a message is handled; only the replies carry a later ready time, and they wait in a queue
 * until the caller's clock reaches it.
 */
#include "sim/AdapterFirmware.h"

#include <algorithm>
#include <cstring>

#include "sim/FirmwareStatus.h"
#include "sim/XsvfOnChain.h"

namespace fennick::sim {

namespace {

constexpr std::uint8_t kLetterBitBang = 'J';
constexpr std::uint8_t kLetterSpiFlash = 'I';
constexpr std::uint8_t kLetterEpcs = 'L';
constexpr std::uint8_t kLetterSlaveSerial = 'H';
constexpr std::uint8_t kLetterPassiveSerial = 'M';
constexpr std::uint8_t kLetterXsvf = 'E';
constexpr std::uint8_t kLetterData = 'T';
constexpr std::uint8_t kReplyAck = 't';
constexpr std::uint8_t kReplyGeneric = 'i';
constexpr std::uint8_t kReplyXsvf = 'e';
constexpr std::uint8_t kReplyBitBang = 'j';
// Setting this bit turns a start letter into its reply letter: 'I' (0x49) becomes 'i' (0x69).
constexpr std::uint8_t kLowerCaseBit = 0x20;

// The length byte counts itself, so the shortest message is that byte plus the letter.
constexpr std::size_t kMinMessage = 2;
constexpr std::size_t kMinBitBang = 3;
constexpr std::size_t kStartLength = 10;
constexpr std::size_t kDataHeader = 6;
constexpr std::size_t kMinData = 7;
// The 6-byte header plus at most 128 bytes of payload.
constexpr std::size_t kMaxData = 134;
// Every XSVF piece has this full length: 6 header bytes and 248 of file.
constexpr std::size_t kXsvfPieceLength = 254;
constexpr std::size_t kReplyLength = 6;
constexpr std::size_t kBitBangReplyLength = 3;
constexpr std::uint8_t kTdoBit = 0x04;
constexpr std::uint8_t kMarker = 0xFF;
constexpr std::uint8_t kEraseFlag = 0x01;
constexpr std::size_t kStatusByte = 4;

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

}  // namespace

// Without a built-in player xsvfRunner_ stays empty, and handleStart refuses "E" jobs until
// setXsvfRunner supplies one.
AdapterFirmware::AdapterFirmware(SimBoard& board) : board_(board) {
    if (xsvfPlayerAvailable()) {
        xsvfRunner_ = playXsvfOnChain;
    }
}

void AdapterFirmware::receive(const std::uint8_t* data, std::size_t count, Micros now) {
    // The host writes every message in one piece. The rest of a message that is this old
    // will never come (the host gave up or went away and came back): drop it, or it would
    // swallow the next message.
    if (!input_.empty() && now - lastInputAt_ > kStaleInputMicros) {
        input_.clear();
    }
    // Refreshed on every call, so staleness is measured from the last bytes to arrive and not from
    // the start of the message.
    lastInputAt_ = now;
    input_.insert(input_.end(), data, data + count);
    std::size_t pos = 0;
    while (pos < input_.size()) {
        const std::size_t length = input_[pos];
        if (length < kMinMessage) {
            // No message is this short: the byte cannot be a length, so resynchronise on
            // the next one.
            ++pos;
            // The skipped byte counts as a message too and so shifts which later message is the
            // late one. Its malformed reply also ends a running job.
            ++messages_;
            if (!board_.options().silent) {
                sendMalformed(now);
            }
            continue;
        }
        // An incomplete message stays in input_ and is looked at again from its length byte when
        // more bytes arrive.
        if (input_.size() - pos < length) {
            break;
        }
        ++messages_;
        logMessage(input_.data() + pos, length);
        // With lateEvery = 3 the messages numbered 3, 6, 9 and so on are late. The test for > 0
        // comes first because it also keeps the modulo from dividing by zero.
        const std::int64_t lateEvery = board_.options().lateEvery;
        lateMessage_ = lateEvery > 0 && messages_ % static_cast<std::uint64_t>(lateEvery) == 0;
        if (lateMessage_) {
            ++lateMessages_;
        }
        // A silent adapter still consumes, counts and logs the message, but neither the board nor
        // the job sees it.
        if (!board_.options().silent) {
            handleMessage(input_.data() + pos, length, now);
        }
        lateMessage_ = false;
        pos += length;
    }
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(pos));
}

// The caller guarantees at least two bytes, so msg[1] can be read. What a "T" frame means depends
// on job_: during an XSVF job only the 254-byte form is accepted, otherwise only 7 to 134 bytes.
// With no job running, a well-sized "T" frame still goes to handleData, which answers that it was
// unexpected.
void AdapterFirmware::handleMessage(const std::uint8_t* msg, std::size_t length, Micros now) {
    const std::uint8_t letter = msg[1];
    if (letter == kLetterBitBang && length >= kMinBitBang) {
        handleBitBang(msg, length, now);
    } else if ((letter == kLetterSpiFlash || letter == kLetterEpcs ||
                letter == kLetterSlaveSerial || letter == kLetterPassiveSerial ||
                letter == kLetterXsvf) &&
               length == kStartLength) {
        handleStart(msg, now);
    } else if (letter == kLetterData && job_ == Job::Xsvf && length == kXsvfPieceLength) {
        handleXsvfPiece(msg, length, now);
    } else if (letter == kLetterData && job_ != Job::Xsvf && length >= kMinData &&
               length <= kMaxData) {
        handleData(msg, length, now);
    } else {
        sendMalformed(now);
    }
}

// Leaves job_ alone, so pin commands do not end a running job. The frame's own reply is queued
// ahead of the sample replies; all ask for the same ready time, and the queue keeps them in this
// order.
void AdapterFirmware::handleBitBang(const std::uint8_t* msg, std::size_t length, Micros now) {
    ++jFrames_;
    JtagChain& chain = board_.chain();
    std::array<std::uint8_t, 256> samples{};
    const std::size_t sampleCount =
        length > 2 ? chain.playCommands(msg + 2, length - 2, samples.data()) : 0;
    const Micros readyAt = now + board_.options().latencyMicros;
    const std::uint8_t frameReply[kBitBangReplyLength] = {kBitBangReplyLength, kReplyBitBang, 0};
    queueReply(frameReply, kBitBangReplyLength, readyAt);
    for (std::size_t i = 0; i < sampleCount; ++i) {
        const std::uint8_t sampleReply[kBitBangReplyLength] = {
            kBitBangReplyLength, kReplyBitBang, samples[i] != 0 ? kTdoBit : std::uint8_t{0}};
        queueReply(sampleReply, kBitBangReplyLength, readyAt);
    }
}

void AdapterFirmware::handleStart(const std::uint8_t* msg, Micros now) {
    // A new start frame ends whatever job was running: the host has begun again.
    job_ = Job::None;
    // Bytes 2-5 hold the size with the top byte first (00 01 00 00 is 65536), byte 6 selects the
    // flash and bit 0 of byte 7 asks for an erase. The job state is cleared before any check, so a
    // refused start leaves no job behind and later data frames are answered as unexpected.
    letter_ = msg[1];
    size_ = bigEndian32(msg + 2);
    received_ = 0;
    flash_ = nullptr;
    fpga_ = nullptr;
    writeFailed_ = false;
    const Micros readyAt = now + board_.options().latencyMicros;

    if (letter_ == kLetterXsvf) {
        if (!xsvfRunner_) {
            sendFinal(kReplyXsvf, finalStatus(status::kXsvfUnavailable), readyAt);
            return;
        }
        job_ = Job::Xsvf;
        xsvfFile_.clear();
        pieceNumber_ = 0;
        // This asks for piece 0, so its number bytes are all zero and it looks just like a plain
        // acknowledgement.
        const std::uint8_t ask[kReplyLength] = {kReplyLength, kReplyAck, 0, 0, 0, 0};
        queueReply(ask, kReplyLength, readyAt);
        return;
    }

    const std::uint8_t kind = static_cast<std::uint8_t>(letter_ | kLowerCaseBit);
    const bool erase = (msg[7] & kEraseFlag) != 0;
    if (letter_ == kLetterSpiFlash || letter_ == kLetterEpcs) {
        std::uint8_t st = status::kSuccess;
        FlashModel* flash = board_.flashFor(
            letter_ == kLetterSpiFlash ? FlashFamily::M25P : FlashFamily::EPCS, msg[6], st);
        if (flash == nullptr) {
            sendFinal(kind, finalStatus(st), readyAt);
            return;
        }
        // Both size checks must come before bulkErase: a refused image then leaves the flash
        // contents as they were. An erase job needs no size and skips them.
        if (!erase && size_ == 0) {
            sendFinal(kind, finalStatus(status::kEmptyDownload), readyAt);
            return;
        }
        if (!erase && size_ > flash->size()) {
            sendFinal(kind, finalStatus(status::kImageTooLarge), readyAt);
            return;
        }
        // The model is erased immediately; the erase time only moves the reply. Data frames are
        // not checked against that time, so it is the host's wait for the reply that paces them.
        flash->bulkErase();
        const Micros erased = readyAt + flash->bulkEraseMicros(board_.options().eraseScale);
        if (erase) {
            dumpFlash();
            sendFinal(kind, finalStatus(status::kSuccess), erased);
            return;
        }
        flash_ = flash;
        job_ = Job::Program;
        const std::uint8_t ack[kReplyLength] = {kReplyLength, kReplyAck, 0, 0, 0, 0};
        queueReply(ack, kReplyLength, erased);
        return;
    }

    // Slave and passive serial: nothing to erase.
    if (erase) {
        sendFinal(kind, finalStatus(status::kSuccess), readyAt);
        return;
    }
    if (size_ == 0) {
        sendFinal(kind, finalStatus(status::kEmptyDownload), readyAt);
        return;
    }
    fpga_ = letter_ == kLetterSlaveSerial ? &board_.slaveSerialFpga() : &board_.passiveSerialFpga();
    fpga_->beginConfiguration();
    job_ = Job::Program;
    const std::uint8_t ack[kReplyLength] = {kReplyLength, kReplyAck, 0, 0, 0, 0};
    queueReply(ack, kReplyLength, readyAt);
}

// Takes one frame of a running program job: checks its offset, passes the payload to the flash or
// the FPGA, then either acknowledges it or ends the job once size_ bytes are in.
void AdapterFirmware::handleData(const std::uint8_t* msg, std::size_t length, Micros now) {
    if (job_ != Job::Program) {
        sendFinal(kReplyGeneric, status::kUnexpectedData, now + board_.options().latencyMicros);
        return;
    }
    // Filler frames (offset FF FF FF FF) follow the data in order; a final frame carries FF
    // in place of the offset's top byte.
    const std::uint32_t offset = bigEndian32(msg + 2);
    bool inOrder = true;
    // A final frame has only 24 bits of offset left, so both sides are masked: with received_ =
    // 0x00012380 it carries FF 01 23 80, and 0x012380 is compared.
    if (offset != 0xFFFFFFFFU) {
        inOrder = msg[2] == kMarker ? (offset & 0xFFFFFFU) == (received_ & 0xFFFFFFU)
                                    : offset == received_;
    }
    if (!inOrder) {
        finishJob(status::kFrameOutOfOrder, now);
        return;
    }
    // Cuts padding off the end: with size_ = 300 and 128-byte payloads the frames contribute 128,
    // 128 and 44. The subtraction cannot wrap, because a program job starts only with size_ above
    // zero and ends as soon as received_ reaches it.
    const std::size_t count =
        std::min<std::size_t>(length - kDataHeader, static_cast<std::size_t>(size_ - received_));
    const std::uint8_t* data = msg + kDataHeader;
    if (flash_ != nullptr) {
        // A failed page does not stop the transfer. The flag stays set, the remaining frames are
        // still acknowledged, and the failure is reported in the final reply.
        if (!flash_->programPage(received_, data, count)) {
            writeFailed_ = true;
        }
    } else if (fpga_ != nullptr) {
        fpga_->receive(data, count);
    }
    received_ += static_cast<std::uint32_t>(count);
    if (received_ >= size_) {
        std::uint8_t st = status::kSuccess;
        if (writeFailed_) {
            st = status::kFlashWriteFailed;
        } else if (fpga_ != nullptr && !fpga_->finishConfiguration()) {
            st = status::kDoneNotSeen;
        }
        finishJob(st, now);
        return;
    }
    const std::uint8_t ack[kReplyLength] = {kReplyLength, kReplyAck, 0, 0, 0, 0};
    queueReply(ack, kReplyLength, now + board_.options().latencyMicros);
}

// Collects the file piece by piece and plays it when the piece marked FF FF FF FF arrives. That
// marker replaces the piece number, so the order of the last piece is not checked.
void AdapterFirmware::handleXsvfPiece(const std::uint8_t* msg, std::size_t length, Micros now) {
    const std::uint32_t echo = bigEndian32(msg + 2);
    const bool last = echo == 0xFFFFFFFFU;
    if (!last && echo != pieceNumber_) {
        finishJob(status::kFrameOutOfOrder, now);
        return;
    }
    // Tested before the insert, so the store never grows past the limit.
    if (xsvfFile_.size() + (length - kDataHeader) > kXsvfStoreLimit) {
        finishJob(status::kXsvfTooLarge, now);
        return;
    }
    xsvfFile_.insert(xsvfFile_.end(), msg + kDataHeader, msg + length);
    if (!last) {
        ++pieceNumber_;
        // The number of the piece wanted next, top byte first: piece 258 is asked for as 00 00 01
        // 02.
        const std::uint8_t ask[kReplyLength] = {kReplyLength,
                                                kReplyAck,
                                                static_cast<std::uint8_t>(pieceNumber_ >> 24),
                                                static_cast<std::uint8_t>(pieceNumber_ >> 16),
                                                static_cast<std::uint8_t>(pieceNumber_ >> 8),
                                                static_cast<std::uint8_t>(pieceNumber_)};
        queueReply(ask, kReplyLength, now + board_.options().latencyMicros);
        return;
    }
    // The adapter holds the whole file before it plays: the result is the same as playing
    // piece by piece, and the host waits for the "e" reply either way.
    const int result = xsvfRunner_(board_.chain(), xsvfFile_);
    xsvfFile_.clear();
    // The status is a single byte. Results outside 0-255 become 1, since a plain cast would turn
    // 256 into 0, which means success.
    finishJob(static_cast<std::uint8_t>(result < 0 || result > 255 ? 1 : result), now);
}

// The reply letter depends on job_, so it has to be worked out before the job is cleared. A flash
// job dumps its contents here even when it failed, so the dump can hold a partly written image.
void AdapterFirmware::finishJob(std::uint8_t st, Micros now) {
    const std::uint8_t kind =
        job_ == Job::Xsvf ? kReplyXsvf : static_cast<std::uint8_t>(letter_ | kLowerCaseBit);
    if (flash_ != nullptr) {
        dumpFlash();
    }
    job_ = Job::None;
    flash_ = nullptr;
    fpga_ = nullptr;
    sendFinal(kind, finalStatus(st), now + board_.options().latencyMicros);
}

// A forced status above zero replaces every result passed through here, success included. The
// replies for unexpected data and malformed messages do not pass through.
std::uint8_t AdapterFirmware::finalStatus(std::uint8_t st) const {
    const int forced = board_.options().failStatus;
    return forced > 0 ? static_cast<std::uint8_t>(forced) : st;
}

void AdapterFirmware::sendFinal(std::uint8_t kind, std::uint8_t st, Micros readyAt) {
    std::uint8_t reply[kReplyLength] = {kReplyLength, kind, 0, 0, 0, 0};
    reply[kStatusByte] = st;
    queueReply(reply, kReplyLength, readyAt);
}

// Ends the running job, answering with that job's reply letter or the generic one if there is
// none. Unlike finishJob it writes no flash dump.
void AdapterFirmware::sendMalformed(Micros now) {
    std::uint8_t kind = kReplyGeneric;
    if (job_ == Job::Xsvf) {
        kind = kReplyXsvf;
    } else if (job_ == Job::Program) {
        kind = static_cast<std::uint8_t>(letter_ | kLowerCaseBit);
    }
    job_ = Job::None;
    flash_ = nullptr;
    fpga_ = nullptr;
    sendFinal(kind, status::kMalformedMessage, now + board_.options().latencyMicros);
}

// Keeps ready times from ever going backwards: if the previous reply is due at 5000 and this one
// asks for 3000, it also gets 5000. A late reply therefore holds back those queued after it. Reply
// has room for 6 bytes, so count must not exceed that.
void AdapterFirmware::queueReply(const std::uint8_t* bytes, std::size_t count, Micros readyAt) {
    Reply r;
    if (lateMessage_) {
        readyAt += board_.options().lateMicros;
    }
    r.readyAt = std::max(readyAt, lastReadyAt_);
    lastReadyAt_ = r.readyAt;
    r.length = static_cast<std::uint8_t>(count);
    std::memcpy(r.bytes.data(), bytes, count);
    replies_.push_back(r);
}

// Looking only at the front reply is enough, because queueReply keeps the ready times in order. A
// reply may be split: with max = 4 a 6-byte reply gives 4 bytes now and 2 on the next call, with
// replyOffset_ remembering the place.
std::size_t AdapterFirmware::takeReplies(std::uint8_t* out, std::size_t max, Micros now) {
    std::size_t n = 0;
    while (n < max && !replies_.empty() && replies_.front().readyAt <= now) {
        Reply& r = replies_.front();
        const std::size_t take = std::min<std::size_t>(max - n, r.length - replyOffset_);
        std::memcpy(out + n, r.bytes.data() + replyOffset_, take);
        n += take;
        replyOffset_ += take;
        if (replyOffset_ == r.length) {
            replies_.pop_front();
            replyOffset_ = 0;
        }
    }
    return n;
}

AdapterFirmware::Micros AdapterFirmware::nextReplyTime() const {
    return replies_.empty() ? 0 : replies_.front().readyAt;
}

void AdapterFirmware::resetSession() {
    input_.clear();
    replies_.clear();
    replyOffset_ = 0;
    // Without this, replies of the next session would be held until the ready time of the ones
    // just dropped. letter_, size_ and received_ can stay, as they are read only while a job is
    // running.
    lastReadyAt_ = 0;
    job_ = Job::None;
    flash_ = nullptr;
    fpga_ = nullptr;
    xsvfFile_.clear();
}

void AdapterFirmware::logMessage(const std::uint8_t* msg, std::size_t length) {
    const std::string& path = board_.options().messageLog;
    if (path.empty()) {
        return;
    }
    // Opened for appending at the first message, so earlier logs are kept. If opening fails, the
    // next message tries again.
    if (!messageLog_.is_open()) {
        messageLog_.open(path, std::ios::app);
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string line;
    line.reserve(length * 3);
    for (std::size_t i = 0; i < length; ++i) {
        line += kHex[msg[i] >> 4];
        line += kHex[msg[i] & 0x0F];
        line += i + 1 < length ? ' ' : '\n';
    }
    // Flushed per message, so the log is complete up to the latest message while the program still
    // runs.
    messageLog_ << line << std::flush;
}

// Asks the board for the flash because an erase job calls this while flash_ is still null.
void AdapterFirmware::dumpFlash() {
    const std::string& path = board_.options().flashDump;
    if (!path.empty() && board_.lastFlash() != nullptr) {
        lastDumpOk_ = board_.lastFlash()->dump(path);
    }
}

}  // namespace fennick::sim
