#include "jobs/ResultText.h"

#include <algorithm>
#include <utility>

namespace fennick {

namespace {

using Sentence = std::pair<int, const char*>;

// The job layer's own codes, shared by every method.
constexpr Sentence kJobCodes[] = {
    {-1000, "this build has no engine for the method"},
    {-1001, "there was not enough memory for the job"},
    {-1002, "the job was stopped before anything was sent"},
};

// The streaming writers: the file readers, the writer base and the exchange.
constexpr Sentence kWriterCodes[] = {
    {-1, "the file could not be read as a file of this method"},
    {-2, "the file holds no data"},
    {-3, "the file's data is larger than the chosen ROM"},
    {-4, "the file holds more data than the 2 MiB image, or data beyond it"},
    {-5, "the adapter stopped answering"},
    {-6, "the adapter acknowledged another frame after the last one instead of a status"},
    {-7, "the adapter reported an early end (or the job was stopped during a wait)"},
    {-8, "the file is shorter than its own length field says: it was cut short"},
    {-9, "the adapter's port accepted no data"},
    {-10, "the job was stopped while the file was being read"},
};

// XSVF: the player's results (played here or on the adapter) and the stream's end.
constexpr Sentence kXsvfCodes[] = {
    {1, "the XSVF file could not be opened, or the player met an unknown error"},
    {2, "TDO did not match the expected value"},
    {3, "TDO did not match the expected value after every retry"},
    {4, "the file holds an XSVF command the player does not know"},
    {5, "the file asks for a TAP state that does not exist"},
    {6, "a shift in the file is longer than the player can hold"},
    {-3, "the stream ended early: the adapter stopped asking for data, or asked past the end"},
};

// SVF: LONG plays here, SHORT gets the adapter's XSVF player's result.
constexpr Sentence kSvfCodes[] = {
    {1, "the SVF file could not be opened"},
    {2, "TDO did not match the expected value"},
    {3, "TDO did not match the expected value after every retry"},
    {4, "the adapter's player met an XSVF command it does not know"},
    {5, "the adapter's player was asked for a TAP state that does not exist"},
    {6, "a shift is longer than the adapter's player can hold"},
    {7, "the SVF file is malformed or asks for something the player cannot do"},
    {-3, "the stream ended early: the adapter stopped asking for data, or asked past the end"},
    {-4, "the adapter went away or stopped answering"},
};

constexpr Sentence kJtagCodes[] = {
    {-1, "the chain description, the chain check or a programming file failed"},
    {-2, "a device of the chain was not configured"},
};

constexpr Sentence kVmeCodes[] = {
    {1, "the USERCODE matched: the device already holds this design"},
    {-1, "verification failed: TDO did not match"},
    {-2, "the VME file could not be opened"},
    {-3, "the file is not a VME file of a known version"},
    {-4, "the VME file is malformed, or the run was stopped"},
    {-5, "the VME file asks for an option the player does not have"},
    {-6, "the VME file's CRC does not match: the file is damaged"},
};

// The adapter's failure statuses.
constexpr Sentence kAdapterStatuses[] = {
    {16, "the flash write failed: a byte did not read back as written"},
    {17, "the flash fitted is not the type named"},
    {18, "the ROM type names no part the adapter knows"},
    {19, "the data is larger than the flash fitted"},
    {20, "the FPGA did not raise DONE: no configuration was recognised"},
    {21, "a data frame reached the adapter out of order"},
    {22, "a data frame reached the adapter with no download running"},
    {23, "the adapter did not understand a message"},
    {24, "this adapter cannot play XSVF files"},
    {25, "the adapter was asked to take 0 bytes"},
    {26, "the XSVF file is larger than the adapter can store"},
};

template <std::size_t N>
const char* find(const Sentence (&table)[N], int code) {
    for (const Sentence& entry : table) {
        if (entry.first == code) {
            return entry.second;
        }
    }
    return nullptr;
}

template <std::size_t N>
void appendCodes(std::vector<int>& codes, const Sentence (&table)[N]) {
    for (const Sentence& entry : table) {
        codes.push_back(entry.first);
    }
}

bool streams(MethodId method) {
    return method == MethodId::SpiFlash || method == MethodId::SlaveSerial ||
           method == MethodId::Epcs || method == MethodId::PassiveSerial;
}

}  // namespace

std::string adapterStatusSentence(int status) {
    if (const char* text = find(kAdapterStatuses, status)) {
        return text;
    }
    return "the adapter reported status " + std::to_string(status);
}

std::string resultSentence(MethodId method, int code) {
    if (code == 0) {
        return "success";
    }
    if (const char* text = find(kJobCodes, code)) {
        return text;
    }
    const char* text = nullptr;
    switch (method) {
        case MethodId::Xsvf:
            text = find(kXsvfCodes, code);
            break;
        case MethodId::JtagConfiguration:
            text = find(kJtagCodes, code);
            break;
        case MethodId::Vme:
            text = find(kVmeCodes, code);
            break;
        case MethodId::Svf:
            text = find(kSvfCodes, code);
            break;
        default:
            text = streams(method) ? find(kWriterCodes, code) : nullptr;
            break;
    }
    if (text != nullptr) {
        return text;
    }
    // The adapter's status byte: the streaming methods and the XSVF short buffer.
    if ((streams(method) || method == MethodId::Xsvf || method == MethodId::Svf) && code > 0 &&
        code <= 255) {
        return adapterStatusSentence(code);
    }
    return "the job ended with result " + std::to_string(code);
}

std::vector<int> resultCodes(MethodId method) {
    std::vector<int> codes;
    appendCodes(codes, kJobCodes);
    switch (method) {
        case MethodId::Xsvf:
            appendCodes(codes, kXsvfCodes);
            appendCodes(codes, kAdapterStatuses);
            break;
        case MethodId::JtagConfiguration:
            appendCodes(codes, kJtagCodes);
            break;
        case MethodId::Vme:
            appendCodes(codes, kVmeCodes);
            break;
        case MethodId::Svf:
            appendCodes(codes, kSvfCodes);
            appendCodes(codes, kAdapterStatuses);
            break;
        default:
            if (streams(method)) {
                appendCodes(codes, kWriterCodes);
                appendCodes(codes, kAdapterStatuses);
            }
            break;
    }
    return codes;
}

}  // namespace fennick
