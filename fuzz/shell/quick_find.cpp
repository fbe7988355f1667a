// Quick Find: every input of a MIME series or a ship series, from the name of one of them, as
// the decode commands and the wizard append them.  The input's first line is MIME, CLIP (the
// clipboard file, one whole message) or SHIP, a blank and the name; its sections make the files.
#include "shell_fuzz.h"

#include "shell/launch.h"
#include "shell/shell.h"

#include <cstdio>
#include <cstring>

void shell_fuzz_one(const FuzzInput &in) {
    std::string line = in.runs[0].substr(0, in.runs[0].find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string kind = line.substr(0, 4);
    char name[256];  // as the commands hold the name the dialog gave
    snprintf(name, sizeof name, "%s", line.size() > 5 ? line.c_str() + 5 : "");
    NewCmdLine();
    if (kind == "SHIP")
        AddSHIPQuickFind(ghWnd, name);
    else
        AddMIMEQuickFind(ghWnd, name, kind == "CLIP");
    if (strlen(szCmdLine) >= sizeof szCmdLine) __builtin_trap();
}
