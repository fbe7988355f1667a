// btoa decoding: base-85 groups of five digits, "z" for four zero bytes, a trailer with the byte
// count and three checksums.  The last group is held back until the trailer says how much of it
// is real.
#include "fenxcore.h"
#include "fenx_limits.h"

#include <cstring>

uint32_t word, bcount, lastword;
int16_t wrcount;
uint32_t Ceor, Csum, Crot;
FILE *bin, *bout;

void fenx_reset() {
    word = bcount = lastword = 0;
    wrcount = 0;
    Ceor = Csum = Crot = 0;
}

// Output through a buffer of our own: every byte passes byteout.
static unsigned char wbuf[WRITE_BLOCK];
static_assert((READ_BLOCK / 5 + 1) * 4 <= WRITE_BLOCK, "the bytes of a whole input block fit the output block");
static size_t wlen;
bool fenx_write_failed;

static void flush_out() {
    if (wlen > 0 && fwrite(wbuf, 1, wlen, bout) != wlen) fenx_write_failed = true;
    wlen = 0;
}

void byteout(int c) {
    Ceor ^= static_cast<uint32_t>(c);
    Csum += static_cast<uint32_t>(c) + 1;
    Crot = (Crot << 1) | (Crot >> 31);
    Crot += static_cast<uint32_t>(c);
    if (wrcount != 0) {
        wrcount--;
        wbuf[wlen++] = static_cast<unsigned char>(c);
        if (wlen == sizeof wbuf) flush_out();
    }
}

// Flushing the held group: during the data wrcount is 0 (nothing held yet) or 4, so the group
// goes out whole.
static inline void flush_held() {
    if (wrcount == 0) return;
    uint32_t w = lastword;
    for (int shift = 24; shift >= 0; shift -= 8) {
        uint32_t c = (w >> shift) & 0xFF;
        Ceor ^= c;
        Csum += c + 1;
        Crot = ((Crot << 1) | (Crot >> 31)) + c;
    }
    if (wlen + 4 > sizeof wbuf) flush_out();
    wbuf[wlen] = static_cast<unsigned char>(w >> 24);
    wbuf[wlen + 1] = static_cast<unsigned char>(w >> 16);
    wbuf[wlen + 2] = static_cast<unsigned char>(w >> 8);
    wbuf[wlen + 3] = static_cast<unsigned char>(w);
    wlen += 4;
    wrcount = 0;
}

int bdecode(int c) {
    if (c == 'z') {
        if (bcount != 0) return -1;
        flush_held();
        lastword = 0;
        wrcount = 4;
        return 0;
    }
    if (c < '!' || c > 'u') return -1;
    word = word * 85 + static_cast<uint32_t>(c - '!');
    if (++bcount == 5) {
        flush_held();
        wrcount = 4;
        lastword = word;
        word = 0;
        bcount = 0;
    }
    return 0;
}

// The value of every character that is a digit, 0xFF for every other: one look-up tells both.
static unsigned char digit_value[256];

static void build_digit_values() {
    memset(digit_value, 0xFF, sizeof digit_value);
    for (int c = '!'; c <= 'u'; c++) digit_value[c] = static_cast<unsigned char>(c - '!');
}

// The next group of five digits from p[*at] on; false, *at unchanged, when a character that is
// not a digit or the end of the block comes first.
static inline bool next_group(const unsigned char *p, size_t n, size_t *at, uint32_t *value) {
    size_t i = *at;
    if (i + 5 <= n) {
        uint32_t d0 = digit_value[p[i]], d1 = digit_value[p[i + 1]], d2 = digit_value[p[i + 2]];
        uint32_t d3 = digit_value[p[i + 3]], d4 = digit_value[p[i + 4]];
        if (((d0 | d1 | d2 | d3 | d4) & 0x80) == 0) {
            *value = (((d0 * 85 + d1) * 85 + d2) * 85 + d3) * 85 + d4;
            *at = i + 5;
            return true;
        }
    }
    // A group broken over two lines: its digits are gathered across the line feed.
    uint32_t v = 0;
    int got = 0;
    for (; i < n; i++) {
        if (p[i] == '\n') continue;
        uint32_t d = digit_value[p[i]];
        if (d == 0xFF) return false;
        v = v * 85 + d;
        if (++got == 5) {
            *at = i + 1;
            *value = v;
            return true;
        }
    }
    return false;
}

