// The limits of the uuencoder and the uudecoder.  (Not "limits.h": this folder is on the include
// path, and the C library's header of that name would be this one.)
#pragma once

enum {
    // Part names run from .uaa to .uzz: a series has no more parts than that.
    UU_MAX_PARTS = 26 * 26,
    // The uuencoder's output path, absolute, with its extension: 79 characters.
    OUTPUT_PATH_ROOM = 80,
    // The uudecoder reads a line up to 255 characters at a time.
    LINE_ROOM = 256,
};
static_assert(UU_MAX_PARTS == 676, "the boxes about too many parts say 676");
