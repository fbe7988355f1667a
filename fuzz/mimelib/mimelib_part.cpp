// The part reader under arbitrary input, driven the way a multipart walker drives it: a line
// "B:name" opens a boundary level (any length, any depth), a line "U:text" pushes text back, and
// the end of every part consumes its delimiter.  It must end, without a crash, within a number
// of steps bounded by the input's size.
#include "mimelib/part.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    FILE *f = fmemopen(const_cast<uint8_t *>(data), size, "rb");
    if (!f) return 0;
    part *p = part_init(f);
    char line[200];
    size_t steps = 0, limit = 8 * size + 64 * sizeof line + 1000;
    int pushes = 0;
    for (;;) {
        if (++steps > limit) abort();  // a reader that hangs
        if (part_gets(line, sizeof line, p)) {
            if (strncmp(line, "B:", 2) == 0) {
                line[strcspn(line, "\n")] = '\0';
                if (part_addboundary(p, line + 2) == 0) part_ungetc('\n', p);
            } else if (strncmp(line, "U:", 2) == 0 && pushes < 64) {
                ++pushes;  // each push-back is read again: bounded so the walk ends
                part_ungets(line + 2, p);
            } else if (line[0] == 'C') {
                int c = part_getc(p);
                if (c < -1 || c > 255) abort();
            }
            continue;
        }
        int depth = part_depth(p);
        int ended = part_readboundary(p);
        if (part_depth(p) > depth || (ended == 0 && part_depth(p) != depth)) abort();
        if (ended == 1 && p->cnt == 0 && part_depth(p) <= 1) break;
        if (depth == 0) break;
    }
    part_close(p);
    return 0;
}
