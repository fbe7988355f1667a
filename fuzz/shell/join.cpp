// Join: the series the chosen segment belongs to and its segments appended to the destination.
// The file dialogs take the input's names (the segment, then the destination); its sections
// make the segments.
#include "shell_fuzz.h"

#include "shell/shell.h"

void shell_fuzz_one(const FuzzInput &) { JoinFile(ghWnd); }
