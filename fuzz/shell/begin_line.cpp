// The name after "begin <mode>" in the first lines of a file to uudecode, which the destination
// dialog of UUDecode proposes.
#include "shell_fuzz.h"

#include "shell/launch.h"

#include <cstring>

void shell_fuzz_one(const FuzzInput &in) {
    shell_fuzz_file("C:\\IN.UUE", in.runs[0]);
    char name[256];
    if (GetBeginLine("C:\\IN.UUE", name) == 1 && strlen(name) > 255) __builtin_trap();
}
