// Standard input, output and error as a program must find them before it
// opens anything: a descriptor among 0, 1 and 2 that was closed at start
// would be taken by the next file opened, which would then receive the
// report or the messages meant for the stream.
#pragma once

namespace travo::host {

// Opens each of 0, 1 and 2 that is closed on /dev/null; false when one
// could not be opened (the program then cannot run safely).
bool open_closed_std_streams();

}  // namespace travo::host
