#pragma once

namespace fennick {

// How a download or an erase ended, for callers that act on it (the command line's exit
// status). The window ignores it: the log has told the user everything.
struct JobOutcome {
    enum class Stage {
        EngineMissing,  // this build has no engine for the method; nothing was run
        FileMissing,    // the file check failed; the port was not touched
        PortError,      // the port did not open and the run was ended there
        Ran,            // the engine ran (with the port open, or closed under ContinueJob)
    };

    Stage stage = Stage::EngineMissing;
    // The engine's result, or -1 for a missing file / an unopened port, or
    // job::kNoEngine when the engine is missing.
    int result = 0;
    // The job did what it was asked: result 0, and for the VME player a PASS box (its
    // result 1 after a USERCODE match is a success), for the JTAG configuration no device
    // left unconfigured. A stopped job never counts as succeeded.
    bool succeeded = false;
    bool stopped = false;
};

}  // namespace fennick
