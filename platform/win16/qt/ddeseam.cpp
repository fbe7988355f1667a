// The seam of the DDEML stand-in: the record of what the Program Manager was sent and the
// failures a test stages, through the layer's DDE hooks; and the name the program runs under.
#include "internal.h"

#include "win16/ddeseam.h"

namespace win16_test {

namespace {

DdeStage g_stage;
std::vector<DdeExecute> g_executes;

bool fails(win16qt::DdeFault f) {
    switch (f) {
    case win16qt::DdeFault::Initialize: return g_stage.init_fails;
    case win16qt::DdeFault::Connect: return g_stage.no_server;
    case win16qt::DdeFault::DisconnectAfterExecute: return g_stage.disconnect_after;
    }
    return false;
}

void executed(const std::string &command, bool done) { g_executes.push_back({command, done}); }

const win16qt::DdeHooks kHooks = {fails, executed};

// Each entry point hooks the stand-in: a test that stages or reads has it recording.
void hook() { win16qt::g_dde_hooks = &kHooks; }

}  // namespace

void dde_reset() {
    hook();
    g_stage = DdeStage{};
    g_executes.clear();
}

DdeStage &dde_stage() {
    hook();
    return g_stage;
}

const std::vector<DdeExecute> &dde_executes() {
    hook();
    return g_executes;
}

void set_program_path(const std::string &argv0) { win16qt::g_argv0 = argv0; }

}  // namespace win16_test
