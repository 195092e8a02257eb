#pragma once

#include <string>

#include "altera/ChainDescription.h"
#include "log/LogSink.h"

namespace fennick {

// Checks made on a chain description before the adapter's port is opened, so that a
// description the run could only fail on (or that would configure nothing) never starts
// one. Each answers why the description is refused, or an empty text.

// Why the chain, as the description declares it, would configure nothing: "the
// description names no .rbf to configure: EPM240T100 is given a .pof". Empty when at
// least one device is to be configured from a raw configuration file.
std::string configurableDevicesProblem(const ChainDescription& chain);

// The whole check: the description reads and lists as the run would read it (its own
// messages go to `messages`, may be null, when it does not: the words the run would have
// used), some device is to be configured, and every device to be configured has its
// programming file.
std::string chainDescriptionProblem(const std::string& fileName, LogSink* messages = nullptr);

}  // namespace fennick
