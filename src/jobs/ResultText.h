#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "jobs/MethodTable.h"

namespace fennick {

// A sentence for every result code an engine can hand back, so that a failure is said in
// words and not only as "Result: N": "the adapter stopped answering", "the flash fitted
// is not the type named". Codes the method cannot return get a plain fallback.
std::string resultSentence(MethodId method, int code);

// The codes a method's download (and erase) can end with, besides the adapter statuses
// 1-255 of the streaming exchange; for tests that walk them.
std::vector<int> resultCodes(MethodId method);

// The sentences a method's row collects (MethodRow::results): the streaming writers'
// codes (the file readers, the writer base and the exchange), and the adapter's failure
// statuses (a final reply's status byte).
const std::vector<ResultSentence>& writerResultSentences();
const std::vector<ResultSentence>& adapterStatusSentences();
std::vector<ResultSentence> joinSentences(
    std::initializer_list<std::reference_wrapper<const std::vector<ResultSentence>>> tables);

// The sentence for an adapter's failure status (a final reply's status byte, 1-255).
std::string adapterStatusSentence(int status);

}  // namespace fennick
