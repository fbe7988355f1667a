// The MIME message and message/partial series writer of the encoder.
#pragma once

#include <cstdint>
#include <cstdio>

extern int16_t just_cr;  // "-u": message files with LF line ends (binary mode)

// The description file's name when one is read (null otherwise): no output may replace it.
extern const char *descfname;

// Writes infile as one MIME message named outfname, or, when maxsize is above 0 and the message
// would be larger, as a numbered message/partial series.  applefile and headers are accepted
// for the caller's sake and not used.  0 when all files were written; 1 when a file cannot be
// opened or a single message may not be overwritten; -1 when a file of a series may not be.
int encode(FILE *infile, FILE *applefile, const char *fname, FILE *descfile, const char *subject, const char *headers,
           int32_t maxsize, const char *typeoverride, const char *outfname);
