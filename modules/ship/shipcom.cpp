#include "shipcom.h"

#include "frame/module.h"
#include "win16/windows.h"

#include <array>
#include <cstdlib>

const char safe[] = "{\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz}";
static_assert(sizeof safe == 87);

// Eight tables: the first is the byte-wise table, the others let crc_block take 8 bytes a step.
static constexpr std::array<std::array<uint32_t, 256>, 8> make_crctab() {
    std::array<std::array<uint32_t, 256>, 8> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][i] = c;
    }
    for (int s = 1; s < 8; ++s)
        for (uint32_t i = 0; i < 256; ++i) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    return t;
}
static constexpr std::array<std::array<uint32_t, 256>, 8> kCrc = make_crctab();
const uint32_t *const crctab = kCrc[0].data();

// Eight bytes at once.
static inline uint32_t crc_step8(uint32_t crc, const uint8_t *p) {
    uint32_t lo = crc ^ load32(p);
    return kCrc[7][lo & 0xFF] ^ kCrc[6][(lo >> 8) & 0xFF] ^ kCrc[5][(lo >> 16) & 0xFF] ^ kCrc[4][lo >> 24] ^
           kCrc[3][p[4]] ^ kCrc[2][p[5]] ^ kCrc[1][p[6]] ^ kCrc[0][p[7]];
}

// What CRC_CHUNK zero bytes make of a register, a byte of the register at a time (the CRC is
// linear: the register after A and B is the one after A moved past |B| zeros, XOR B's own).
enum { CRC_CHUNK = 4096 };
static uint32_t past_zeros[4][256];

static void make_past_zeros() {
    uint32_t bit[32];
    for (int b = 0; b < 32; ++b) {
        uint32_t c = 1u << b;
        for (int i = 0; i < CRC_CHUNK; ++i) c = crc_add(c, 0);
        bit[b] = c;
    }
    for (int k = 0; k < 4; ++k)
        for (uint32_t v = 0; v < 256; ++v) {
            uint32_t c = 0;
            for (int b = 0; b < 8; ++b)
                if (v >> b & 1) c ^= bit[8 * k + b];
            past_zeros[k][v] = c;
        }
}

uint32_t crc_block(uint32_t crc, const uint8_t *p, size_t n) {
    // Two chunks side by side: each chain of look-ups waits on its own register only, so the
    // two overlap; the first register is then moved past the second chunk and the two joined.
    if (n >= 2 * CRC_CHUNK && past_zeros[0][1] == 0) make_past_zeros();
    for (; n >= 2 * CRC_CHUNK; n -= 2 * CRC_CHUNK, p += 2 * CRC_CHUNK) {
        uint32_t a = crc, b = 0;
        for (size_t i = 0; i < CRC_CHUNK; i += 8) {
            a = crc_step8(a, p + i);
            b = crc_step8(b, p + CRC_CHUNK + i);
        }
        crc = past_zeros[0][a & 0xFF] ^ past_zeros[1][(a >> 8) & 0xFF] ^ past_zeros[2][(a >> 16) & 0xFF] ^
              past_zeros[3][a >> 24] ^ b;
    }
    for (; n >= 8; n -= 8, p += 8) crc = crc_step8(crc, p);
    while (n--) crc = crc_add(crc, *p++);
    return crc;
}

static const char *const errtext[12] = {
    "Invalid argument.",         "File not found.", "No file received.",      "Unfinished file.",
    "Invalid SHIP format.",      "Wrong sequence.", "Failed CRC check.",      "Mail command failed.",
    "Overwrite attempt failed.", "Write error.",    "Too many output files.", "There is no more free memory.",
};

void atosprint(const char *text) { module_box(text, MB_OK | MB_ICONEXCLAMATION); }

void shiperr(int number) {
    if (number >= 1 && number <= 12) atosprint(errtext[number - 1]);
}

int16_t write_failed = 0;

void write_failure() {
    if (!write_failed) shiperr(SHIP_WRITE_ERROR);
    write_failed = 1;
}

cfile *chook(FILE *stream) {
    cfile *cf = static_cast<cfile *>(malloc(sizeof(cfile)));
    if (!cf) return nullptr;
    cf->f = stream;
    cf->crc = 0xFFFFFFFFu;
    cf->window = 0;
    cf->count = 0;
    return cf;
}
