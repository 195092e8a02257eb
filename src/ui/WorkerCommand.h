#pragma once

#include <string>
#include <variant>

#include "jobs/JobRequest.h"

namespace fennick {

// The commands the window posts to its worker thread, one type each.
namespace worker {
// Lists the adapters' ports (the port page's list).
struct ListPorts {};
// Opens the port named as the user typed it and says whether it answers.
struct CheckPort {
    std::string name;
};
// A download, erase, chain detection or file look, as the request's kind says.
struct RunJob {
    JobRequest request;
};
// Ends the worker thread (the window is closing).
struct Quit {};
}  // namespace worker

using WorkerCommand =
    std::variant<worker::ListPorts, worker::CheckPort, worker::RunJob, worker::Quit>;

}  // namespace fennick
