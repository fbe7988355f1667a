// Between the DDEML client (ddeml.cpp) and the Program Manager stand-in (progman.cpp).
#pragma once

#include <string>

namespace win16qt {

// Carries out one execute string of Program Manager commands; false when a command is malformed,
// unknown or fails (the commands before it stay done).
bool progman_execute(const std::string &commands);
// A new conversation starts with no current group.
void progman_connect();

}  // namespace win16qt
