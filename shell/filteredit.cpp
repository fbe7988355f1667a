// The filter editor and its Apply Filter command.
#include "shell.h"

void ApplyFilter(HWND) {}
