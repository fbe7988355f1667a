// The limits of the btoa decoder.  (Not "limits.h": this folder is on the include path, and the
// C library's header of that name would be this one.)
#pragma once

enum {
    // A line read while the "xbtoa Begin" line is looked for.
    BEGIN_LINE_ROOM = 100,
    // The text after the "x" that starts the trailer: far more than a trailer needs.
    TRAILER_MAX = 255,
    // Input is read, and output written, in blocks this large: fewer trips into the system.  The
    // output block holds the bytes of a whole input block.
    READ_BLOCK = 1 << 18,
    WRITE_BLOCK = 1 << 18,
};
