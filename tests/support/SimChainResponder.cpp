/*
 * Connects a simulated JTAG chain to a TestPort. The responder plays a "J" frame's command bytes
 * on the chain, then queues one acknowledgement and one reply per sample taken; other frames get
 * no answer.
 */
#include "support/SimChainResponder.h"

#include <vector>

namespace fennick::test {

namespace {
constexpr std::uint8_t kReplyLength = 0x03;
constexpr std::uint8_t kLetterBitBang = 0x4A;  // "J"
constexpr std::uint8_t kReplyBitBang = 0x6A;   // "j"
constexpr std::uint8_t kTdoBit = 0x04;
constexpr std::size_t kHeaderBytes = 2;
}  // namespace

// The chain is captured by reference and must outlive the responder.
TestPort::Responder chainResponder(sim::JtagChain& chain) {
    return [&chain](const TestPort::Bytes& frame, TestPort& port) {
        if (frame.size() < kHeaderBytes || frame[1] != kLetterBitBang) {
            return;
        }
        std::vector<std::uint8_t> samples(frame.size());
        const std::size_t count = chain.playCommands(frame.data() + kHeaderBytes,
                                                     frame.size() - kHeaderBytes, samples.data());
        port.queueReply({kReplyLength, kReplyBitBang, 0x00});
        for (std::size_t i = 0; i < count; ++i) {
            // Samples 1 and 0 give 03 6A 04 and 03 6A 00.
            port.queueReply(
                {kReplyLength, kReplyBitBang, samples[i] != 0 ? kTdoBit : std::uint8_t{0}});
        }
    };
}

}  // namespace fennick::test
