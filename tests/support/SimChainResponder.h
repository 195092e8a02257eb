#pragma once

#include "sim/JtagChain.h"
#include "support/TestPort.h"

namespace fennick::test {

// A responder that answers "J" frames as the adapter does, playing their pin commands on a
// simulated chain: 03 'j' 00 for the frame, then 03 'j' xx for each sample code, with TDO
// in bit 2 of xx. Other frames get no answer.
TestPort::Responder chainResponder(sim::JtagChain& chain);

}  // namespace fennick::test
