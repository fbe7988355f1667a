#include "mimelib/codes.h"

#include "mimelib/xmalloc.h"

#include <algorithm>
#include <climits>

const char basis_64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

namespace {
// A full line: 18 groups of 4 characters and its line end.
enum { LINE_CHARS = 72, LINE_TOTAL = 73 };

// The four characters of one group into out (the rule of output64chunk).
void chunk_chars(int c1, int c2, int c3, int pads, char *out) {
    out[0] = basis_64[c1 >> 2];
    out[1] = basis_64[((c1 & 3) << 4) | (c2 >> 4)];
    out[2] = pads == 2 ? '=' : basis_64[((c2 & 0x0F) << 2) | (c3 >> 6)];
    out[3] = pads ? '=' : basis_64[c3 & 0x3F];
}
}  // namespace

void output64chunk(int c1, int c2, int c3, int pads, FILE *outfile) {
    char out[4];
    chunk_chars(c1, c2, c3, pads, out);
    for (char ch : out) putc(ch, outfile);
}

int to64(FILE *infile, FILE *outfile, int32_t limit) {
    if (limit != 0 && limit < LINE_TOTAL) return 1;
    int ct = 0;
    int64_t written = 0;  // an unlimited call on a file beyond 1.5 GiB passes INT_MAX
    for (;;) {
        int c1 = getc(infile);
        if (c1 == EOF) {
            if (ct != 0) {
                putc('\n', outfile);
                ++ct;
            }
            return static_cast<int>(std::min<int64_t>(written + ct, INT_MAX));
        }
        int c2 = getc(infile);
        if (c2 == EOF) {
            output64chunk(c1, 0, 0, 2, outfile);
        } else {
            int c3 = getc(infile);
            if (c3 == EOF)
                output64chunk(c1, c2, 0, 1, outfile);
            else
                output64chunk(c1, c2, c3, 0, outfile);
        }
        ct += 4;
        if (ct < LINE_CHARS) continue;
        putc('\n', outfile);
        if (limit != 0) {
            limit -= ct + 1;
            if (limit < LINE_TOTAL) return 1;
        }
        written += LINE_TOTAL;
        ct = 0;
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

char *md5digest(FILE *infile, int32_t *len) {
    MD5_CTX context;
    MD5Init(&context);
    int64_t count = 0;  // a file beyond 2 GiB reports INT32_MAX
    unsigned char block[1000];
    size_t got;
    while ((got = fread(block, 1, sizeof block, infile)) > 0) {
        count += static_cast<int64_t>(got);
        MD5Update(&context, block, got);
    }
    rewind(infile);
    if (len) *len = static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
    return md5contextTo64(&context);
}
