// Test seam of the DDEML stand-in: what the Program Manager was sent, failures to stage, and the
// name the program was started under (GetModuleFileName), so a test can run a program as if it
// had been started as another file.
#pragma once

#include <string>
#include <vector>

namespace win16_test {

struct DdeExecute {
    std::string command;  // the execute string as sent, without its terminating NUL
    bool done;            // the stand-in carried every command of it out
};

struct DdeStage {
    bool init_fails = false;        // DdeInitialize answers DMLERR_DLL_USAGE
    bool no_server = false;         // DdeConnect finds no "PROGMAN"
    bool disconnect_after = false;  // the server ends the conversation after the first execute
};

// Forgets the record and the staged failures.
void dde_reset();
DdeStage &dde_stage();
const std::vector<DdeExecute> &dde_executes();

// argv[0] as the program would have been given it (a host path); empty: the real one.
void set_program_path(const std::string &argv0);

}  // namespace win16_test
