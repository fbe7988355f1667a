// The shell's existence test answers 1 or 0; its callers test for 1.
#include "shell.h"

#include "dos/dos.h"

int file_exists(const char *name) { return dos_access(name, 0) == 0 ? 1 : 0; }
