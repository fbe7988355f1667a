// Body decoders: base64, quoted-printable and none.  Each reads to the end of the entity and,
// when asked, digests the body in its canonical form (lines ended by CR LF) for Content-MD5.
#include <md5.h>

#include <cstdint>

#include "win16/windows.h"

#include "mimelib/codes.h"
#include "frame/module.h"
#include "frame/sixbit.h"
#include "parvel.h"

// base64 digit values, SIXBIT_NONE for any other byte.
static constexpr const auto &index_64 = base64_values.value;

// Hex digit values, 127 for any other byte (the end of the part is looked up by its low eight
// bits).
struct hex_digits {
    unsigned char value[256];
};
static constexpr hex_digits make_hex_digits() {
    hex_digits t{};
    for (int c = 0; c < 256; c++)
        t.value[c] = static_cast<unsigned char>(c >= '0' && c <= '9'   ? c - '0'
                                                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                                       : 127);
    return t;
}
static constexpr hex_digits hex = make_hex_digits();
static constexpr const auto &index_hex = hex.value;

// Digest input gathered in blocks: MD5Update per byte would cost more than the decoding.
struct digest_buf {
    MD5_CTX ctx;
    unsigned char block[4096];
    int n;
    bool on;
};

static void digest_start(digest_buf *d, char **digestp) {
    d->n = 0;
    d->on = digestp != NULL;
    if (d->on) MD5Init(&d->ctx);
}

static inline void digest_feed(digest_buf *d, unsigned char c) {
    if (!d->on) return;
    d->block[d->n++] = c;
    if (d->n == static_cast<int>(sizeof d->block)) {
        MD5Update(&d->ctx, d->block, d->n);
        d->n = 0;
    }
}

static void digest_finish(digest_buf *d, char **digestp) {
    if (!d->on) return;
    MD5Update(&d->ctx, d->block, d->n);
    *digestp = md5contextTo64(&d->ctx);
}

// Decoded bytes gathered in blocks: the digest takes them all, the file all but the CRs that
// are suppressed; one fwrite and one MD5Update a block instead of a call per byte.  The output
// stream buffers half a megabyte of its own (os_newtypedfile), which keeps the system calls few.
struct decoded_buf {
    unsigned char block[1 << 16];
    int n;
};

static void decoded_flush(decoded_buf *o, digest_buf *d, FILE *outfile, int suppressCR) {
    if (d->on) MD5Update(&d->ctx, o->block, o->n);
    int m = o->n;
    if (suppressCR) {
        m = 0;
        for (int i = 0; i < o->n; i++)
            if (o->block[i] != 13) o->block[m++] = o->block[i];
    }
    fwrite(o->block, 1, static_cast<size_t>(m), outfile);
    o->n = 0;
}

static inline void decoded_put(decoded_buf *o, digest_buf *d, FILE *outfile, int suppressCR, int b) {
    o->block[o->n++] = static_cast<unsigned char>(b);
    if (o->n == static_cast<int>(sizeof o->block)) decoded_flush(o, d, outfile, suppressCR);
}

// Whole groups of four digits straight from the reader's buffer, as many as there are and fit
// in o.  The reader tests for a delimiter only at line feeds, and a line feed is no digit, so
// these bytes are what part_getc would give.  Returns 1 when o ran out of room.
static int run64(part *inpart, decoded_buf *o) {
    int room = (static_cast<int>(sizeof o->block) - o->n) / 3;
    int quads = inpart->cnt > 0 ? inpart->cnt / 4 : 0;
    int q = quads < room ? quads : room;
    const unsigned char *s = inpart->ptr;
    unsigned char *d = o->block + o->n;
    int i = 0;
    for (; i < q; i++, s += 4, d += 3) {
        uint32_t w = sixbit_word(base64_values, s);
        if (w & SIXBIT_NOT_DATA)  // not four digits ("=" among them, or a line feed)
            break;
        sixbit_bytes(w, d);
    }
    inpart->ptr += 4 * i;
    inpart->cnt = static_cast<int16_t>(inpart->cnt - 4 * i);
    o->n += 3 * i;
    return i == room;
}

