// The limits of the segment filter.  (Not "limits.h": this folder is on the include path, and
// the C library's header of that name would be this one.)
#pragma once

#include "frame/limits.h"  // LINE_PIECE

enum {
    // Files to scan in one run.
    MAX_FILES = 32,
    // The text of an option line: the line reader's piece without the option word and its blank.
    VALUE_MAX = LINE_PIECE - 3,
};
