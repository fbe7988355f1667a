// The conversion wizard's detection of how a file was encoded: from its name, else from its
// first lines.  The input's first line is the name; its sections make the files.
#include "shell_fuzz.h"

#include "shell/wizard/wizard.h"

void shell_fuzz_one(const FuzzInput &in) {
    std::string name = in.runs[0].substr(0, in.runs[0].find('\n'));
    if (!name.empty() && name.back() == '\r') name.pop_back();
    name.resize(name.size() < 511 ? name.size() : 511);  // what the wizard's field holds
    int16_t type = DetectEncoding(name.c_str());
    if (type != ENC_UNKNOWN && (type < ENC_UU || type > ENC_BINHEX)) __builtin_trap();
}
