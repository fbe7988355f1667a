// The limits of the MIME encoder.  (Not "limits.h": the C library has a header of that name.)
#pragma once

#include "dos/dos.h"  // DOS_MAX_PATH

enum {
    // A text of the command file (subject, names, content type): 126 characters.
    TEXT_ROOM = 127,
    // A message file's name: any output name of a command line and a number.
    OUT_NAME_ROOM = DOS_MAX_PATH,
    // A line of the description file, read at a time.
    DESC_LINE = 1024,
};
