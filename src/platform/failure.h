// The messages a run can end with, as values: each form turns them into
// text in one place, the faithful forms in the system's words, travo in its
// own. Nothing reads a message's wording back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace travo {

enum class Message : uint8_t {
    NoMemory,
    InvalidSearchPath,
    InvalidStartDir,
    UnableToReadDir,  // path: the directory
    UnableToOpenMaster,
    UnableToOpenTemp,
    UnableToCreateMaster,
    MasterStructure,
    MasterOfAnotherBuild,
    ListEndedEarly,
    UnableToOpenOutput,
    UnableToWriteOutput,
    OutputIsMaster,
    PathTooLong,
    ListItemTooLong,
    ArgumentTooLong,
    InvalidListItem,
    InvalidFastDrive,
    NoMasterSpecified,
    NoValidOptions,
    OptionIsHostPath,
    SignalHandler,
    RecordsUnwritable,
    DiffOfDepths,  // a diff of a file with subdirectories and one of its top directory only    // the records of a compare (travo's --json) could not be written
    Interrupted,
};

// A message with what it names.
struct Failure {
    Failure(Message m, std::string p = {}) : message(m), path(std::move(p)) {}
    Message message;
    std::string path;  // in the core's spelling; empty where the message names none
};

// The message as the faithful forms show and print it.
std::string_view faithful_text(Message message);

}  // namespace travo
