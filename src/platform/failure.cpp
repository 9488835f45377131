/*
 * Gives each Message value its fixed line of text, for the forms that speak in the system's words.
 * It is one switch over the value and keeps no state. The path a Failure may carry is not part of
 * the text, so a caller that wants it shown has to add it.
 */
#include "platform/failure.h"

namespace travo {

// The view points into a string literal, so it stays valid for the whole run. It holds no line
// end.
std::string_view faithful_text(Message message) {
    // Without a default label, a compiler that checks switches over enumerations can point out a
    // new Message that has no text here.
    switch (message) {
    case Message::NoMemory: return "ERROR - Unable to allocate memory.";
    case Message::InvalidSearchPath: return "ERROR - Invalid search path.";
    case Message::InvalidStartDir: return "ERROR - Invalid start directory.";
    case Message::UnableToReadDir: return "ERROR - Unable to read directory.";
    case Message::UnableToOpenMaster: return "ERROR - Unable to open master file.";
    case Message::UnableToOpenTemp: return "ERROR - Unable to open temporary file.";
    case Message::UnableToCreateMaster: return "ERROR - Unable to create master file.";
    case Message::MasterStructure: return "ERROR - Master file structure error.";
    case Message::MasterOfAnotherBuild: return "ERROR - Master file of another build.";
    case Message::ListEndedEarly: return "ERROR - File list ended prematurely.";
    case Message::UnableToOpenOutput: return "ERROR - Unable to open output file.";
    case Message::UnableToWriteOutput: return "ERROR - Unable to write output file.";
    case Message::OutputIsMaster: return "ERROR - Output file is the master file.";
    case Message::PathTooLong: return "ERROR - Path too long.";
    case Message::ListItemTooLong: return "ERROR - List item too long.";
    case Message::ArgumentTooLong: return "ERROR - Argument too long.";
    case Message::InvalidListItem: return "ERROR - Invalid list item.";
    case Message::InvalidFastDrive: return "ERROR - Invalid fast drive.";
    case Message::NoMasterSpecified: return "ERROR - No master file specified.";
    case Message::NoValidOptions: return "ERROR - No valid options specified.";
    case Message::OptionIsHostPath: return "ERROR - Option argument is a Linux path.";
    case Message::SignalHandler: return "ERROR - Unable to set signal handler.";
    case Message::RecordsUnwritable: return "ERROR - Unable to write record file.";
    case Message::DiffOfDepths: return "ERROR - Master files of different depths.";
    // The one text that starts with INTERRUPT instead of ERROR.
    case Message::Interrupted: return "INTERRUPT - Program aborted.";
    }
    // An enumeration over uint8_t can hold a number no enumerator has, such as a cast 200; without
    // this return such a value would run off the function's end, which is undefined.
    return "ERROR - Unable to allocate memory.";  // no other value is made
}

}  // namespace travo
