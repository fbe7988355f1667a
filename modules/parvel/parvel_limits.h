// The limits of the MIME decoder.  (Not "limits.h": this folder is on the include path, and the
// C library's header of that name would be this one.)
#pragma once

#include "frame/limits.h"    // COMMAND_LINE_NAMES
#include "mimelib/limits.h"  // PARTS_DIR_ROOM

enum {
    // Inputs of one run: as many names as the shell's command line can carry, for a Quick Find
    // series may be long.
    MAX_INPUTS = COMMAND_LINE_NAMES,
    // Limits that keep hostile messages from taking the stack or the memory: entities nested
    // deeper than this are skipped, and a header block keeps at most this many bytes.
    MAX_NESTING = 64,
    HEADERS_MAX = 256 * 1024,
    // Numbers in subjects and posting lines count up to this: past the 16-bit range a number
    // names no part.
    NUMBER_TOO_BIG = 32768,
    // A line of a body, a stored part or a total file, read at a time.
    LINE = 1024,
    // A file in a parts directory: the directory's path and the file's name.
    PATH = 300,
    // A file name taken from an X-File-Name line.
    FNAME_ROOM = 80,
};
static_assert(PATH >= PARTS_DIR_ROOM + 12, "a parts directory and a part's number or a file's name in it");
