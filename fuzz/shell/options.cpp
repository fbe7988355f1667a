// The options file as the shell reads it when it starts: every line, EXTENSION lines (which add
// File-menu items) included.
#include "shell_fuzz.h"

#include "shell/shell.h"

void shell_fuzz_one(const FuzzInput &in) {
    shell_fuzz_file("C:\\OVARINE.INI", in.runs[0]);
    LoadOptions(ghWnd, "C:\\OVARINE.INI");
}
