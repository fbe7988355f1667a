// The shell's resource set, registered with the Win16 layer before anything is loaded.
#pragma once

#include <cstddef>

struct ShellString {
    unsigned id;
    const char *text;
};
extern const ShellString kShellStrings[];
extern const size_t kShellStringCount;

void RegisterShellResources();
