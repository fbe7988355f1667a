// The limits of the ship encoder and decoder.  (Not "limits.h": this folder is on the include
// path, and the C library's header of that name would be this one.)
#pragma once

#include "frame/limits.h"  // COMMAND_LINE_NAMES

enum {
    // Part files are named part0001 to part9999.
    SHIP_MAX_PARTS = 9999,
    // The decoder's name slots: the shell's Quick Find lists every part of a series, so they
    // hold as many names as its command line can carry.
    XF_SLOTS = COMMAND_LINE_NAMES,
    // The decoder reads a line up to this many characters at a time.
    LINE_MAX_READ = 1024,
};
