// Split a file into segments and join segments into one file.
#include "shell.h"

void SplitFile(HWND) {}
void JoinFile(HWND) {}
