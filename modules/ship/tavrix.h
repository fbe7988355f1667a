// The ship decoder's work, apart from its command file (the fuzz target drives it directly).
#pragma once

#include "frame/module.h"

#include <cstdint>

// Name slots of the inputs.  The shell's Quick Find lists every part of a series, so the slots
// hold as many names as its command line can carry.
enum { XF_SLOTS = COMMAND_LINE_NAMES };
typedef char xf[NAME_SLOT];

extern xf xflist[XF_SLOTS];
extern char destination_name[NAME_SLOT];

// Decodes the inputs in the first n slots; 0, or -1 after an error (already shown).
int tavrix(int n);
