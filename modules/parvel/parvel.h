// parvel, the MIME decoder: what its source units share.
#pragma once

#include <cstdint>
#include <cstdio>

#include "part.h"

// Content transfer encodings.
enum { enc_none = 0, enc_qp = 1, enc_base64 = 2 };

// Run flags (set from the command file).
extern int16_t iShowSummary;  // "-z": accepted, read by nothing
extern int16_t quiet;         // "-q": silences chat

// Limits that keep hostile messages from taking the stack or the memory: entities nested
// deeper than this are skipped, and a header block keeps at most this many bytes.
enum { MAX_NESTING = 64, HEADERS_MAX = 256 * 1024 };

// White space of 7-bit ASCII; a byte above 127 is none.
inline bool is_space7(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Progress line: marks the input as productive, prints text and a newline unless quiet.
void chat(const char *text);

// Header parsing.
char *ParseHeaders(part *inpart, char **subjectp, char **contentTypep, int *contentEncodingp,
                   char **contentDispositionp, char **contentMD5p);
void SkipWhitespace(char **s);
int parseEncoding(char *s);
char **ParseContent(char **contentTypep);
char *getParam(char **contentParams, const char *key);
char *getDispositionFilename(char *disposition);

// Dispatch and handlers.
int handleMessage(part *inpart, const char *defaultContentType, int16_t inAppleDouble, int16_t extractText);
int ignoreMessage(part *inpart);
int handleMultipart(part *inpart, char *contentType, char **contentParams, int16_t extractText);
int handleText(part *inpart, int contentEncoding);
int saveToFile(part *inpart, int16_t inAppleDouble, char *contentType, char **contentParams, int contentEncoding,
               char *contentDisposition, char *contentMD5);
int handlePartial(part *inpart, char *headers, char **contentParams, int16_t extractText);
int16_t handleUuencode(part *inpart, char *subject, int16_t extractText);

// Body decoders; digestp receives the Content-MD5 text (caller frees) when not null.
void from64(part *inpart, FILE *outfile, char **digestp, int suppressCR);
void fromqp(part *inpart, FILE *outfile, char **digestp);
void fromnone(part *inpart, FILE *outfile, char **digestp);
