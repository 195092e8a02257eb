#pragma once

#include "log/RecordingSink.h"
#include "platform/StopFlag.h"
#include "support/BulkResponder.h"
#include "support/TestPort.h"

namespace fennick::test {

// A streaming writer wired to a test port with a scripted bulk adapter and a recording
// sink, as the job runner wires it to the real port and the window's log.
template <typename Writer>
struct WriterJob {
    TestPort port;
    RecordingSink sink;
    Writer writer;
    StopFlag stop{0};
    BulkResponder adapter;

    explicit WriterJob(BulkResponder::Script script = {}) : adapter(script) {
        writer.setPort(&port);
        writer.setLog(&sink);
        adapter.attach(port);
    }
};

}  // namespace fennick::test
