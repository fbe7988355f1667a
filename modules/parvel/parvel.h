// parvel, the MIME decoder: what its source units share.
#pragma once

#include <cstdint>
#include <cstdio>

#include "mimelib/dosos.h"
#include "mimelib/part.h"
#include "parvel_limits.h"

// Content transfer encodings.
enum { enc_none = 0, enc_qp = 1, enc_base64 = 2 };

// Run flags (set from the command file).
extern int16_t iShowSummary;  // "-z": accepted, read by nothing
extern int16_t quiet;         // "-q": silences chat

// White space of 7-bit ASCII; a byte above 127 is none.
inline bool is_space7(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

inline bool is_digit7(int c) { return c >= '0' && c <= '9'; }

// The line that announces BinHex text.
extern const char kBinHexMarker[];

// Progress line: marks the input as productive, prints text and a newline unless quiet.
void chat(const char *text);

// Header parsing.  ParseHeaders, ParseContent, getParam and getDispositionFilename each return
// a buffer of their own that their next call overwrites: a caller that needs a value across
// another call (a nested entity parses its own headers) copies it.
//
// ParseHeaders reads the header block of inpart and returns it as "\n" and its lines; the
// values of Subject, Content-Type, Content-Disposition and Content-MD5 point into that buffer
// (null for a field that is not there), the transfer encoding is one of enc_*.
char *ParseHeaders(part *inpart, char **subjectp, char **contentTypep, int *contentEncodingp,
                   char **contentDispositionp, char **contentMD5p);
// Moves *s past blanks, folded line ends and comments; null at the end of the field.
void SkipWhitespace(char **s);
int parseEncoding(char *s);
// Copies the Content-Type value at *contentTypep and points *contentTypep at the bare type in the
// copy; returns its parameters (the "key=value" texts as written, then null), or null for none.
char **ParseContent(char **contentTypep);
// The value of parameter key (unquoted), or null.
char *getParam(char **contentParams, const char *key);
// The filename parameter of a Content-Disposition value (unquoted), or null.
char *getDispositionFilename(char *disposition);

// Dispatch and handlers.  decodeInput decodes a whole input (a mail file, a joined message) at
// top level and closes it; a read of it that fails is reported with name (os_writefailed).
// extractText (option "-t") saves text parts as files instead of taking them as descriptions;
// inAppleDouble is 1 inside a multipart/appledouble, whose parts are saved as files too.
void decodeInput(FILE *infile, const char *name, int16_t extractText);
int handleMessage(part *inpart, const char *defaultContentType, int16_t inAppleDouble, int16_t extractText);
int ignoreMessage(part *inpart);
int handleMultipart(part *inpart, char *contentType, char **contentParams, int16_t extractText);
int handleText(part *inpart, int contentEncoding);
int saveToFile(part *inpart, int16_t inAppleDouble, char *contentType, char **contentParams, int contentEncoding,
               char *contentDisposition, char *contentMD5);
int handlePartial(part *inpart, char *headers, char **contentParams, int16_t extractText);
// Whether the part files 1 to nparts ("%s%d") all exist in the parts directory dir.
bool parts_present(const char *dir, int nparts);
// A series is used up: its parts 0 (a description) to nparts, its total and its directory go.
void remove_series(const char *dir, int nparts);
// Around the decoding of a series kept in parts directory dir: a No to the overwrite question,
// which ends the run, uses the series up (its parts go), so that delivering it again completes.
void series_begin(const char *dir, int nparts);
void series_end();
// Writes a total file ("%d\n") whole or not at all; false when that failed (reported).
bool write_count(const char *path, int n);
int16_t handleUuencode(part *inpart, char *subject, int16_t extractText);

// Uuencoded postings.  Numbers in subjects and posting lines are read by read_number, which
// stops counting at NUMBER_TOO_BIG.
int32_t read_number(const char *s, const char **endp);
int16_t parseSubject(char *subject, char **fnamep, int16_t *partp, int16_t *npartsp);
int16_t descEnd(const char *line);
int16_t saveUuFile(part *inpart, const char *fname, int16_t part, int16_t nparts, const char *firstline);
// The description part of the posted file, open for writing; its parts directory stays held
// until endDescFile puts the text into place.
FILE *startDescFile(const char *fname);
void endDescFile(FILE *descfile);
int16_t uudecodefiles(char *dir, int16_t nparts);
// A uuencode begin line: "begin", a blank, three digits, a blank ("begin 644 name").
bool begin_line(const char *buf);
// Lines at the end of uuencoded data: a zero line (a blank or a grave accent, perhaps a check
// character), the end line ("end" and white space only), a short last data line (1 to 44 bytes,
// of data characters and at most a check character).
bool zero_line(const char *s);
bool end_line(const char *s);
bool short_data_line(const char *s);
// Whether line and the lines after it (null where there are none) are the end of the data
// alone: "end", a zero line and "end", or a short last line, a zero line and "end".
bool uu_data_end(const char *line, const char *next, const char *after);
void uudecodeline(const char *line, FILE *outfile);

// Body decoders; digestp receives the Content-MD5 text (caller frees) when not null.  suppressCR
// 1 drops the CRs from what is written (a text), the digest still taking them.
void from64(part *inpart, FILE *outfile, char **digestp, int suppressCR);
// fromqp writes an encoded CR only when suppressCR is 0 (a body that is not text).
void fromqp(part *inpart, FILE *outfile, char **digestp, int suppressCR);
void fromnone(part *inpart, FILE *outfile, char **digestp);
