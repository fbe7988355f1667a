// Three bytes as four characters of a 64-character alphabet and back, as base64, uuencode and
// BinHex write them.  The tables are made when the program is built, one set an alphabet, for the
// encoders and the decoders alike.
#pragma once

#include <cstdint>
#include <cstring>

// The alphabets, each in value order.
inline constexpr char kBase64Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
inline constexpr char kUuChars[] = " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_";  // 0x20 + v
inline constexpr char kBinHexChars[] = "!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr";
static_assert(sizeof kBase64Chars == 65 && sizeof kUuChars == 65 && sizeof kBinHexChars == 65 &&
                  kUuChars[63] == 0x20 + 63,
              "one character a 6-bit value");

// ---- Encoding ----

// The two characters of every 12-bit value, so that a group is two look-ups in place of four
// shifts and masks a character: the encoders' inner loops.
struct sixbit_pairs {
    char pair[4096][2];
};

// alphabet holds the character of each 6-bit value.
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

// ---- Decoding ----

// A byte's value in one alphabet, as one reader takes the bytes outside it; and the same value
// placed for its position in a group of four characters (bits 23 to 0 the group's three bytes),
// so that a group is four look-ups and an or.  A byte without a value is SIXBIT_NONE in value,
// and SIXBIT_NOT_DATA in place, which the or of a group, or of a line of groups, keeps.
inline constexpr unsigned char SIXBIT_NONE = 0x80;
inline constexpr uint32_t SIXBIT_NOT_DATA = 1u << 31;

struct sixbit_values {
    unsigned char value[256];
    uint32_t place[4][256];
};

// value_of gives the value of each byte, 0 to 63 or SIXBIT_NONE.  Made when the program is built
// for the tables below, at run time for a table that a uuencoded file brings.
constexpr sixbit_values make_sixbit_values(int (*value_of)(int c)) {
    sixbit_values t{};
    for (int c = 0; c < 256; ++c) {
        int v = value_of(c);
        t.value[c] = static_cast<unsigned char>(v);
        for (int k = 0; k < 4; ++k)
            t.place[k][c] = v == SIXBIT_NONE ? SIXBIT_NOT_DATA : static_cast<uint32_t>(v) << (18 - 6 * k);
    }
    return t;
}

// The position of byte c in alphabet; SIXBIT_NONE when it is not there.
constexpr int sixbit_index(const char *alphabet, int c) {
    for (int v = 0; v < 64; ++v)
        if (static_cast<unsigned char>(alphabet[v]) == c) return v;
    return SIXBIT_NONE;
}

constexpr int base64_value(int c) { return sixbit_index(kBase64Chars, c); }
// The uudecoder's table before a table block replaces it: the grave accent also stands for 0 and
// the tilde for 62; every other byte outside the alphabet has no value.
constexpr int uu_value(int c) { return c == '`' ? 0 : c == '~' ? 62 : sixbit_index(kUuChars, c); }
// Where no character of a uuencoded line is rejected: every byte is its code minus 32, modulo 64
// (so the grave accent is 0 as well).
constexpr int uu_any_value(int c) { return (c - 32) & 63; }
constexpr int binhex_value(int c) { return sixbit_index(kBinHexChars, c); }

inline constexpr sixbit_values base64_values = make_sixbit_values(base64_value);
inline constexpr sixbit_values uu_values = make_sixbit_values(uu_value);
inline constexpr sixbit_values uu_any_values = make_sixbit_values(uu_any_value);
inline constexpr sixbit_values binhex_values = make_sixbit_values(binhex_value);

// The four characters at p as the 24 bits of their three bytes, with SIXBIT_NOT_DATA set when one
// of them has no value.
inline uint32_t sixbit_word(const sixbit_values &t, const unsigned char *p) {
    return t.place[0][p[0]] | t.place[1][p[1]] | t.place[2][p[2]] | t.place[3][p[3]];
}

// The three bytes of a word into o.
inline void sixbit_bytes(uint32_t w, unsigned char *o) {
    o[0] = static_cast<unsigned char>(w >> 16);
    o[1] = static_cast<unsigned char>(w >> 8);
    o[2] = static_cast<unsigned char>(w);
}
