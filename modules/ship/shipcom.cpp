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

uint32_t crc_block(uint32_t crc, const uint8_t *p, size_t n) {
    for (; n >= 8; n -= 8, p += 8) {
        uint32_t lo = crc ^ load32(p);
        crc = kCrc[7][lo & 0xFF] ^ kCrc[6][(lo >> 8) & 0xFF] ^ kCrc[5][(lo >> 16) & 0xFF] ^ kCrc[4][lo >> 24] ^
              kCrc[3][p[4]] ^ kCrc[2][p[5]] ^ kCrc[1][p[6]] ^ kCrc[0][p[7]];
    }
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
