// The limits of the MIME support library, which both MIME modules share.
#pragma once

// The part reader's buffer and boundaries.
enum {
    PART_BUFSIZE = 1024,      // buffer size at creation
    PART_BOUNDARY_MAX = 70,   // longest boundary kept; a longer one is cut
    PART_BOUNDARY_STEP = 20,  // boundary slots are added in steps of this many
    PART_MAX_DEPTH = 100,     // most open boundaries; part_addboundary refuses a deeper level
};

enum {
    // An output name with the number that keeps it new, and the last number a run gives ("part%d"
    // and "%s.%d" share it): the top of a 16-bit counter, which stops there instead of wrapping.
    NUMBERED_NAME_ROOM = 128,
    NUMBERED_MAX = 32767,
    // A parts directory's path (ending in '\'), of which TMP keeps at most TMP_KEPT characters.
    PARTS_DIR_ROOM = 256,
    TMP_KEPT = 200,
    // Numbered variants of a parts directory's name, and the directories one run holds at once
    // (the nesting of its messages).
    DIR_VARIANTS = 100,
    HELD_MAX = 256,
};
