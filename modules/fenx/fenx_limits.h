// The limits of the btoa decoder.  (Not "limits.h": this folder is on the include path, and the
// C library's header of that name would be this one.)
#pragma once

enum {
    // A line read while the "xbtoa Begin" line is looked for.
    BEGIN_LINE_ROOM = 100,
    // The text after the "x" that starts the trailer: far more than a trailer needs.
    TRAILER_MAX = 255,
};
