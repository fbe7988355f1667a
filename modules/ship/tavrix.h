// The ship decoder's work, apart from its command file (the fuzz target drives it directly).
#pragma once

#include "frame/module.h"
#include "ship_limits.h"

#include <cstdint>

typedef char xf[NAME_SLOT];

extern xf xflist[XF_SLOTS];               // the inputs, in the order given; an empty name ends them
extern char destination_name[NAME_SLOT];  // the output's name, or "" for the name the text gives

// Decodes the inputs in the first n slots; 0 (also when the user declined an overwrite), or -1
// after a failure (already shown).
int tavrix(int n);
