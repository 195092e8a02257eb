#include "jobs/ChainDetection.h"

#include "jtag/ChainReport.h"
#include "jtag/LinkJtagPins.h"
#include "link/BitBangLink.h"

namespace fennick {

namespace {

// The detection's frames: the start code travels with the first frame and the end code
// with the last, so a detection costs no round trip of its own for them. A missing reply
// ends the detection, whose verdict says so; the link's own lines are console lines.
BitBangVariant detectionVariant() {
    return {{"ERROR: send command timeout.", MessageTarget::Console},
            {"ERROR: readTDOBit timeout.", MessageTarget::Console},
            1,
            false,
            false};
}

}  // namespace

ChainDetection detectChainOnPort(SerialPort* port, LogSink* log, const StopFlag* stop) {
    ChainDetection detection;
    BitBangLink link(port, log, detectionVariant());
    link.setStopFlag(stop);
    link.sendStartCode();
    jtag::LinkJtagPins pins(link);
    detection.scan = jtag::ChainDetector(pins).detect();
    link.sendEndCode();
    link.leaveReadyAfterStop();
    detection.scan.exchanges = pins.exchanges();

    JobResult& result = detection.result;
    if (link.failed()) {
        // Whatever the pins read after the link gave up is no chain.
        result = JobResult::with(JobResult::Outcome::Failed, detect::kNotFound,
                                 linkFailureReason(link.failure()));
    } else if (detection.scan.outcome == jtag::DetectOutcome::Halted || stopRequested(stop)) {
        result = JobResult::with(JobResult::Outcome::Stopped, detect::kNotFound,
                                 "the detection did not finish");
    } else if (!detection.scan.found()) {
        result = JobResult::with(JobResult::Outcome::Failed, detect::kNotFound,
                                 jtag::detectFailureReason(detection.scan.outcome));
    } else {
        result = JobResult::fromCode(detect::kFound);
        result.done = jtag::devicesFound(detection.scan.devices.size());
        detection.table = jtag::chainTable(detection.scan);
    }
    return detection;
}

Verdict detectionVerdict(const JobResult& result) {
    Verdict verdict;
    switch (result.outcome) {
        case JobResult::Outcome::Succeeded:
            verdict.kind = Verdict::Kind::Ok;
            verdict.text = "OK: " + result.done;
            return verdict;
        case JobResult::Outcome::Stopped:
            verdict.kind = Verdict::Kind::Stopped;
            verdict.text = "STOPPED: the detection did not finish";
            return verdict;
        case JobResult::Outcome::FileRefused:
        case JobResult::Outcome::PortError:
        case JobResult::Outcome::Failed:
            break;
    }
    verdict.kind = Verdict::Kind::Failed;
    verdict.text = "FAILED: " +
                   (result.reason.empty() ? std::string("the chain was not found") : result.reason);
    return verdict;
}

}  // namespace fennick
