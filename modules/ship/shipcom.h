// What the ship encoder and decoder share: the alphabet, the CRC-32 table, the error table and
// the reading record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Reading record.  The encoder keeps the input's CRC and the number of CRC bytes it has taken
// after the end of the file in count; the decoder keeps the output's CRC (its window of the last
// four decoded bytes is the end of its block of decoded bytes).
struct cfile {
    FILE *f;
    uint32_t crc;
    uint32_t window;
    int16_t count;
};

extern const char safe[];             // 86 characters, index 0 to 85
extern const uint32_t *const crctab;  // 256 entries, reflected polynomial 0xEDB88320

enum {
    SHIP_FILE_NOT_FOUND = 2,
    SHIP_NO_FILE = 3,
    SHIP_UNFINISHED = 4,
    SHIP_BAD_FORMAT = 5,
    SHIP_WRONG_SEQUENCE = 6,
    SHIP_BAD_CRC = 7,
    SHIP_WRITE_ERROR = 10,
    SHIP_TOO_MANY_FILES = 11,
    SHIP_NO_MEMORY = 12,
};

inline uint32_t crc_add(uint32_t crc, int byte) {
    return crctab[(crc ^ static_cast<uint32_t>(byte)) & 0xFF] ^ (crc >> 8);
}

// Four stream bytes as one number, the first in the low byte.
inline uint32_t load32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// The register after n more bytes.
uint32_t crc_block(uint32_t crc, const uint8_t *p, size_t n);

// The box of a decoding or encoding error: text, or the text of error number (SHIP_*).
void atosprint(const char *text);
void shiperr(int number);

// Set when an output could not be written whole (a full disk): the run ends with status 1.
extern int16_t write_failed;
// Error 10 for a write, flush or close that failed, shown once a run.
void write_failure();
// New record for stream (binary mode), CRC all ones; nullptr when memory runs out.
cfile *chook(FILE *stream);
