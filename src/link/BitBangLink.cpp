/*
 * Collects pin commands in one shared frame buffer, writes each frame to the serial port and waits
 * for the adapter's reply before another can go out. Commands enter through appendCommand, which
 * sends a full frame by itself; the other methods flush the rest with sendFrame. The failure flag
 * is the state they all consult: once a write or a wait sets it, commands are dropped until
 * clearFailure. The variant passed to the constructor decides how the start and end codes are
 * framed and what a failure reports.
 */
#include "link/BitBangLink.h"

#include <utility>

#include "link/ReplyWait.h"

namespace fennick {

BitBangVariant BitBangVariant::altera() {
    // The values follow the member order of BitBangVariant: frame message, sample message, level
    // on a failed sample, start code at once, end code alone.
    return {{"ERROR: send command timeout.", MessageTarget::InfoLine},
            {"ERROR: readTDOBit timeout.", MessageTarget::Console},
            1,
            true,
            true};
}

BitBangVariant BitBangVariant::xsvf() {
    return {{"ERROR: read command timeout.\n", MessageTarget::InfoLine},
            {"ERROR: readTDOBit timeout.", MessageTarget::Console},
            0,
            false,
            false};
}

BitBangVariant BitBangVariant::vme() {
    return {{"ERROR: read command timeout.\n", MessageTarget::InfoText},
            {"ERROR: readTDOBit timeout.\n", MessageTarget::InfoText},
            0,
            true,
            false};
}

const char* linkFailureReason(LinkFailure failure) {
    switch (failure) {
        case LinkFailure::Disconnected:
            return "the adapter was disconnected";
        case LinkFailure::NoReply:
            return "the adapter stopped answering";
        case LinkFailure::None:
            break;
    }
    return "";
}

BitBangLink::BitBangLink(SerialPort* port, LogSink* log, BitBangVariant variant)
    : port_(port), log_(log), variant_(std::move(variant)) {}

void BitBangLink::leaveReadyAfterStop() {
    if (!stopRequested(stop_) || failed()) {
        return;
    }
    // Emptying the buffer first leaves tckHigh_ as the level to judge by, since it follows sent
    // frames and not queued commands.
    fill_ = kFrameHeaderSize;
    if (tckHigh_) {
        appendCommand(pin::kTckLow);
        sendFrame();
    }
}

// A null log drops console messages as well as those for the information box.
void BitBangLink::report(const LinkMessage& message) {
    switch (message.target) {
        case MessageTarget::InfoLine:
        case MessageTarget::InfoText:
            if (log_ != nullptr) {
                log_->writeInfo(message.text, message.target == MessageTarget::InfoLine);
            }
            break;
        case MessageTarget::Console:
            if (log_ != nullptr) {
                log_->writeConsole(message.text, ConsoleSource::Link);
            }
            break;
    }
}

LinkFailure BitBangLink::failureAfterShortRead() const {
    return port_ == nullptr || !port_->isOpen() || port_->hungUp() ? LinkFailure::Disconnected
                                                                   : LinkFailure::NoReply;
}

void BitBangLink::sendFrame() {
    // A fill of 2 is just the reserved header. This makes a flush right after a frame that filled
    // up and sent itself do nothing, so no reply is awaited for it.
    if (fill_ <= kFrameHeaderSize) {
        return;
    }
    if (failed()) {
        fill_ = kFrameHeaderSize;
        return;
    }
    // The length byte counts itself and the letter, so a single command gives 3. A full frame of
    // 255 is the largest length one byte can hold.
    frame_[0] = static_cast<std::uint8_t>(fill_);
    frame_[1] = kBitBangLetter;
    const std::size_t length = static_cast<std::size_t>(fill_);
    // The frame's last TCK command is the level it leaves; it is nearly always among the
    // last few commands (every clock pulse ends with one), so look from the end.
    for (std::size_t i = length; i > kFrameHeaderSize; --i) {
        const std::uint8_t code = frame_[i - 1];
        if (code == pin::kTckHigh || code == pin::kTckLow) {
            tckHigh_ = code == pin::kTckHigh;
            break;
        }
    }
    // The buffer counts as empty from here on every path; the write below uses the saved length.
    fill_ = kFrameHeaderSize;
    ++framesSent_;
    // A null port counts as 0 bytes written and so as a failure, which keeps awaitReply from
    // dereferencing it.
    const std::size_t written = port_ != nullptr ? port_->write(frame_.data(), length) : 0;
    if (written < length) {
        // The port took the frame only in part, or not at all: it is gone.
        ++frameTimeouts_;
        failure_ = LinkFailure::Disconnected;
        report(variant_.frameTimeout);
        return;
    }
    // The content of this reply is not looked at, and awaitReply has already recorded a failure,
    // so its result can be ignored.
    std::uint8_t reply[kFrameReplySize];
    (void)awaitReply(reply, kFrameReplySize, variant_.frameTimeout, frameTimeouts_);
}

bool BitBangLink::awaitReply(std::uint8_t* reply, std::size_t count, const LinkMessage& timeout,
                             std::uint64_t& timeouts) {
    const ReplyWaitResult wait = readReply(*port_, reply, count, stop_);
    // Counts each wait that outlasted the first read, including those that then fail or are
    // stopped.
    if (wait.late) {
        ++lateReplies_;
    }
    switch (wait.end) {
        case ReplyWaitEnd::Complete:
            return true;
        case ReplyWaitEnd::Stopped:
            // The job is over anyway; whatever the adapter still sends is dropped with the
            // port's queue when the job ends.
            return false;
        case ReplyWaitEnd::Gone:
        case ReplyWaitEnd::Silent:
            break;
    }
    ++timeouts;
    failure_ = failureAfterShortRead();
    report(timeout);
    return false;
}

// Two replies are read in turn: the frame's own, inside sendFrame, then the sample's. A third byte
// of 0x04 gives 1, and 0x00 gives 0. The level returned on failure looks like a sampled one, so
// callers must ask failed() or halted() to tell them apart.
int BitBangLink::readTDOBit() {
    // If this command is the 255th byte, appendCommand sends the frame and the sendFrame below
    // finds nothing. Either way the sample command is the last in its frame.
    appendCommand(pin::kSampleTdo);
    sendFrame();
    if (failed()) {
        return variant_.levelOnSampleTimeout;
    }
    std::uint8_t reply[kSampleReplySize];
    if (!awaitReply(reply, kSampleReplySize, variant_.sampleTimeout, sampleTimeouts_)) {
        return variant_.levelOnSampleTimeout;
    }
    return (reply[2] & kSampleTdoMask) != 0 ? 1 : 0;
}

void BitBangLink::sendStartCode() {
    // Commands still pending are discarded, so the start code is the first command of its frame.
    fill_ = kFrameHeaderSize;
    appendCommand(pin::kStartCode);
    if (variant_.startCodeSentAtOnce) {
        sendFrame();
    }
}

void BitBangLink::sendEndCode() {
    // With five commands pending, a separate end code makes frames of 7 and 3 bytes; otherwise one
    // frame of 8 carries them all.
    if (variant_.endCodeAlone) {
        sendFrame();
    }
    appendCommand(pin::kEndCode);
    sendFrame();
}

}  // namespace fennick
