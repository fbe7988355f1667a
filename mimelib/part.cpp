#include "mimelib/part.h"

#include "mimelib/xmalloc.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {
const part zeropart = {};

// A line feed, two dashes and the longest boundary: the look-ahead a delimiter test needs.
enum { LOOKAHEAD = 3 + PART_BOUNDARY_MAX, BUF_LIMIT = INT16_MAX };

// Puts len bytes back in front of the read position, growing the buffer when it is too small;
// one byte of room stays before ptr so that part_ungetc can always step back.
void push_back(part *p, const char *s, int len) {
    // buf_alloc is 16-bit: what does not fit is not pushed back.
    if (p->cnt + len + 1 > BUF_LIMIT) len = BUF_LIMIT - p->cnt - 1;
    if (len <= 0) return;
    if (p->cnt + len + 1 > p->buf_alloc) {
        long offset = p->ptr - p->buf;
        p->buf_alloc = static_cast<int16_t>(p->cnt + len + 1);
        p->buf = static_cast<unsigned char *>(xrealloc(p->buf, static_cast<size_t>(p->buf_alloc)));
        p->ptr = p->buf + offset;
    }
    if (p->ptr - p->buf < len + 1) {
        memmove(p->buf + len + 1, p->ptr, static_cast<size_t>(p->cnt));
        p->ptr = p->buf + len + 1;
    }
    p->ptr -= len;
    p->cnt = static_cast<int16_t>(p->cnt + len);
    memcpy(p->ptr, s, static_cast<size_t>(len));
}

// Up to room bytes of the stream at to; 0 at its end, after a failed read, and ever after that.
size_t read_more(part *p, unsigned char *to, size_t room) {
    if (p->read_error) return 0;
    size_t got = fread(to, 1, room, p->infile);
    if (got < room && ferror(p->infile)) p->read_error = errno ? errno : EIO;
    return got;
}

// Called with ptr on a line feed: is the line after it a delimiter line of an open boundary?
int pendingboundary(part *p) {
    if (p->cnt < 3 || (p->cnt < LOOKAHEAD && p->ptr[1] == '-' && p->ptr[2] == '-')) {
        long offset = p->ptr - p->buf;
        long room = p->buf_alloc - p->cnt - offset;
        if (offset != 0 && p->buf_alloc - offset < LOOKAHEAD) {
            memmove(p->buf, p->ptr, static_cast<size_t>(p->cnt));
            p->ptr = p->buf;
            room = p->buf_alloc - p->cnt;
        }
        if (room > 0) {
            size_t got = read_more(p, p->ptr + p->cnt, static_cast<size_t>(room));
            p->cnt = static_cast<int16_t>(p->cnt + static_cast<int>(got));
        }
    }
    if (p->cnt < 3 || p->ptr[1] != '-' || p->ptr[2] != '-') return 0;
    // Outermost first: an outer boundary wins over an inner one with the same beginning.
    for (int i = 0; i < p->boundary_num; ++i) {
        int len = p->boundary_length[i];
        if (len <= p->cnt - 3 && memcmp(p->ptr + 3, p->boundary[i], static_cast<size_t>(len)) == 0) {
            p->boundary_seen = static_cast<int16_t>(i);
            return 1;
        }
    }
    return 0;
}
}  // namespace

part *part_init(FILE *infile) {
    part *p = static_cast<part *>(xmalloc(sizeof(part)));
    *p = zeropart;
    p->infile = infile;
    p->buf = static_cast<unsigned char *>(xmalloc(PART_BUFSIZE));
    p->buf_alloc = PART_BUFSIZE;
    p->ptr = p->buf;
    return p;
}

void part_close(part *p) {
    if (p->infile) fclose(p->infile);
    free(p->buf);
    free(p->boundary);
    free(p->boundary_length);
    free(p);
}

int part_depth(part *p) { return p->boundary_num; }

int part_failed(part *p) { return p->read_error; }

int part_addboundary(part *p, const char *boundary) {
    if (p->boundary_num >= PART_MAX_DEPTH) return -1;
    if (p->boundary_num == p->boundary_alloc) {
        p->boundary_alloc = static_cast<int16_t>(p->boundary_alloc + PART_BOUNDARY_STEP);
        size_t slots = static_cast<size_t>(p->boundary_alloc);
        p->boundary = static_cast<char(*)[PART_BOUNDARY_MAX + 1]>(xrealloc(p->boundary, slots * sizeof *p->boundary));
        p->boundary_length = static_cast<int16_t *>(xrealloc(p->boundary_length, slots * sizeof(int16_t)));
    }
    char *slot = p->boundary[p->boundary_num];
    size_t len = strnlen(boundary, PART_BOUNDARY_MAX);
    memcpy(slot, boundary, len);
    slot[len] = '\0';
    slot[PART_BOUNDARY_MAX] = '\0';
    p->boundary_length[p->boundary_num] = static_cast<int16_t>(len);
    // A pending delimiter stays pending; otherwise still none is.
    if (p->boundary_seen == p->boundary_num) ++p->boundary_seen;
    ++p->boundary_num;
    return 0;
}

int part_fill(part *p) {
    ++p->cnt;
    if (p->boundary_seen < p->boundary_num) return -1;
    if (p->cnt == 0) {
        p->ptr = p->buf;
        size_t got = read_more(p, p->buf, static_cast<size_t>(p->buf_alloc));
        p->cnt = static_cast<int16_t>(got);
        if (got == 0) {
            // Every open level now sees a pending boundary and ends as if closed.
            p->boundary_seen = 0;
            return -1;
        }
    }
    if (*p->ptr == '\n' && pendingboundary(p)) return -1;
    --p->cnt;
    return *p->ptr++;
}

char *part_gets(char *s, int n, part *p) {
    if (n <= 1) return nullptr;
    int stored = 0;
    while (stored < n - 1) {
        int c = part_getc(p);
        if (c == -1) break;
        s[stored++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    if (stored == 0) return nullptr;
    s[stored] = '\0';
    return s;
}

void part_ungets(const char *s, part *p) {
    size_t len = strlen(s);
    push_back(p, s, len > BUF_LIMIT ? BUF_LIMIT : static_cast<int>(len));
}

void part_ungetc(int c, part *p) {
    p->boundary_seen = p->boundary_num;
    if (p->ptr > p->buf) {
        *--p->ptr = static_cast<unsigned char>(c);
        ++p->cnt;
    } else {
        char ch = static_cast<char>(c);
        push_back(p, &ch, 1);
    }
}

int part_readboundary(part *p) {
    if (p->boundary_num == 0) return 1;
    // Stopped by an enclosing level's delimiter or by the end of input: close this level only.
    if (p->boundary_seen < p->boundary_num - 1) {
        --p->boundary_num;
        return 1;
    }
    if (p->cnt == 0) return 1;
    if (p->boundary_seen >= p->boundary_num) {
        // Nothing pending (a caller that did not read up to the delimiter): the level ends here.
        --p->boundary_num;
        return 1;
    }
    int skip = p->boundary_length[p->boundary_seen] + 3;
    p->ptr += skip;
    p->cnt = static_cast<int16_t>(p->cnt - skip);
    p->boundary_seen = p->boundary_num;
    int result = 0;
    int c = part_getc(p);
    if (c == '-') {
        c = part_getc(p);
        if (c == '-') {
            --p->boundary_num;
            result = 1;
        }
    }
    while (c != '\n' && c != -1) c = part_getc(p);
    return result;
}
