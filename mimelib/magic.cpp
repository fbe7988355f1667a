/*
 * Matches the first bytes of a stream against a short signature table; the first entry that fits
 * gives the type.
 */
#include "mimelib/magic.h"

#include <cstdint>
#include <cstring>

const char default_type[] = "application/octet-stream";

namespace {
struct magic {
    const char *name;
    const char *num;
    int16_t len;  // 0: the length of num as a text
};

magic magic_table[] = {
    {"image/gif", "GIF", 0},
    {"image/jpeg", "\xFF\xD8\xFF", 0},
    {"video/mpeg", "\0\0\1\xB3", 4},
    {"application/postscript", "%!", 0},
};
const int num_magic = sizeof magic_table / sizeof magic_table[0];
int16_t max_magiclen = 0;
}  // namespace

const char *magic_look(FILE *infile) {
    if (max_magiclen == 0) {
        for (magic &m : magic_table) {
            // The MPEG entry states its length itself, because strlen would stop at its leading
            // zero byte and give 0.
            if (m.len == 0) m.len = static_cast<int16_t>(strlen(m.num));
            if (m.len > max_magiclen) max_magiclen = m.len;
        }
    }
    unsigned char buf[80];
    // Reads as much as the longest signature, here 4 bytes; buf must hold that many.
    size_t count = fread(buf, 1, static_cast<size_t>(max_magiclen), infile);
    rewind(infile);
    for (int i = 0; i < num_magic; ++i) {
        const magic &m = magic_table[i];
        // A file of two bytes "GI" has count 2, below 3, so unread buf bytes are not compared.
        if (static_cast<size_t>(m.len) <= count && memcmp(buf, m.num, static_cast<size_t>(m.len)) == 0) return m.name;
    }
    return default_type;
}
