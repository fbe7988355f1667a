// The part reader: a buffered input stream that knows the open multipart boundaries.  When the
// next line is the delimiter line of any open boundary, the current body part has ended and
// every read answers -1 (end of part) until part_readboundary consumes the delimiter.
#pragma once

#include <cstdint>
#include <cstdio>

#include "limits.h"  // PART_BUFSIZE, PART_BOUNDARY_MAX, PART_BOUNDARY_STEP, PART_MAX_DEPTH

struct part {
    FILE *infile;                             // read only through this record while the reader lives
    unsigned char *buf;                       // buf_alloc bytes
    int16_t buf_alloc;                        // grows only when a push-back needs room
    unsigned char *ptr;                       // next unread byte
    int16_t cnt;                              // unread bytes from ptr on
    char (*boundary)[PART_BOUNDARY_MAX + 1];  // one slot per open boundary, slot 0 outermost
    int16_t *boundary_length;                 // length of each slot's boundary
    int16_t boundary_alloc;                   // slots allocated in both arrays
    int16_t boundary_num;                     // open boundaries = nesting depth
    int16_t boundary_seen;                    // slot whose delimiter stopped reading; >= boundary_num: none
    int read_error;                           // errno of the read that failed; 0: none
};

// New reader on an open stream (never null).  The reader owns the stream from now on.
part *part_init(FILE *infile);
// Closes the stream and frees the reader with all it owns.
void part_close(part *p);
// Open boundaries (0 at top level).
int part_depth(part *p);
// Opens a new, innermost boundary level.  Returns 0, or -1 (nothing opened) when
// PART_MAX_DEPTH levels are already open: the caller then reads that body as if it had
// no boundary, and must not call part_readboundary for it.
int part_addboundary(part *p, const char *boundary);

// The errno of a failed read of the stream, or 0.  A read that fails ends the input as its end
// would, and nothing more is read from it; what was decoded from it is then cut short.
int part_failed(part *p);

// Slow path of part_getc, called after cnt was decremented: a byte (0..255) or -1.
int part_fill(part *p);
// One byte (0..255), or -1 at the end of the part.  Line feeds and the buffer's end take the
// slow path, where the delimiter test happens.
inline int part_getc(part *p) {
    if (--p->cnt < 0 || *p->ptr == '\n') return part_fill(p);
    return *p->ptr++;
}

// Reads a line as fgets does: at most n - 1 bytes, stopping after a line feed or at the end of
// the part; returns s, or null when nothing was read (also for n 0 or 1).
char *part_gets(char *s, int n, part *p);
// Pushes s back: the next reads return it before the unread bytes.  The buffer grows as needed,
// up to the 16-bit limit of buf_alloc; a text that cannot fit is pushed back only in part.
void part_ungets(const char *s, part *p);
// Pushes one character back and clears a pending boundary.
void part_ungetc(int c, part *p);
// Consumes the delimiter line at which reading stopped.  1: this multipart level has ended
// (close delimiter, an outer level's delimiter, or end of input); 0: another body part follows.
int part_readboundary(part *p);
