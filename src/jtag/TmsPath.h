#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

#include "jtag/TapState.h"

namespace fennick::jtag {

// A fixed walk through the TAP states: the TMS level of each clock, first clock first.
// Each engine keeps the walks it is specified to take as a table of these, so the TMS
// stream it sends is exactly its own, which is not always the shortest walk.
class TmsPath {
  public:
    static constexpr std::size_t kMaxClocks = 32;

    constexpr TmsPath() = default;
    // The levels as '0' and '1', first clock first: TmsPath("11010"). Anything else, or
    // more than kMaxClocks levels, does not compile in a constant table.
    constexpr TmsPath(const char* levels) {
        for (; *levels != '\0'; ++levels) {
            if ((*levels != '0' && *levels != '1') || length_ == kMaxClocks) {
                throw std::invalid_argument("a TMS path is up to 32 levels of '0' or '1'");
            }
            if (*levels == '1') {
                levels_ |= std::uint32_t{1} << length_;
            }
            ++length_;
        }
    }

    constexpr std::size_t size() const { return length_; }
    constexpr bool empty() const { return length_ == 0; }
    constexpr bool operator[](std::size_t clock) const { return ((levels_ >> clock) & 1U) != 0; }
    constexpr bool operator==(const TmsPath&) const = default;

    // The state the walk leads to from `from`.
    TapState endState(TapState from) const;

  private:
    std::uint32_t levels_ = 0;
    std::uint8_t length_ = 0;
};

// A walk an engine takes from one state to another.
struct TmsRoute {
    TapState from;
    TapState to;
    TmsPath path;
};

// The walk `routes` gives from `from` to `to`; null when it gives none.
const TmsPath* findRoute(std::span<const TmsRoute> routes, TapState from, TapState to);

}  // namespace fennick::jtag
