// The btoa group decoder and its three checksums.
#pragma once

#include <cstdint>
#include <cstdio>

extern uint32_t word;      // the group being read: its digits so far, base 85
extern uint32_t bcount;    // the digits of word so far (0 to 4)
extern uint32_t lastword;  // the last whole group, held back until the next group or the trailer
// The bytes of the held group still to write: 4 once a group is held, at the trailer those of
// the last group that are real; 0 when none is held.
extern int16_t wrcount;
// The trailer's checks over every byte: exclusive or ("E"), sum of byte + 1 ("S"), and the sum
// rotated left before each byte is added ("R").
extern uint32_t Ceor, Csum, Crot;
extern FILE *bin, *bout;  // the btoa input and the decoded output

// Clears the decoder state before a file.
void fenx_reset();
// One data character; 0, or -1 for a character not allowed where it stands.
int bdecode(int c);
// Checksum step for one byte; written while wrcount allows.
void byteout(int c);
// Why a file did not decode.
enum { FENX_NO_BEGIN = -2, FENX_BAD_DATA = -3, FENX_BAD_TRAILER = -4, FENX_BAD_COUNT = -5, FENX_BAD_CHECKSUM = -6 };
// Set when a write to bout failed (a full disk); decoding stops at the next block.
extern bool fenx_write_failed;
// Decodes bin into bout from the begin line through the trailer checks; 0 or a FENX_ code.
int fenx_stream();
// The console line for a FENX_ code.
const char *fenx_message(int code);
