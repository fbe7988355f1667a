// Base64 lines and Content-MD5 texts.
#pragma once

#include <cstdint>
#include <cstdio>

#include <md5.h>

#include "frame/sixbit.h"

// The RFC 2045 alphabet, indexed by a 6-bit value; the pad is '='.
inline constexpr auto &basis_64 = kBase64Chars;

// Encodes infile as base64 lines of 72 characters (54 bytes) and a line end.  limit is the number
// of output characters this call may write (0: no limit); a limit below 73 writes nothing.
// Returns 1 when it stopped because the budget was used up (input may remain), otherwise the
// number of characters written (each line end counts one).
int to64(FILE *infile, FILE *outfile, int32_t limit);
// to64, and every byte it reads goes to context as well (when not null): one read of the input
// gives both the lines and the digest.
int to64_digest(FILE *infile, FILE *outfile, int32_t limit, MD5_CTX *context);

// The four characters of c1 c2 c3; pads 1: c3 absent, pads 2: c2 and c3 absent.
void output64chunk(int c1, int c2, int c3, int pads, FILE *outfile);

// Finishes context and returns its Content-MD5 text (24 characters, new string, caller frees).
char *md5contextTo64(MD5_CTX *context);

// Digests the rest of infile into context; returns the number of bytes read.
int64_t md5feed(FILE *infile, MD5_CTX *context);
// Digests the rest of infile, rewinds it, stores the byte count through len (when not null) and
// returns the Content-MD5 text (new string, caller frees).
char *md5digest(FILE *infile, int32_t *len);
