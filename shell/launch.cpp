// Module commands: File-menu conversions that write a command file and start a module.
#include "shell.h"

void LaunchCommand(HWND, int) {}
