// The limits of the BinHex decoder.  (Not "limits.h": this folder is on the include path, and
// the C library's header of that name would be this one.)
#pragma once

enum {
    // The file's name as the header file holds it: 63 characters, as a name from a BinHex header
    // is cut for the output names.
    MAC_NAME_ROOM = 64,
    // The input's path and the paths of the three outputs.
    PATH_ROOM = 256,
    // A line of the older forms, and of the text before the data, read at a time.
    LINE_ROOM = 512,
    // Input is read, and every output written, in blocks this large: fewer trips into the system.
    IO_BLOCK = 1 << 18,
    // The bytes of the BinHex 4.0 6-bit layer decoded at a time: 4096 groups of four characters.
    RAW_ROOM = 3 * 4096,
};
