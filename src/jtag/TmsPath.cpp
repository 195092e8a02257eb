/*
 * Replays a fixed TMS walk through nextTapState to find where it ends, and looks up walks in a
 * route table, where the first match wins.
 */
#include "jtag/TmsPath.h"

namespace fennick::jtag {

TapState TmsPath::endState(TapState from) const {
    for (std::size_t clock = 0; clock < size(); ++clock) {
        from = nextTapState(from, (*this)[clock]);
    }
    return from;
}

const TmsPath* findRoute(std::span<const TmsRoute> routes, TapState from, TapState to) {
    for (const TmsRoute& route : routes) {
        if (route.from == from && route.to == to) {
            return &route.path;
        }
    }
    return nullptr;
}

}  // namespace fennick::jtag
