#include "jobs/CommandExecute.h"

#include <memory>
#include <new>
#include <utility>

#include "altera/JRunner.h"
#include "altera/MicroBlaster.h"
#include "altera/SRunner.h"
#include "jobs/JobCodes.h"
#include "lattice/ispVME.h"
#include "platform/Sleep.h"
#include "xilinx/XPSerialWriter.h"
#include "xilinx/XSPIWriter.h"
#include "xilinx/XsvfTransport.h"

namespace fennick {

namespace {
constexpr int kPauseAfterJobMs = 10;

// Creates the writer of a job (its image is 2 MiB), lends it the port and the log sink,
// makes the call and destroys it.
template <typename Writer, typename Call>
int runWriter(SerialPort* port, LogSink* log, Call call) {
    std::unique_ptr<Writer> writer;
    try {
        writer = std::make_unique<Writer>();
    } catch (const std::bad_alloc&) {
        if (log != nullptr) {
            log->writeLog("Not enough memory for the job.", true);
        }
        return job::kOutOfMemory;
    }
    writer->setPort(port);
    writer->setLog(log);
    return call(*writer);
}
}  // namespace

CommandExecute::CommandExecute(SerialPort* port, std::string fileName, int code, int mode,
                               int romType, LogSink* log)
    : port_(port),
      log_(log),
      fileName_(std::move(fileName)),
      code_(code),
      mode_(mode),
      romType_(romType) {}

bool CommandExecute::hasEngine(int code) {
    switch (code) {
        case job::kXsvf:
        case job::kVme:
        case job::kSpiFlash:
        case job::kSlaveSerial:
        case job::kJtagConfiguration:
        case job::kEpcs:
        case job::kPassiveSerial:
        case job::kEraseSpiFlash:
        case job::kEraseEpcs:
            return true;
        default:
            return false;
    }
}

int CommandExecute::run() {
    stop_.store(0);
    int result = job::kNoEngine;
    switch (code_) {
        case job::kXsvf:
            result = runXsvfJob(port_, fileName_, mode_, log_, &stop_);
            break;
        case job::kVme: {
            auto engine = std::make_unique<ispVME>();
            result = engine->runVmeJob(port_, fileName_, log_, &stop_);
            break;
        }
        case job::kSpiFlash:
            result = runWriter<XSPIWriter>(port_, log_, [&](XSPIWriter& w) {
                return w.runJob(fileName_, mode_, romType_, false, &stop_);
            });
            break;
        case job::kSlaveSerial:
            result = runWriter<XPSerialWriter>(port_, log_, [&](XPSerialWriter& w) {
                return w.runSlaveSerial(fileName_, mode_, &stop_);
            });
            break;
        case job::kJtagConfiguration:
            result = runWriter<JRunner>(
                port_, log_, [&](JRunner& w) { return w.runConfiguration(fileName_, &stop_); });
            break;
        case job::kEpcs:
            result = runWriter<SRunner>(port_, log_, [&](SRunner& w) {
                return w.runJob(fileName_, mode_, romType_, false, &stop_);
            });
            break;
        case job::kPassiveSerial:
            // The letter is fixed here: the page passes no mode for this method.
            result = runWriter<MicroBlaster>(port_, log_, [&](MicroBlaster& w) {
                return w.runPassiveSerial(fileName_, MicroBlaster::kCommandLetter, &stop_);
            });
            break;
        case job::kEraseSpiFlash:
            result = runWriter<XSPIWriter>(
                port_, log_, [&](XSPIWriter& w) { return w.eraseRom(mode_, romType_, &stop_); });
            break;
        case job::kEraseEpcs:
            result = runWriter<SRunner>(
                port_, log_, [&](SRunner& w) { return w.eraseRom(mode_, romType_, &stop_); });
            break;
        default:
            break;
    }
    sleepMs(kPauseAfterJobMs);
    return result;
}

}  // namespace fennick
