/*
 * Turns numeric job results into sentences. Codes of the job layer and the adapter's statuses live
 * in tables here, while a method's own codes come from its row in the method table. The accessors
 * and joinSentences supply ready lists from which such rows can be filled, and resultSentence
 * later searches them in a fixed order of precedence.
 */
#include "jobs/ResultText.h"

#include <iterator>

namespace fennick {

namespace {

using Sentence = ResultSentence;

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
    {-4,
     "the file holds more data than the image (2 MiB, or the ROM's size when larger), or data "
     "beyond it"},
    {-5, "the adapter stopped answering"},
    {-6, "the adapter acknowledged another frame after the last one instead of a status"},
    {-7, "the adapter reported an early end (or the job was stopped during a wait)"},
    {-8, "the file is shorter than its own length field says: it was cut short"},
    {-9, "the adapter's port accepted no data"},
    {-10, "the job was stopped while the file was being read"},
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

// The array length is deduced, so a table can grow without a count to maintain. Null means the
// code is not listed.
template <std::size_t N>
const char* find(const Sentence (&table)[N], int code) {
    for (const Sentence& entry : table) {
        if (entry.code == code) {
            return entry.text;
        }
    }
    return nullptr;
}

template <std::size_t N>
std::vector<ResultSentence> toVector(const Sentence (&table)[N]) {
    return std::vector<ResultSentence>(std::begin(table), std::end(table));
}

}  // namespace

std::string adapterStatusSentence(int status) {
    if (const char* text = find(kAdapterStatuses, status)) {
        return text;
    }
    // An unlisted status still yields a text: 99 gives "the adapter reported status 99".
    return "the adapter reported status " + std::to_string(status);
}

// The list is built on the first call, so it is ready even when another file's static
// initialisation asks for it. Callers get a reference to this one shared copy.
const std::vector<ResultSentence>& writerResultSentences() {
    static const std::vector<ResultSentence> sentences = toVector(kWriterCodes);
    return sentences;
}

const std::vector<ResultSentence>& adapterStatusSentences() {
    static const std::vector<ResultSentence> sentences = toVector(kAdapterStatuses);
    return sentences;
}

// The wrappers let the list refer to existing vectors without copying them. Entries keep the order
// of the arguments and duplicates stay, so for a repeated code the earlier table's sentence is the
// one resultSentence finds. Only the text pointers are copied; the characters must outlive the
// result, as string literals do.
std::vector<ResultSentence> joinSentences(
    std::initializer_list<std::reference_wrapper<const std::vector<ResultSentence>>> tables) {
    std::vector<ResultSentence> joined;
    for (const std::vector<ResultSentence>& table : tables) {
        joined.insert(joined.end(), table.begin(), table.end());
    }
    return joined;
}

std::string resultSentence(MethodId method, int code) {
    if (code == 0) {
        return "success";
    }
    // Job-layer codes are tried before the row, so a method cannot give -1000 to -1002 another
    // meaning, and they have a sentence even when the method has no row.
    if (const char* text = find(kJobCodes, code)) {
        return text;
    }
    const MethodRow* row = findMethod(method);
    if (row == nullptr) {
        return "the job ended with result " + std::to_string(code);
    }
    for (const ResultSentence& entry : row->results) {
        if (entry.code == code) {
            return entry.text;
        }
    }
    // The adapter's status byte: the streaming methods and the XSVF short buffer.
    if (row->adapterStatuses && code > 0 && code <= 255) {
        // The row's own results were tried first and take precedence. With adapterStatuses set, an
        // unlisted 17 becomes "the flash fitted is not the type named", while 256 is no status
        // byte and gets the general sentence below.
        return adapterStatusSentence(code);
    }
    return "the job ended with result " + std::to_string(code);
}

// The job-layer codes come first, then the row's in table order, without removing duplicates. An
// unknown method gives just the former.
std::vector<int> resultCodes(MethodId method) {
    std::vector<int> codes;
    for (const ResultSentence& entry : kJobCodes) {
        codes.push_back(entry.code);
    }
    if (const MethodRow* row = findMethod(method)) {
        for (const ResultSentence& entry : row->results) {
            codes.push_back(entry.code);
        }
    }
    return codes;
}

}  // namespace fennick
