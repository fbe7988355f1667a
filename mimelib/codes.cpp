#include "mimelib/codes.h"

#include "mimelib/xmalloc.h"

#include <algorithm>
#include <climits>

namespace {
// A full line: 18 groups of 4 characters (54 bytes) and its line end.  to64 works in blocks of
// whole lines: one fread and one fwrite for many lines, not a call per byte.
enum { LINE_BYTES = 54, LINE_TOTAL = 73, BLOCK_LINES = 512 };

// The four characters of one group into out (the rule of output64chunk).
void chunk_chars(int c1, int c2, int c3, int pads, char *out) {
    out[0] = basis_64[c1 >> 2];
    out[1] = basis_64[((c1 & 3) << 4) | (c2 >> 4)];
    out[2] = pads == 2 ? '=' : basis_64[((c2 & 0x0F) << 2) | (c3 >> 6)];
    out[3] = pads ? '=' : basis_64[c3 & 0x3F];
}

unsigned char inblock[LINE_BYTES * BLOCK_LINES + 1];  // and the byte sixbit_group reads past a group
char outblock[LINE_TOTAL * BLOCK_LINES];

constexpr sixbit_pairs pairs = make_sixbit_pairs(basis_64);
}  // namespace

void output64chunk(int c1, int c2, int c3, int pads, FILE *outfile) {
    char out[4];
    chunk_chars(c1, c2, c3, pads, out);
    for (char ch : out) putc(ch, outfile);
}

int to64(FILE *infile, FILE *outfile, int32_t limit) { return to64_digest(infile, outfile, limit, nullptr); }

int to64_digest(FILE *infile, FILE *outfile, int32_t limit, MD5_CTX *context) {
    if (limit != 0 && limit < LINE_TOTAL) return 1;
    int64_t written = 0;  // an unlimited call on a file beyond 1.5 GiB passes INT_MAX
    for (;;) {
        // Never more input than the budget's lines take: the rest is the next call's.
        size_t lines = BLOCK_LINES;
        if (limit != 0 && static_cast<size_t>(limit / LINE_TOTAL) < lines)
            lines = static_cast<size_t>(limit / LINE_TOTAL);
        size_t want = lines * LINE_BYTES;
        size_t got = fread(inblock, 1, want, infile);  // a read error ends the input as its end does
        if (context && got) MD5Update(context, inblock, got);
        const unsigned char *p = inblock, *end = inblock + got;
        char *o = outblock;
        for (; end - p >= LINE_BYTES; p += LINE_BYTES) {
            for (int i = 0; i < LINE_BYTES; i += 3) o = sixbit_group(pairs, p + i, o);
            *o++ = '\n';
        }
        written += o - outblock;
        int ct = 0;  // the short last line, with its line end
        if (p < end) {
            for (; end - p >= 3; p += 3, ct += 4) chunk_chars(p[0], p[1], p[2], 0, o + ct);
            if (p < end) {
                int left = static_cast<int>(end - p);
                chunk_chars(p[0], left == 2 ? p[1] : 0, 0, 3 - left, o + ct);
                ct += 4;
            }
            o[ct++] = '\n';
            o += ct;
        }
        fwrite(outblock, 1, static_cast<size_t>(o - outblock), outfile);
        if (got < want) return static_cast<int>(std::min<int64_t>(written + ct, INT_MAX));
        if (limit != 0) {
            limit -= static_cast<int32_t>(lines * LINE_TOTAL);
            if (limit < LINE_TOTAL) return 1;
        }
    }
}

char *md5contextTo64(MD5_CTX *context) {
    unsigned char digest[18] = {0};
    MD5Final(digest, context);
    char text[25];
    for (int i = 0; i < 6; ++i) chunk_chars(digest[3 * i], digest[3 * i + 1], digest[3 * i + 2], 0, text + 4 * i);
    text[22] = '=';
    text[23] = '=';
    text[24] = '\0';
    return strsave(text);
}

int64_t md5feed(FILE *infile, MD5_CTX *context) {
    int64_t count = 0;
    size_t got;
    // to64's block: a stream without a buffer of its own is read in large pieces all the same.
    while ((got = fread(inblock, 1, sizeof inblock, infile)) > 0) {
        count += static_cast<int64_t>(got);
        MD5Update(context, inblock, got);
    }
    return count;
}

char *md5digest(FILE *infile, int32_t *len) {
    MD5_CTX context;
    MD5Init(&context);
    int64_t count = md5feed(infile, &context);  // a file beyond 2 GiB reports INT32_MAX
    rewind(infile);
    if (len) *len = static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
    return md5contextTo64(&context);
}
