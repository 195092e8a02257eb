#include "link/BitBangLink.h"

#include <utility>

namespace fennick {

BitBangVariant BitBangVariant::altera() {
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

BitBangLink::BitBangLink(SerialPort* port, LogSink* log, BitBangVariant variant)
    : port_(port), log_(log), variant_(std::move(variant)) {}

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

void BitBangLink::appendCommand(std::uint8_t code) {
    frame_[static_cast<std::size_t>(fill_)] = code;
    ++fill_;
    if (fill_ >= kMaxFrameLength) {
        sendFrame();
    }
}

void BitBangLink::sendFrame() {
    if (fill_ <= kFrameHeaderSize) {
        return;
    }
    frame_[0] = static_cast<std::uint8_t>(fill_);
    frame_[1] = kBitBangLetter;
    const std::size_t length = static_cast<std::size_t>(fill_);
    fill_ = kFrameHeaderSize;
    ++framesSent_;
    if (port_ != nullptr) {
        (void)port_->write(frame_.data(), length);
    }
    std::uint8_t reply[kFrameReplySize];
    std::size_t got = port_ != nullptr ? port_->read(reply, kFrameReplySize) : 0;
    if (got < kFrameReplySize) {
        ++frameTimeouts_;
        report(variant_.frameTimeout);
    }
}

int BitBangLink::readTDOBit() {
    appendCommand(pin::kSampleTdo);
    sendFrame();
    std::uint8_t reply[kSampleReplySize];
    std::size_t got = port_ != nullptr ? port_->read(reply, kSampleReplySize) : 0;
    if (got < kSampleReplySize) {
        ++sampleTimeouts_;
        report(variant_.sampleTimeout);
        return variant_.levelOnSampleTimeout;
    }
    return (reply[2] & kSampleTdoMask) != 0 ? 1 : 0;
}

void BitBangLink::sendStartCode() {
    fill_ = kFrameHeaderSize;
    appendCommand(pin::kStartCode);
    if (variant_.startCodeSentAtOnce) {
        sendFrame();
    }
}

void BitBangLink::sendEndCode() {
    if (variant_.endCodeAlone) {
        sendFrame();
    }
    appendCommand(pin::kEndCode);
    sendFrame();
}

}  // namespace fennick