// The fast road for runs of whole groups of digits, the bulk of every file: the same steps as
// bdecode and flush_held, with the state in registers.  Returns the characters used.
static size_t fast_groups(const unsigned char *p, size_t n) {
    size_t i = 0;
    uint32_t held = lastword, value;
    if (wrcount == 0) {
        // The first group of the file: held, nothing to write yet.
        if (!next_group(p, n, &i, &held)) return 0;
        lastword = held;
        wrcount = 4;
    }
    uint32_t sum = Csum, rot = Crot;
    uint32_t eor_words = 0;  // the XOR of the groups written, as words: folded into Ceor at the end
    if (wlen > sizeof wbuf - (n / 5 + 1) * 4) flush_out();
    unsigned char *o = wbuf + wlen;
    while (next_group(p, n, &i, &value)) {
        uint32_t b0 = held >> 24, b1 = (held >> 16) & 0xFF, b2 = (held >> 8) & 0xFF, b3 = held & 0xFF;
        eor_words ^= held;
        sum += b0 + b1 + b2 + b3 + 4;
        rot = ((rot << 1) | (rot >> 31)) + b0;
        rot = ((rot << 1) | (rot >> 31)) + b1;
        rot = ((rot << 1) | (rot >> 31)) + b2;
        rot = ((rot << 1) | (rot >> 31)) + b3;
        o[0] = static_cast<unsigned char>(b0);
        o[1] = static_cast<unsigned char>(b1);
        o[2] = static_cast<unsigned char>(b2);
        o[3] = static_cast<unsigned char>(b3);
        o += 4;
        held = value;
    }
    wlen = static_cast<size_t>(o - wbuf);
    eor_words ^= eor_words >> 16;
    Ceor ^= (eor_words ^ eor_words >> 8) & 0xFF;
    Csum = sum;
    Crot = rot;
    lastword = held;
    return i;
}

// The data, read in blocks, up to the "x" that starts the trailer; the text after that "x" (at
// most TRAILER_MAX characters) goes to tail.
static int read_data(char *tail) {
    static unsigned char ibuf[READ_BLOCK];
    size_t n, i;
    for (;;) {
        n = fenx_write_failed ? 0 : fread(ibuf, 1, sizeof ibuf, bin);
        if (n == 0) {
            tail[0] = '\0';
            return 0;
        }
        for (i = 0; i < n; i++) {
            if (bcount == 0) i += fast_groups(ibuf + i, n - i);
            if (i == n) break;
            int c = ibuf[i];
            if (c == '\n') continue;
            if (c == 'x') break;
            if (bdecode(c) < 0) return FENX_BAD_DATA;
        }
        if (i < n) break;
    }
    size_t t = 0;
    for (i++; i < n && t < TRAILER_MAX; i++) tail[t++] = static_cast<char>(ibuf[i]);
    if (t < TRAILER_MAX) t += fread(tail + t, 1, TRAILER_MAX - t, bin);
    tail[t] = '\0';
    return 0;
}

static int check_trailer(const char *tail) {
    long n, n2;
    unsigned long e, s, r;

    if (sscanf(tail, "btoa End N %ld %lx E %lx S %lx R %lx\n", &n, &n2, &e, &s, &r) != 5) return FENX_BAD_TRAILER;
    if (n == 0) {
        // An empty file: valid only when no group was read at all.
        if (wrcount != 0) return FENX_BAD_COUNT;
    } else {
        wrcount = static_cast<int16_t>(((n - 1) & 3) + 1);
        uint32_t held = lastword;
        byteout(static_cast<int>(held >> 24));
        byteout(static_cast<int>(held >> 16) & 0xFF);
        byteout(static_cast<int>(held >> 8) & 0xFF);
        byteout(static_cast<int>(held) & 0xFF);
    }
    if (n != n2) return FENX_BAD_COUNT;
    if (static_cast<uint32_t>(e) != Ceor || static_cast<uint32_t>(s) != Csum || static_cast<uint32_t>(r) != Crot)
        return FENX_BAD_CHECKSUM;
    return 0;
}

int fenx_stream() {
    char line[BEGIN_LINE_ROOM];
    char tail[TRAILER_MAX + 1];

    fenx_reset();
    build_digit_values();
    wlen = 0;
    fenx_write_failed = false;
    for (;;) {
        if (fgets(line, sizeof line, bin) == NULL) return FENX_NO_BEGIN;
        if (strcmp(line, "xbtoa Begin\n") == 0) break;
    }
    int result = read_data(tail);
    if (result == 0) result = check_trailer(tail);
    flush_out();
    return result;
}

const char *fenx_message(int code) {
    switch (code) {
    case FENX_NO_BEGIN: return "No \"xbtoa Begin\" line was found.";
    case FENX_BAD_DATA: return "The data holds a character that does not belong there.";
    case FENX_BAD_TRAILER: return "The \"xbtoa End\" line is missing or damaged.";
    case FENX_BAD_COUNT: return "The byte counts do not agree.";
    case FENX_BAD_CHECKSUM: return "Checksum error: the decoded file is damaged.";
    }
    return "";
}
