#pragma once

#include <cstdint>

namespace fennick::jtag {

// The four JTAG signals of the target board as a TAP player drives them. A player knows
// nothing of frames or adapters: LinkJtagPins turns every call into one bit-bang command of
// the adapter link, and the simulator's chain stands behind the same calls in tests.
//
// Contract:
//  - setTck / setTms / setTdi drive one input to the level given, in call order, one
//    command each. Nothing is skipped because the level is unchanged, so a player that
//    must send an exact command stream gets exactly the stream it asks for.
//  - readTdo answers the level of TDO now: every call made before it has taken effect at
//    the target. On the adapter a sample is the last command of a frame and costs one
//    round trip, so players sample only the bits they need. When no answer comes the
//    implementation reports it its own way, answers the level it was built with and
//    halts.
//  - flush hands pending commands to the target (a frame goes out even without a sample);
//    a player calls it when it must know its pin changes have happened, or at its end.
//  - halted is true once the pins cannot go on (the link failed, or the job was asked to
//    stop). A player checks it after each sample and ends its work. After a failed link
//    every call does nothing and readTdo answers at once; after a stop the pins still
//    work, so a player may tidy up (walk the TAP back to Test-Logic-Reset).
//  - pulseTck(count) is exactly `count` times setTck(false), setTck(true) with TMS and TDI
//    unchanged; count <= 0 does nothing. Players use it for every wait, so an
//    implementation may batch it (and end it early once halted), but the pins must end up
//    as if called one by one.
//  - samples counts the calls of readTdo that reached the target, and exchanges the round
//    trips the pins have cost so far (frames with their replies; 0 where there is no
//    link). Players report them; nothing in the contract depends on them.
class JtagPins {
  public:
    virtual ~JtagPins() = default;

    virtual void setTck(bool high) = 0;
    virtual void setTms(bool high) = 0;
    virtual void setTdi(bool high) = 0;
    virtual bool readTdo() = 0;
    virtual void flush() {}
    virtual bool halted() const { return false; }
    virtual void pulseTck(std::int64_t count) {
        for (std::int64_t i = 0; i < count; ++i) {
            setTck(false);
            setTck(true);
        }
    }

    virtual std::uint64_t samples() const = 0;
    virtual std::uint64_t exchanges() const { return 0; }
};

}  // namespace fennick::jtag
