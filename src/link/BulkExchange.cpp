/*
 * Downloads an image to the adapter or has it erase a ROM, in lockstep: a frame goes out, then a
 * reply must arrive before the next. Frames and replies share one buffer, so each reply overwrites
 * the frame before it and every frame is built afresh. The reply waits turn the adapter's answers
 * into result codes, and streamImage and eraseExchange decide from them whether to go on, finish
 * or fail.
 */
#include "link/BulkExchange.h"

#include "link/ReplyWait.h"

namespace fennick {

// Writes four bytes at out, highest first: 0x00012C00 becomes 00 01 2C 00.
void putBigEndian32(std::uint8_t* out, std::uint32_t value) {
    out[0] = static_cast<std::uint8_t>(value >> 24);
    out[1] = static_cast<std::uint8_t>(value >> 16);
    out[2] = static_cast<std::uint8_t>(value >> 8);
    out[3] = static_cast<std::uint8_t>(value);
}

std::size_t BulkExchange::writeBuffer(std::size_t length) {
    return port_ != nullptr ? port_->write(buffer_.data(), length) : 0;
}

int BulkExchange::awaitReply(std::uint8_t commandLetter, int maxTries, int delayMs,
                             const StopFlag* stop) {
    // With a delay of 100 ms an attempt costs 270 ms, so at most 222 attempts fit into the 60,000
    // ms budget. The sums are done in 64 bits so that a large maxTries cannot overflow the
    // product.
    const long long perAttempt = static_cast<long long>(delayMs) + kAttemptReadCostMs;
    if (perAttempt > 0 && static_cast<long long>(maxTries) * perAttempt > kWaitBudgetMs) {
        maxTries = static_cast<int>(kWaitBudgetMs / perAttempt);
    }
    return awaitReplyTries(commandLetter, maxTries, delayMs, stop);
}

int BulkExchange::awaitEraseReply(std::uint8_t commandLetter, std::int32_t romBytes,
                                  const StopFlag* stop) {
    // An M25P80 of 1,048,576 bytes gets 1024 attempts, whose pauses alone add up to over 102
    // seconds. Going through awaitReply would cut that.
    return awaitReplyTries(commandLetter, eraseWaitTries(romBytes), kEraseWaitDelayMs, stop);
}

int BulkExchange::awaitReplyTries(std::uint8_t commandLetter, int maxTries, int delayMs,
                                  const StopFlag* stop) {
    // Setting this bit turns a command letter into its lower-case form, 'H' into 'h'. A final
    // status may carry that letter or the general 'i'.
    const std::uint8_t lower = commandLetter | letter::kLowerCaseBit;
    // Once the attempts are used up the wait goes on until the dead-adapter limit has
    // passed: a busy host or hub can hold a reply back longer than the attempts last.
    const long long limitMs = port_ != nullptr ? port_->deadAdapterLimitMs() : 0;
    WaitClock clock;
    int attempts = 0;
    int skipped = 0;
    for (;;) {
        if (stopRequested(stop)) {
            return exchange::kEarlyFinalOrStop;
        }
        std::size_t got =
            port_ != nullptr
                ? clock.timedRead(kReplySize,
                                  [&] { return port_->read(buffer_.data(), kReplySize); })
                : 0;
        ++attempts;
        if (got < kReplySize) {
            // A short reply is a time-out: its bytes are not read as a reply. An adapter
            // that has gone (the port hung up) will not answer the next attempt either.
            if (port_ == nullptr || port_->hungUp() ||
                (attempts > maxTries && clock.elapsedMs() >= limitMs)) {
                return exchange::kNoReply;
            }
            if (log_ != nullptr) {
                log_->showProgress(attempts, 100);
            }
            if (!port_->pauseUnlessStopped(delayMs, stop)) {
                return exchange::kEarlyFinalOrStop;
            }
            // The pause counts towards the time limit along with the reads.
            clock.addPause(delayMs);
            continue;
        }
        if (attempts > maxTries + 1) {
            // The attempts had run out before this reply came.
            port_->noteLateReply(clock.elapsedMs());
        }
        const std::uint8_t kind = buffer_[1];
        bool final = false;
        if (kind == letter::kFinal || kind == lower) {
            final = true;
        } else if (kind == letter::kAck) {
            // For the data letter the acknowledgement and the lower-case command are the same
            // letter, so the reply is taken as a final status.
            if (lower != letter::kAck) {
                return exchange::kOk;
            }
            final = true;
        }
        if (!final) {
            // A skipped reply leads straight to the next read without a pause; this count is what
            // bounds such a run.
            if (++skipped > kMaxSkippedReplies) {
                return exchange::kNoReply;
            }
            continue;
        }
        // Status 0 cannot be returned as it is, because 0 already means acknowledged. A stop
        // request yields the same code, so only the stop flag tells the two apart.
        return buffer_[4] != 0 ? buffer_[4] : exchange::kEarlyFinalOrStop;
    }
}

std::size_t BulkExchange::buildStartFrame(std::uint8_t commandLetter, std::uint32_t size,
                                          std::uint8_t typeByte, std::uint8_t flag) {
    // The first byte is the whole frame's length. Erasing an M25P80 with letter 'I' gives 0A 49 00
    // 10 00 00 10 01 00 00.
    buffer_[0] = static_cast<std::uint8_t>(kStartFrameSize);
    buffer_[1] = commandLetter;
    putBigEndian32(&buffer_[2], size);
    buffer_[6] = typeByte;
    buffer_[7] = flag;
    buffer_[8] = 0x00;
    buffer_[9] = 0x00;
    return kStartFrameSize;
}

std::size_t BulkExchange::buildDataFrame(std::span<const std::uint8_t> image,
                                         std::uint32_t dataLength, std::uint32_t transferSize,
                                         std::uint32_t offset) {
    buffer_[0] = static_cast<std::uint8_t>(kFullDataFrameSize);
    buffer_[1] = letter::kData;
    // Past the data the frame is pure filler, with an address of all ones instead of the offset.
    if (offset >= dataLength) {
        putBigEndian32(&buffer_[2], 0xFFFFFFFFu);
        for (std::size_t j = 0; j < kDataPerFrame; ++j) {
            buffer_[kDataFrameHeader + j] = 0xFF;
        }
        return kFullDataFrameSize;
    }
    putBigEndian32(&buffer_[2], offset);
    for (std::size_t j = 0; j < kDataPerFrame; ++j) {
        // Computed in 64 bits so that an offset near the 32-bit limit does not wrap to the start
        // of the image.
        const std::uint64_t k = static_cast<std::uint64_t>(offset) + j;
        if (k < dataLength) {
            // Data never comes from beyond the image, whatever the lengths say.
            buffer_[kDataFrameHeader + j] = k < image.size() ? image[k] : 0xFF;
            // The last position of the transfer ends the frame early and sets the top address byte
            // to 0xFF. For 300 bytes of data and transfer, the frame at offset 256 stops at j = 43
            // and is 50 bytes long: 6 of header and 44 of data.
            if (k + 1 == transferSize) {
                buffer_[2] = 0xFF;
                buffer_[0] = static_cast<std::uint8_t>(j + 7);
                return j + 7;
            }
        } else {
            buffer_[kDataFrameHeader + j] = 0xFF;
        }
    }
    return kFullDataFrameSize;
}

StreamResult BulkExchange::streamImage(std::span<const std::uint8_t> image,
                                       std::uint32_t dataLength, std::uint8_t commandLetter,
                                       std::uint8_t typeByte, std::uint32_t transferSize,
                                       std::int32_t eraseRomSize, int delayMs,
                                       const StopFlag* stop) {
    (void)writeBuffer(buildStartFrame(commandLetter, transferSize, typeByte, kProgramFlag));
    // Each pass waits for the reply to the previous frame and then sends the next. A 300-byte
    // transfer takes the start frame, data frames at 0, 128 and 256, and four waits, the last of
    // which must bring the final status. The offset is 64 bits wide because it steps past the
    // transfer size.
    std::uint64_t offset = 0;
    for (;;) {
        if (stopRequested(stop)) {
            // A stop seen here returns kOk even with data left to send, so the caller has to check
            // the stop flag itself.
            return {exchange::kOk, FailedWait::None};
        }
        const bool eraseWait = offset == 0 && eraseRomSize > 0;
        int wait = eraseWait ? awaitEraseReply(commandLetter, eraseRomSize, stop)
                             : awaitReply(commandLetter, kNormalWaitTries, delayMs, stop);
        if (wait != exchange::kOk) {
            if (eraseWait) {
                return {wait, FailedWait::First};
            }
            // A final status of 0 is success only once all the data is out; earlier it means that
            // the adapter ended the transfer too soon.
            if (wait == exchange::kEarlyFinalOrStop && offset >= transferSize) {
                return {exchange::kOk, FailedWait::None};
            }
            // Only the erase wait counts as the first wait; every other wait is a later one.
            return {wait, FailedWait::Later};
        }
        // A plain acknowledgement with nothing left to send is an error, as the final status
        // should have come instead.
        if (offset >= transferSize) {
            return {exchange::kAckAfterLastFrame, FailedWait::Later};
        }
        if (port_ != nullptr) {
            port_->pause(1);
        }
        std::size_t length =
            buildDataFrame(image, dataLength, transferSize, static_cast<std::uint32_t>(offset));
        if (writeBuffer(length) == 0) {
            return {exchange::kWriteRefused, FailedWait::None};
        }
        offset += kDataPerFrame;
        // 2560 bytes are 20 data frames, so progress is shown after every 20th.
        if (offset % kProgressEveryBytes == 0 && log_ != nullptr) {
            log_->showProgress(static_cast<std::int32_t>(offset),
                               static_cast<std::int32_t>(transferSize));
        }
    }
}

int BulkExchange::eraseExchange(std::uint8_t commandLetter, RomType rom, const StopFlag* stop) {
    const std::int32_t size = rom.size();
    // With no ROM there is nothing to erase, and no frame is sent.
    if (size <= 0) {
        return exchange::kOk;
    }
    (void)writeBuffer(
        buildStartFrame(commandLetter, static_cast<std::uint32_t>(size), rom.byte(), kEraseFlag));
    int wait = awaitEraseReply(commandLetter, size, stop);
    // An erase may end with an acknowledgement or with final status 0, and both count as success.
    // A stop during the wait shares the latter's code and also returns kOk.
    if (wait == exchange::kOk || wait == exchange::kEarlyFinalOrStop) {
        return exchange::kOk;
    }
    return wait;
}

}  // namespace fennick
