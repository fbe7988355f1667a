// Body decoders: base64, quoted-printable and none.  Each reads to the end of the entity and,
// when asked, digests the body in its canonical form (lines ended by CR LF) for Content-MD5.
#include <md5.h>

#include <win16/windows.h>

#include "codes.h"
#include "module.h"
#include "parvel.h"

static unsigned char index_64[256];   // base64 digit values, 127 for any other byte
static unsigned char index_hex[256];  // hex digit values, 127 for any other byte
static bool tables_made;

static void make_tables()
{
    for (int i = 0; i < 256; i++)
        index_64[i] = index_hex[i] = 127;
    for (int i = 0; i < 64; i++)
        index_64[(unsigned char)basis_64[i]] = (unsigned char)i;
    for (int i = 0; i < 10; i++)
        index_hex['0' + i] = (unsigned char)i;
    for (int i = 0; i < 6; i++)
        index_hex['A' + i] = index_hex['a' + i] = (unsigned char)(10 + i);
    tables_made = true;
}

// Digest input gathered in blocks: MD5Update per byte would cost more than the decoding.
struct digest_buf {
    MD5_CTX ctx;
    unsigned char block[4096];
    int n;
    bool on;
};

static void digest_start(digest_buf *d, char **digestp)
{
    if (!tables_made)
        make_tables();
    d->n = 0;
    d->on = digestp != NULL;
    if (d->on)
        MD5Init(&d->ctx);
}

static inline void digest_feed(digest_buf *d, unsigned char c)
{
    if (!d->on)
        return;
    d->block[d->n++] = c;
    if (d->n == (int)sizeof d->block) {
        MD5Update(&d->ctx, d->block, d->n);
        d->n = 0;
    }
}

static void digest_finish(digest_buf *d, char **digestp)
{
    if (!d->on)
        return;
    MD5Update(&d->ctx, d->block, d->n);
    *digestp = md5contextTo64(&d->ctx);
}

// The next base64 digit or "=", skipping everything else; -1 at the end of the entity.
static inline int next64(part *inpart)
{
    int c;
    do
        c = part_getc(inpart);
    while (c >= 0 && c != '=' && index_64[c] == 127);
    return c;
}

void from64(part *inpart, FILE *outfile, char **digestp, int suppressCR)
{
    digest_buf digest;
    digest_start(&digest, digestp);
    for (;;) {
        int c1 = next64(inpart);
        if (c1 < 0)
            break;
        int c2 = next64(inpart);
        int c3 = c2 < 0 ? -1 : next64(inpart);
        int c4 = c3 < 0 ? -1 : next64(inpart);
        if (c4 < 0) {
            module_box("Unexpected end-of-file\ncondition.", MB_OK | MB_ICONEXCLAMATION);
            break;
        }
        if (c1 == '=' || c2 == '=') {
            while (part_getc(inpart) != -1) {  // DataDone: the rest is read and ignored
            }
            break;
        }
        int b1 = ((index_64[c1] << 2) | ((index_64[c2] & 0x30) >> 4)) & 0xFF;
        if (!(suppressCR && b1 == 13))
            putc_unlocked(b1, outfile);
        digest_feed(&digest, (unsigned char)b1);
        if (c3 == '=') {
            while (part_getc(inpart) != -1) {
            }
            break;
        }
        int b2 = (((index_64[c2] & 0x0F) << 4) | ((index_64[c3] & 0x3C) >> 2)) & 0xFF;
        if (!(suppressCR && b2 == 13))
            putc_unlocked(b2, outfile);
        digest_feed(&digest, (unsigned char)b2);
        if (c4 == '=') {
            while (part_getc(inpart) != -1) {
            }
            break;
        }
        int b3 = (((index_64[c3] & 0x03) << 6) | index_64[c4]) & 0xFF;
        if (!(suppressCR && b3 == 13))
            putc_unlocked(b3, outfile);
        digest_feed(&digest, (unsigned char)b3);
    }
    digest_finish(&digest, digestp);
}

void fromqp(part *inpart, FILE *outfile, char **digestp)
{
    digest_buf digest;
    digest_start(&digest, digestp);
    int c;
    while ((c = part_getc(inpart)) != -1) {
        if (c == '=') {
            int c1 = part_getc(inpart);
            if (c1 == '\n')
                continue;  // soft line break
            int c2 = part_getc(inpart);
            int b = ((index_hex[c1 & 0xFF] << 4) | index_hex[c2 & 0xFF]) & 0xFF;
            if (b != 13)
                putc_unlocked(b, outfile);
            digest_feed(&digest, (unsigned char)b);
        } else {
            putc_unlocked(c, outfile);
            if (c == '\n')
                digest_feed(&digest, '\r');
            digest_feed(&digest, (unsigned char)c);
        }
    }
    digest_finish(&digest, digestp);
}

void fromnone(part *inpart, FILE *outfile, char **digestp)
{
    digest_buf digest;
    digest_start(&digest, digestp);
    int c;
    while ((c = part_getc(inpart)) != -1) {
        putc_unlocked(c, outfile);
        if (c == '\n')
            digest_feed(&digest, '\r');
        digest_feed(&digest, (unsigned char)c);
    }
    digest_finish(&digest, digestp);
}
