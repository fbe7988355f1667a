// Three bytes as four characters of a 64-character alphabet, as base64 and uuencode write them.
// A table holds the two characters of every 12-bit value, so that a group is two look-ups in
// place of four shifts and masks a character: the encoders' inner loops.
#pragma once

#include <cstdint>
#include <cstring>

struct sixbit_pairs {
    char pair[4096][2];
};

// Made when the program is built: alphabet holds the character of each 6-bit value.
constexpr sixbit_pairs make_sixbit_pairs(const char *alphabet) {
    sixbit_pairs t{};
    for (int v = 0; v < 4096; ++v) {
        t.pair[v][0] = alphabet[v >> 6];
        t.pair[v][1] = alphabet[v & 0x3F];
    }
    return t;
}

// The four characters of p[0], p[1], p[2] into o; returns o + 4.  p[3] is read as well, so that
// the three come in one load: the caller's buffer has a byte of room after its last group.
inline char *sixbit_group(const sixbit_pairs &t, const unsigned char *p, char *o) {
    uint32_t v = (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]) >> 8;
    memcpy(o, t.pair[v >> 12], 2);
    memcpy(o + 2, t.pair[v & 0xFFF], 2);
    return o + 4;
}