// The next base64 digit or "=", skipping everything else; -1 at the end of the entity.
static inline int next64(part *inpart) {
    int c;
    do c = part_getc(inpart);
    while (c >= 0 && c != '=' && index_64[c] == SIXBIT_NONE);
    return c;
}

void from64(part *inpart, FILE *outfile, char **digestp, int suppressCR) {
    digest_buf digest;
    digest_start(&digest, digestp);
    decoded_buf out;
    out.n = 0;
    for (;;) {
        if (run64(inpart, &out)) {
            decoded_flush(&out, &digest, outfile, suppressCR);
            continue;
        }
        // A byte that is no digit and no "=" at the start of a group (a line feed mostly) is
        // skipped, as next64 would; then whole groups again.
        if (inpart->cnt > 0 && *inpart->ptr != '=' && index_64[*inpart->ptr] == SIXBIT_NONE) {
            if (part_getc(inpart) < 0) break;
            continue;
        }
        int c1 = next64(inpart);
        if (c1 < 0) break;
        int c2 = next64(inpart);
        int c3 = c2 < 0 ? -1 : next64(inpart);
        int c4 = c3 < 0 ? -1 : next64(inpart);
        if (c4 < 0) {
            decoded_flush(&out, &digest, outfile, suppressCR);
            module_box("Unexpected end-of-file\ncondition.", MB_OK | MB_ICONEXCLAMATION);
            runfailed = 1;  // the file keeps what was decoded, and the run says it failed
            break;
        }
        if (c1 == '=' || c2 == '=') {
            while (part_getc(inpart) != -1) {  // DataDone: the rest is read and ignored
            }
            break;
        }
        int b1 = ((index_64[c1] << 2) | ((index_64[c2] & 0x30) >> 4)) & 0xFF;
        decoded_put(&out, &digest, outfile, suppressCR, b1);
        if (c3 == '=') {
            while (part_getc(inpart) != -1) {
            }
            break;
        }
        int b2 = (((index_64[c2] & 0x0F) << 4) | ((index_64[c3] & 0x3C) >> 2)) & 0xFF;
        decoded_put(&out, &digest, outfile, suppressCR, b2);
        if (c4 == '=') {
            while (part_getc(inpart) != -1) {
            }
            break;
        }
        int b3 = (((index_64[c3] & 0x03) << 6) | index_64[c4]) & 0xFF;
        decoded_put(&out, &digest, outfile, suppressCR, b3);
    }
    decoded_flush(&out, &digest, outfile, suppressCR);
    digest_finish(&digest, digestp);
}

void fromqp(part *inpart, FILE *outfile, char **digestp, int suppressCR) {
    digest_buf digest;
    digest_start(&digest, digestp);
    int c;
    while ((c = part_getc(inpart)) != -1) {
        if (c == '=') {
            int c1 = part_getc(inpart);
            if (c1 == '\n') continue;  // soft line break
            int c2 = part_getc(inpart);
            int b = ((index_hex[c1 & 0xFF] << 4) | index_hex[c2 & 0xFF]) & 0xFF;
            if (b != 13 || !suppressCR) putc_unlocked(b, outfile);
            digest_feed(&digest, static_cast<unsigned char>(b));
        } else {
            putc_unlocked(c, outfile);
            if (c == '\n') digest_feed(&digest, '\r');
            digest_feed(&digest, static_cast<unsigned char>(c));
        }
    }
    digest_finish(&digest, digestp);
}

void fromnone(part *inpart, FILE *outfile, char **digestp) {
    digest_buf digest;
    digest_start(&digest, digestp);
    int c;
    while ((c = part_getc(inpart)) != -1) {
        putc_unlocked(c, outfile);
        if (c == '\n') digest_feed(&digest, '\r');
        digest_feed(&digest, static_cast<unsigned char>(c));
    }
    digest_finish(&digest, digestp);
}
